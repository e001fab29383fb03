// Small files read and written whole: settings, histories, lists, the
// last-access store.
#pragma once

#include <string>
#include <string_view>

namespace tamberlo::platform {

// Writes |bytes| as the whole new content of |path|. The data goes to a
// temporary file of a unique name, created exclusively (never through a
// link) in the same folder, is flushed to the device, and only then is
// renamed over |path|; a crash leaves the old file or the new one, never a
// mix. A link standing at |path| is not followed and not replaced: the write
// fails with ELOOP. The new file gets permission bits |mode| (less the
// umask), and no more than a file of this user it replaces had. Returns 0 or an errno value; on failure the temporary file is
// removed and |path| is untouched.
int WriteWholeFile(const std::string& path, std::string_view bytes, unsigned mode = 0644);

// Opens |path| for writing a list from its start, created (mode 0666 less
// the umask) or truncated. A link at |path| is not followed (ELOOP): in a
// folder others can write, it could lead the write to any file the caller
// may write. Names under /dev/ are the exception (/dev/stdout, /dev/fd/N
// are links by nature). Returns the descriptor or -errno.
int OpenOutputFile(const std::string& path);

// Reads the whole of |path| into |out|. Only a regular file is read: a
// link at |path| fails with ELOOP, a pipe or device with EINVAL. Returns 0
// or an errno value.
int ReadWholeFile(const std::string& path, std::string& out);

}  // namespace tamberlo::platform
