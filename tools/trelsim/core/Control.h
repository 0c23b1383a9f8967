#pragma once
// The line-based control channel of the simulator: tests and demos use it
// to set readings and stored bytes, switch modes, inject faults and read
// back what the program sent. Every command answers with its output lines
// followed by "OK", or with one line "ERR <reason>".

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/Adapter.h"
#include "core/Faults.h"
#include "core/GasEcu.h"

namespace trel::sim {

// One exchange as the device saw it.
struct TLogEntry {
  double Time = 0;  // seconds since the simulator started
  std::vector<uint8_t> Request;
  std::vector<uint8_t> Answer;  // as sent, faults included; empty: silence
  std::string Note;             // faults applied, "foreign", ...
};
std::string FormatLogEntry(const TLogEntry& entry);

struct TControlTarget {
  TGasEcu& Ecu;
  TFaultPlan& Faults;
  std::deque<TLogEntry>& Log;
  unsigned& Baud;               // current wire rate, 0: no pacing
  TAdapter* Adapter = nullptr;  // the current-generation adapter, when on the line
  bool AdapterV1 = false;       // the first-generation adapter is on the line
};

std::string ExecuteControl(TControlTarget& target, std::string_view line);

// The commands with one line of help each.
std::string ControlHelp();

}  // namespace trel::sim
