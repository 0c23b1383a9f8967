#pragma once

// The one reader of the recording file's lines: the file's own header, the
// header line of each set, the blocks and their sample lines, with the
// errors that stop reading and the warnings of what was read with faults.
// What it reads goes to a sink as it is read: the buffer of a load, or the
// rows of an export that never holds more than a piece of the file. A file
// may come from anywhere: reading takes time in proportion to its size, and
// keeps one line's values and the names met, besides what the sink keeps.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "recorder/RecorderBuffer.h"
#include "recorder/RecorderFile.h"
#include "recorder/RecorderFileLines.h"
#include "recorder/RecorderFileVariables.h"
#include "recorder/RecorderTimeReader.h"

namespace trel {

// What is read from a recording file, handed on line by line.
class IRecorderFileSink {
 public:
  virtual ~IRecorderFileSink() = default;
  // The list a new set's header fills; it starts empty. A header that
  // stops reading leaves it as far as it got.
  virtual TVariableRecList& StartSet() = 0;
  // The set's header was read whole: List (the one StartSet gave) holds
  // the set's variables.
  virtual void SetRead(const TVariableRecList& List) = 0;
  // A block starts; SampleLines of its sample lines follow where known
  // (0 where not).
  virtual void StartBlock(std::size_t SampleLines) = 0;
  // False for a reading of the headers alone: sample lines are then passed
  // over unread.
  virtual bool WantsSamples() const { return true; }
  // A sample line of the current block: Values[i] is the value of the
  // set's i-th variable, up to the last one the line gave; one the line
  // left empty or gave unreadable is kRecMissing.
  virtual void Sample(TRecTime When, std::span<const double> Values) = 0;
};

// Far beyond any recording (an hour of 60 readings at 20 samples a second
// is about 30 MB); a file larger than this is not read at all.
inline constexpr std::size_t kMaxRecordingBytes = std::size_t{2} << 30;

class TRecorderFileDecoder {
 public:
  TRecorderFileDecoder(TRecorderFileVariables& Variables, IRecorderFileSink& Sink,
                       TChannelOrder& Order)
      : FVariables(Variables), FSink(Sink), FOrder(Order) {}

  // Reads every line; the reason reading stopped, or empty. Order receives
  // the channels the headers give their variables.
  std::string Read(IRecorderLines& Lines);
  // What was read with faults: unknown names, damaged sample lines.
  std::string Warning() const;
  std::size_t Samples() const { return FSamples; }

 private:
  // The names or line numbers listed one by one in a warning, and how
  // many there were in all.
  template <class T>
  struct TFirstFew {
    std::vector<T> Listed;
    std::size_t Count = 0;
    void Note(T Item);
  };

  std::string ReadFileHeader(IRecorderLines& Lines);
  TVariableRecList& StartSet();
  std::string ReadHeader(std::string_view Line);
  void ReadChannel(std::string_view Column, const std::string& Name);
  void ReadSample(std::string_view Line);

  TRecorderFileVariables& FVariables;
  IRecorderFileSink& FSink;
  TChannelOrder& FOrder;

  char FSeparator = '.';
  std::size_t FLine = 0;
  std::size_t FSamples = 0;
  bool FHaveSet = false;
  bool FHasRecordingTime = false;
  // The set's entry of each variable, and the entry each value column goes
  // to (kNoEntry for an unknown variable).
  std::unordered_map<const TVariable*, std::size_t> FEntryOf;
  std::vector<std::size_t> FColumns;
  // One place per entry of the set's list, all missing between lines, and
  // the entries the current line gave.
  std::vector<double> FValues;
  std::vector<std::size_t> FGiven;
  TRecTimeReader FTimes;
  TRecTime FLastTime{};
  std::unordered_set<std::string> FUnknownSeen;
  TFirstFew<std::string> FUnknown;
  TFirstFew<std::size_t> FDamaged;
};

// Reads the recording at Path through Decoder: from its whole text read at
// once (Whole) or a piece at a time. The error names the file.
TRecorderLoad DecodeRecorderFile(const std::filesystem::path& Path, TRecorderFileDecoder& Decoder,
                                 bool Whole);

}  // namespace trel
