/*
 * Runs a settings dialog modally: it installs the controller's close query, makes the dialog the
 * logic's active view, maximises it when asked, then blocks in exec until it closes.
 */
#include "ui/dialogs/SettingsDialogOpener.h"

#include <QApplication>

#include "app/controller/Controller.h"
#include "ui/dialogs/SettingsDialog.h"

namespace trel::ui {

bool TSettingsDialogOpener::ActiveWindowMaximized() {
  const QWidget* active = QApplication::activeWindow();
  return active && active->isMaximized();
}

void TSettingsDialogOpener::Run(TSettingsDialog& Dialog, bool Maximized) {
  Dialog.OnCloseQuery = [this] { return FController.FormCloseQuery(false); };
  FLogic.UpdateActiveView(Dialog, true);
  if (Maximized) Dialog.setWindowState(Qt::WindowMaximized);
  Dialog.exec();
}

}  // namespace trel::ui
