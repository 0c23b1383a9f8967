#pragma once

// A file replaced all at once, its content written piece by piece: the
// pieces go to a temporary file in the target's folder, which is flushed to
// the disk and renamed over the target only when everything is written (an
// existing target keeps its permission bits; a symbolic link stays and the
// file it points to is replaced). Until then, and on any failure, the target
// stays as it was, and the temporary file is removed again. A text far
// larger than memory can be written this way without being held whole.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/files/IniFile.h"

namespace trel {

class TAtomicFileWriter {
 public:
  // Creates the temporary file; throws EIniFileError when it cannot.
  explicit TAtomicFileWriter(const std::filesystem::path& Target);
  // Removes the temporary file unless Commit took its place.
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // Throws EIniFileError (a full disk, a size limit).
  void Write(std::string_view Text);
  // Puts the file in the target's place; throws EIniFileError.
  void Commit();

 private:
  std::filesystem::path FTarget;  // the file a link points to
  std::string FTemp;
  int FFd = -1;
};

}  // namespace trel
