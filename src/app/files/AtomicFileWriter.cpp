#include "app/files/AtomicFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace trel {
namespace {

EIniFileError SystemError(const std::string& what, const std::filesystem::path& file) {
  const std::string reason = std::strerror(errno);
  return EIniFileError(what + " " + file.string() + ": " + reason, reason);
}

// A writer killed between writing its temporary file and renaming it leaves
// the file behind ("." + name + ".XXXXXX", hidden): the next write of the
// same file removes such leftovers. One younger than a minute may belong to
// a writer still at work and stays.
void RemoveStaleTemporaries(const std::filesystem::path& Folder, const std::string& Name) {
  constexpr std::size_t kSuffix = 6;  // what mkstemp puts in
  constexpr auto kStale = std::chrono::minutes(1);
  const std::string prefix = "." + Name + ".";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + kSuffix || !name.starts_with(prefix) ||
        !std::all_of(name.end() - kSuffix, name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; }))
      continue;
    std::error_code ignored;
    const auto written = entry.last_write_time(ignored);
    if (ignored || !entry.is_regular_file(ignored) ||
        std::filesystem::file_time_type::clock::now() - written < kStale)
      continue;
    std::filesystem::remove(entry.path(), ignored);
  }
}

// A file kept elsewhere and linked into place stays linked: the new
// content replaces the file the link points to, not the link.
std::filesystem::path LinkedFile(const std::filesystem::path& Link) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(Link, ec)) return Link;
  std::filesystem::path file = std::filesystem::weakly_canonical(Link, ec);
  if (ec)
    throw EIniFileError("Cannot resolve the link " + Link.string() + ": " + ec.message(),
                        ec.message());
  return file;
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(const std::filesystem::path& Target)
    : FTarget(LinkedFile(Target)) {
  const auto folder =
      FTarget.has_parent_path() ? FTarget.parent_path() : std::filesystem::path(".");
  RemoveStaleTemporaries(folder, FTarget.filename().string());
  FTemp = (folder / ("." + FTarget.filename().string() + ".XXXXXX")).string();
  FFd = ::mkstemp(FTemp.data());
  if (FFd < 0) {
    FTemp.clear();
    throw EIniFileError(SystemError("Cannot create a temporary file for", FTarget));
  }
  struct stat old {};
  const mode_t mode = ::stat(FTarget.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  ::fchmod(FFd, mode);
}

TAtomicFileWriter::~TAtomicFileWriter() {
  if (FFd >= 0) ::close(FFd);
  if (!FTemp.empty()) ::unlink(FTemp.c_str());
}

void TAtomicFileWriter::Write(std::string_view Text) {
  for (std::size_t done = 0; done < Text.size();) {
    const ssize_t n = ::write(FFd, Text.data() + done, Text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EIniFileError(SystemError("Cannot write", FTarget));
    done += static_cast<std::size_t>(n);
  }
}

void TAtomicFileWriter::Commit() {
  if (::fsync(FFd) != 0) throw EIniFileError(SystemError("Cannot write", FTarget));
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) throw EIniFileError(SystemError("Cannot write", FTarget));
  if (::rename(FTemp.c_str(), FTarget.c_str()) != 0)
    throw EIniFileError(SystemError("Cannot replace", FTarget));
  FTemp.clear();
}

}  // namespace trel
