#include "ui/pages/OBDTroubleCodesPages.h"

#include <QApplication>

#include "app/controller/Controller.h"
#include "app/core/Logic.h"
#include "app/controller/OBDCodeActions.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/OBDAutoClearDialog.h"
#include "ui/pages/OBDTroubleCodesFrame.h"
#include "ui/window/Program.h"

namespace trel::ui {

TOBDTroubleCodesPages::TOBDTroubleCodesPages(TLogic& Logic, TController& Controller,
                                             TFormMainTrelMorlo& Window)
    : QObject(&Window),
      FLogic(Logic),
      FController(Controller),
      FWindow(Window),
      FAutoClear(Logic),
      FPage(new TOBDTroubleCodesFrame(Logic, Window.QtActions())) {
  Window.RegisterPage(*FPage, *FPage);
  Controller.OnShowOBDAutoClearDialog = [this] { ShowAutoClearDialog(); };
  Controller.OnOBDAutoClearDialogOpen = [this] { return FDialog != nullptr; };
}

TOBDTroubleCodesPages::~TOBDTroubleCodesPages() {
  // The controller outlives the window that owns this object.
  FController.OnShowOBDAutoClearDialog = nullptr;
  FController.OnOBDAutoClearDialogOpen = nullptr;
}

void TOBDTroubleCodesPages::ShowAutoClearDialog() {
  if (FDialog) return;
  QWidget* active = QApplication::activeWindow();
  const bool maximized = active && active->isMaximized();
  TOBDAutoClearDialog& dialog =
      FLogic.CreateForm(FDialog, FLogic, FAutoClear, FWindow.QtActions(), &FWindow);
  // The logic forgets the view however the dialog ends.
  struct TCloser {
    TOBDTroubleCodesPages& Pages;
    ~TCloser() { Pages.FLogic.CloseForm(Pages.FDialog); }
  } closer{*this};
  dialog.OnCloseQuery = [this] { return FController.FormCloseQuery(false); };
  dialog.OnClearCounters = [this] {
    FController.OBDCodeActions().ClearAutoClearCodesAndCounters();
  };
  FLogic.UpdateActiveView(dialog, true);
  if (maximized) dialog.setWindowState(Qt::WindowMaximized);
  dialog.exec();
}

TOBDTroubleCodesPages& AddOBDTroubleCodesPages(TLogic& Logic, TController& Controller,
                                               TFormMainTrelMorlo& Window) {
  return *new TOBDTroubleCodesPages(Logic, Controller, Window);
}

TOBDTroubleCodesPages& AddOBDTroubleCodesPages(TProgram& Program) {
  return AddOBDTroubleCodesPages(Program.Logic(), Program.Controller(), Program.Window());
}

}  // namespace trel::ui
