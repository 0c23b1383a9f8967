#pragma once

// The OBD adaptation (VAZ) settings page without its widgets: the client's
// adaptation settings and the gas ECU's two adaptation tables (bank 1 and
// bank 2) that the client's corrections fill, the acceptable trim windows
// the settings describe, the lists the page offers, the inversion panel's
// highlight and the tables' cell of the engine's current operating point.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/i18n/Translator.h"
#include "app/pages/BaseView.h"
#include "model/VariableHandlers.h"

namespace trel {

class TLogic;
class TModuleOBD;
class TModuleTrel;
class TUIStateOBD;

inline constexpr const char* kOBDAdaptTypeRpmAndTbText = TrNoop("based on RPM and Tb");
inline constexpr const char* kOBDAdaptTypeRpmText = TrNoop("based on RPM");

// One entry of a drop-down list: the value written and the text shown.
struct TOBDAdaptListItem {
  int Value = 0;
  std::string Text;
  bool operator==(const TOBDAdaptListItem&) const = default;
};

// A cell of the 5 x 5 adaptation tables, both counted from 1.
struct TOBDAdaptCell {
  int Column = 0;  // by engine revolutions
  int Row = 0;     // by petrol injection time
  bool operator==(const TOBDAdaptCell&) const = default;
};

// The short-term trim's window, then those of the long-term trims of bank
// 1 and bank 2.
using TOBDTrimWindowTexts = std::array<std::string, 3>;

class TOBDAdaptationPage {
 public:
  explicit TOBDAdaptationPage(TLogic& Logic);

  // Read: the client's settings and, with a gas ECU of release C or later,
  // its two tables. Write: the settings; an inversion or long-term-trim
  // option the client took makes the tables learnt under the old option
  // void, so the gas ECU clears both and they are read back. Standard: the
  // settings' standard values, off-line too.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // The settings and the tables from the device state while shown.
  void UpdateUI(bool PageActive);
  // The tables are polled while the page is shown.
  void SetThreadOptions(bool PageActive);

  // "STFT [%]:   -4   -:-   4" from the settings shown.
  TOBDTrimWindowTexts TrimWindows() const;
  static TOBDTrimWindowTexts TrimWindowTexts(const TUIStateOBD& State);
  static std::string TrimWindowText(std::string_view Caption, int Base, int Range);

  // The inversion option's panel is red while the option is set: a warning
  // that the corrections now work against the trims.
  bool InversionHighlighted() const;
  // Red while set; none otherwise (the panel keeps its usual colour).
  static std::optional<TColor> InversionPanelColour(bool Inverted);
  static constexpr TColor kInversionColour = 0xFF0000;

  // The drop-down lists.
  static std::vector<int> MinRpmValues();                 // r/min
  static std::vector<int> MinReducerTemperatureValues();  // C.deg
  static std::vector<TOBDAdaptListItem> AdaptationTypes();

  // The cell both tables mark: none while no gas ECU reports its readings.
  std::optional<TOBDAdaptCell> OperatingPoint() const;
  static TOBDAdaptCell OperatingPointCell(int Rpm, double AvgTbMs);

 private:
  TModuleOBD& OBD() const;
  TModuleTrel& Trel() const;
  bool Connected() const;
  bool GasEcuHasTables() const;
  bool ReadSettings();
  bool WriteSettings();
  bool ReadTables();

  TLogic& FLogic;
};

}  // namespace trel
