#pragma once

// The texts of the OBD client's trouble-code work: the status of the read
// and clear jobs the PC started, and the state, notice and warning of the
// client's automatic clearing (Auto-Clear).

#include <string>

namespace trel {

class TOBDJobTexts {
 public:
  // A read job's state (codes, pending codes, freeze frame); Shown: the
  // client is connected and a read was started or has finished.
  static std::string ReadJobStatus(bool Shown, int State);
  // The clear job's state, likewise for a clear.
  static std::string ClearJobStatus(bool Shown, int State);

  // The Auto-Clear state byte; "-----" while the client is not connected.
  static std::string AutoClearState(bool Connected, int State);
  // The notice while its indicator is set and the client still reports
  // codes it may not clear; "-----" otherwise.
  static std::string AutoClearNotice(bool Set, int Flags);
  // The warning while its indicator is set: the last of the ignition, read
  // and clear error bits that is set, with the protocol error code;
  // "-----" while the indicator is only held.
  static std::string AutoClearWarning(bool Set, int Flags, int ProtocolError);
};

}  // namespace trel
