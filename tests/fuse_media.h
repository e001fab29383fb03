// Real removable-media file systems for tests, made and removed by the test:
// exFAT through exfat-fuse on a loop device, FAT through fusefat on an image
// file. This kernel has no vfat or exfat module, so FUSE is how a test gets
// a destination that folds names together or refuses owners and modes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tamberlo::test {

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
    if (!Run("truncate -s 64M '" + image_ + "'") || !Run(std::string(tool) + " '" + image_ + "' >/dev/null 2>&1")) {
      why_ = std::string(tool) + " failed (scripts/setup.sh installs exfatprogs and dosfstools)";
      return;
    }
    if (kind == Kind::kExfat) {
      loop_ = Output("losetup -f --show '" + image_ + "' 2>/dev/null");
      if (loop_.empty()) {
        why_ = "no loop device could be attached (losetup)";
        return;
      }
      mounted_ = Run("mount.exfat-fuse '" + loop_ + "' '" + mount_ + "' >/dev/null 2>&1");
    } else {
      mounted_ = Run("fusefat -o rw+ '" + image_ + "' '" + mount_ + "' >/dev/null 2>&1");
    }
    if (!mounted_) why_ = kind == Kind::kExfat ? "mount.exfat-fuse failed" : "fusefat failed";
  }
  ~FuseMedium() {
    if (mounted_) Run("umount '" + mount_ + "' 2>/dev/null || fusermount3 -u '" + mount_ + "' 2>/dev/null");
    if (!loop_.empty()) Run("losetup -d '" + loop_ + "' 2>/dev/null");
  }
  FuseMedium(const FuseMedium&) = delete;
  FuseMedium& operator=(const FuseMedium&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return mount_; }

 private:
  static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
  static std::string Output(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
      ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

  std::string image_, mount_, loop_, why_;
  bool mounted_ = false;
};

}  // namespace tamberlo::test
