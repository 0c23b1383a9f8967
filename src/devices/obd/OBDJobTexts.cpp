/*
 * Maps the client's job bytes and Auto-Clear bytes to the lines of the trouble-code page. When the
 * caller says a line is not shown, or a byte holds a value with no text, each method falls back to
 * kOBDHiddenReading.
 */
#include "devices/obd/OBDJobTexts.h"

#include "devices/TextFormat.h"
#include "devices/obd/OBDTexts.h"
#include "model/Translator.h"

namespace trel {

namespace {

// Bits of the client's Auto-Clear flags.
constexpr int kAceNoTables = 0x04;
constexpr int kAceIgnition = 0x08;
constexpr int kAceReadError = 0x10;
constexpr int kAceClearError = 0x20;

}  // namespace

// States 3 and 4 both read OK, and 5 and 6 both read Error. States 0, 1 and values above 6 give
// the hidden text.
std::string TOBDJobTexts::ReadJobStatus(bool Shown, int State) {
  if (!Shown) return kOBDHiddenReading;
  switch (State) {
    case 2:
      return TranslateText(TrNoop("Reading..."));
    case 3:
    case 4:
      return TranslateText(TrNoop("OK"));
    case 5:
    case 6:
      return TranslateText(TrNoop("Error"));
    default:
      return kOBDHiddenReading;
  }
}

// Unlike a read, state 6 here warns that only the ignition is on.
std::string TOBDJobTexts::ClearJobStatus(bool Shown, int State) {
  if (!Shown) return kOBDHiddenReading;
  switch (State) {
    case 2:
      return TranslateText(TrNoop("Clearing..."));
    case 3:
    case 4:
      return TranslateText(TrNoop("OK"));
    case 5:
      return TranslateText(TrNoop("Error"));
    case 6:
      return TranslateText(TrNoop("Warning: Ignition only!"));
    default:
      return kOBDHiddenReading;
  }
}

std::string TOBDJobTexts::AutoClearState(bool Connected, int State) {
  if (!Connected) return kOBDHiddenReading;
  // The top bit is masked off, so 0x83 reads as READING. These state names are not translated.
  switch (State & 0x7F) {
    case 0:
      return "UNKNOWN";
    case 1:
      return "IDLE";
    case 2:
      return "WAITING";
    case 3:
    case 4:
      return "READING";
    case 5:
    case 6:
      return "CHECKING";
    case 7:
    case 8:
      return "CLEARING";
    case 9:
      return "VERIFYING";
    case 10:
      return "FINISHED";
    default:
      return kOBDHiddenReading;
  }
}

std::string TOBDJobTexts::AutoClearNotice(bool Set, int Flags) {
  // The notice needs both the indicator and the 0x04 flag.
  if (!Set || (Flags & kAceNoTables) == 0) return kOBDHiddenReading;
  return TranslateText(
      TrNoop("Detected presence of OBD trouble codes which are not selected for automatic "
             "clearing."));
}

std::string TOBDJobTexts::AutoClearWarning(bool Set, int Flags, int ProtocolError) {
  std::string text = kOBDHiddenReading;
  if (!Set) return text;
  // Only the low byte is printed as two hex digits, so 0x1A5 gives "[A5] " and 5 gives "[05] ".
  const std::string code = StrFormat("[%.02X] ", ProtocolError & 0xFF);
  // Later tests overwrite earlier ones, so a clear error wins over a read error, which wins over
  // the ignition case. With none of these bits set, the hidden text is returned.
  if (Flags & kAceIgnition)
    text =
        code + TranslateText(TrNoop("Unable to automatically clear OBD trouble codes. Turn off the "
                                    "engine, turn on only the ignition and wait min. 5-10 seconds "
                                    "before restarting the engine."));
  if (Flags & kAceReadError)
    text = code + TranslateText(TrNoop("Error while reading OBD trouble codes!"));
  if (Flags & kAceClearError)
    text = code + TranslateText(TrNoop("Error while clearing OBD trouble codes!"));
  return text;
}

}  // namespace trel
