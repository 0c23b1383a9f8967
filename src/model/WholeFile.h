#pragma once

// Reading a whole small file (settings, message catalogues, update files) without the
// surprises of the stream library: a folder, a named pipe or a device at the
// file's place, a read error or a file far too large are reported as a reason
// text instead of an exception, a hang or an endless read.

#include <cstddef>
#include <filesystem>
#include <string>

namespace trel {

struct TWholeFile {
  bool Missing = false;  // nothing at that path (nor the folder)
  std::string Bytes;
  std::string Error;  // why it could not be read; empty on success
  bool Ok() const { return !Missing && Error.empty(); }
};

// Only regular files (also through symbolic links) are read; opening never
// blocks, so a named pipe is refused rather than waited on.
TWholeFile ReadWholeFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace trel
