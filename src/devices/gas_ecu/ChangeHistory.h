#pragma once

// What the gas ECU records of who changed its settings: the first PC that
// configured it and a ring of the last five changes (date and PC code),
// with the index of the newest entry from release B on, and the inspection
// reminder. Read from a state after GetChangesList; the workshop page and
// trelctl's history show the same list.

#include <cstdint>
#include <string>
#include <vector>

namespace trel {

class TDevStateTrel;

inline constexpr int kChangeEntries = 5;
// NextInspectionDistance when the reminder is off.
inline constexpr int kInspectionDisabled = 0xFFFF;

struct TChangeEntry {
  int Entry = 0;           // position in the ECU's ring
  std::uint32_t Code = 0;  // the PC's code
  std::string CodeText;    // "%.4X-%.4X"
  std::string Time;        // date and time; empty without a time stamp
  bool Empty() const { return Time.empty(); }
};

struct TChangeHistory {
  // A PC has stamped the ECU: neither the first code nor its time is zero.
  bool Configured = false;
  std::string FirstCode, FirstTime;
  // Newest first when the ECU says which entry is newest; otherwise (before
  // release B, or an index outside the ring, as an erased memory holds)
  // the entries as stored.
  bool NewestFirst = false;
  std::vector<TChangeEntry> Entries;  // all five, in the order shown
  bool HasInspection = false;         // release B on
  int InspectionRatio = 0;
  int InspectionDistance = 0;  // km; kInspectionDisabled when off
};

// FromReleaseB: the ECU keeps the ring's index and the inspection values.
TChangeHistory ChangeHistoryOf(const TDevStateTrel& State, bool FromReleaseB);

}  // namespace trel
