#include "recorder/RecorderFileLines.h"

#include "recorder/RecorderFileFormat.h"

namespace trel {
namespace {

// Small enough not to matter beside a recording, large enough that a read
// call brings in a few thousand lines.
constexpr std::size_t kPiece = std::size_t{64} << 10;

std::string_view WithoutCr(std::string_view Line) {
  if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
  return Line;
}

std::string_view NextLine(std::string_view Text, std::size_t& Pos) {
  const std::size_t end = Text.find('\n', Pos);
  const std::string_view line =
      Text.substr(Pos, end == std::string_view::npos ? std::string_view::npos : end - Pos);
  Pos = end == std::string_view::npos ? Text.size() : end + 1;
  return WithoutCr(line);
}

}  // namespace

bool TRecorderTextLines::Next(std::string_view& Line) {
  if (FPos >= FText.size()) return false;
  Line = NextLine(FText, FPos);
  return true;
}

std::size_t TRecorderTextLines::SampleLinesAhead() const {
  std::size_t count = 0;
  for (std::size_t pos = FPos; pos < FText.size(); ++count) {
    const std::string_view line = NextLine(FText, pos);
    if (line.empty() || line == recfile::kBlockTag || line.starts_with(recfile::kHeaderStart))
      break;
  }
  return count;
}

bool TRecorderFileLines::Next(std::string_view& Line) {
  for (;;) {
    const std::size_t end = FBuffer.find('\n', FScan);
    if (end != std::string::npos) {
      Line = WithoutCr(std::string_view(FBuffer).substr(FStart, end - FStart));
      FStart = FScan = end + 1;
      return true;
    }
    FScan = FBuffer.size();
    if (!FEnd && ReadMore()) continue;
    if (!FFile.Ok() || FStart >= FBuffer.size()) return false;
    Line = WithoutCr(std::string_view(FBuffer).substr(FStart));
    FStart = FScan = FBuffer.size();
    return true;
  }
}

bool TRecorderFileLines::ReadMore() {
  // What was read of an unfinished line moves to the front: the buffer holds
  // a piece and the longest line, however long the file.
  FBuffer.erase(0, FStart);
  FScan -= FStart;
  FStart = 0;
  const std::size_t kept = FBuffer.size();
  FBuffer.resize(kept + kPiece);
  const std::size_t read = FFile.Read(FBuffer.data() + kept, kPiece);
  FBuffer.resize(kept + read);
  FEnd = read == 0;
  return !FEnd;
}

}  // namespace trel
