#pragma once

// The data recorder: the catalogue of recordable variables the modules
// offer, the default selection, the buffer of samples and the position the
// next sample goes to, recording and pausing, and the views (the recorder
// page's chart and panels) it keeps informed. The worker adds a sample on
// every poll cycle while recording, under the manager's section.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "devices/VariableRec.h"
#include "recorder/RecorderBuffer.h"

namespace trel {

class TVariable;
struct TRecorderLoad;

inline constexpr std::size_t kRecorderChannels = 16;
// Which variable each chart channel shows, by name; empty for none.
using TChannelOrder = std::array<std::string, kRecorderChannels>;

class IRecorderView {
 public:
  virtual ~IRecorderView() = default;
  virtual void RecorderRepaint(bool FullRepaint, bool CanChangePos) = 0;
  virtual void RecorderVariablesChanged() = 0;
  virtual void RecorderRefreshRequired() = 0;
  virtual void GetVariablesOrder(TChannelOrder& Order) = 0;
  virtual void SetVariablesOrder(const TChannelOrder& Order) = 0;
};

class ERecorderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TDataRecorder {
 public:
  // FillCatalogue has every module add its variables (the manager's
  // AddRecorderVariables); FindVariable finds a variable of the
  // user-interface state by name, for the values of a sample; Now gives the
  // samples' time.
  TDataRecorder(std::function<void(TVariableRecList&)> FillCatalogue,
                std::function<TVariable*(std::string_view Name)> FindVariable,
                std::function<TRecTime()> Now = nullptr);

  TVariableRecList& AllVariables() { return FAllVariables; }
  TVariableRecList& CurrentVariables() { return FBuffer.CurrentVariables(); }
  TRecorderBuffer& Buffer() { return FBuffer; }
  const TRecorderBuffer& Buffer() const { return FBuffer; }
  bool Clearing() const { return FClearing; }
  bool Recording() const { return FRecording; }
  bool Replaying() const { return FReplaying; }
  bool Paused() const { return FPaused; }
  // Pausing while recording starts a new block at the position.
  void SetPaused(bool Value);
  std::size_t Position() const { return FPosition; }
  // Held to at most the number of samples.
  void SetPosition(std::size_t Value);
  std::size_t DataCount() const { return FBuffer.DataCount(); }
  TRecorderBlock* FindBlock(std::size_t Position) const { return FBuffer.FindBlock(Position); }
  TRecDataArray* FindSample(std::size_t Position) const { return FBuffer.FindSample(Position); }

  // The catalogue from the modules (not on a reset), then the default
  // selection as the current variables.
  void PrepareSettings(bool IsReset);
  // Every permanent entry, then every entry marked recorded; throws
  // ERecorderError for a default entry not marked recorded.
  void GetDefaultRecList(TVariableRecList& List) const;
  // The default selection again and the buffer cleared.
  void ResetSettings();
  // Drops every sample; FullClear starts a set with the current variables.
  void ClearBuffer(bool FullClear);

  // A new set when the choice of variables changed since the last start,
  // a new block at the position.
  void StartRecording();
  void StopRecording();
  // One sample at the position (the worker, under the manager's section).
  void AddSample();

  // --- Views.
  void RegisterView(IRecorderView& View);
  void UnregisterView(IRecorderView& View);
  void RefreshAllViews(bool FullRepaint, bool CanChangePos, bool ForceRefreshValues);
  void RefreshRequired();
  // The first view's channels; all empty without a view.
  TChannelOrder GetVariablesOrder() const;
  void SetVariablesOrder(const TChannelOrder& Order);
  // --- Files. The buffer as a recorder file, with the first view's
  // channels; throws with a message for the fitter when it cannot be
  // written (the old file stays).
  void SaveBuffer(const std::filesystem::path& Path) const;
  // The buffer from a recorder file (what could be read stays after an
  // error); the channels go to the first view and every view is refreshed.
  TRecorderLoad ReadBuffer(const std::filesystem::path& Path);
  // Replay only switches the actions' states.
  void PlayReplay() {}
  void PauseReplay() {}

 private:
  void AddBlockAtPosition();
  std::size_t RecordValues(TRecorderBlock& Block, std::size_t Position, bool StoreValues);

  std::function<void(TVariableRecList&)> FFillCatalogue;
  std::function<TVariable*(std::string_view)> FFindVariable;
  std::function<TRecTime()> FNow;
  TVariableRecList FAllVariables;
  TRecorderBuffer FBuffer;
  std::vector<IRecorderView*> FViews;
  bool FClearing = false;
  bool FPaused = false;
  bool FRecording = false;
  bool FReplaying = false;
  std::size_t FPosition = 0;
  // The current variables' change count each consumer saw last.
  std::uint64_t FSetSeen = 0, FViewsSeen = 0;
};

}  // namespace trel
