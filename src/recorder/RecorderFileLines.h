#pragma once

// The lines of a recording file, either from its whole text held in memory
// (a load into the buffer, which makes room for each block's samples at
// once) or read from the file a piece at a time (an export, whose memory
// must not grow with the recording). Lines end with LF or CR LF; a last
// line without a line end counts, an empty one after the last line end
// does not.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/RegularFile.h"

namespace trel {

class IRecorderLines {
 public:
  virtual ~IRecorderLines() = default;
  // The next line without its line end, valid until the next call; false
  // after the last.
  virtual bool Next(std::string_view& Line) = 0;
  // How many sample lines follow the line given last (up to an empty line,
  // a block or a header) where that is known without reading on; 0 where
  // it is not.
  virtual std::size_t SampleLinesAhead() const { return 0; }
};

class TRecorderTextLines : public IRecorderLines {
 public:
  explicit TRecorderTextLines(std::string_view Text) : FText(Text) {}
  bool Next(std::string_view& Line) override;
  std::size_t SampleLinesAhead() const override;

 private:
  std::string_view FText;
  std::size_t FPos = 0;
};

class TRecorderFileLines : public IRecorderLines {
 public:
  TRecorderFileLines(const std::filesystem::path& Path, std::size_t MaxBytes)
      : FFile(Path, MaxBytes) {}
  // Whether the file could be opened and read to its end, and why not.
  const TRegularFileReader& File() const { return FFile; }
  bool Next(std::string_view& Line) override;

 private:
  // Appends the next piece of the file; false at its end or on a failure.
  bool ReadMore();

  TRegularFileReader FFile;
  // What was read and not yet given, from FStart; no line end before
  // FScan.
  std::string FBuffer;
  std::size_t FStart = 0;
  std::size_t FScan = 0;
  bool FEnd = false;
};

}  // namespace trel
