#pragma once

// The recorder's samples in memory: the buffer holds sets, a set holds the
// variables its values stand for and its blocks, a block holds consecutive
// samples. A new set starts when the choice of variables changes, a new
// block when recording starts again. Positions count samples over the whole
// buffer, from 0.

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "devices/VariableRec.h"

namespace trel {

// A value the sample does not have (a file line that was too short or
// unreadable): an empty cell, a gap in a chart.
inline const double kRecMissing = std::numeric_limits<double>::quiet_NaN();

using TRecTime = std::chrono::system_clock::time_point;

struct TRecDataArray {
  TRecTime When{};
  // One per variable of the set, in its list's order. A sample read from a
  // file ends after the last value its line gave: a line holds only a few
  // values of a wide set, and a value per variable for every such line would
  // take far more memory than the file.
  std::vector<double> Values;

  // The value of the set's Index-th variable; missing past the end.
  double Value(std::size_t Index) const {
    return Index < Values.size() ? Values[Index] : kRecMissing;
  }
};

class TRecorderSet;

class TRecorderBlock {
 public:
  TRecorderBlock(TRecorderSet& Owner, std::size_t StartIndex)
      : FOwner(Owner), FStartIndex(StartIndex) {}

  TRecorderSet& Owner() const { return FOwner; }
  std::size_t StartIndex() const { return FStartIndex; }
  std::size_t Count() const { return FData.size(); }
  // The position after the last sample.
  std::size_t EndIndex() const { return FStartIndex + FData.size(); }
  bool Contains(std::size_t Position) const {
    return Position >= FStartIndex && Position < EndIndex();
  }
  TRecDataArray& Sample(std::size_t Position) { return FData.at(Position - FStartIndex); }
  const std::vector<TRecDataArray>& Samples() const { return FData; }
  // An empty sample (every value 0) at the end.
  TRecDataArray& Append();
  // A sample with these values (at most one per variable of the set) at
  // the end.
  TRecDataArray& Append(TRecTime When, std::vector<double> Values);
  // Room for Count more samples, for a reader that knows how many follow.
  void Reserve(std::size_t Count) { FData.reserve(FData.size() + Count); }
  // The sample at Position: the one there, overwritten, or a new one at
  // the end; Fill gives it its time and values. Returns the next position.
  std::size_t RecordValues(std::size_t Position, const std::function<void(TRecDataArray&)>& Fill);

 private:
  TRecorderSet& FOwner;
  std::size_t FStartIndex;
  std::vector<TRecDataArray> FData;
};

class TRecorderSet {
 public:
  TRecorderSet() = default;
  TRecorderSet(const TRecorderSet&) = delete;
  TRecorderSet& operator=(const TRecorderSet&) = delete;

  TVariableRecList& RecList() { return FRecList; }
  const TVariableRecList& RecList() const { return FRecList; }
  const std::vector<std::unique_ptr<TRecorderBlock>>& Blocks() const { return FBlocks; }
  TRecorderBlock& AddBlock(std::size_t StartIndex);

 private:
  TVariableRecList FRecList;
  std::vector<std::unique_ptr<TRecorderBlock>> FBlocks;
};

class TRecorderBuffer {
 public:
  TRecorderBuffer() = default;
  TRecorderBuffer(const TRecorderBuffer&) = delete;
  TRecorderBuffer& operator=(const TRecorderBuffer&) = delete;

  // The variables the next set takes.
  TVariableRecList& CurrentVariables() { return FCurrentVariables; }
  const std::vector<std::unique_ptr<TRecorderSet>>& Sets() const { return FSets; }
  // A set at the end, with a copy of the current variables or none.
  TRecorderSet& AddSet(bool UseCurrentVariables);
  void Clear() { FSets.clear(); }

  // Samples over every set and block.
  std::size_t DataCount() const;
  // The block holding Position, or null.
  TRecorderBlock* FindBlock(std::size_t Position) const;
  // The sample at Position, or null.
  TRecDataArray* FindSample(std::size_t Position) const;
  // The last block of the last set, or null.
  TRecorderBlock* LastBlock() const;

 private:
  std::vector<std::unique_ptr<TRecorderSet>> FSets;
  TVariableRecList FCurrentVariables;
};

}  // namespace trel
