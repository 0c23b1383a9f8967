#pragma once

// The recording file: the recorder's buffer as text, every set with a
// header line naming its variables (unit, chart range, channel) and every
// block of samples under a "RECBLOCK" line; values and times use the decimal
// separator the file names on its second line, lines end with CR LF.
//
//   RECDATA
//   DecimalSeparator;"."
//   Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;AppReadings:Rpm|r/min|0.0000|8000.0000|1
//   RECBLOCK
//   2026-12-13 14:05:01.250;0.000;850

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "devices/VariableRec.h"
#include "recorder/DataRecorder.h"
#include "recorder/RecorderBuffer.h"

namespace trel {

// Writes every set and block of Buffer; Order names the variable of each
// chart channel. The file is written beside Path under another name and
// takes Path's place only when complete: on any failure the old file stays
// as it was and ERecorderError tells which file could not be written.
void SaveRecorderFile(const std::filesystem::path& Path, const TRecorderBuffer& Buffer,
                      const TChannelOrder& Order, char DecimalSeparator);

// Whether a recorder file can be written at Path, before there is anything
// to save: the temporary file the save writes beside Path is made and
// removed again. Throws ERecorderError as the save would (a folder that is
// missing or read-only, a folder at Path).
void CheckRecorderFileTarget(const std::filesystem::path& Path);

struct TRecorderLoad {
  // Why reading stopped (the text shown, with the file's path and the
  // line), or empty.
  std::string Error;
  // What was read with faults: unknown variables, damaged sample lines.
  std::string Warning;
  std::size_t Samples = 0;
};

// Clears Buffer and reads the file into it. Every set starts from the
// DefaultSelection with each entry hidden; a column of a catalogue variable
// goes to its entry (appended when the selection lacks it), which becomes
// visible when the catalogue offers it as a channel. A column of an unknown
// variable is skipped. Order receives the channels the file gives its
// catalogue variables (empty for the others), Position the number of samples
// read. An error stops reading; what was read stays in Buffer.
//
// Names and units written in an older program's code page are read as
// Windows-1252; a sample's time must lie in the years 1970 to 2199 (the
// span two samples may be apart then fits the time type with room to
// spare), another is read as unreadable. Reading takes time in proportion
// to the file, and memory of a small multiple of it.
TRecorderLoad ReadRecorderFile(const std::filesystem::path& Path, TRecorderBuffer& Buffer,
                               const TVariableRecList& Catalogue,
                               const std::function<void(TVariableRecList&)>& DefaultSelection,
                               TChannelOrder& Order, std::size_t& Position);

// The variable a column stands for when no device's catalogue is at hand:
// Name as the file writes it (converted to UTF-8), Unit its unit.
using TRecorderStandIn =
    std::function<TVariable*(const std::string& Name, const std::string& Unit)>;

// The same for any file without a device (a tool that lists or exports
// it): every name the file writes is a variable of its own, made by
// StandIn when first met, and each set holds the columns of its header in
// their order.
TRecorderLoad ReadRecorderFile(const std::filesystem::path& Path, TRecorderBuffer& Buffer,
                               const TRecorderStandIn& StandIn, TChannelOrder& Order,
                               std::size_t& Position);

// The earliest and the latest year of a sample's time a file may give.
inline constexpr int kRecEarliestYear = 1970;
inline constexpr int kRecLatestYear = 2199;

// A sample's time as the local calendar shows it, to the millisecond.
struct TRecLocalTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
TRecLocalTime RecLocalTime(TRecTime When);
// "yyyy-mm-dd hh:mm:ss.zzz" with DateTimeSeparator between date and time
// (the file's " ", ISO-8601's "T").
void AppendRecTime(std::string& Out, TRecTime When, char DateTimeSeparator);

}  // namespace trel
