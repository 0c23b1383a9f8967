#pragma once

// The controller's OBD trouble-code actions: read the codes, clear them,
// and reset the codes and counters the client keeps for automatic
// clearing. Each refuses with a beep unless the OBD client answers (and,
// for read and clear, is connected to the car), asks first where it changes
// the car or the client, and runs as a long operation. The device does the
// job; the polling step and the trouble-codes page show how it ended.

#include <cstdint>
#include <functional>
#include <string>

namespace trel {

class TLogic;
class TModuleOBD;

class TOBDCodeActions {
 public:
  explicit TOBDCodeActions(TLogic& Logic);

  // Opens the trouble-codes page (the window's page switch).
  std::function<void()> OnShowTroubleCodesPage;

  // True when the client took the job.
  bool ReadErrors();
  // Asks "Clear OBD trouble codes and freeze frame?" first; false also for
  // No.
  bool ClearErrors();
  // Asks "Clear saved OBD trouble codes and all counters?" first.
  bool ClearAutoClearCodesAndCounters();

  // The warning shown before the Auto-Clear dialog opens, its sentences
  // joined by CR LF.
  static std::string AutoClearWarningText();
  // Whether the Auto-Clear dialog may open now: the client answers or the
  // program works off-line, no firmware update runs, and it is not open
  // already. Beeps when not.
  bool CanOpenAutoClear(bool DialogOpen);

  // The status panel's "Show OBD trouble codes (Shift+F2)" button: shown
  // while the client is connected to a car that keeps codes.
  bool TroubleCodesButtonVisible() const;

 private:
  TModuleOBD& Module() const;
  bool Available() const;
  bool Refuse();
  bool StartJob(std::uint8_t Action, bool Clear, const char* Caller);

  TLogic& FLogic;
};

}  // namespace trel
