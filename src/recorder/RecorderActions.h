#pragma once

// What the fitter does with the recorder, as the window's actions call it:
// start and stop, save and load a recorder file, clear the buffer, go back
// to the default selection. The worker's samples go to the recorder while
// it records a connected device.

#include <filesystem>
#include <string>

#include "recorder/DataRecorder.h"
#include "recorder/RecorderFile.h"

namespace trel {

class TCommon;
class TLogic;

class TRecorderActions {
 public:
  TRecorderActions(TLogic& Logic, TCommon& Common, TDataRecorder& Recorder);
  ~TRecorderActions();
  TRecorderActions(const TRecorderActions&) = delete;
  TRecorderActions& operator=(const TRecorderActions&) = delete;

  // The catalogue from the modules and an empty buffer (the logic's
  // Prepare).
  void Prepare();
  void Start();
  void Stop();
  // Recording pauses for the save and goes on afterwards; the channels come
  // from the first view. False with the error shown when it failed.
  bool Save(const std::filesystem::path& File);
  // Recording stops; the channels go to the first view; errors and
  // warnings are shown.
  TRecorderLoad Load(const std::filesystem::path& File);
  // Each asks first ("Clear recorder buffer?", "Reset default recorder
  // settings?"); false when the fitter said No.
  bool Clear();
  bool Reset();
  // The file dialogs' filter; the adapter alone prefers "*.reca".
  static std::string FileFilter();
  static int PreferredFilter(bool AdapterStandalone) { return AdapterStandalone ? 2 : 1; }

 private:
  TLogic& FLogic;
  TCommon& FCommon;
  TDataRecorder& FRecorder;
};

}  // namespace trel
