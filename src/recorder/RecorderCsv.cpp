#include "recorder/RecorderCsv.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "recorder/RecorderFile.h"

namespace trel {
namespace {

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

struct TColumn {
  std::string Name;
  std::string Unit;
  bool Found = false;
};

void AppendCell(std::string& Out, std::string_view Text) {
  if (Text.find_first_of(",\"\r\n") == std::string_view::npos) {
    Out += Text;
    return;
  }
  Out += '"';
  for (char c : Text) {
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
        for (std::int64_t digit = unit / 10; digit > 0; digit /= 10) {
          *end++ = static_cast<char>('0' + fraction / digit);
          fraction %= digit;
        }
      }
    }
  }
  if (end == text)
    end = std::to_chars(text, text + sizeof text, Value, std::chars_format::fixed).ptr;
  Out.append(text, end);
}

std::vector<TColumn> ChooseColumns(const TRecorderBuffer& Buffer,
                                   const std::vector<std::string>& Names) {
  std::vector<TColumn> columns;
  std::unordered_map<std::string, std::size_t> index;
  for (const std::string& name : Names)
    if (index.emplace(name, columns.size()).second) columns.push_back({name, {}, false});
  for (const auto& set : Buffer.Sets()) {
    const TVariableRecList& list = set->RecList();
    for (std::size_t i = 0; i < list.Count(); ++i) {
      const TVariable* variable = list[i].Source;
      if (!variable) continue;
      auto found = index.find(variable->Name());
      if (found == index.end()) {
        if (!Names.empty()) continue;
        found = index.emplace(variable->Name(), columns.size()).first;
        columns.push_back({variable->Name(), {}, false});
      }
      TColumn& column = columns[found->second];
      if (!column.Found) column.Unit = variable->VarUnit();
      column.Found = true;
    }
  }
  return columns;
}

}  // namespace

std::string RecorderCsv(const TRecorderBuffer& Buffer, const std::vector<std::string>& Columns) {
  const std::vector<TColumn> columns = ChooseColumns(Buffer, Columns);
  std::string out = "Time";
  for (const TColumn& column : columns) {
    out += ',';
    AppendCell(out, column.Unit.empty() ? column.Name : column.Name + " (" + column.Unit + ")");
  }
  out += "\r\n";

  std::unordered_map<std::string_view, std::size_t> byName;
  for (std::size_t c = 0; c < columns.size(); ++c) byName.emplace(columns[c].Name, c);
  std::vector<std::size_t> entryOf;  // per column, the entry of the set's list
  for (const auto& set : Buffer.Sets()) {
    const TVariableRecList& list = set->RecList();
    entryOf.assign(columns.size(), kNoColumn);
    for (std::size_t i = list.Count(); i-- > 0;) {  // the first entry of a name wins
      if (!list[i].Source) continue;
      const auto found = byName.find(list[i].Source->Name());
      if (found != byName.end()) entryOf[found->second] = i;
    }
    for (const auto& block : set->Blocks()) {
      for (const TRecDataArray& sample : block->Samples()) {
        AppendRecTime(out, sample.When, 'T');
        for (const std::size_t entry : entryOf) {
          out += ',';
          if (entry < sample.Values.size() && !std::isnan(sample.Values[entry]))
            AppendValue(out, sample.Values[entry]);
        }
        out += "\r\n";
      }
    }
  }
  return out;
}

std::vector<std::string> UnknownColumns(const TRecorderBuffer& Buffer,
                                        const std::vector<std::string>& Columns) {
  std::vector<std::string> unknown;
  for (const TColumn& column : ChooseColumns(Buffer, Columns))
    if (!column.Found) unknown.push_back(column.Name);
  return unknown;
}

}  // namespace trel
