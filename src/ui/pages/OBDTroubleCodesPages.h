#pragma once

// The OBD trouble-codes page and the Auto-Clear dialog put into the
// program: the page takes its leaf, and the controller learns how to open
// the dialog and whether it is open. The Auto-Clear working lists live
// here for the whole run so that they survive closing the dialog.

#include <QObject>
#include <memory>

#include "app/pages/OBDAutoClear.h"
#include "ui/dialogs/OBDAutoClearDialog.h"
#include "ui/dialogs/SettingsDialogOpener.h"

namespace trel {
class TController;
class TLogic;
}  // namespace trel

namespace trel::ui {

class TFormMainTrelMorlo;
class TOBDAutoClearDialog;
class TOBDTroubleCodesFrame;
class TProgram;

class TOBDTroubleCodesPages : public QObject {
  Q_OBJECT
 public:
  // Owned by the window; unhooks the controller when it goes.
  TOBDTroubleCodesPages(TLogic& Logic, TController& Controller, TFormMainTrelMorlo& Window);
  ~TOBDTroubleCodesPages() override;

  TOBDTroubleCodesFrame& Page() const { return *FPage; }
  TOBDAutoClear& AutoClear() { return FAutoClear; }
  // Null while the dialog is closed.
  TOBDAutoClearDialog* AutoClearDialog() const { return FDialog.get(); }
  // Modal; returns when the fitter closed it.
  void ShowAutoClearDialog();

 private:
  TLogic& FLogic;
  TController& FController;
  TFormMainTrelMorlo& FWindow;
  TOBDAutoClear FAutoClear;
  TOBDTroubleCodesFrame* FPage;
  TSettingsDialogOpener FDialogOpener;
  std::unique_ptr<TOBDAutoClearDialog> FDialog;
};

// Before the program starts.
TOBDTroubleCodesPages& AddOBDTroubleCodesPages(TProgram& Program);
TOBDTroubleCodesPages& AddOBDTroubleCodesPages(TLogic& Logic, TController& Controller,
                                               TFormMainTrelMorlo& Window);

}  // namespace trel::ui
