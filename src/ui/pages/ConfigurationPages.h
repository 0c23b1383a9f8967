#pragma once

// The gas ECU's configuration pages of both layouts put into the program
// (Basic and Advanced of the compact layout; Car params, GasECU params,
// Strategies and Advanced of the simple one) with the injector banks
// and driver-panel dialogs their buttons open (the driver-panel dialog
// also from the readings panel and the connection's panel check).

#include <QObject>
#include <memory>

#include "ui/dialogs/BanksConfigDialog.h"
#include "ui/dialogs/PanelConfigDialog.h"
#include "ui/dialogs/SettingsDialogOpener.h"

namespace trel {
class TController;
class TLogic;
}  // namespace trel

namespace trel::ui {

class TFormMainTrelMorlo;
class TQtBindControls;
struct TPageContext;

class TConfigurationPages : public QObject {
  Q_OBJECT
 public:
  // Owned by the window; unhooks the controller when it goes.
  TConfigurationPages(TLogic& Logic, TController& Controller, TFormMainTrelMorlo& Window,
                      TQtBindControls& Controls);
  ~TConfigurationPages() override;

  // Null while the dialog is closed.
  TBanksConfigDialog* BanksDialog() const { return FBanksDialog.get(); }
  // Modal; returns when the fitter closed it.
  void ShowBanksDialog();
  TPanelConfigDialog* PanelDialog() const { return FPanelDialog.get(); }
  void ShowPanelDialog();

 private:
  TLogic& FLogic;
  TController& FController;
  TFormMainTrelMorlo& FWindow;
  TQtBindControls& FControls;
  TSettingsDialogOpener FDialogOpener;
  std::unique_ptr<TBanksConfigDialog> FBanksDialog;
  std::unique_ptr<TPanelConfigDialog> FPanelDialog;
};

void AddConfigurationPages(TPageContext& Context);

}  // namespace trel::ui
