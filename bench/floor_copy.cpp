// The least a tree copy can do on this machine, the floor every run of
// bench.sh is measured against: folders made, each file opened, its data
// moved with copy_file_range (its size known from the walk), its times set,
// closed. No attributes, owners, modes, safety or reports.
//
// usage: floor_copy SOURCE DESTINATION [THREADS]
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct File {
  std::string from, to;
  struct stat st;
};

void Walk(const std::string& from, const std::string& to, std::vector<File>& files) {
  DIR* dir = opendir(from.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    File f{from + "/" + name, to + "/" + name, {}};
    if (lstat(f.from.c_str(), &f.st) != 0) continue;
    if (S_ISDIR(f.st.st_mode)) {
      mkdir(f.to.c_str(), 0755);
      Walk(f.from, f.to, files);
    } else if (S_ISREG(f.st.st_mode)) {
      files.push_back(std::move(f));
    }
  }
  closedir(dir);
}

bool Copy(const File& f) {
  int in = open(f.from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(f.to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, f.st.st_mode & 0777);
  bool ok = out >= 0;
  for (off_t left = f.st.st_size; ok && left > 0;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
    ok = n > 0;
    left -= n;
  }
  if (ok) {
    struct timespec times[2] = {f.st.st_atim, f.st.st_mtim};
    ok = futimens(out, times) == 0;
  }
  if (out >= 0) ok = close(out) == 0 && ok;
  close(in);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: floor_copy SOURCE DESTINATION [THREADS]\n");
    return 2;
  }
  const int threads = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  std::vector<File> files;
  Walk(argv[1], argv[2], files);
  std::atomic<size_t> next{0};
  std::atomic<size_t> failed{0};
  auto work = [&] {
    for (size_t i; (i = next++) < files.size();) failed += !Copy(files[i]);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  if (failed) std::fprintf(stderr, "floor_copy: %zu files failed\n", failed.load());
  return failed ? 1 : 0;
}
