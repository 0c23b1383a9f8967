/*
 * Creates the trouble-codes page, registers it with the main window and hooks two controller
 * callbacks: one opens the Auto-Clear dialog, the other reports whether it is open. The dialog is
 * opened through TSettingsDialogOpener with FDialog as its slot, and the FAutoClear lists owned
 * here are passed in. The destructor clears both callbacks.
 */
#include "ui/pages/OBDTroubleCodesPages.h"

#include "app/controller/Controller.h"
#include "app/controller/OBDCodeActions.h"
#include "app/core/Logic.h"
#include "ui/dialogs/OBDAutoClearDialog.h"
#include "ui/pages/OBDTroubleCodesFrame.h"
#include "ui/window/MainWindow.h"
#include "ui/window/Program.h"

namespace trel::ui {

TOBDTroubleCodesPages::TOBDTroubleCodesPages(TLogic& Logic, TController& Controller,
                                             TFormMainTrelMorlo& Window)
    : QObject(&Window),
      FLogic(Logic),
      FController(Controller),
      FWindow(Window),
      FAutoClear(Logic),
      FPage(new TOBDTroubleCodesFrame(Logic, Window.QtActions())),
      FDialogOpener(Logic, Controller) {
  Window.RegisterPage(*FPage, *FPage);
  Controller.OnShowOBDAutoClearDialog = [this] { ShowAutoClearDialog(); };
  // The dialog counts as open exactly while FDialog holds one.
  Controller.OnOBDAutoClearDialogOpen = [this] { return FDialog != nullptr; };
}

TOBDTroubleCodesPages::~TOBDTroubleCodesPages() {
  // The controller outlives the window that owns this object.
  FController.OnShowOBDAutoClearDialog = nullptr;
  FController.OnOBDAutoClearDialogOpen = nullptr;
}

void TOBDTroubleCodesPages::ShowAutoClearDialog() {
  // Gives the dialog a way to clear the auto-clear codes and counters through the controller's OBD
  // code actions.
  const auto clearCounters = [this] {
    FController.OBDCodeActions().ClearAutoClearCodesAndCounters();
  };
  FDialogOpener.Open(FDialog, FLogic, FAutoClear, FWindow.QtActions(), clearCounters, &FWindow);
}

TOBDTroubleCodesPages& AddOBDTroubleCodesPages(TLogic& Logic, TController& Controller,
                                               TFormMainTrelMorlo& Window) {
  // The constructor parents the object to the window, so the window deletes it and the returned
  // reference lives as long as the window.
  return *new TOBDTroubleCodesPages(Logic, Controller, Window);
}

TOBDTroubleCodesPages& AddOBDTroubleCodesPages(TProgram& Program) {
  return AddOBDTroubleCodesPages(Program.Logic(), Program.Controller(), Program.Window());
}

}  // namespace trel::ui
