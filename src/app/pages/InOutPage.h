#pragma once

// The in/out control page of the analog in/out unit without its widgets:
// the four inputs with their modes and rich/lean marks, the switched 12 V
// output (its mode, the reducer temperature limit of mode 5 and the lamp of
// its pin) and the page's settings buttons. The window binds the mode
// lists one-based to their variables; what it shows is read from here on
// every main-timer tick, so the page keeps no copy of the unit's values.

#include <span>
#include <string>
#include <vector>

#include "app/bindings/BindingTable.h"
#include "app/pages/BaseView.h"
#include "devices/aio/DevStateAIO.h"

namespace trel {

class TLogic;
class TModuleAIO;

class TPageInOut {
 public:
  static constexpr const char* kPageName = "PageInOut";
  // An input without a lambda mode has no rich or lean colour.
  static constexpr TColor kStandardColor = 0xFFFF00;  // yellow
  static constexpr int kOut12vLimitMode = 5;
  static constexpr int kOut12vLimitFirst = 30;
  static constexpr int kOut12vLimitStep = 5;
  static constexpr int kOut12vLimitCount = 9;  // 30 .. 70

  // The title|description hints the window gives the controls of these
  // variables (untranslated: the window translates them with the rest).
  struct THint {
    const char* Variable;
    const char* Text;
  };
  static const std::vector<THint>& Hints();
  // The controls bound to the unit's variables by value.
  static std::span<const TBindingRow> Bindings();

  explicit TPageInOut(TLogic& Logic);
  std::string PageName() const { return kPageName; }

  // ---- Inputs (1..4)
  struct TInputMark {
    TColor Color = kStandardColor;
    std::string Label;  // "RICH", "LEAN"
    bool LabelVisible = false;
  };
  TInputMark InputMark(int Input) const;
  // The modes input Input offers; item i is mode i + 1.
  static std::vector<std::string> InputModeItems(int Input);

  // ---- 12 V output
  // Item i is mode i + 1.
  static std::vector<std::string> Out12vModeItems();
  // The fitter picks item ItemIndex. Modes 5 and 6 need a gas ECU of
  // release H and I (off-line anything goes): a refused choice is told to
  // the fitter in a warning box and false returned, the stored mode kept
  // (the list shows it again).
  bool ChooseOut12vMode(int ItemIndex);
  // Why mode Mode may not be chosen now; empty when it may.
  std::string Out12vModeRefusal(int Mode) const;

  static std::vector<std::string> Out12vLimitItems();
  static std::string Out12vLimitUnit();
  bool Out12vLimitVisible() const;
  // The item that shows Out12vParam1, -1 for a value not in the list.
  int Out12vLimitItem() const;
  bool ChooseOut12vLimit(int ItemIndex);

  // The pin's lamp: "1" on red while the output is on, "0" on the window's
  // colour, "-" while no device is connected.
  struct TLamp {
    std::string Text;
    bool Red = false;
  };
  TLamp Out12vLamp() const;

  // The outputs are not shown on this page.
  static bool OutputsVisible() { return false; }

  // ---- Page operations
  // Read, Write and Standard over the settings and both curves.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // Becoming active: the page's sections from the device state.
  void UpdateUI(bool PageActive);

 private:
  TModuleAIO& Module() const;
  TUIStateAIO& UIState() const;

  TLogic& FLogic;
};

}  // namespace trel
