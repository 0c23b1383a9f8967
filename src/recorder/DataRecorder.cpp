/*
 * Holds the recorder's catalogue, its buffer of sets and blocks, the sample position and the
 * registered views. A new set starts whenever the current variables' generation differs from
 * FSetSeen, so each change of selection records into its own set. Blocks start at the position on
 * each start and on each pause while recording. AddSample writes one sample at FPosition per call,
 * preferring the user-interface variable of the same name. Views learn of changed variables by
 * comparing the generation with FViewsSeen, so each change reaches them once.
 */
#include "recorder/DataRecorder.h"

#include <algorithm>

#include "devices/TextFormat.h"
#include "model/Formatting.h"
#include "model/Translator.h"
#include "model/Variable.h"
#include "recorder/RecorderFile.h"

namespace trel {

TDataRecorder::TDataRecorder(std::function<void(TVariableRecList&)> FillCatalogue,
                             std::function<TVariable*(std::string_view)> FindVariable,
                             std::function<TRecTime()> Now)
    : FFillCatalogue(std::move(FillCatalogue)),
      FFindVariable(std::move(FindVariable)),
      FNow(Now ? std::move(Now) : [] { return std::chrono::system_clock::now(); }) {}

void TDataRecorder::PrepareSettings(bool IsReset) {
  // A reset keeps the catalogue and only restores the default selection.
  if (!IsReset && FFillCatalogue) FFillCatalogue(FAllVariables);
  TVariableRecList defaults;
  GetDefaultRecList(defaults);
  CurrentVariables().Assign(&defaults);
}

void TDataRecorder::GetDefaultRecList(TVariableRecList& List) const {
  auto add = [&](const TVariableRec& Rec) {
    if (!Rec.Recorded)
      throw ERecorderError(FormatDisplay(
          RuntimeFormat(TranslateText(
              TrNoop("Programming error, variable %s must have Recorded set to True"))),
          Rec.Source ? Rec.Source->Name() : std::string()));
    List.Add(std::make_unique<TVariableRec>(Rec));
  };
  // Permanent entries go first and lead the list. They go through add whatever their Recorded
  // flag, so a permanent entry without it throws.
  for (std::size_t i = 0; i < FAllVariables.Count(); ++i)
    if (FAllVariables[i].Permanent) add(FAllVariables[i]);
  for (std::size_t i = 0; i < FAllVariables.Count(); ++i) {
    const TVariableRec& rec = FAllVariables[i];
    // The name check keeps a permanent entry, already added above, from being added twice.
    if (rec.Recorded && rec.Source && !List.Contains(rec.Source->Name())) add(rec);
  }
}

void TDataRecorder::ResetSettings() {
  PrepareSettings(true);
  ClearBuffer(true);
}

void TDataRecorder::ClearBuffer(bool FullClear) {
  FBuffer.Clear();
  FPosition = 0;
  // A partial clear only drops samples and position: no set is started and no view is repainted.
  if (!FullClear) return;
  FBuffer.AddSet(true);
  // FSetSeen is brought up to date, so the next StartRecording does not add a second set for the
  // same selection.
  FSetSeen = CurrentVariables().Generation();
  // FClearing is true only while the views repaint, and they can read it through Clearing().
  FClearing = true;
  RefreshAllViews(true, true, false);
  FClearing = false;
}

void TDataRecorder::AddBlockAtPosition() {
  // A block needs a set to live in, so an empty buffer gets one first.
  if (FBuffer.Sets().empty()) {
    FBuffer.AddSet(true);
    FSetSeen = CurrentVariables().Generation();
  }
  FBuffer.Sets().back()->AddBlock(FPosition);
}

void TDataRecorder::StartRecording() {
  // Starting on an empty buffer, or after the choice changed, takes the
  // current variables into a set of their own.
  if (CurrentVariables().Generation() != FSetSeen || FBuffer.Sets().empty()) {
    FBuffer.AddSet(true);
    FSetSeen = CurrentVariables().Generation();
  }
  AddBlockAtPosition();
  FRecording = true;
  RefreshAllViews(false, true, false);
}

void TDataRecorder::StopRecording() {
  FRecording = false;
  RefreshAllViews(false, true, false);
}

void TDataRecorder::SetPaused(bool Value) {
  // Only while recording is a block started, so samples taken after resuming are kept apart from
  // those before.
  if (Value && FRecording) AddBlockAtPosition();
  FPaused = Value;
}

void TDataRecorder::SetPosition(std::size_t Value) {
  const bool paused = FPaused;
  FPaused = true;
  // The position is clamped to the sample count; for example, 100 with 40 samples gives 40.
  FPosition = std::min(Value, DataCount());
  FPaused = paused;
}

void TDataRecorder::AddSample() {
  // A position outside every block falls back to the last block's end, so recording appends there.
  TRecorderBlock* block = FBuffer.FindBlock(FPosition);
  if (!block) {
    block = FBuffer.LastBlock();
    if (!block) return;  // never started: nothing to record into
    FPosition = block->EndIndex();
  }
  // Block.RecordValues returns the position for the next sample.
  FPosition = RecordValues(*block, FPosition, true);
}

std::size_t TDataRecorder::RecordValues(TRecorderBlock& Block, std::size_t Position,
                                        bool StoreValues) {
  const TVariableRecList& list = Block.Owner().RecList();
  return Block.RecordValues(Position, [&](TRecDataArray& Sample) {
    if (!StoreValues) return;
    Sample.When = FNow();
    for (std::size_t i = 0; i < list.Count(); ++i) {
      const TVariable* source = list[i].Source;
      // The user-interface variable of the same name is preferred; otherwise the entry's own
      // source is used.
      const TVariable* shown = source && FFindVariable ? FFindVariable(source->Name()) : nullptr;
      if (!shown) shown = source;
      // A variable without a valid value ("---") is recorded as 0.
      Sample.Values[i] =
          !shown || shown->Formatted().starts_with("---") ? 0.0 : shown->DoubleValue();
    }
  });
}

void TDataRecorder::RegisterView(IRecorderView& View) {
  // Registering the same view twice keeps one entry.
  if (std::find(FViews.begin(), FViews.end(), &View) == FViews.end()) FViews.push_back(&View);
}

void TDataRecorder::UnregisterView(IRecorderView& View) { std::erase(FViews, &View); }

void TDataRecorder::RefreshAllViews(bool FullRepaint, bool CanChangePos, bool ForceRefreshValues) {
  // The comparison is made before updating FViewsSeen; ForceRefreshValues tells views even when
  // nothing changed.
  const bool changed = CurrentVariables().Generation() != FViewsSeen;
  FViewsSeen = CurrentVariables().Generation();
  for (IRecorderView* view : FViews) {
    if (ForceRefreshValues || changed) view->RecorderVariablesChanged();
    view->RecorderRepaint(FullRepaint, CanChangePos);
  }
}

void TDataRecorder::RefreshRequired() {
  for (IRecorderView* view : FViews) view->RecorderRefreshRequired();
}

void TDataRecorder::SaveBuffer(const std::filesystem::path& Path) const {
  SaveRecorderFile(Path, FBuffer, GetVariablesOrder(), DisplayDecimalSeparator());
}

TRecorderLoad TDataRecorder::ReadBuffer(const std::filesystem::path& Path) {
  TChannelOrder order;
  const TRecorderLoad load = ReadRecorderFile(
      Path, FBuffer, FAllVariables, [this](TVariableRecList& List) { GetDefaultRecList(List); },
      order, FPosition);
  SetVariablesOrder(order);
  RefreshAllViews(true, true, true);
  return load;
}

TChannelOrder TDataRecorder::GetVariablesOrder() const {
  TChannelOrder order;
  // Only the first view's channels are used.
  if (!FViews.empty()) FViews.front()->GetVariablesOrder(order);
  return order;
}

void TDataRecorder::SetVariablesOrder(const TChannelOrder& Order) {
  if (!FViews.empty()) FViews.front()->SetVariablesOrder(Order);
}

}  // namespace trel
