#pragma once

// "Readings": the readings at full size in a window of their own, with the
// cylinder switches and the gas valve, and Connect and Off-line at hand,
// for a fitter who watches the engine from beside the car. The groups follow
// the connected hardware as the side panel's do. It holds no settings: only
// Close is offered.

#include <QObject>
#include <memory>

#include "ui/dialogs/SettingsDialog.h"
#include "ui/dialogs/SettingsDialogOpener.h"

namespace trel {
class TController;
class TLogic;
}  // namespace trel

namespace trel::ui {

class TCtlReadingsPanel2;
class TFormMainTrelMorlo;
class TQtBindControls;

class TLiveReadingsDialog : public TSettingsDialog {
  Q_OBJECT
 public:
  static constexpr const char* kName = "DlgLiveReadings";

  TLiveReadingsDialog(TLogic& Logic, TController& Controller, TFormMainTrelMorlo& Window,
                      TQtBindControls& Controls);
  ~TLiveReadingsDialog() override;

  TCtlReadingsPanel2& Panel() const { return *FPanel; }

  // --- IBaseView
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton, bool) override { return false; }
  void UpdateGUIToHardware() override {}
  void UpdateUI(bool PageActive) override;

 private:
  void Retranslated() override;
  QWidget* ConnectionRow();

  TLogic& FLogic;
  TFormMainTrelMorlo& FWindow;
  TCtlReadingsPanel2* FPanel = nullptr;
};

// Opens the dialog for the controller (once at a time); owned by the window,
// it unhooks the controller when it goes.
class TLiveReadingsOpener : public QObject {
  Q_OBJECT
 public:
  TLiveReadingsOpener(TLogic& Logic, TController& Controller, TFormMainTrelMorlo& Window,
                      TQtBindControls& Controls);
  ~TLiveReadingsOpener() override;

  // Null while the dialog is closed.
  TLiveReadingsDialog* Dialog() const { return FDialog.get(); }

 private:
  void Show();

  TLogic& FLogic;
  TController& FController;
  TFormMainTrelMorlo& FWindow;
  TQtBindControls& FControls;
  TSettingsDialogOpener FOpener;
  std::unique_ptr<TLiveReadingsDialog> FDialog;
};

}  // namespace trel::ui
