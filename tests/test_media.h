// Real media for tests, made and removed by the test: exFAT through
// exfat-fuse on a loop device and FAT through fusefat on an image file (this
// kernel has no vfat or exfat module, so FUSE is how a test gets a
// destination that folds names together or refuses owners and modes), and
// an ext4 device whose write-back fails.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tamberlo::test {

inline bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

// Standard output of |command|, without trailing line ends and blanks.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

class FuseMedium {
 public:
  enum class Kind { kExfat, kFat };

  // Makes a 64 MiB image in |work| and mounts it on |work|/medium.
  FuseMedium(Kind kind, const std::string& work) : image_(work + "/medium.img"), mount_(work + "/medium") {
    if (::geteuid() != 0) {
      why_ = "mounting needs root";
      return;
    }
    std::filesystem::create_directories(mount_);
    const char* tool = kind == Kind::kExfat ? "mkfs.exfat" : "mkfs.fat";
    if (!RunCommand("truncate -s 64M '" + image_ + "'") ||
        !RunCommand(std::string(tool) + " '" + image_ + "' >/dev/null 2>&1")) {
      why_ = std::string(tool) + " failed (scripts/setup.sh installs exfatprogs and dosfstools)";
      return;
    }
    if (kind == Kind::kExfat) {
      loop_ = CommandOutput("losetup -f --show '" + image_ + "' 2>/dev/null");
      if (loop_.empty()) {
        why_ = "no loop device could be attached (losetup)";
        return;
      }
      mounted_ = RunCommand("mount.exfat-fuse '" + loop_ + "' '" + mount_ + "' >/dev/null 2>&1");
    } else {
      mounted_ = RunCommand("fusefat -o rw+ '" + image_ + "' '" + mount_ + "' >/dev/null 2>&1");
    }
    if (!mounted_) why_ = kind == Kind::kExfat ? "mount.exfat-fuse failed" : "fusefat failed";
  }
  ~FuseMedium() {
    if (mounted_) RunCommand("umount '" + mount_ + "' 2>/dev/null || fusermount3 -u '" + mount_ + "' 2>/dev/null");
    if (!loop_.empty()) RunCommand("losetup -d '" + loop_ + "' 2>/dev/null");
  }
  FuseMedium(const FuseMedium&) = delete;
  FuseMedium& operator=(const FuseMedium&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return mount_; }

 private:
  std::string image_, mount_, loop_, why_;
  bool mounted_ = false;
};

// A device that fails its write-back: an ext4 image on a loop device whose
// backing file lies on a tmpfs too small for it. Writes succeed into the
// page cache; a flush meets the I/O errors.
class FailingDevice {
 public:
  explicit FailingDevice(const std::string& work) : backing_(work + "/backing"), mount_(work + "/device") {
    if (::geteuid() != 0) {
      why_ = "mounting needs root";
      return;
    }
    std::filesystem::create_directories(backing_);
    std::filesystem::create_directories(mount_);
    if (!RunCommand("mount -t tmpfs -o size=24m tmpfs '" + backing_ + "'")) {
      why_ = "no tmpfs could be mounted";
      return;
    }
    tmpfs_ = true;
    const std::string image = backing_ + "/ext4.img";
    if (!RunCommand("truncate -s 200M '" + image + "' && mkfs.ext4 -q '" + image + "' >/dev/null 2>&1")) {
      why_ = "mkfs.ext4 failed (e2fsprogs)";
      return;
    }
    loop_ = CommandOutput("losetup -f --show '" + image + "' 2>/dev/null");
    mounted_ = !loop_.empty() && RunCommand("mount -o errors=continue '" + loop_ + "' '" + mount_ + "' 2>/dev/null");
    if (!mounted_) why_ = "no loop device could be mounted";
  }
  ~FailingDevice() {
    if (mounted_) RunCommand("umount '" + mount_ + "'");
    if (!loop_.empty()) RunCommand("losetup -d '" + loop_ + "'");
    if (tmpfs_) RunCommand("umount '" + backing_ + "'");
  }
  FailingDevice(const FailingDevice&) = delete;
  FailingDevice& operator=(const FailingDevice&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return mount_; }

 private:
  std::string backing_, mount_, loop_, why_;
  bool tmpfs_ = false, mounted_ = false;
};

}  // namespace tamberlo::test
