/*
 * Creates one configuration frame for each page layout and registers each frame with the main
 * window. It also hooks the controller's requests to open the injector banks dialog and the
 * driver-panel dialog. Those hooks are removed again when the object is destroyed.
 */
#include "ui/pages/ConfigurationPages.h"

#include "app/controller/Controller.h"
#include "ui/pages/ConfigurationFrame.h"
#include "ui/pages/ConfigurationGroups.h"
#include "ui/pages/PageRegistry.h"
#include "ui/window/MainWindow.h"

namespace trel::ui {

TConfigurationPages::TConfigurationPages(TLogic& Logic, TController& Controller,
                                         TFormMainTrelMorlo& Window, TQtBindControls& Controls)
    : QObject(&Window),
      FLogic(Logic),
      FController(Controller),
      FWindow(Window),
      FControls(Controls),
      FDialogOpener(Logic, Controller) {
  // Each frame is given its full layout and is registered with the window.
  for (const TConfigPageLayout& layout : ConfigPageLayouts()) {
    auto* page = new TConfigurationFrame(Logic, Controller, Controls, Window.QtActions(), layout);
    Window.RegisterPage(*page, *page);
  }
  // The callbacks capture this, which is why the destructor sets all three back to null.
  Controller.OnShowBanksConfigDialog = [this] { ShowBanksDialog(); };
  Controller.OnShowPanelConfigDialog = [this] { ShowPanelDialog(); };
  // A panel dialog counts as open only while FPanelDialog holds one.
  Controller.OnDriverPanelDialogOpen = [this] { return FPanelDialog != nullptr; };
}

TConfigurationPages::~TConfigurationPages() {
  // The controller outlives the window that owns this object.
  FController.OnShowBanksConfigDialog = nullptr;
  FController.OnShowPanelConfigDialog = nullptr;
  FController.OnDriverPanelDialogOpen = nullptr;
}

void TConfigurationPages::ShowBanksDialog() {
  // The opener receives the dialog's owning pointer, and the window as the dialog's parent.
  FDialogOpener.Open(FBanksDialog, FLogic, FControls, FWindow.QtActions(), &FWindow);
}

void TConfigurationPages::ShowPanelDialog() {
  FDialogOpener.Open(FPanelDialog, FLogic, FControls, FWindow.QtActions(), &FWindow);
}

void AddConfigurationPages(TPageContext& Context) {
  // The pointer is not kept here, because the window is the QObject parent and deletes the object
  // with itself.
  new TConfigurationPages(Context.Logic, Context.Controller, Context.Window, Context.Controls);
}

}  // namespace trel::ui
