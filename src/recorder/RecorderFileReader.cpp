// Reading a recording file into the recorder's buffer. Files come from this
// program, from older ones (another decimal separator, no recording-time
// column, names in an 8-bit code page) and from anywhere else: whatever a
// file holds, reading takes time in proportion to its size and memory of a
// small multiple of it, and ends with the buffer, a warning or an error.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/Formatting.h"
#include "model/Translator.h"
#include "model/WholeFile.h"
#include "recorder/RecorderFile.h"
#include "recorder/RecorderFileFormat.h"
#include "recorder/RecorderText.h"

namespace trel {
namespace {

using namespace std::string_view_literals;
using namespace recfile;

// Names or line numbers listed one by one in a warning before the rest is
// only counted.
constexpr std::size_t kListed = 10;
// Far beyond any recording (an hour of 60 readings at 20 samples a second
// is about 30 MB); a file larger than this is not read at all.
constexpr std::size_t kMaxRecordingBytes = std::size_t{2} << 30;

std::string_view NextLine(std::string_view Text, std::size_t& Pos) {
  const std::size_t end = Text.find('\n', Pos);
  std::string_view line =
      Text.substr(Pos, end == std::string_view::npos ? std::string_view::npos : end - Pos);
  Pos = end == std::string_view::npos ? Text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The next ';'-separated field; Rest loses it and its separator, and has
// no data at all once the last field was taken.
std::string_view NextField(std::string_view& Rest, char Delimiter = ';') {
  const std::size_t end = Rest.find(Delimiter);
  const std::string_view field = Rest.substr(0, end);
  Rest = end == std::string_view::npos ? std::string_view{} : Rest.substr(end + 1);
  return field;
}

// Digits only: no sign, no blank.
bool ParseDigits(std::string_view Text, int& Value) {
  if (Text.empty() ||
      !std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return std::from_chars(Text.data(), Text.data() + Text.size(), Value).ec == std::errc{};
}

// A value written with the file's decimal separator; false when it is not
// a finite number.
bool ParseValue(std::string_view Text, char Separator, double& Value) {
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty()) return false;
  char copy[64];
  if (Separator != '.') {
    if (Text.size() > sizeof copy) return false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
      if (Text[i] == '.') return false;
      copy[i] = Text[i] == Separator ? '.' : Text[i];
    }
    Text = std::string_view(copy, Text.size());
  }
  const char* end = Text.data() + Text.size();
  auto res = std::from_chars(Text.data(), end, Value, std::chars_format::general);
  return res.ec == std::errc{} && res.ptr == end && std::isfinite(Value);
}

// "yyyy-mm-dd hh:mm:ss.zzz" in local time, of a day that exists, in the
// years a sample may have. The start of each minute is looked up once:
// consecutive samples mostly share it.
class TTimeReader {
 public:
  bool Read(std::string_view Text, TRecTime& When) {
    int ms = 0;
    if (Text.size() == 23) {
      if (Text[19] != '.' || !ParseDigits(Text.substr(20, 3), ms)) return false;
    } else if (Text.size() != 19) {
      return false;
    }
    if (Text[4] != '-' || Text[7] != '-' || Text[10] != ' ' || Text[13] != ':' || Text[16] != ':')
      return false;
    int sec = 0;
    if (!ParseDigits(Text.substr(17, 2), sec) || sec > 59) return false;
    const std::string_view minute = Text.substr(0, 16);
    if (minute != std::string_view(FMinuteText, FMinuteLength)) {
      if (!ReadMinute(minute)) return false;
      minute.copy(FMinuteText, minute.size());
      FMinuteLength = minute.size();
    }
    When = FMinuteStart + std::chrono::seconds(sec) + std::chrono::milliseconds(ms);
    return true;
  }

 private:
  bool ReadMinute(std::string_view Minute) {
    int year = 0, month = 0, day = 0, hour = 0, min = 0;
    if (!ParseDigits(Minute.substr(0, 4), year) || !ParseDigits(Minute.substr(5, 2), month) ||
        !ParseDigits(Minute.substr(8, 2), day) || !ParseDigits(Minute.substr(11, 2), hour) ||
        !ParseDigits(Minute.substr(14, 2), min))
      return false;
    // Outside these years the time type would overflow (it holds about
    // 292 years around 1970), or a difference between two samples would.
    if (year < kRecEarliestYear || year > kRecLatestYear || month < 1 || month > 12 || day < 1 ||
        hour > 23 || min > 59)
      return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_isdst = -1;
    const std::time_t start = std::mktime(&tm);
    // mktime moves a day that does not exist (the 31st of April) into the
    // next month.
    if (start == static_cast<std::time_t>(-1) || tm.tm_mday != day || tm.tm_mon != month - 1)
      return false;
    FMinuteStart = std::chrono::system_clock::from_time_t(start);
    return true;
  }

  char FMinuteText[16] = {};
  std::size_t FMinuteLength = 0;
  TRecTime FMinuteStart{};
};

std::string Invalid(std::string_view Reason, std::size_t Line) {
  return TranslateText(TrNoop("Invalid recorder file")) + ": \r\n\r\n" + " * " +
         std::string(Reason) + " (" + TranslateText(TrNoop("line")) + " " + std::to_string(Line) +
         ")";
}

// "(2 more...)" after the first names or line numbers of a list.
std::string MoreCount(std::size_t Remaining) {
  return FormatPlain(RuntimeFormat(TranslateText(TrNoop("(%d %s)"))), Remaining,
                     TranslateText(TrNoop("more...")));
}

// The first few of a list that may grow as long as the file, and how many
// there were in all.
template <class T>
struct TFirstFew {
  std::vector<T> Listed;
  std::size_t Count = 0;
  void Note(T Item) {
    if (Listed.size() < kListed) Listed.push_back(std::move(Item));
    ++Count;
  }
};

std::string UnknownNamesWarning(const TFirstFew<std::string>& Names) {
  std::string text = TranslateText(TrNoop("Invalid recorder file")) + ".\r\n\r\n" + " * ";
  if (Names.Count == 1) {
    text += TranslateText(TrNoop("[B5] - Unrecognized name of recorder variable:"));
    text += ' ';
    text += Names.Listed.front();
    return text;
  }
  text += TranslateText(TrNoop("[B5] - Unrecognized names of recorder variables:"));
  for (const std::string& name : Names.Listed) text += "\r\n" + name;
  if (Names.Count > Names.Listed.size()) text += "\r\n" + MoreCount(Names.Count - kListed);
  return text;
}

std::string DamagedLinesWarning(const TFirstFew<std::size_t>& Lines) {
  std::string numbers;
  for (const std::size_t line : Lines.Listed) {
    if (!numbers.empty()) numbers += ", ";
    numbers += std::to_string(line);
  }
  if (Lines.Count > Lines.Listed.size()) numbers += ' ' + MoreCount(Lines.Count - kListed);
  return FormatPlain(
      RuntimeFormat(TranslateText(TrNoop("Lines with missing or unreadable values: %s"))), numbers);
}

// Where the variables of a file's columns come from: a device's catalogue
// with the default selection every set starts from, or stand-ins made for
// whatever the file names.
struct TVariableSource {
  const TVariableRecList* Catalogue = nullptr;
  const std::function<void(TVariableRecList&)>* DefaultSelection = nullptr;
  const TRecorderStandIn* StandIn = nullptr;
};

class TRecorderFileReader {
 public:
  TRecorderFileReader(TRecorderBuffer& Buffer, const TVariableSource& Source, TChannelOrder& Order,
                      std::size_t& Position)
      : FBuffer(Buffer), FSource(Source), FOrder(Order), FPosition(Position) {
    if (const TVariableRecList* catalogue = Source.Catalogue)
      for (std::size_t i = 0; i < catalogue->Count(); ++i)
        if ((*catalogue)[i].Source) FCatalogueIndex.emplace((*catalogue)[i].Source->Name(), i);
  }

  // The reason reading stopped, or empty.
  std::string Read(std::string_view Text) {
    std::size_t pos = 0;
    if (pos >= Text.size() || NextLine(Text, pos) != kFileTag)
      return Invalid(TranslateText(TrNoop("[A1] - Unrecognized file header")), 1);
    const std::string_view separator = pos < Text.size() ? NextLine(Text, pos) : ""sv;
    if (separator.size() != kSeparatorKey.size() + 3 || !separator.starts_with(kSeparatorKey) ||
        separator[kSeparatorKey.size()] != '"' || separator[kSeparatorKey.size() + 2] != '"')
      return Invalid(
          TranslateText(TrNoop("[A2] - Invalid element in file header")) + " (DecimalSeparator)",
          2);
    FSeparator = separator[kSeparatorKey.size() + 1];
    FLine = 2;

    bool inBlock = false;
    while (pos < Text.size()) {
      const std::string_view line = NextLine(Text, pos);
      ++FLine;
      if (line.starts_with(kHeaderStart)) {
        inBlock = false;
        if (std::string error = ReadHeader(line); !error.empty()) return error;
      } else if (line == kBlockTag) {
        if (!FSet)
          return Invalid(TranslateText(TrNoop("[B3] - Missing header of variables block")), FLine);
        FBlock = &FSet->AddBlock(FPosition);
        FBlock->Reserve(SampleLines(Text, pos));
        inBlock = true;
      } else if (line.empty()) {
        inBlock = false;
      } else if (inBlock) {
        ReadSample(line);
      }
    }
    return {};
  }

  std::string Warning() const {
    std::string text;
    if (FUnknown.Count > 0) text = UnknownNamesWarning(FUnknown);
    if (FDamaged.Count > 0) {
      text += text.empty() ? TranslateText(TrNoop("Invalid recorder file")) + ".\r\n\r\n" : "\r\n";
      text += " * " + DamagedLinesWarning(FDamaged);
    }
    return text;
  }

 private:
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

  // How many sample lines follow from Pos: the block's lines, so that the
  // block holds exactly its samples, not twice as many places.
  static std::size_t SampleLines(std::string_view Text, std::size_t Pos) {
    std::size_t count = 0;
    while (Pos < Text.size()) {
      const std::string_view line = NextLine(Text, Pos);
      if (line.empty() || line == kBlockTag || line.starts_with(kHeaderStart)) break;
      ++count;
    }
    return count;
  }

  // The catalogue entry or the stand-in a column's name stands for; null
  // for a name the catalogue does not know.
  const TVariableRec* Offered(const std::string& Name, std::string_view Unit) {
    if (FSource.StandIn) {
      auto [known, added] = FStandIns.try_emplace(Name);
      if (added) {
        TVariable* variable = (*FSource.StandIn)(Name, std::string(Unit));
        if (!variable) {
          FStandIns.erase(known);
          return nullptr;
        }
        known->second = std::make_unique<TVariableRec>(variable, 0, 0, 0, true, true, false);
      }
      return known->second.get();
    }
    const auto known = FCatalogueIndex.find(Name);
    return known == FCatalogueIndex.end() ? nullptr : &(*FSource.Catalogue)[known->second];
  }

  // A set from the default selection with every entry hidden.
  TVariableRecList& StartSet() {
    FSet = &FBuffer.AddSet(false);
    FBlock = nullptr;
    TVariableRecList& list = FSet->RecList();
    if (FSource.DefaultSelection && *FSource.DefaultSelection) (*FSource.DefaultSelection)(list);
    FEntryOf.clear();
    for (std::size_t i = 0; i < list.Count(); ++i) {
      list[i].Visible = false;
      if (list[i].Source) FEntryOf.emplace(list[i].Source, i);
    }
    return list;
  }

  std::string ReadHeader(std::string_view Line) {
    TVariableRecList& list = StartSet();
    FColumns.clear();
    const std::string text = RecorderHeaderText(Line);
    std::string_view rest = text;
    NextField(rest);  // the time column
    FHasRecordingTime = rest.find(kRecordingTime) != std::string_view::npos;
    if (FHasRecordingTime) NextField(rest);
    while (!rest.empty()) {
      std::string_view column = NextField(rest);
      const std::string name(NextField(column, '|'));
      if (name.empty())
        return Invalid(
            TranslateText(TrNoop("[B4] - Missing variable name in header of variables block")),
            FLine);
      const TVariableRec* offered = Offered(name, NextField(column, '|'));
      if (!offered) {
        FColumns.push_back(kNoEntry);
        if (FUnknownSeen.insert(name).second) FUnknown.Note(name);
        continue;
      }
      const auto [found, added] = FEntryOf.try_emplace(offered->Source, list.Count());
      if (added) {
        list.Add(std::make_unique<TVariableRec>(*offered));
        list[found->second].Visible = false;
      }
      if (offered->Visible && !offered->Permanent) list[found->second].Visible = true;
      FColumns.push_back(found->second);

      for (int part = 2; part < 4; ++part) NextField(column, '|');  // the range
      const std::string_view channel = NextField(column, '|');
      int number = 0;
      if (ParseDigits(channel, number) && number >= 1 &&
          number <= static_cast<int>(kRecorderChannels))
        FOrder[static_cast<std::size_t>(number - 1)] = name;
    }
    FBuffer.CurrentVariables().Assign(&list);
    FValues.assign(list.Count(), kRecMissing);
    return {};
  }

  void ReadSample(std::string_view Line) {
    bool damaged = false;
    std::string_view rest = Line;
    TRecTime when = FLastTime;
    if (!FTimes.Read(NextField(rest), when)) damaged = true;  // the time before stays
    FLastTime = when;
    if (FHasRecordingTime) NextField(rest);
    // The values go to their entries of the set's list; the sample keeps
    // them up to the last one given.
    std::size_t used = 0;
    for (const std::size_t entry : FColumns) {
      if (rest.data() == nullptr) {  // the line ended early
        damaged = true;
        break;
      }
      const std::string_view field = NextField(rest);
      if (entry == kNoEntry || field.empty()) continue;
      double value = 0;
      if (!ParseValue(field, FSeparator, value)) {
        damaged = true;
        continue;
      }
      FValues[entry] = value;
      FGiven.push_back(entry);
      used = std::max(used, entry + 1);
    }
    FBlock->Append(when, std::vector<double>(FValues.begin(),
                                             FValues.begin() + static_cast<std::ptrdiff_t>(used)));
    for (const std::size_t entry : FGiven) FValues[entry] = kRecMissing;
    FGiven.clear();
    ++FPosition;
    if (damaged) FDamaged.Note(FLine);
  }

  TRecorderBuffer& FBuffer;
  TVariableSource FSource;
  TChannelOrder& FOrder;
  std::size_t& FPosition;
  std::unordered_map<std::string_view, std::size_t> FCatalogueIndex;
  std::unordered_map<std::string, std::unique_ptr<TVariableRec>> FStandIns;

  char FSeparator = '.';
  std::size_t FLine = 0;
  TRecorderSet* FSet = nullptr;
  TRecorderBlock* FBlock = nullptr;
  bool FHasRecordingTime = false;
  // The set's entry of each variable, and the entry each value column goes
  // to (kNoEntry for an unknown variable).
  std::unordered_map<const TVariable*, std::size_t> FEntryOf;
  std::vector<std::size_t> FColumns;
  // One place per entry of the set's list, all missing between lines, and
  // the entries the current line gave.
  std::vector<double> FValues;
  std::vector<std::size_t> FGiven;
  TTimeReader FTimes;
  TRecTime FLastTime{};
  std::unordered_set<std::string> FUnknownSeen;
  TFirstFew<std::string> FUnknown;
  TFirstFew<std::size_t> FDamaged;
};

TRecorderLoad ReadFile(const std::filesystem::path& Path, TRecorderBuffer& Buffer,
                       const TVariableSource& Source, TChannelOrder& Order, std::size_t& Position) {
  TRecorderLoad result;
  Buffer.Clear();
  Position = 0;
  Order.fill(std::string());

  const TWholeFile file = ReadWholeFile(Path, kMaxRecordingBytes);
  if (!file.Ok()) {
    result.Error =
        FormatPlain(RuntimeFormat(TranslateText(TrNoop("%s cannot be read: %s"))), Path.string(),
                    file.Missing ? TranslateText(TrNoop("no such file")) : file.Error);
    return result;
  }
  TRecorderFileReader reader(Buffer, Source, Order, Position);
  const std::string error = reader.Read(file.Bytes);
  if (!error.empty())
    result.Error =
        FormatPlain(RuntimeFormat(TranslateText(TrNoop("%s\r\n\r\n%s"))), error, Path.string());
  result.Warning = reader.Warning();
  result.Samples = Position;
  return result;
}

}  // namespace

TRecorderLoad ReadRecorderFile(const std::filesystem::path& Path, TRecorderBuffer& Buffer,
                               const TVariableRecList& Catalogue,
                               const std::function<void(TVariableRecList&)>& DefaultSelection,
                               TChannelOrder& Order, std::size_t& Position) {
  return ReadFile(Path, Buffer, {&Catalogue, &DefaultSelection, nullptr}, Order, Position);
}

TRecorderLoad ReadRecorderFile(const std::filesystem::path& Path, TRecorderBuffer& Buffer,
                               const TRecorderStandIn& StandIn, TChannelOrder& Order,
                               std::size_t& Position) {
  return ReadFile(Path, Buffer, {nullptr, nullptr, &StandIn}, Order, Position);
}

}  // namespace trel
