/*
 * Parses a recorder file line by line into column sets and timed samples, then answers lookups by
 * time. Load knows three kinds of line: a decimal separator line, a "Date/Time|" header that opens
 * a new set of columns, and sample lines starting with a digit, which belong to the latest set.
 * Sample times are counted from the first sample whose timestamp parses. At picks the last sample
 * at or before a time and turns its present values into raw integers through Raw.
 */
#include "core/Replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>

#include "core/Layouts.h"

namespace trel::sim {

namespace {

// Always returns at least one part: "a;;b" gives "a", "", "b", and an empty line gives one empty
// string.
std::vector<std::string> Split(const std::string& line, char by) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (true) {
    const std::size_t next = line.find(by, at);
    parts.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return parts;
    at = next + 1;
  }
}

std::optional<double> Number(std::string text, char separator) {
  // The file's separator is swapped for '.' so that from_chars can parse, e.g. "1,5" with ','
  // becomes "1.5".
  if (separator != '.') std::replace(text.begin(), text.end(), separator, '.');
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, trailing characters or an out-of-range number give nullopt, so the field counts as
  // missing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "2026-12-13 14:05:01.250" as seconds of the day's calendar (local time
// does not matter: only differences are used).
std::optional<double> Seconds(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  // Fewer than six fields reject the line; with exactly six, ms stays 0.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms) < 6)
    return std::nullopt;
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // timegm reads the fields as UTC, so no daylight-saving shift falls between samples.
  return static_cast<double>(timegm(&t)) + ms / 1000.0;
}

}  // namespace

std::optional<TReplay> TReplay::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  TReplay replay;
  char separator = '.';
  bool recordingTime = false;
  std::optional<double> first;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The separator is read at a fixed index, so shorter lines are not taken as this setting.
    if (line.starts_with("DecimalSeparator;") && line.size() >= 20) {
      separator = line[18];
    } else if (line.starts_with("Date/Time|")) {
      // A new set: the samples after it have its columns.
      replay.FSets.emplace_back();
      const std::vector<std::string> columns = Split(line, ';');
      // Each set decides for itself whether its value fields are shifted by a RecordingTime
      // column.
      recordingTime = false;
      for (std::size_t i = 1; i < columns.size(); ++i) {
        if (columns[i] == "RecordingTime") {
          recordingTime = true;
          continue;
        }
        const std::vector<std::string> parts = Split(columns[i], '|');
        // parts[0] always exists; a column without '|' gets an empty unit.
        replay.FSets.back().push_back({parts[0], parts.size() > 1 ? parts[1] : ""});
      }
    } else if (!line.empty() && line[0] >= '0' && line[0] <= '9' && !replay.FSets.empty()) {
      const std::vector<std::string> fields = Split(line, ';');
      const std::optional<double> when = Seconds(fields[0]);
      if (!when) continue;
      if (!first) first = when;
      TSample sample{*when - *first, replay.FSets.size() - 1, {}};
      // Field 0 is the timestamp; the shift of one assumes RecordingTime directly follows
      // Date/Time.
      const std::size_t from = recordingTime ? 2 : 1;
      // Missing trailing fields become nullopt, so Values has one entry per column of its set.
      for (std::size_t c = 0; c < replay.FSets.back().size(); ++c)
        sample.Values.push_back(from + c < fields.size() ? Number(fields[from + c], separator)
                                                         : std::nullopt);
      replay.FSamples.push_back(std::move(sample));
    }
  }
  // A file with headers but no sample whose time parses fails here.
  if (replay.FSamples.empty()) {
    error = path + " holds no samples to replay";
    return std::nullopt;
  }
  return replay;
}

std::vector<std::pair<std::string, uint32_t>> TReplay::At(double seconds, bool loop) const {
  const double length = Duration();
  // The loop period is one millisecond longer than the recording, so the last sample is held
  // briefly: with a length of 10 s, 10.0005 still plays the last sample and 10.002 wraps to 0.001.
  // Without looping, times past the end fall on the last sample.
  if (loop && length > 0) seconds = std::fmod(seconds, length + 0.001);
  // The last sample at or before the time.
  auto after = std::upper_bound(FSamples.begin(), FSamples.end(), seconds,
                                [](double t, const TSample& s) { return t < s.Time; });
  // A time before the first sample plays the first one.
  const TSample& sample = after == FSamples.begin() ? FSamples.front() : *std::prev(after);
  const std::vector<TColumn>& columns = FSets[sample.Set];
  std::vector<std::pair<std::string, uint32_t>> readings;
  for (std::size_t c = 0; c < columns.size() && c < sample.Values.size(); ++c)
    if (sample.Values[c])
      readings.emplace_back(columns[c].Name, Raw(*sample.Values[c], columns[c].Unit));
  return readings;
}

uint32_t TReplay::Raw(double value, const std::string& unit) {
  double raw = value;
  if (unit == "bar" || unit == "C.deg" || unit == "V")
    raw = value * 100;
  else if (unit == "ms")
    raw = value * TicksPerMs;
  const auto whole = static_cast<int64_t>(std::llround(raw));
  // Negative values keep their low 16 bits: -1.5 bar gives -150, stored as 65386.
  return static_cast<uint32_t>(whole < 0 ? (whole & 0xFFFF) : whole);
}

}  // namespace trel::sim
