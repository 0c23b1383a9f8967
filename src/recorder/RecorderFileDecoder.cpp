/*
 * Decodes a recording file line by line and hands what it reads to a sink. ReadFileHeader checks
 * the tag and the decimal separator. Read then walks the lines, sending each set header to
 * ReadHeader and each sample line inside a block to ReadSample. ReadHeader maps each value column
 * to an entry of the list the sink gave for the set, and ReadSample uses that map to place a
 * line's values in FValues before handing them on. Errors stop reading and come back as text,
 * while unknown names and damaged lines are only counted for Warning.
 */
#include "recorder/RecorderFileDecoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <system_error>

#include "model/Formatting.h"
#include "model/Translator.h"
#include "model/WholeFile.h"
#include "recorder/RecorderFileFormat.h"
#include "recorder/RecorderText.h"

namespace trel {
namespace {

using namespace std::string_view_literals;
using namespace recfile;

// Names or line numbers listed one by one in a warning before the rest is
// only counted.
constexpr std::size_t kListed = 10;
constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

// The next ';'-separated field; Rest loses it and its separator, and has
// no data at all once the last field was taken.
std::string_view NextField(std::string_view& Rest, char Delimiter = ';') {
  const std::size_t end = Rest.find(Delimiter);
  const std::string_view field = Rest.substr(0, end);
  // Taking the last field leaves Rest with a null data pointer, while an empty field after a
  // trailing ';' leaves a non-null empty view; ReadSample relies on this to tell a short line from
  // an empty last value.
  Rest = end == std::string_view::npos ? std::string_view{} : Rest.substr(end + 1);
  return field;
}

// A value written with the file's decimal separator; false when it is not
// a finite number.
bool ParseValue(std::string_view Text, char Separator, double& Value) {
  // from_chars accepts no leading '+', so it is dropped here; a lone '+' then fails as empty.
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty()) return false;
  char copy[64];
  // With another separator the text is copied with it turned into '.', and a '.' is refused: with
  // ',' the text "1,5" reads 1.5 while "1.5" fails. A text longer than the 64-byte copy fails.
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
  // The whole text must be consumed, so "1.5x" fails; "inf" and "nan" parse but are refused as not
  // finite.
  return res.ec == std::errc{} && res.ptr == end && std::isfinite(Value);
}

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

std::string UnknownNamesWarning(const std::vector<std::string>& Listed, std::size_t Count) {
  std::string text = TranslateText(TrNoop("Invalid recorder file")) + ".\r\n\r\n" + " * ";
  if (Count == 1) {
    text += TranslateText(TrNoop("[B5] - Unrecognized name of recorder variable:"));
    text += ' ';
    text += Listed.front();
    return text;
  }
  text += TranslateText(TrNoop("[B5] - Unrecognized names of recorder variables:"));
  for (const std::string& name : Listed) text += "\r\n" + name;
  // Count exceeds the list only once kListed names were listed, so Count - kListed is the number
  // left out: 13 names give 10 listed and "(3 more...)".
  if (Count > Listed.size()) text += "\r\n" + MoreCount(Count - kListed);
  return text;
}

std::string DamagedLinesWarning(const std::vector<std::size_t>& Listed, std::size_t Count) {
  std::string numbers;
  for (const std::size_t line : Listed) {
    if (!numbers.empty()) numbers += ", ";
    numbers += std::to_string(line);
  }
  if (Count > Listed.size()) numbers += ' ' + MoreCount(Count - kListed);
  return FormatPlain(
      RuntimeFormat(TranslateText(TrNoop("Lines with missing or unreadable values: %s"))), numbers);
}

std::string CannotRead(const std::filesystem::path& Path, bool Missing, const std::string& Error) {
  return FormatPlain(RuntimeFormat(TranslateText(TrNoop("%s cannot be read: %s"))), Path.string(),
                     Missing ? TranslateText(TrNoop("no such file")) : Error);
}

}  // namespace

// Keeps only the first kListed items but counts every one.
template <class T>
void TRecorderFileDecoder::TFirstFew<T>::Note(T Item) {
  if (Listed.size() < kListed) Listed.push_back(std::move(Item));
  ++Count;
}

std::string TRecorderFileDecoder::Read(IRecorderLines& Lines) {
  if (std::string error = ReadFileHeader(Lines); !error.empty()) return error;
  // Sample lines count only between a block tag and the next empty line or set header; anywhere
  // else they are passed over.
  bool inBlock = false;
  const bool samples = FSink.WantsSamples();
  std::string_view line;
  while (Lines.Next(line)) {
    ++FLine;
    if (line.starts_with(kHeaderStart)) {
      inBlock = false;
      if (std::string error = ReadHeader(line); !error.empty()) return error;
    } else if (line == kBlockTag) {
      if (!FHaveSet)
        return Invalid(TranslateText(TrNoop("[B3] - Missing header of variables block")), FLine);
      // When the sink wants no samples, no count is taken, so the lines ahead are not scanned.
      FSink.StartBlock(samples ? Lines.SampleLinesAhead() : 0);
      inBlock = true;
    } else if (line.empty()) {
      inBlock = false;
    } else if (inBlock && samples) {
      ReadSample(line);
    }
  }
  return {};
}

// The first line must be the file tag and the second the separator line; FLine is left at 2 so
// Read numbers the following lines from 3.
std::string TRecorderFileDecoder::ReadFileHeader(IRecorderLines& Lines) {
  std::string_view line;
  if (!Lines.Next(line) || line != kFileTag)
    return Invalid(TranslateText(TrNoop("[A1] - Unrecognized file header")), 1);
  const std::string_view separator = Lines.Next(line) ? line : ""sv;
  // The line must be the key followed by exactly one quoted character, three characters in all; a
  // missing second line is tested as empty and fails the same way.
  if (separator.size() != kSeparatorKey.size() + 3 || !separator.starts_with(kSeparatorKey) ||
      separator[kSeparatorKey.size()] != '"' || separator[kSeparatorKey.size() + 2] != '"')
    return Invalid(
        TranslateText(TrNoop("[A2] - Invalid element in file header")) + " (DecimalSeparator)", 2);
  FSeparator = separator[kSeparatorKey.size() + 1];
  FLine = 2;
  return {};
}

std::string TRecorderFileDecoder::Warning() const {
  std::string text;
  if (FUnknown.Count > 0) text = UnknownNamesWarning(FUnknown.Listed, FUnknown.Count);
  if (FDamaged.Count > 0) {
    // The damaged-lines part follows the names with a line break, or opens the text with its own
    // title when no name was unknown.
    text += text.empty() ? TranslateText(TrNoop("Invalid recorder file")) + ".\r\n\r\n" : "\r\n";
    text += " * " + DamagedLinesWarning(FDamaged.Listed, FDamaged.Count);
  }
  return text;
}

// A set from the default selection with every entry hidden.
TVariableRecList& TRecorderFileDecoder::StartSet() {
  // FEntryOf is rebuilt for each set, so an entry index holds only within the set; entries without
  // a Source cannot be matched by any column.
  TVariableRecList& list = FSink.StartSet();
  FHaveSet = true;
  FVariables.Start(list);
  FEntryOf.clear();
  for (std::size_t i = 0; i < list.Count(); ++i) {
    list[i].Visible = false;
    if (list[i].Source) FEntryOf.emplace(list[i].Source, i);
  }
  return list;
}

std::string TRecorderFileDecoder::ReadHeader(std::string_view Line) {
  TVariableRecList& list = StartSet();
  FColumns.clear();
  const std::string text = RecorderHeaderText(Line);
  std::string_view rest = text;
  NextField(rest);  // the time column
  // The recording-time column counts as present if its name appears anywhere in the rest of the
  // header, and is then skipped as the second field, as ReadSample does on each line.
  FHasRecordingTime = rest.find(kRecordingTime) != std::string_view::npos;
  if (FHasRecordingTime) NextField(rest);
  while (!rest.empty()) {
    std::string_view column = NextField(rest);
    // A column reads name|unit|low|high|channel; the name and unit are taken here, and ReadChannel
    // gets the rest.
    const std::string name(NextField(column, '|'));
    if (name.empty())
      return Invalid(
          TranslateText(TrNoop("[B4] - Missing variable name in header of variables block")),
          FLine);
    const TVariableRec* offered = FVariables.Offered(name, NextField(column, '|'));
    if (!offered) {
      FColumns.push_back(kNoEntry);
      // An unknown name is noted once per decoder, even across sets; its column still takes a
      // place in FColumns so later columns keep their positions.
      if (FUnknownSeen.insert(name).second) FUnknown.Note(name);
      continue;
    }
    // A variable already in the list, from the default selection or an earlier column, keeps its
    // entry; otherwise a hidden copy of the offered record is appended at the index list.Count()
    // had before the Add.
    const auto [found, added] = FEntryOf.try_emplace(offered->Source, list.Count());
    if (added) {
      list.Add(std::make_unique<TVariableRec>(*offered));
      list[found->second].Visible = false;
    }
    // An entry is shown only if a column names it and the offered record is visible and not
    // permanent; entries no column names stay hidden.
    if (offered->Visible && !offered->Permanent) list[found->second].Visible = true;
    FColumns.push_back(found->second);
    ReadChannel(column, name);
  }
  FSink.SetRead(list);
  // One slot per list entry, all missing, so ReadSample can write by entry index.
  FValues.assign(list.Count(), kRecMissing);
  return {};
}

// The chart channel a column names after its unit and range, if any.
void TRecorderFileDecoder::ReadChannel(std::string_view Column, const std::string& Name) {
  for (int part = 2; part < 4; ++part) NextField(Column, '|');  // the range
  const std::string_view channel = NextField(Column, '|');
  int number = 0;
  // A number outside 1..kRecorderChannels is ignored; a later column naming the same channel
  // replaces the name.
  if (ParseRecDigits(channel, number) && number >= 1 &&
      number <= static_cast<int>(kRecorderChannels))
    FOrder[static_cast<std::size_t>(number - 1)] = Name;
}

void TRecorderFileDecoder::ReadSample(std::string_view Line) {
  bool damaged = false;
  std::string_view rest = Line;
  // A time that fails to read keeps the previous line's time, which is the zero time before any
  // was read, and marks the line damaged.
  TRecTime when = FLastTime;
  if (!FTimes.Read(NextField(rest), when)) damaged = true;  // the time before stays
  FLastTime = when;
  if (FHasRecordingTime) NextField(rest);
  // The values go to their entries of the set's list; the sample keeps
  // them up to the last one given.
  std::size_t used = 0;
  for (const std::size_t entry : FColumns) {
    // Only a line that ran out of fields before the columns did leaves rest null; an empty field
    // leaves its entry missing without damage.
    if (rest.data() == nullptr) {  // the line ended early
      damaged = true;
      break;
    }
    const std::string_view field = NextField(rest);
    // Unknown columns and empty fields are skipped without damage; an unreadable value marks
    // damage, but the rest of the line is still read.
    if (entry == kNoEntry || field.empty()) continue;
    double value = 0;
    if (!ParseValue(field, FSeparator, value)) {
      damaged = true;
      continue;
    }
    FValues[entry] = value;
    FGiven.push_back(entry);
    // used is one past the highest entry given: with values for entries 0 and 3 only, the sink
    // gets four values, with 1 and 2 missing.
    used = std::max(used, entry + 1);
  }
  FSink.Sample(when, std::span<const double>(FValues.data(), used));
  // Resetting only the entries given keeps FValues all missing for the next line, at a cost per
  // value rather than per entry.
  for (const std::size_t entry : FGiven) FValues[entry] = kRecMissing;
  FGiven.clear();
  // A damaged line still reaches the sink and counts as a sample.
  ++FSamples;
  if (damaged) FDamaged.Note(FLine);
}

// Whole reads the file at once, up to kMaxRecordingBytes, before decoding; otherwise lines come
// piecewise, and a read failure found afterwards replaces any decoder error. A decoder error gets
// the path appended; the warning and sample count are returned with it.
TRecorderLoad DecodeRecorderFile(const std::filesystem::path& Path, TRecorderFileDecoder& Decoder,
                                 bool Whole) {
  TRecorderLoad result;
  std::string error;
  if (Whole) {
    const TWholeFile file = ReadWholeFile(Path, kMaxRecordingBytes);
    if (!file.Ok()) {
      result.Error = CannotRead(Path, file.Missing, file.Error);
      return result;
    }
    TRecorderTextLines lines(file.Bytes);
    error = Decoder.Read(lines);
  } else {
    TRecorderFileLines lines(Path, kMaxRecordingBytes);
    error = Decoder.Read(lines);
    // A file that could not be read to its end is not read at all, as
    // when it is read whole.
    if (!lines.File().Ok()) {
      result.Error = CannotRead(Path, lines.File().Missing(), lines.File().Error());
      return result;
    }
  }
  if (!error.empty())
    result.Error =
        FormatPlain(RuntimeFormat(TranslateText(TrNoop("%s\r\n\r\n%s"))), error, Path.string());
  result.Warning = Decoder.Warning();
  result.Samples = Decoder.Samples();
  return result;
}

}  // namespace trel
