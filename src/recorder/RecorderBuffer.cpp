/*
 * Builds and searches the recorder's samples in memory. The buffer owns its sets and each set owns
 * its blocks through unique pointers. Each block keeps its samples in a vector, and the width of
 * every sample comes from the owning set's variable list. A lookup by position walks the sets and
 * blocks in order, so it takes time in proportion to the number of blocks.
 */
#include "recorder/RecorderBuffer.h"

namespace trel {

TRecDataArray& TRecorderBlock::Append() {
  TRecDataArray& sample = FData.emplace_back();
  // Values gets one 0.0 per variable of the owning set, so a sample appended here is as wide as
  // the set's list.
  sample.Values.assign(FOwner.RecList().Count(), 0.0);
  return sample;
}

TRecDataArray& TRecorderBlock::Append(TRecTime When, std::vector<double> Values) {
  // A longer list is cut to the set's width. A shorter one stays short, and Value reads its
  // missing tail as kRecMissing.
  if (Values.size() > FOwner.RecList().Count()) Values.resize(FOwner.RecList().Count());
  return FData.emplace_back(TRecDataArray{When, std::move(Values)});
}

std::size_t TRecorderBlock::RecordValues(std::size_t Position,
                                         const std::function<void(TRecDataArray&)>& Fill) {
  const bool inside = Contains(Position);
  TRecDataArray& sample = inside ? Sample(Position) : Append();
  // The sample is brought to the set's width before Fill runs, so Fill may index every variable.
  // An overwritten short sample gains zeros.
  sample.Values.resize(FOwner.RecList().Count(), 0.0);
  if (Fill) Fill(sample);
  // When a sample is appended, the next position is EndIndex. A block starting at 10 with 3
  // samples, given Position 20, appends at 13 and returns 14.
  return inside ? Position + 1 : EndIndex();
}

TRecorderBlock& TRecorderSet::AddBlock(std::size_t StartIndex) {
  return *FBlocks.emplace_back(std::make_unique<TRecorderBlock>(*this, StartIndex));
}

TRecorderSet& TRecorderBuffer::AddSet(bool UseCurrentVariables) {
  TRecorderSet& set = *FSets.emplace_back(std::make_unique<TRecorderSet>());
  if (UseCurrentVariables) set.RecList().Assign(&FCurrentVariables);
  return set;
}

std::size_t TRecorderBuffer::DataCount() const {
  std::size_t count = 0;
  for (const auto& set : FSets)
    for (const auto& block : set->Blocks()) count += block->Count();
  return count;
}

TRecorderBlock* TRecorderBuffer::FindBlock(std::size_t Position) const {
  for (const auto& set : FSets)
    for (const auto& block : set->Blocks())
      if (block->Contains(Position)) return block.get();
  return nullptr;
}

TRecDataArray* TRecorderBuffer::FindSample(std::size_t Position) const {
  TRecorderBlock* block = FindBlock(Position);
  return block ? &block->Sample(Position) : nullptr;
}

TRecorderBlock* TRecorderBuffer::LastBlock() const {
  // The result is null whenever the last set has no blocks yet, even if an earlier set has some.
  if (FSets.empty() || FSets.back()->Blocks().empty()) return nullptr;
  return FSets.back()->Blocks().back().get();
}

}  // namespace trel
