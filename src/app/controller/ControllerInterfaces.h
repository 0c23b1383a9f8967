#pragma once

// What the controller asks of the main window and of its readings panel,
// and the flags by which it tells them what the connected hardware allows.
// The window and the panel implement these; the controller never sees a
// widget.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trel {

class TAction;

// Which parts of the window the hardware allows; an array of booleans
// indexed by this type is handed to the window.
enum TUIActiveFlag : std::uint8_t {
  uiLambdaEmul,
  uiTabInOut,
  uiPnlAIOPlus,
  uiPnlAIOPro,
  uiTabOBD,
  uiOBDErrors,
  uiAutoSetup,
  uiInjsTest,
  uiDiagnosticCodes,
  uiRecorderTwinView,
  uiSettingsControls,
  uiOBDUegoCurrent,
  uiOBDUegoVoltage,
  uiOBDAdapt,
  uiDebugUI,
};
inline constexpr std::size_t kUIActiveFlagCount = uiDebugUI + 1;

struct TUIActiveFlags {
  std::array<bool, kUIActiveFlagCount> Values{};
  bool operator[](TUIActiveFlag Flag) const { return Values[Flag]; }
  bool& operator[](TUIActiveFlag Flag) { return Values[Flag]; }
};

// The controller's view of the main window.
class IOrvexMainForm {
 public:
  virtual ~IOrvexMainForm() = default;
  // Selects the page's tab (and inner tab); Action is the command that
  // asked for it. Unknown names are programming errors (std::logic_error).
  virtual void ChangePage(const std::string& PageName, TAction* Action, bool DoChange) = 0;
  virtual void ShowStatusLabel() = 0;
  virtual void UpdateGUIToHardware() = 0;
  virtual void UpdateCyclicValues() = 0;
  // Refreshes the port action's caption.
  virtual void DevicePortUpdatePerform() = 0;
  // Rebuilds the port menu: Paths are device paths, Names their friendly
  // names (same order).
  virtual void DeviceListPorts(const std::vector<std::string>& Paths,
                               const std::vector<std::string>& Names) = 0;
  // The text the port search writes its progress into.
  virtual void SetStatusLabelDeviceSearching(const std::string& Text) = 0;
  virtual void RetranslateUI() = 0;
  virtual void UpdateUIReadingsPanel(const TUIActiveFlags& Flags) = 0;
  virtual void ApplicationCloseQuery(bool& CanClose) = 0;
  virtual void UpdateFormAfterShowWaitStatusPanel() = 0;
  // The window's caption (written only when it differs).
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& Text) = 0;
  // Runs Action after the current handler has returned (through the
  // window's event queue).
  virtual void InvokeLater(TAction& Action) = 0;
  // Repaints at once (a long operation follows).
  virtual void Repaint() = 0;
  // The wait panel: shown with Text centred on the window, hidden when
  // Text is empty. Colour 0 keeps the panel's own colour.
  virtual void ShowWaitPanel(const std::string& Text, std::uint32_t Rgb) = 0;
  // Closes the main window (its close query runs).
  virtual void Close() = 0;
  // Ends the program at once (after a fatal identity mismatch).
  virtual void Terminate() = 0;
};

// The controller's view of the readings panel.
class IOrvexReadingsPanel {
 public:
  virtual ~IOrvexReadingsPanel() = default;
  virtual void UpdateCyclicValues() = 0;
  virtual void RetranslateUI() = 0;
  // Shows the diagnostic-code warning when the gas ECU holds errors.
  virtual void CheckErrorsWarning() = 0;
};

// Something refreshed on every main-timer tick (a chart, an emulation
// control).
class ICyclicTarget {
 public:
  virtual ~ICyclicTarget() = default;
  virtual void CyclicUpdate() = 0;
};

}  // namespace trel
