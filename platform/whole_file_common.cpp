// What the whole-file writer and the output stream do the same way on
// every system, over the system's OutputFile.
#include <cerrno>
#include <cstdint>

#include "platform/terminal.h"
#include "platform/whole_file.h"

namespace tamberlo::platform {

int WriteWholeFile(const std::string& path, std::string_view bytes, unsigned mode) {
  OutputFile file;
  if (int err = file.Open(path, mode)) return err;
  if (int err = file.Write(bytes)) return err;
  return file.Commit();
}

int ReadWholeFile(const std::string& path, std::string& out) { return ReadWholeFile(path, out, UINT64_MAX); }

OutputStream::~OutputStream() {
  if (stream_) std::fclose(stream_);
}

int OutputStream::Finish() {
  if (!stream_) return EBADF;
  errno = 0;
  int err = std::fflush(stream_) != 0 || std::ferror(stream_) ? (errno ? errno : EIO) : 0;
  if (std::fclose(stream_) != 0 && !err) err = errno;
  stream_ = nullptr;
  if (err) {
    file_.Discard();
    return err;
  }
  return file_.Commit();
}

}  // namespace tamberlo::platform
