/*
 * Copies the ECU's change-tracking variables from a device state into a TChangeHistory for
 * display. This covers the first-configuration stamp, one row for each of the five ring entries,
 * and the inspection values. The rows are ordered newest first when release B supplies an index
 * inside the ring.
 */
#include "devices/gas_ecu/ChangeHistory.h"

#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/TrelStateRules.h"

namespace trel {

TChangeHistory ChangeHistoryOf(const TDevStateTrel& State, bool FromReleaseB) {
  TChangeHistory history;
  const TVariable& firstCode = State.Var(tvFirstPCcomputerCode);
  const TVariable& firstTime = State.Var(tvFirstPCtimeAndDate);
  // If either variable holds only zero bytes, FirstCode and FirstTime stay empty.
  history.Configured = !firstCode.RawDataContainsOnly(0) && !firstTime.RawDataContainsOnly(0);
  if (history.Configured) {
    history.FirstCode = FormatPCcomputerCode(static_cast<std::uint32_t>(firstCode.IntValue()));
    history.FirstTime = FormatPCtime(static_cast<std::uint32_t>(firstTime.IntValue()));
  }
  // -1 means there is no index before release B, and it fails the range test below.
  const int newest = FromReleaseB ? State.Var(tvLastModificationIdx).IntValue() : -1;
  history.NewestFirst = newest >= 0 && newest < kChangeEntries;
  for (int step = 0; step < kChangeEntries; ++step) {
    // Backwards through the ring from the newest entry (after 0 comes 4).
    const int entry =
        history.NewestFirst ? (newest - step + kChangeEntries) % kChangeEntries : step;
    const auto at = static_cast<std::size_t>(entry);
    TChangeEntry& row = history.Entries.emplace_back();
    row.Entry = entry;
    row.Code = static_cast<std::uint32_t>(State.Var(tvLastChangesPCcomputerCode, at).IntValue());
    const std::int32_t time = State.Var(tvLastChangesPCtimeAndDate, at).IntValue();
    // An entry with no positive time keeps its Entry and Code but leaves its texts empty, so
    // Empty() is true and it still takes its row.
    if (time <= 0) continue;
    row.CodeText = FormatPCcomputerCode(row.Code);
    row.Time = FormatPCtime(static_cast<std::uint32_t>(time));
  }
  history.HasInspection = FromReleaseB;
  // Before release B both inspection values stay 0.
  if (FromReleaseB) {
    history.InspectionRatio = State.Var(tvInspectionTimeDistRatio).IntValue();
    history.InspectionDistance = State.Var(tvNextInspectionDistance).IntValue();
  }
  return history;
}

}  // namespace trel
