/*
 * Turns OBD client values into display text and colour: fuel system state codes become translated
 * phrases and label colours, and protocol codes become names.
 */
#include "devices/obd/OBDTexts.h"

#include <array>

#include "devices/TextFormat.h"
#include "model/Translator.h"

namespace trel {

namespace {

constexpr const char* kClosedLoop = TrNoop("Closed loop");
constexpr const char* kClosedLoopO2Fault =
    TrNoop("Closed loop but fault with at least one oxygen sensor");

constexpr std::array<const char*, 8> kProtocols = {
    "UNKNOWN",     "ISO9141",     "KWP2000slow", "KWP2000fast",
    "CAN_11_500k", "CAN_29_500k", "CAN_11_250k", "CAN_29_250k",
};

}  // namespace

// Codes other than 0 and 18 are single bits; 18 is 2 | 16, both closed-loop states at once. Code 0
// gives the same untranslated dashes as kOBDHiddenReading.
std::string TOBDTexts::FuelSystemStatus(int Code) {
  switch (Code) {
    case 0:
      return "-----";
    case 1:
      return TranslateText(TrNoop("Open loop"));
    case 2:
      return TranslateText(kClosedLoop);
    case 4:
      return TranslateText(TrNoop("Open loop due to driving conditions"));
    case 8:
      return TranslateText(TrNoop("Open loop due to detected system fault"));
    case 16:
      return TranslateText(kClosedLoopO2Fault);
    case 18:
      // Both banks reported at once: one in closed loop, one with a sensor fault.
      return TranslateText(kClosedLoop) + " / " + TranslateText(kClosedLoopO2Fault);
    default:
      return TranslateText(TrNoop("Unknown state"));
  }
}

bool TOBDTexts::FuelStatusColor(bool Connected, bool Supported, bool Allowed, int Code,
                                TColor Parent, TColor& Color) {
  // On false, Color is left untouched.
  if (!Connected) return false;
  if (!Supported) {
    Color = kOBDColorRed;
    return true;
  }
  // While not Allowed, the code is treated as 0, so the label keeps Parent. Open-loop codes 1, 4
  // and 8 are teal; closed-loop codes 2, 16 and 18 are green.
  switch (Allowed ? Code : 0) {
    case 1:
    case 4:
    case 8:
      Color = kOBDColorTeal;
      break;
    case 2:
    case 16:
    case 18:
      Color = kOBDColorGreen;
      break;
    default:
      Color = Parent;
  }
  return true;
}

std::string TOBDTexts::Protocol(int Code) {
  // Known names are returned untranslated. Any other code, negative ones included, becomes the
  // translated "OBD protocol" plus the number, e.g. 9 gives "OBD protocol [9]".
  if (Code >= 0 && Code < static_cast<int>(kProtocols.size())) return kProtocols[Code];
  return StrFormat("%s [%d]", TranslateText(TrNoop("OBD protocol")).c_str(), Code);
}

}  // namespace trel
