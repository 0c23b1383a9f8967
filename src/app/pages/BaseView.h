#pragma once

// The page protocol: what the application logic asks of every page of the
// main window and of every view (a dialog-like window that behaves like a
// page while it is open). The front end implements it on its forms.

#include <cstdint>
#include <string>

#include "app/core/Manager.h"
#include "model/GlobalUIState.h"

namespace trel {

class IBindControl;

enum TSettingsButton : std::uint8_t { sbRead, sbWrite, sbStandard };

// The progress shown on the program's task-bar button during a long
// procedure.
enum class TTaskbarProgress { None, Normal, Paused, Error };

// A control that needs a firmware release: enabled or not, and the hint
// naming the release ("Available from version: J").
struct TReleaseGate {
  bool Enabled = true;
  std::string Hint;
};

// The main window's helper that scales controls to the screen; the logic
// only hands it on.
class IControlResizer {
 public:
  virtual ~IControlResizer() = default;
};

class IBaseView {
 public:
  virtual ~IBaseView() = default;
  virtual void InitDependencies() = 0;
  virtual void CleanDependencies() = 0;
  virtual void PrepareControls(IControlResizer* AHelper) = 0;
  virtual void UpdateControlColors() = 0;
  // Null: every control.
  virtual void UpdateControlSize(IBindControl* AControl) = 0;
  virtual void RetranslateUI() = 0;
  // Tells the manager which readings to poll while the page is shown.
  virtual void SetThreadOptions(bool PageActive) = 0;
  // Every main-timer tick while the page is active.
  virtual void UpdateCyclicValues() = 0;
  // With Perform false only whether the button applies to the page.
  virtual bool SettingsAction(TSettingsButton Button, bool Perform) = 0;
  // Enables controls by what the connected firmware supports.
  virtual void UpdateGUIToHardware() = 0;
  virtual void UpdateUI(bool PageActive) = 0;
};

// A page of the main window.
class IBasePage : public IBaseView, public IBaseSettings {
 public:
  // The page's name, by which it is registered, selected and bound.
  virtual std::string PageName() const = 0;
  // The panel that carries the page's controls (moved into its place in
  // the main window), or null.
  virtual IBindControl* Contents() { return nullptr; }
  virtual void Repaint() {}
  virtual void UIStateChange(const TUIStateChange& /*Change*/) {}
  void WriteSettings() override { SettingsAction(sbWrite, true); }

  bool IsActive() const { return FIsActive; }
  void SetActive(bool Value) { FIsActive = Value; }

 private:
  bool FIsActive = false;
};

// One registered page.
struct TBasePageInfo {
  IBasePage* Page = nullptr;
  std::string PageName;
  int ViewIndex = 0;
  int PageIndex = 0;
  IBindControl* Contents = nullptr;
  IBindControl* PageDestination = nullptr;
};

}  // namespace trel
