#pragma once

// The recorder's samples as a CSV table for spreadsheets: a header row
// "Time,NAME (UNIT),...", then one row per sample of every set and block,
// the local time to the millisecond and the values as recorded, '.' as the
// decimal point. A cell stays empty where the sample's set does not record
// that variable or the value is missing.

#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "recorder/RecorderBuffer.h"

namespace trel {

// Columns names the variables in the order wanted; empty: every variable of
// every set, in the order they first appear. A name no set records gives an
// empty column (see UnknownColumns).
std::string RecorderCsv(const TRecorderBuffer& Buffer, const std::vector<std::string>& Columns);

// The names of Columns that no set of Buffer records.
std::vector<std::string> UnknownColumns(const TRecorderBuffer& Buffer,
                                        const std::vector<std::string>& Columns);

// The table built a row at a time, for samples that are never all held at
// once: the variables of every set are noted first (their names and units
// decide the columns), then each set's samples are appended as rows.
class TRecorderCsvTable {
 public:
  // A set's variables, in the order of the sets.
  void NoteVariables(const TVariableRecList& List);
  // The columns as RecorderCsv chooses them from the variables noted.
  void ChooseColumns(const std::vector<std::string>& Names);
  // The chosen names that no set records.
  std::vector<std::string> UnknownColumns() const;

  void AppendHeader(std::string& Out) const;
  // The rows that follow are samples of a set recording List.
  void StartSet(const TVariableRecList& List);
  // Values[i]: the value of the set's i-th variable; missing past the end.
  void AppendRow(std::string& Out, TRecTime When, std::span<const double> Values) const;

 private:
  struct TColumn {
    std::string Name;
    std::string Unit;
    bool Found = false;
  };
  // Every name noted, in the order first met, with the unit it had then.
  std::vector<TColumn> FNoted;
  std::unordered_map<std::string, std::size_t> FNotedIndex;
  std::vector<TColumn> FColumns;
  std::unordered_map<std::string, std::size_t> FColumnIndex;
  // Per column, the entry of the current set's list, or kNoEntry.
  std::vector<std::size_t> FEntryOf;
};

}  // namespace trel
