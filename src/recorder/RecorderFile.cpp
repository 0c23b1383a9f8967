/*
 * Writes the recorder buffer as the text file and supplies the time formatting the CSV export
 * shares. SaveRecorderFile writes the tag and separator lines first. For each set it then writes a
 * header line with each variable's name, unit, chart range and channel. Under each block it writes
 * one line per sample, with its local time, the seconds since the buffer's first sample and its
 * values. All text goes through TSafeWriter, which gathers it in 1 MiB chunks into a temporary
 * file named after the target and this process's pid. Only Commit renames that file over the
 * target. Any failure throws ERecorderError, and the destructor removes the temporary.
 */
#include "recorder/RecorderFile.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <string_view>
#include <system_error>

#include "model/Formatting.h"
#include "model/Translator.h"
#include "recorder/RecorderFileFormat.h"

namespace trel {
namespace {

using namespace std::string_view_literals;

using namespace recfile;

// Text gathered before it goes to the file.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

// Uses floor rather than truncation, so a time before the epoch goes to the earlier millisecond:
// -1.5 ms gives -2.
std::int64_t MillisecondsOf(TRecTime When) {
  return std::chrono::floor<std::chrono::milliseconds>(When.time_since_epoch()).count();
}

void AppendDigits(std::string& Out, int Value, int Width) {
  char digits[16];
  // The magnitude's digits are padded with zeros to Width after the sign, so -5 at width 3 gives
  // -005.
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
  // Millisecond lies in 0 to 999, so three digits always hold it.
  AppendDigits(Out, t.Millisecond, 3);
}

namespace {

// Fixed notation with Decimals digits after the separator; with Trim, as
// "0.####" does: trailing zeros and a bare separator dropped.
void AppendFixed(std::string& Out, double Value, int Decimals, char Separator, bool Trim) {
  char text[400];
  auto res = std::to_chars(text, text + sizeof text, Value, std::chars_format::fixed, Decimals);
  // Nothing is appended if to_chars reports an error.
  if (res.ec != std::errc{}) return;
  char* end = res.ptr;
  if (Trim && Decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    // -0.00001 at 4 decimals prints as -0.0000, which trims to -0.
    if (end - text == 2 && text[0] == '-' && text[1] == '0') {
      Out += '0';  // a tiny negative value rounds to 0, not "-0"
      return;
    }
  }
  // The separator replaces '.' only here, after trimming, because trimming looks for '.'.
  for (char* c = text; c != end; ++c) Out += *c == '.' ? Separator : *c;
}

// A value as "0.####": up to four decimals, no trailing zeros.
void AppendValue(std::string& Out, double Value, char Separator) {
  // The negated test also sends NaN this way. Below 1e14, the value times 10000 fits in int64.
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
  // Trailing zeros are stripped while Width shrinks, so leading zeros stay. A fraction of 0500
  // becomes 5 at width 2 and prints .05. 2.50004 rounds to scaled 25000 and prints 2.5.
  while (fraction % 10 == 0) {
    fraction /= 10;
    --width;
  }
  Out += Separator;
  AppendDigits(Out, fraction, width);
}

// Recording time: milliseconds since the buffer's first sample as seconds.
void AppendSeconds(std::string& Out, std::int64_t Milliseconds, char Separator) {
  // The sign is handled first, so 1234 ms gives 1.234 and -1234 gives -1.234, always with three
  // fraction digits.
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

// A writer killed before its rename leaves its temporary file beside the
// target (NAME.tmp-PID, as large as the recording). The next save into the
// folder removes those of the same target whose process is gone; one whose
// process still runs may be a save at work and stays.
void RemoveStaleTemporaries(const std::filesystem::path& Path) {
  // For the target data.rec, data.rec.tmp-4711 matches, but data.rec.tmp- and data.rec.tmp-x1 do
  // not.
  const std::string prefix = Path.filename().string() + ".tmp-";
  const std::filesystem::path folder =
      Path.has_parent_path() ? Path.parent_path() : std::filesystem::path(".");
  std::error_code error;
  // A folder that cannot be opened sets error and yields no entries, so the save goes on.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
    const std::string_view digits = std::string_view(name).substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }))
      continue;
    pid_t pid = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // A number that does not parse, a pid of 0 or below, or this process's own pid leaves the file
    // alone.
    if (res.ec != std::errc() || pid <= 0 || pid == ::getpid()) continue;
    // Signal 0 only checks whether the process exists. The file is removed only when that check
    // fails with ESRCH, so the file of a process owned by another user (EPERM) stays.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    if (entry.is_regular_file(ignored)) std::filesystem::remove(entry.path(), ignored);
  }
}

// The file's text is gathered in chunks and written to a temporary file
// beside the target, which replaces the target once everything is out.
class TSafeWriter {
 public:
  explicit TSafeWriter(const std::filesystem::path& Path)
      : FPath(Path), FTemp(Path.string() + ".tmp-" + std::to_string(::getpid())) {
    RemoveStaleTemporaries(Path);
    FText.reserve(kWriteChunk + 4096);
    // errno is cleared so that Fail reports the open's own error, or I/O error when the stream set
    // none.
    errno = 0;
    FOut.open(FTemp, std::ios::binary | std::ios::trunc);
    if (!FOut) Fail();
    // This is set only after the open succeeded. When Fail throws from the constructor, no
    // destructor runs.
    FOpen = true;
  }
  ~TSafeWriter() {
    // A writer still open here never finished Commit, so its temporary is closed and removed and
    // the target stays untouched.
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
    // Text is flushed only at a line end once the chunk size is reached, so a chunk may pass
    // kWriteChunk by one line.
    if (FText.size() >= kWriteChunk) Flush();
  }
  void Commit() {
    Flush();
    FOut.flush();
    if (!FOut) Fail();
    FOut.close();
    // Closing writes any buffered data and can fail, so the failure is checked before the rename.
    if (FOut.fail()) Fail();
    std::error_code ec;
    // FOpen stays true when the rename fails, so the destructor still removes the temporary.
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
    // errno is read first, before building the message can change it.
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

}  // namespace

TRecLocalTime RecLocalTime(TRecTime When) {
  // Consecutive samples mostly fall in the same second.
  thread_local std::int64_t cachedSecond = -1;
  thread_local bool cached = false;
  thread_local std::tm cachedTm{};
  const std::int64_t ms = MillisecondsOf(When);
  // Floor division handles times before 1970: -1 ms gives second -1 and millisecond 999.
  const std::int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  // The cache is per thread and keyed on the whole second, so localtime_r runs once per second of
  // samples.
  if (!cached || second != cachedSecond) {
    const auto t = static_cast<std::time_t>(second);
    std::tm tm{};
    // A failed conversion gives an all-zero tm, which reads as year 1900, month 1, day 0.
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

void CheckRecorderFileTarget(const std::filesystem::path& Path) {
  std::error_code ec;
  if (std::filesystem::is_directory(Path, ec))
    throw ERecorderError(WriteFailure(Path, std::generic_category().message(EISDIR)));
  // Making the writer creates the temporary, and with no Commit its destructor removes it again.
  // Only a failure to create it is reported.
  const TSafeWriter probe(Path);  // removes its file again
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

  // Recording time counts from position 0, the buffer's first sample in any set. An empty buffer
  // uses 0.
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
          // An entry past the end of a short sample's values, and a NaN or infinite value, gives
          // an empty field.
          const double value = i < sample.Values.size() ? sample.Values[i] : kRecMissing;
          if (std::isfinite(value)) AppendValue(out, value, DecimalSeparator);
        }
        writer.EndLine();
      }
    }
  }
  // Only Commit moves the file into place. An exception thrown before it leaves the temporary to
  // the destructor.
  writer.Commit();
}

}  // namespace trel
