#pragma once

// A file read piece by piece under the rules ReadWholeFile reads by: only a
// regular file (also through a symbolic link) is opened, opening never
// blocks (a named pipe is refused rather than waited on), and a file past
// the size limit, or one that grows past it while it is read, is refused.

#include <cstddef>
#include <filesystem>
#include <string>

namespace trel {

class TRegularFileReader {
 public:
  TRegularFileReader(const std::filesystem::path& File, std::size_t MaxBytes);
  ~TRegularFileReader();
  TRegularFileReader(const TRegularFileReader&) = delete;
  TRegularFileReader& operator=(const TRegularFileReader&) = delete;

  // Nothing at that path (nor the folder).
  bool Missing() const { return FMissing; }
  // Why the file could not be opened or read on; empty while all is well.
  const std::string& Error() const { return FError; }
  bool Ok() const { return !FMissing && FError.empty(); }
  // The size when opened, to make room for a whole file at once.
  std::size_t SizeWhenOpened() const { return FSize; }

  // Up to Size bytes into Buffer; 0 at the end of the file and on a
  // failure, which Error then tells.
  std::size_t Read(char* Buffer, std::size_t Size);

 private:
  void Refuse(std::string Reason);

  int FFd = -1;
  bool FMissing = false;
  std::string FError;
  std::size_t FMaxBytes;
  std::size_t FSize = 0;
  std::size_t FRead = 0;
};

}  // namespace trel
