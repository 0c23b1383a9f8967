/*
 * Serves the analog in/out unit's page to its window. Static tables supply the hints and the value
 * bindings. The query methods read each shown value live from the AIO module's user-interface
 * state, which they reach through the logic on every call. A 12 V output mode is checked against
 * the connected ECU's release before it is stored, and the temperature limit is mapped between
 * list items and degrees in steps of five. The settings buttons and UpdateUI move the three page
 * sections between the device state and the user-interface state under the manager's atomic
 * section.
 */
#include "app/pages/InOutPage.h"

#include <iterator>
#include <mutex>
#include <string>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/aio/AIOTexts.h"
#include "devices/aio/ModuleAIO.h"

namespace trel {

namespace {

// The sections that Read, Write, Standard and UpdateUI all act on: the unit's settings and the
// Lam1 and Lam2 emulation sections.
const TSectionNames kPageSections{snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation};

}  // namespace

// The table is built once, on the first call, and kept for the life of the program, so the
// returned reference stays valid.
const std::vector<TPageInOut::THint>& TPageInOut::Hints() {
  static const std::vector<THint> hints{
      {"AnalogInputType1", TrNoop("Analog input 1|Choose analog input working mode.")},
      {"AnalogInputType2", TrNoop("Analog input 2|Choose analog input working mode.")},
      {"AnalogInputType3", TrNoop("Analog input 3|Choose analog input working mode.")},
      {"AnalogInputType4", TrNoop("Analog input 4|Choose analog input working mode.")},
      {"Out12vType", TrNoop("12V output|Choose 12V output working mode")},
      {"Out12vPin", TrNoop("12V output current state")},
  };
  return hints;
}

std::span<const TBindingRow> TPageInOut::Bindings() {
  // The list shows the mode; the ECU counts modes from 1.
  static constexpr TBindOptions kMode{boReadWrite, boIntValue, boOneBased};
  // Measured values are shown formatted and are never written back.
  static constexpr TBindOptions kShown{boReadOnly, boFormatted};
  // clang-format off
  static constexpr TBindingRow rows[] = {
      {"AnalogInputType1",  "ComboAnalogInputType1",  "ItemIndex", kMode, "OnChange"},
      {"AnalogInputType2",  "ComboAnalogInputType2",  "ItemIndex", kMode, "OnChange"},
      {"AnalogInputType3",  "ComboAnalogInputType3",  "ItemIndex", kMode, "OnChange"},
      {"AnalogInputType4",  "ComboAnalogInputType4",  "ItemIndex", kMode, "OnChange"},
      {"AnalogInput1ATD",   "LabelAnalogInput1ATD",   "Caption",   kShown},
      {"AnalogInput2ATD",   "LabelAnalogInput2ATD",   "Caption",   kShown},
      {"AnalogInput3ATD",   "LabelAnalogInput3ATD",   "Caption",   kShown},
      {"AnalogInput4ATD",   "LabelAnalogInput4ATD",   "Caption",   kShown},
      {"RealAnalogOutput1", "LabelRealAnalogOutput1", "Caption",   kShown},
      {"RealAnalogOutput2", "LabelRealAnalogOutput2", "Caption",   kShown},
  };
  // clang-format on
  return rows;
}

TPageInOut::TPageInOut(TLogic& Logic) : FLogic(Logic) {}

// The module is looked up through the logic on each call; the page stores only the logic
// reference.
TModuleAIO& TPageInOut::Module() const { return FLogic.Modules().ModuleAIO(); }

TUIStateAIO& TPageInOut::UIState() const { return Module().UIStateAIO(); }

// ---------------------------------------------------------------------------
// Inputs.

TPageInOut::TInputMark TPageInOut::InputMark(int Input) const {
  TInputMark mark;
  // An input outside 1..4 gets the default mark: the standard colour and no label.
  if (Input < 1 || Input > 4) return mark;
  // Input is one-based and the offset zero-based, so input 3 passes offset 2.
  const TAIOStateVar voltage = AIOAt(avRealAnalogInput1, Input - 1);
  // The colour comes from the variable's own colouring, with the standard colour as the fallback;
  // only the rich and lean colours add a label.
  mark.Color = UIState().Var(voltage).GetColor(kStandardColor);
  if (mark.Color == kAIOColorRich) mark.Label = Tr("RICH");
  if (mark.Color == kAIOColorLean) mark.Label = Tr("LEAN");
  mark.LabelVisible = !mark.Label.empty();
  return mark;
}

std::vector<std::string> TPageInOut::InputModeItems(int Input) {
  std::vector<std::string> items;
  // Texts are translated at call time, so a change of language shows on the next fetch.
  for (const char* text : AIOInputModeTexts(Input)) items.push_back(Tr(text));
  return items;
}

// ---------------------------------------------------------------------------
// 12 V output.

std::vector<std::string> TPageInOut::Out12vModeItems() {
  std::vector<std::string> items;
  for (const char* text : AIOOut12vModeTexts()) items.push_back(Tr(text));
  return items;
}

std::string TPageInOut::Out12vModeRefusal(int Mode) const {
  // Off-line the fitter prepares settings for any device.
  if (FLogic.Manager().OffLineMode()) return {};
  // A mode without a gate has no release requirement. A gated mode is refused only when the
  // module's release check fails.
  const TAIOOut12vGate* gate = AIOOut12vGate(Mode);
  if (!gate || Module().CheckMinReleaseTrel(gate->Release)) return {};
  // The refusal names the mode, then a blank line, then the release the gate shows.
  return Tr(AIOOut12vModeText(Mode)) + "\r\n\r\n" + Tr("This option is available from version:") +
         " " + gate->Shown;
}

bool TPageInOut::ChooseOut12vMode(int ItemIndex) {
  // ItemIndex must lie within the mode list; item 0 stands for mode 1.
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(AIOOut12vModeTexts().size())) return false;
  const int mode = ItemIndex + 1;
  const std::string refusal = Out12vModeRefusal(mode);
  // On refusal nothing is stored, so the bound list shows the stored mode again.
  if (!refusal.empty()) {
    FLogic.Common().WarningMessage(refusal);
    return false;
  }
  UIState().Var(avOut12vType).SetIntValue(mode);
  return true;
}

std::vector<std::string> TPageInOut::Out12vLimitItems() {
  std::vector<std::string> items;
  // Gives kOut12vLimitCount values starting at kOut12vLimitFirst and rising by kOut12vLimitStep:
  // 30, 35, ..., 70.
  for (int i = 0; i < kOut12vLimitCount; ++i)
    items.push_back(std::to_string(kOut12vLimitFirst + i * kOut12vLimitStep));
  return items;
}

std::string TPageInOut::Out12vLimitUnit() { return "[C.deg]"; }

bool TPageInOut::Out12vLimitVisible() const {
  // The limit list applies only in mode kOut12vLimitMode and is hidden in every other mode.
  return UIState().Var(avOut12vType).IntValue() == kOut12vLimitMode;
}

int TPageInOut::Out12vLimitItem() const {
  const int value = UIState().Var(avOut12vParam1).IntValue();
  const int offset = value - kOut12vLimitFirst;
  // A value below the first item or off the step grid has no item. For example, 47 gives offset
  // 17, which is not a multiple of 5, so the result is -1; 45 gives item 3.
  if (offset < 0 || offset % kOut12vLimitStep != 0) return -1;
  const int item = offset / kOut12vLimitStep;
  // A value past the last item also gives -1: 75 gives item 9, which is not below 9.
  return item < kOut12vLimitCount ? item : -1;
}

bool TPageInOut::ChooseOut12vLimit(int ItemIndex) {
  if (ItemIndex < 0 || ItemIndex >= kOut12vLimitCount) return false;
  // This is the inverse of Out12vLimitItem: item 3 stores 30 + 3 * 5 = 45.
  UIState().Var(avOut12vParam1).SetIntValue(kOut12vLimitFirst + ItemIndex * kOut12vLimitStep);
  return true;
}

TPageInOut::TLamp TPageInOut::Out12vLamp() const {
  // Connection is checked first, so the pin value is not shown while no device is connected.
  if (!FLogic.Manager().Connected()) return {"-", false};
  if (UIState().Var(avOut12vPin).IntValue() > 0) return {"1", true};
  return {"0", false};
}

// ---------------------------------------------------------------------------
// Page operations.

bool TPageInOut::SettingsAction(TSettingsButton Button, bool Perform) {
  // Standard needs only the standard authorisation and does not check the module's compatibility.
  // With Perform false the call only reports whether the button is allowed.
  if (Button == sbStandard) {
    if (!FLogic.AuthorizedStandardAction()) return false;
    if (Perform) FLogic.SetStandardSettings(kPageSections);
    return true;
  }
  // Read and Write need the full authorisation and a compatible module.
  if (!FLogic.AuthorizedAction() || !Module().ModuleCompatible()) return false;
  if (!Perform) return true;
  // The long-operation marker is built before the lock, so it outlives the lock. The manager's
  // atomic section is held for the whole read or write.
  const TLongOperation operation(FLogic, "TPageInOut.SettingsAction");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  return Button == sbWrite ? Module().WriteConfig(kPageSections)
                           : Module().ReadConfig(kPageSections);
}

void TPageInOut::UpdateUI(bool PageActive) {
  // An inactive page copies nothing. An active page refreshes its sections on each call, using
  // both the read-only and the write-only copy options.
  if (!PageActive) return;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FLogic.Modules().CopySectionsFromDevState(kPageSections,
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

}  // namespace trel
