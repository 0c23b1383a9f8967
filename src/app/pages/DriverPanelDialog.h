#pragma once

// The driver-panel dialog without its widgets. The fitter chooses the panel
// type and the gas-level sensor and sets how the panel in the cabin lights,
// sounds and dims; every setting is a variable of the gas ECU's panel
// section. The model holds the dialog's binding table, which pages and tabs
// a panel type shows, the choices that are refused or preset others (the
// sensor, the low-gas display scheme, the panel type), the colours of the
// RGB panel, the firmware gates and the panel actions (buzzer, auto
// calibration, the LED tests).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/pages/BaseView.h"
#include "app/pages/ConfigurationBindings.h"

namespace trel {

class TLogic;
class TModuleTrel;
class TUIStateTrel;
class TVariable;

class TDriverPanelDialog {
 public:
  static constexpr const char* kName = "DlgPanelConfig";

  explicit TDriverPanelDialog(TLogic& Logic);

  // Every control bound to a variable, in the order of the dialog.
  static std::span<const TConfigBindingRow> Bindings();
  static const TConfigBindingRow* FindBinding(std::string_view Control);

  // ---- Panel type: the page of the configuration and of the buzzer
  // notebooks, and whether the dimming controls and the RGB tab show.
  struct TPanelLook {
    int Code = 0;
    const char* ConfigPage = "Unknown";
    const char* BuzzerPage = "Unknown";
    bool Dimming = false;
    bool RgbTab = false;
  };
  static TPanelLook PanelLook(int Code);
  // The object names of the notebooks' pages, in their order.
  static std::span<const char* const> ConfigPages();
  static std::span<const char* const> BuzzerPages();
  int PanelType() const;
  // The unknown page's caption: "Unknown", or "Unknown (9)" for a code the
  // program does not know.
  static std::string UnknownText(int Code);
  bool ChoosePanelType(int Item);

  // ---- Gas level: sensors above 5 need release D; an accepted sensor
  // presets the four LED thresholds. Schemes 3 and above need release I.
  static constexpr std::array<int, 4> kSensor4Thresholds{21, 47, 61, 72};
  static constexpr std::array<int, 4> kSensor6Thresholds{51, 102, 153, 204};
  bool ChooseGasLevelSensor(int Item);
  bool ChooseDisplayScheme(int Item);
  // The threshold notebook's page: the four levels' page for scheme 3.
  int ThresholdPage() const;

  // ---- The state LED of the Lx4 and Lx5 panels: the red (orange) shape
  // sets the colour flag, the blue (white) one clears it. "Turn off" clears
  // and disables the lists and hides the shapes.
  void ChooseStateColour(bool RedOrOrange);
  bool StateColourRed() const;
  bool StateColourOff() const;

  // ---- The RGB panel's LEDs. Colours are 24-bit numbers with red in the
  // low byte, as the ECU stores them.
  enum class TLed : unsigned char { State, Reserve, Level1, Level2, Level3, Level4, Backlight };
  static constexpr int kLeds = 7;
  struct TLedLook {
    std::int32_t Fill = 0;    // as lit now
    std::int32_t Border = 0;  // the LED's own colour in the scheme
  };
  TLedLook LedLook(TLed Led) const;
  std::int32_t LedColour(TLed Led) const;
  // Only the user-defined scheme takes colours, and none while the panel
  // signals a malfunction.
  bool ColoursEditable() const;
  bool Malfunction() const;
  // The fitter's confirmed colour; with the level LEDs linked one choice
  // sets all four. False when refused.
  bool ChooseColour(TLed Led, std::int32_t Colour);
  // "Link gas level LEDs", after the question.
  bool LinkLevelLeds();
  bool LevelLedsLinked() const { return FLevelsLinked; }

  // ---- Panel actions, each a gas ECU action sent only with an authorised
  // device (else the beep); the LED tests need release J.
  enum class TPanelAction : unsigned char { BuzzerTest, Auto, TestBright, TestDark };
  bool PanelAction(TPanelAction Action, std::string_view Control);
  // A test button is disabled while its test runs or a malfunction shows.
  bool TestEnabled(bool Bright) const;

  // ---- Release gates of controls; off-line every control is enabled.
  struct TGateRow {
    std::string_view Control;
    const char* Release;
  };
  static std::span<const TGateRow> Gates();
  TReleaseGate Gate(const TGateRow& Row) const;

  // Read, Write and Standard over the panel section.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // While the dialog is the active view: the section from the device state.
  void UpdateUI(bool Active);

 private:
  TModuleTrel& Module() const;
  TUIStateTrel& State() const;
  void Edit(TVariable& Variable, double Value);

  TLogic& FLogic;
  bool FLevelsLinked = false;
};

}  // namespace trel
