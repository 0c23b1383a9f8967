/*
 * Opens the path without blocking, then runs fstat on the open descriptor, so the type and size
 * checked belong to the file actually read. Each refusal records its reason and closes the
 * descriptor, after which Read returns 0.
 */
#include "model/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace trel {

TRegularFileReader::TRegularFileReader(const std::filesystem::path& File, std::size_t MaxBytes)
    : FMaxBytes(MaxBytes) {
  // O_NONBLOCK keeps a named pipe from stalling the open.
  FFd = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (FFd < 0) {
    // A missing file or folder counts as Missing, not as an Error.
    if (errno == ENOENT || errno == ENOTDIR)
      FMissing = true;
    else
      FError = std::strerror(errno);
    return;
  }
  struct stat st {};
  if (::fstat(FFd, &st) != 0)
    Refuse(std::strerror(errno));
  else if (S_ISDIR(st.st_mode))
    Refuse(std::strerror(EISDIR));
  else if (!S_ISREG(st.st_mode))
    Refuse("not a regular file");
  else if (static_cast<unsigned long long>(st.st_size) > MaxBytes)
    Refuse("larger than " + std::to_string(MaxBytes) + " bytes");
  else
    FSize = static_cast<std::size_t>(st.st_size);
}

TRegularFileReader::~TRegularFileReader() {
  if (FFd >= 0) ::close(FFd);
}

std::size_t TRegularFileReader::Read(char* Buffer, std::size_t Size) {
  if (!Ok()) return 0;
  for (;;) {
    const ssize_t n = ::read(FFd, Buffer, Size);
    // A read cut short by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Refuse(std::strerror(errno));
      return 0;
    }
    FRead += static_cast<std::size_t>(n);
    // A file that grows while it is read is still held to the limit.
    if (FRead > FMaxBytes) {
      Refuse("larger than " + std::to_string(FMaxBytes) + " bytes");
      return 0;
    }
    return static_cast<std::size_t>(n);
  }
}

void TRegularFileReader::Refuse(std::string Reason) {
  FError = std::move(Reason);
  ::close(FFd);
  // -1 keeps the destructor from closing the descriptor twice.
  FFd = -1;
}

}  // namespace trel
