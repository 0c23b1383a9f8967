/*
 * Runs the recorder operations behind the window's actions, each under the manager's atomic
 * section, which is the same section the worker holds when it calls the sample callback. The
 * constructor installs that callback and the destructor removes it. Save and Clear stop recording
 * around their work and restart it, which starts a new block at the position. Load and Reset leave
 * recording stopped.
 */
#include "recorder/RecorderActions.h"

#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/i18n/Translator.h"

namespace trel {

TRecorderActions::TRecorderActions(TLogic& Logic, TCommon& Common, TDataRecorder& Recorder)
    : FLogic(Logic), FCommon(Common), FRecorder(Recorder) {
  // The worker calls this only for a connected device, under the section.
  FLogic.Manager().SetOnRecorderSample([this] {
    // Samples arrive on every poll cycle but are kept only while recording.
    if (FRecorder.Recording()) FRecorder.AddSample();
  });
}

TRecorderActions::~TRecorderActions() {
  // The callback is removed first, so the worker no longer calls into a recorder owned by this
  // object.
  FLogic.Manager().SetOnRecorderSample(nullptr);
  FRecorder.StopRecording();
}

void TRecorderActions::Prepare() {
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FRecorder.PrepareSettings(false);
  FRecorder.ClearBuffer(true);
}

void TRecorderActions::Start() {
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FRecorder.StartRecording();
}

void TRecorderActions::Stop() {
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FRecorder.StopRecording();
}

bool TRecorderActions::Save(const std::filesystem::path& File) {
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  const bool recording = FRecorder.Recording();
  if (recording) FRecorder.StopRecording();
  bool saved = true;
  try {
    FRecorder.SaveBuffer(File);
  } catch (const std::exception& e) {
    FCommon.ErrorMessage(e.what());
    saved = false;
  }
  // Recording resumes even after a failed save.
  if (recording) FRecorder.StartRecording();
  return saved;
}

TRecorderLoad TRecorderActions::Load(const std::filesystem::path& File) {
  TRecorderLoad load;
  {
    const std::lock_guard lock(FLogic.Manager().AtomicSection());
    FRecorder.StopRecording();
    load = FRecorder.ReadBuffer(File);
  }
  if (!load.Error.empty()) FCommon.WarningMessage(load.Error);
  if (!load.Warning.empty()) FCommon.WarningMessage(load.Warning);
  return load;
}

bool TRecorderActions::Clear() {
  // The question is asked before the section is taken, so the worker is not held up while the
  // dialog is open.
  if (!FCommon.YesNoQuestion(Tr("Clear recorder buffer?"))) return false;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  const bool recording = FRecorder.Recording();
  if (recording) FRecorder.StopRecording();
  FRecorder.ClearBuffer(true);
  if (recording) FRecorder.StartRecording();
  return true;
}

bool TRecorderActions::Reset() {
  if (!FCommon.YesNoQuestion(Tr("Reset default recorder settings?"))) return false;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FRecorder.StopRecording();
  FRecorder.ResetSettings();
  return true;
}

std::string TRecorderActions::FileFilter() {
  // The filter's entries are numbered 1 and 2, matching PreferredFilter's results.
  return Tr("Recorder files (*.rec)|*.rec|Recorder files (*.reca)|*.reca");
}

}  // namespace trel
