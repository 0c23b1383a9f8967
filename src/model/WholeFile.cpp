#include "model/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trel {

TWholeFile ReadWholeFile(const std::filesystem::path& file, std::size_t maxBytes) {
  TWholeFile result;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      result.Missing = true;
    else
      result.Error = std::strerror(errno);
    return result;
  }
  struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.Error = std::strerror(errno);
    return result;
  }
  if (S_ISDIR(st.st_mode)) {
    result.Error = std::strerror(EISDIR);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.Error = "not a regular file";
    return result;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    result.Error = "larger than " + std::to_string(maxBytes) + " bytes";
    return result;
  }
  result.Bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.Error = std::strerror(errno);
      result.Bytes.clear();
      return result;
    }
    if (n == 0) break;
    // A file that grows while it is read is still held to the limit.
    if (result.Bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      result.Error = "larger than " + std::to_string(maxBytes) + " bytes";
      result.Bytes.clear();
      return result;
    }
    result.Bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return result;
}

}  // namespace trel
