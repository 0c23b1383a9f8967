/*
 * Decides, from the device state alone, the caption, hint, pressed and enabled state of a cylinder
 * switch and of the gas valve button.
 */
#include "ui/readings/ReadingsSwitches.h"

#include "app/i18n/Translator.h"

namespace trel::ui {

TSwitchView CylinderSwitchView(int Number, bool DeviceCompatible, bool CylinderActive,
                               bool GasBit) {
  TSwitchView view;
  view.Caption = std::to_string(Number);
  view.Enabled = DeviceCompatible && CylinderActive;
  // A disabled switch stays up whatever GasBit holds: inactive cylinder 3 gives caption "3" and
  // hint "3: ---".
  if (!view.Enabled) {
    view.Hint = view.Caption + Tr(": ---");
    return view;
  }
  view.Down = GasBit;
  view.Hint = view.Caption + (GasBit ? Tr(": Gas") : Tr(": Petrol"));
  return view;
}

TSwitchView GasValveView(bool DeviceCompatible, int ValvePin) {
  TSwitchView view;
  view.Caption = Tr("Valve");
  if (!DeviceCompatible) {
    view.Hint = Tr("Valve testing") + Tr(": ") + "---";
    return view;
  }
  view.Enabled = true;
  // Any pin value of 1 or more counts as open.
  view.Down = ValvePin >= 1;
  view.Hint = view.Down ? Tr("Valve OPEN") : Tr("Valve CLOSED");
  return view;
}

}  // namespace trel::ui
