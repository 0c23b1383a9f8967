#pragma once

// The gas ECU's diagnostic errors as the fitter sees them: the catalogue of
// the 36 errors (code, description, the driver panel's flash code), the
// error list built from the user-interface state (only errors that have
// occurred, with their counts, time since the last occurrence, present
// marks, freeze frames and reactions) and the lines of one freeze frame.
// Pages and the command-line tool only draw what these give.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/gas_ecu/TrelRecords.h"
#include "model/Translator.h"

namespace trel {

class TUIStateTrel;
class TDevStateTrel;
class TVariable;

inline constexpr int kDiagnosticErrorCount = 36;
inline constexpr int kFreezeFrameCount = 4;

struct TDiagnosticErrorInfo {
  const char* Id;    // the ECU's name of the error, for scripts
  const char* Text;  // marked, translated when shown
  // Four symbols of the panel's LEDs: G green on, R red on, g green off,
  // r red off; "----" when the panel does not signal it.
  const char* FlashCode;
};

// Error Number (1..36), or null.
const TDiagnosticErrorInfo* FindDiagnosticError(int Number);
// "E017".
std::string DiagnosticErrorCode(int Number);
// The translated description; empty outside 1..36.
std::string DiagnosticErrorText(int Number);
// "----" for numbers without a code (E027 on and above 36).
std::string_view DiagnosticFlashCode(int Number);

// The reactions of the error page's list: 0 "Do not signal", 1 "Switch to
// petrol", 2 "Petrol with auto-return"; any other value as its number.
std::string ErrorReactionText(int Action);

// The columns of the error list: caption (marked) and width at the list's
// first size.
struct TErrorListColumn {
  const char* Caption;
  int Width;
};
inline constexpr std::array<TErrorListColumn, 8> kErrorListColumns{{
    {TrNoop("Error"), 40},
    {TrNoop("Flash code"), 78},
    {TrNoop("Description"), 240},
    {TrNoop("Count"), 50},
    {TrNoop("Last time"), 64},
    {TrNoop("Present"), 48},
    {TrNoop("Freeze frame"), 90},
    {TrNoop("Action"), 150},
}};

inline constexpr const char* kNoRegisteredErrorsText = TrNoop("No registered diagnostic errors");
inline constexpr const char* kReducerTemperatureWarningText =
    TrNoop("Reducer temperature error - check sensor and measurement unit!");

struct TDiagnosticErrorRow {
  int Number = 0;
  std::string Code;         // "E017"
  std::string FlashCode;    // as in the catalogue
  std::string Description;  // translated
  int Count = 0;
  // Whole hours since the last occurrence; none when the ECU's counter
  // overflowed (more than 255 hours).
  std::optional<int> HoursSinceLast;
  std::string LastTime;  // "10 h", ">255 h"
  bool Present = false;
  int FreezeFrame = -1;  // the first of frames 0..3 recorded for it, -1 none
  int Action = 0;
  std::string ActionText;
};

struct TDiagnosticErrorList {
  // Errors that have occurred (count above 0), by number.
  std::vector<TDiagnosticErrorRow> Rows;
  // Error 17, 18 or 24 is listed: the warning bar shows.
  bool ReducerTemperatureWarning = false;
};

TDiagnosticErrorList BuildDiagnosticErrorList(const TUIStateTrel& State);

// Error Number's bit in the five active-error bytes (byte k bits 8k..8k+7).
bool DiagnosticErrorPresent(const TDevStateTrel& State, int Number);

// Hours since the last occurrence from the ECU's stamp: the engine hours
// on petrol and gas (whole hours of seconds, summed, modulo 256) less the
// stamp, 255 added when negative, as the ECU counts; none on overflow.
std::optional<int> HoursSinceLastOccurrence(long PetrolSeconds, long GasSeconds, int Stamp,
                                            bool Overflow);
std::string LastOccurrenceText(std::optional<int> Hours);

// A field of error Number's record (1..36) and of freeze frame Frame (0..3).
TVariable& DiagnosticErrorField(const TDevStateTrel& State, int Number, TEepromErrorField Field);
TVariable& FreezeFrameField(const TDevStateTrel& State, int Frame, TFreezeFrameField Field);

// The first freeze frame (0..3) recorded for error Number, -1 when none.
int FindFreezeFrame(const TDevStateTrel& State, int Number);

inline constexpr const char* kNoFreezeFrameText = TrNoop("No freeze frame");
inline constexpr const char* kFreezeFrameCaptionText = TrNoop("Freeze frame for selected error:");

struct TFreezeFrameLine {
  std::string Key;    // the frame's field ("Rpm"), for scripts
  std::string Label;  // translated
  std::string Value;  // "850 [r/min]", or "---" where the release has none
};

// The twelve lines of frame Frame (0..3). Values the connected ECU's
// release does not record read "---"; off-line every value shows.
std::vector<TFreezeFrameLine> FreezeFrameLines(const TDevStateTrel& State, int Frame);

}  // namespace trel
