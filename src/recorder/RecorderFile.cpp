#include "recorder/RecorderFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "model/Formatting.h"
#include "model/Translator.h"

namespace trel {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kFileTag = "RECDATA";
constexpr std::string_view kSeparatorKey = "DecimalSeparator;";
constexpr std::string_view kHeaderStart = "Date/Time|";
constexpr std::string_view kTimeColumn = "Date/Time|yyyy-mm-dd hh:mm:ss.zzz";
constexpr std::string_view kRecordingTime = "RecordingTime";
constexpr std::string_view kBlockTag = "RECBLOCK";
constexpr std::string_view kEol = "\r\n";
// Names listed one by one in a warning before the rest is only counted.
constexpr std::size_t kListedNames = 10;
// Text gathered before it goes to the file.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

std::int64_t MillisecondsOf(TRecTime When) {
  return std::chrono::floor<std::chrono::milliseconds>(When.time_since_epoch()).count();
}

void AppendDigits(std::string& Out, int Value, int Width) {
  char digits[16];
  auto res = std::to_chars(digits, digits + sizeof digits, Value < 0 ? -Value : Value);
  if (Value < 0) Out += '-';
  for (auto len = res.ptr - digits; len < Width; ++len) Out += '0';
  Out.append(digits, res.ptr);
}

}  // namespace

void AppendRecTime(std::string& Out, TRecTime When, char DateTimeSeparator) {
  const TRecLocalTime t = RecLocalTime(When);
  AppendDigits(Out, t.Year, 4);
  Out += '-';
  AppendDigits(Out, t.Month, 2);
  Out += '-';
  AppendDigits(Out, t.Day, 2);
  Out += DateTimeSeparator;
  AppendDigits(Out, t.Hour, 2);
  Out += ':';
  AppendDigits(Out, t.Minute, 2);
  Out += ':';
  AppendDigits(Out, t.Second, 2);
  Out += '.';
  AppendDigits(Out, t.Millisecond, 3);
}

namespace {

// Fixed notation with Decimals digits after the separator; with Trim, as
// "0.####" does: trailing zeros and a bare separator dropped.
void AppendFixed(std::string& Out, double Value, int Decimals, char Separator, bool Trim) {
  char text[400];
  auto res = std::to_chars(text, text + sizeof text, Value, std::chars_format::fixed, Decimals);
  if (res.ec != std::errc{}) return;
  char* end = res.ptr;
  if (Trim && Decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    if (end - text == 2 && text[0] == '-' && text[1] == '0') {
      Out += '0';  // a tiny negative value rounds to 0, not "-0"
      return;
    }
  }
  for (char* c = text; c != end; ++c) Out += *c == '.' ? Separator : *c;
}

// A value as "0.####": up to four decimals, no trailing zeros.
void AppendValue(std::string& Out, double Value, char Separator) {
  if (!(std::fabs(Value) < 1e14)) {
    AppendFixed(Out, Value, 4, Separator, true);
    return;
  }
  std::int64_t scaled = std::llround(Value * 10000);
  if (scaled == 0) {
    Out += '0';  // a tiny negative value rounds to 0, not "-0"
    return;
  }
  if (scaled < 0) {
    Out += '-';
    scaled = -scaled;
  }
  char digits[24];
  auto res = std::to_chars(digits, digits + sizeof digits, scaled / 10000);
  Out.append(digits, res.ptr);
  int fraction = static_cast<int>(scaled % 10000);
  if (fraction == 0) return;
  int width = 4;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --width;
  }
  Out += Separator;
  AppendDigits(Out, fraction, width);
}

// Recording time: milliseconds since the buffer's first sample as seconds.
void AppendSeconds(std::string& Out, std::int64_t Milliseconds, char Separator) {
  if (Milliseconds < 0) {
    Out += '-';
    Milliseconds = -Milliseconds;
  }
  char digits[24];
  auto res = std::to_chars(digits, digits + sizeof digits, Milliseconds / 1000);
  Out.append(digits, res.ptr);
  Out += Separator;
  AppendDigits(Out, static_cast<int>(Milliseconds % 1000), 3);
}

std::string WriteFailure(const std::filesystem::path& Path, const std::string& Reason) {
  return FormatPlain(RuntimeFormat(TranslateText(TrNoop("Cannot write the recorder file %s: %s"))),
                     Path.string(), Reason);
}

// The file's text is gathered in chunks and written to a temporary file
// beside the target, which replaces the target once everything is out.
class TSafeWriter {
 public:
  explicit TSafeWriter(const std::filesystem::path& Path)
      : FPath(Path), FTemp(Path.string() + ".tmp-" + std::to_string(::getpid())) {
    FText.reserve(kWriteChunk + 4096);
    errno = 0;
    FOut.open(FTemp, std::ios::binary | std::ios::trunc);
    if (!FOut) Fail();
    FOpen = true;
  }
  ~TSafeWriter() {
    if (FOpen) {
      FOut.close();
      std::error_code ec;
      std::filesystem::remove(FTemp, ec);
    }
  }
  TSafeWriter(const TSafeWriter&) = delete;
  TSafeWriter& operator=(const TSafeWriter&) = delete;

  std::string& Text() { return FText; }
  void EndLine() {
    FText += kEol;
    if (FText.size() >= kWriteChunk) Flush();
  }
  void Commit() {
    Flush();
    FOut.flush();
    if (!FOut) Fail();
    FOut.close();
    if (FOut.fail()) Fail();
    std::error_code ec;
    std::filesystem::rename(FTemp, FPath, ec);
    if (ec) throw ERecorderError(WriteFailure(FPath, ec.message()));
    FOpen = false;
  }

 private:
  void Flush() {
    FOut.write(FText.data(), static_cast<std::streamsize>(FText.size()));
    if (!FOut) Fail();
    FText.clear();
  }
  [[noreturn]] void Fail() {
    const int error = errno;
    throw ERecorderError(WriteFailure(
        FPath, error != 0 ? std::generic_category().message(error) : std::string("I/O error")));
  }

  std::filesystem::path FPath;
  std::filesystem::path FTemp;
  std::ofstream FOut;
  std::string FText;
  bool FOpen = false;
};

// ---------------------------------------------------------------- reading

std::string_view NextLine(std::string_view Text, std::size_t& Pos) {
  const std::size_t end = Text.find('\n', Pos);
  std::string_view line =
      Text.substr(Pos, end == std::string_view::npos ? std::string_view::npos : end - Pos);
  Pos = end == std::string_view::npos ? Text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The next ';'-separated field; Rest loses it and its separator.
std::string_view NextField(std::string_view& Rest, char Delimiter = ';') {
  const std::size_t end = Rest.find(Delimiter);
  const std::string_view field = Rest.substr(0, end);
  Rest = end == std::string_view::npos ? std::string_view{} : Rest.substr(end + 1);
  return field;
}

bool ParseUnsigned(std::string_view Text, int& Value) {
  if (Text.empty()) return false;
  auto res = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return res.ec == std::errc{} && res.ptr == Text.data() + Text.size() && Value >= 0;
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

// "yyyy-mm-dd hh:mm:ss.zzz" in local time. The start of each minute is
// looked up once: consecutive samples mostly share it.
class TTimeReader {
 public:
  bool Read(std::string_view Text, TRecTime& When) {
    int ms = 0;
    if (Text.size() == 23) {
      if (Text[19] != '.' || !ParseUnsigned(Text.substr(20, 3), ms)) return false;
    } else if (Text.size() != 19) {
      return false;
    }
    if (Text[4] != '-' || Text[7] != '-' || Text[10] != ' ' || Text[13] != ':' || Text[16] != ':')
      return false;
    int sec = 0;
    if (!ParseUnsigned(Text.substr(17, 2), sec) || sec > 59) return false;
    const std::string_view minute = Text.substr(0, 16);
    if (minute != std::string_view(FMinuteText, FMinuteLength)) {
      std::tm tm{};
      if (!ParseUnsigned(minute.substr(0, 4), tm.tm_year) ||
          !ParseUnsigned(minute.substr(5, 2), tm.tm_mon) ||
          !ParseUnsigned(minute.substr(8, 2), tm.tm_mday) ||
          !ParseUnsigned(minute.substr(11, 2), tm.tm_hour) ||
          !ParseUnsigned(minute.substr(14, 2), tm.tm_min))
        return false;
      if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
          tm.tm_min > 59)
        return false;
      tm.tm_year -= 1900;
      tm.tm_mon -= 1;
      tm.tm_isdst = -1;
      const std::time_t start = std::mktime(&tm);
      if (start == static_cast<std::time_t>(-1)) return false;
      FMinuteStart = std::chrono::system_clock::from_time_t(start);
      minute.copy(FMinuteText, minute.size());
      FMinuteLength = minute.size();
    }
    When = FMinuteStart + std::chrono::seconds(sec) + std::chrono::milliseconds(ms);
    return true;
  }

 private:
  char FMinuteText[16] = {};
  std::size_t FMinuteLength = 0;
  TRecTime FMinuteStart{};
};

std::string Invalid(std::string_view Reason) {
  return TranslateText(TrNoop("Invalid recorder file")) + ": \r\n\r\n" + " * " +
         std::string(Reason);
}

// "(2 more...)" after the first names or line numbers of a list.
std::string MoreCount(std::size_t Remaining) {
  return FormatPlain(RuntimeFormat(TranslateText(TrNoop("(%d %s)"))), Remaining,
                     TranslateText(TrNoop("more...")));
}

std::string UnknownNamesWarning(const std::vector<std::string>& Names) {
  std::string text = TranslateText(TrNoop("Invalid recorder file")) + ".\r\n\r\n" + " * ";
  if (Names.size() == 1) {
    text += TranslateText(TrNoop("[B5] - Unrecognized name of recorder variable:"));
    text += ' ';
    text += Names.front();
    return text;
  }
  text += TranslateText(TrNoop("[B5] - Unrecognized names of recorder variables:"));
  for (std::size_t i = 0; i < Names.size() && i < kListedNames; ++i) text += "\r\n" + Names[i];
  if (Names.size() > kListedNames) text += "\r\n" + MoreCount(Names.size() - kListedNames);
  return text;
}

std::string DamagedLinesWarning(const std::vector<std::size_t>& Lines) {
  std::string numbers;
  for (std::size_t i = 0; i < Lines.size() && i < kListedNames; ++i) {
    if (i > 0) numbers += ", ";
    numbers += std::to_string(Lines[i]);
  }
  if (Lines.size() > kListedNames) numbers += ' ' + MoreCount(Lines.size() - kListedNames);
  return FormatPlain(
      RuntimeFormat(TranslateText(TrNoop("Lines with missing or unreadable values: %s"))), numbers);
}

class TRecorderFileReader {
 public:
  TRecorderFileReader(TRecorderBuffer& Buffer, const TVariableRecList& Catalogue,
                      const std::function<void(TVariableRecList&)>& DefaultSelection,
                      TChannelOrder& Order, std::size_t& Position)
      : FBuffer(Buffer),
        FCatalogue(Catalogue),
        FDefaultSelection(DefaultSelection),
        FOrder(Order),
        FPosition(Position) {
    for (std::size_t i = 0; i < Catalogue.Count(); ++i)
      if (Catalogue[i].Source) FCatalogueIndex.emplace(Catalogue[i].Source->Name(), i);
  }

  // The reason reading stopped, or empty.
  std::string Read(std::string_view Text) {
    std::size_t pos = 0;
    if (pos >= Text.size() || NextLine(Text, pos) != kFileTag)
      return Invalid(TranslateText(TrNoop("[A1] - Unrecognized file header")));
    const std::string_view separator = pos < Text.size() ? NextLine(Text, pos) : ""sv;
    if (separator.size() != kSeparatorKey.size() + 3 || !separator.starts_with(kSeparatorKey) ||
        separator[kSeparatorKey.size()] != '"' || separator[kSeparatorKey.size() + 2] != '"')
      return Invalid(TranslateText(TrNoop("[A2] - Invalid element in file header")) +
                     " (DecimalSeparator)");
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
          return Invalid(TranslateText(TrNoop("[B3] - Missing header of variables block")));
        FBlock = &FSet->AddBlock(FPosition);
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
    if (!FUnknown.empty()) text = UnknownNamesWarning(FUnknown);
    if (!FDamaged.empty()) {
      text += text.empty() ? TranslateText(TrNoop("Invalid recorder file")) + ".\r\n\r\n" : "\r\n";
      text += " * " + DamagedLinesWarning(FDamaged);
    }
    return text;
  }

 private:
  std::string ReadHeader(std::string_view Line) {
    FSet = &FBuffer.AddSet(false);
    FBlock = nullptr;
    TVariableRecList& list = FSet->RecList();
    if (FDefaultSelection) FDefaultSelection(list);
    for (std::size_t i = 0; i < list.Count(); ++i) list[i].Visible = false;
    FColumns.clear();

    std::string_view rest = Line;
    NextField(rest);  // the time column
    FHasRecordingTime = rest.find(kRecordingTime) != std::string_view::npos;
    if (FHasRecordingTime) NextField(rest);
    while (!rest.empty()) {
      std::string_view column = NextField(rest);
      const std::string_view name = NextField(column, '|');
      if (name.empty())
        return Invalid(
            TranslateText(TrNoop("[B4] - Missing variable name in header of variables block")));
      const auto known = FCatalogueIndex.find(name);
      if (known == FCatalogueIndex.end()) {
        FColumns.push_back(kNoEntry);
        bool listed = false;
        for (const std::string& unknown : FUnknown) listed = listed || unknown == name;
        if (!listed) FUnknown.emplace_back(name);
        continue;
      }
      const TVariableRec& offered = FCatalogue[known->second];
      std::size_t entry = kNoEntry;
      for (std::size_t i = 0; i < list.Count() && entry == kNoEntry; ++i)
        if (list[i].Source && list[i].Source->Name() == name) entry = i;
      if (entry == kNoEntry) {
        entry = list.Add(std::make_unique<TVariableRec>(offered));
        list[entry].Visible = false;
      }
      if (offered.Visible && !offered.Permanent) list[entry].Visible = true;
      FColumns.push_back(entry);

      for (int part = 1; part < 4; ++part) NextField(column, '|');  // unit, range
      const std::string_view channel = NextField(column, '|');
      int number = 0;
      if (channel != "*" && ParseUnsigned(channel, number) && number >= 1 &&
          number <= static_cast<int>(kRecorderChannels))
        FOrder[static_cast<std::size_t>(number - 1)] = std::string(name);
    }
    FBuffer.CurrentVariables().Assign(&list);
    return {};
  }

  void ReadSample(std::string_view Line) {
    TRecDataArray& sample = FBlock->Append();
    ++FPosition;
    std::fill(sample.Values.begin(), sample.Values.end(), kRecMissing);
    bool damaged = false;

    std::string_view rest = Line;
    if (!FTimes.Read(NextField(rest), sample.When)) {
      sample.When = FLastTime;
      damaged = true;
    }
    FLastTime = sample.When;
    if (FHasRecordingTime) NextField(rest);
    for (std::size_t column = 0; column < FColumns.size(); ++column) {
      if (rest.data() == nullptr) {  // the line ended early
        damaged = true;
        break;
      }
      const std::string_view field = NextField(rest);
      const std::size_t entry = FColumns[column];
      if (entry == kNoEntry || field.empty()) continue;
      double value = 0;
      if (ParseValue(field, FSeparator, value))
        sample.Values[entry] = value;
      else
        damaged = true;
    }
    if (damaged) FDamaged.push_back(FLine);
  }

  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

  TRecorderBuffer& FBuffer;
  const TVariableRecList& FCatalogue;
  const std::function<void(TVariableRecList&)>& FDefaultSelection;
  TChannelOrder& FOrder;
  std::size_t& FPosition;
  std::unordered_map<std::string_view, std::size_t> FCatalogueIndex;

  char FSeparator = '.';
  std::size_t FLine = 0;
  TRecorderSet* FSet = nullptr;
  TRecorderBlock* FBlock = nullptr;
  bool FHasRecordingTime = false;
  // The entry of the set's list each value column goes to, or kNoEntry.
  std::vector<std::size_t> FColumns;
  TTimeReader FTimes;
  TRecTime FLastTime{};
  std::vector<std::string> FUnknown;
  std::vector<std::size_t> FDamaged;
};

}  // namespace

TRecLocalTime RecLocalTime(TRecTime When) {
  // Consecutive samples mostly fall in the same second.
  thread_local std::int64_t cachedSecond = -1;
  thread_local bool cached = false;
  thread_local std::tm cachedTm{};
  const std::int64_t ms = MillisecondsOf(When);
  const std::int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  if (!cached || second != cachedSecond) {
    const auto t = static_cast<std::time_t>(second);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) tm = std::tm{};
    cachedTm = tm;
    cachedSecond = second;
    cached = true;
  }
  TRecLocalTime result;
  result.Year = cachedTm.tm_year + 1900;
  result.Month = cachedTm.tm_mon + 1;
  result.Day = cachedTm.tm_mday;
  result.Hour = cachedTm.tm_hour;
  result.Minute = cachedTm.tm_min;
  result.Second = cachedTm.tm_sec;
  result.Millisecond = static_cast<int>(ms - second * 1000);
  return result;
}

void SaveRecorderFile(const std::filesystem::path& Path, const TRecorderBuffer& Buffer,
                      const TChannelOrder& Order, char DecimalSeparator) {
  TSafeWriter writer(Path);
  std::string& out = writer.Text();
  out += kFileTag;
  writer.EndLine();
  out += kSeparatorKey;
  out += '"';
  out += DecimalSeparator;
  out += '"';
  writer.EndLine();

  const TRecDataArray* first = Buffer.FindSample(0);
  const std::int64_t firstMs = first ? MillisecondsOf(first->When) : 0;
  for (const auto& set : Buffer.Sets()) {
    const TVariableRecList& list = set->RecList();
    out += kTimeColumn;
    out += ';';
    out += kRecordingTime;
    for (std::size_t i = 0; i < list.Count(); ++i) {
      const TVariableRec& rec = list[i];
      const std::string_view name = rec.Source ? std::string_view(rec.Source->Name()) : ""sv;
      out += ';';
      out += name;
      out += '|';
      if (rec.Source) out += rec.Source->VarUnit();
      out += '|';
      AppendFixed(out, rec.RangeMin, 4, DecimalSeparator, false);
      out += '|';
      AppendFixed(out, rec.RangeMax, 4, DecimalSeparator, false);
      out += '|';
      std::size_t channel = 0;
      while (channel < Order.size() && (name.empty() || Order[channel] != name)) ++channel;
      if (channel < Order.size())
        AppendDigits(out, static_cast<int>(channel + 1), 1);
      else
        out += '*';
    }
    writer.EndLine();

    for (const auto& block : set->Blocks()) {
      out += kBlockTag;
      writer.EndLine();
      for (const TRecDataArray& sample : block->Samples()) {
        AppendRecTime(out, sample.When, ' ');
        out += ';';
        AppendSeconds(out, MillisecondsOf(sample.When) - firstMs, DecimalSeparator);
        for (std::size_t i = 0; i < list.Count(); ++i) {
          out += ';';
          const double value = i < sample.Values.size() ? sample.Values[i] : kRecMissing;
          if (std::isfinite(value)) AppendValue(out, value, DecimalSeparator);
        }
        writer.EndLine();
      }
    }
  }
  writer.Commit();
}

TRecorderLoad ReadRecorderFile(const std::filesystem::path& Path, TRecorderBuffer& Buffer,
                               const TVariableRecList& Catalogue,
                               const std::function<void(TVariableRecList&)>& DefaultSelection,
                               TChannelOrder& Order, std::size_t& Position) {
  TRecorderLoad result;
  Buffer.Clear();
  Position = 0;
  Order.fill(std::string());

  std::string text;
  {
    std::ifstream in(Path, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(Path, ec);
    if (in && !ec) {
      text.resize(static_cast<std::size_t>(size));
      in.read(text.data(), static_cast<std::streamsize>(size));
      text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (!in || ec) {
      result.Error =
          FormatPlain(RuntimeFormat(TranslateText(TrNoop("%s cannot be read."))), Path.string());
      return result;
    }
  }

  TRecorderFileReader reader(Buffer, Catalogue, DefaultSelection, Order, Position);
  const std::string error = reader.Read(text);
  if (!error.empty())
    result.Error =
        FormatPlain(RuntimeFormat(TranslateText(TrNoop("%s\r\n\r\n%s"))), error, Path.string());
  result.Warning = reader.Warning();
  result.Samples = Position;
  return result;
}

}  // namespace trel
