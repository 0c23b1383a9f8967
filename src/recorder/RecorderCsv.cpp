/*
 * Turns a loaded buffer into CSV text. The table first notes every set's variables to learn each
 * name and its unit, then chooses the columns and writes the header. For each set it then maps the
 * columns to that set's list entries and writes the set's samples as rows. A cell is quoted only
 * when it holds a comma, a quote or a line break. Values are written in the shortest plain decimal
 * that reads back exactly, without an exponent. UnknownColumns builds the same table without
 * writing it.
 */
#include "recorder/RecorderCsv.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "recorder/RecorderFile.h"

namespace trel {
namespace {

// Marks a column the current set does not record. As the largest size_t it fails the entry <
// Values.size() test in AppendRow, so the cell stays empty.
constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

void AppendCell(std::string& Out, std::string_view Text) {
  if (Text.find_first_of(",\"\r\n") == std::string_view::npos) {
    Out += Text;
    return;
  }
  Out += '"';
  for (char c : Text) {
    // A quote inside is doubled: a"b becomes "a""b".
    if (c == '"') Out += '"';
    Out += c;
  }
  Out += '"';
}

// The shortest text that reads back to Value, in plain notation: readings
// mostly have few decimals, which are found without the general conversion.
void AppendValue(std::string& Out, double Value) {
  char text[400];
  char* end = text;
  if (std::fabs(Value) < 1e15) {
    double scale = 1;
    // Tries 0 to 4 decimals and stops at the first exact one. 2.5 fails at 0 (llround gives 3) and
    // passes at 1 with scaled 25, which is written as 2.5.
    for (int decimals = 0; decimals <= 4 && end == text; ++decimals, scale *= 10) {
      const std::int64_t scaled = std::llround(Value * scale);
      if (static_cast<double>(scaled) / scale != Value) continue;
      const std::int64_t unit = static_cast<std::int64_t>(scale);
      const std::int64_t magnitude = scaled < 0 ? -scaled : scaled;
      if (scaled < 0) *end++ = '-';
      end = std::to_chars(end, text + sizeof text, magnitude / unit).ptr;
      if (decimals > 0) {
        *end++ = '.';
        std::int64_t fraction = magnitude % unit;
        // Writes exactly as many digits as decimals, keeping leading zeros. 0.0625 passes at 4
        // decimals with fraction 625 and is written as 0.0625.
        for (std::int64_t digit = unit / 10; digit > 0; digit /= 10) {
          *end++ = static_cast<char>('0' + fraction / digit);
          fraction %= digit;
        }
      }
    }
  }
  // A value that needs more than four decimals, or one of 1e15 and beyond, falls back to fixed
  // notation with the shortest digits that read back to it.
  if (end == text)
    end = std::to_chars(text, text + sizeof text, Value, std::chars_format::fixed).ptr;
  Out.append(text, end);
}

TRecorderCsvTable TableOf(const TRecorderBuffer& Buffer, const std::vector<std::string>& Columns) {
  TRecorderCsvTable table;
  // Every set is noted before the columns are chosen, so a name first seen in a late set still
  // gets a column.
  for (const auto& set : Buffer.Sets()) table.NoteVariables(set->RecList());
  table.ChooseColumns(Columns);
  return table;
}

}  // namespace

void TRecorderCsvTable::NoteVariables(const TVariableRecList& List) {
  for (std::size_t i = 0; i < List.Count(); ++i) {
    const TVariable* variable = List[i].Source;
    // Only the first appearance of a name is kept, together with the unit it had then. Entries
    // without a Source are skipped.
    if (variable && FNotedIndex.emplace(variable->Name(), FNoted.size()).second)
      FNoted.push_back({variable->Name(), variable->VarUnit(), true});
  }
}

void TRecorderCsvTable::ChooseColumns(const std::vector<std::string>& Names) {
  FColumns.clear();
  FColumnIndex.clear();
  const auto add = [this](const TColumn& Column) {
    if (FColumnIndex.emplace(Column.Name, FColumns.size()).second) FColumns.push_back(Column);
  };
  // With no names asked for, every noted variable becomes a column. A name repeated in Names is
  // dropped by add.
  if (Names.empty())
    for (const TColumn& noted : FNoted) add(noted);
  for (const std::string& name : Names) {
    const auto noted = FNotedIndex.find(name);
    // A name no set records becomes a column with no unit and Found false, which UnknownColumns
    // reports.
    add(noted == FNotedIndex.end() ? TColumn{name, {}, false} : FNoted[noted->second]);
  }
}

std::vector<std::string> TRecorderCsvTable::UnknownColumns() const {
  std::vector<std::string> unknown;
  for (const TColumn& column : FColumns)
    if (!column.Found) unknown.push_back(column.Name);
  return unknown;
}

void TRecorderCsvTable::AppendHeader(std::string& Out) const {
  Out += "Time";
  for (const TColumn& column : FColumns) {
    Out += ',';
    // Rpm with the unit r/min, for example, gives the header cell Rpm (r/min).
    AppendCell(Out, column.Unit.empty() ? column.Name : column.Name + " (" + column.Unit + ")");
  }
  Out += "\r\n";
}

void TRecorderCsvTable::StartSet(const TVariableRecList& List) {
  FEntryOf.assign(FColumns.size(), kNoEntry);
  // Walking backwards lets an earlier entry overwrite a later one of the same name.
  for (std::size_t i = List.Count(); i-- > 0;) {  // the first entry of a name wins
    if (!List[i].Source) continue;
    const auto found = FColumnIndex.find(List[i].Source->Name());
    if (found != FColumnIndex.end()) FEntryOf[found->second] = i;
  }
}

void TRecorderCsvTable::AppendRow(std::string& Out, TRecTime When,
                                  std::span<const double> Values) const {
  AppendRecTime(Out, When, 'T');
  for (const std::size_t entry : FEntryOf) {
    Out += ',';
    // A NaN value, or an entry past the end of a short sample's values, leaves the cell empty.
    if (entry < Values.size() && !std::isnan(Values[entry])) AppendValue(Out, Values[entry]);
  }
  Out += "\r\n";
}

std::string RecorderCsv(const TRecorderBuffer& Buffer, const std::vector<std::string>& Columns) {
  TRecorderCsvTable table = TableOf(Buffer, Columns);
  std::string out;
  table.AppendHeader(out);
  for (const auto& set : Buffer.Sets()) {
    table.StartSet(set->RecList());
    for (const auto& block : set->Blocks())
      for (const TRecDataArray& sample : block->Samples())
        table.AppendRow(out, sample.When, sample.Values);
  }
  return out;
}

std::vector<std::string> UnknownColumns(const TRecorderBuffer& Buffer,
                                        const std::vector<std::string>& Columns) {
  return TableOf(Buffer, Columns).UnknownColumns();
}

}  // namespace trel
