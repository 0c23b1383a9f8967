#pragma once

// Opens a settings dialog the way every one of them opens: only once (a
// second request while it is open does nothing), maximised when the window
// it comes from is, with the controller's close query for a dialog (it
// refuses while a settings write is queued), as the logic's active view
// while it is open, and forgotten by the logic however it ends. Modal: Open
// returns when the fitter has closed the dialog.

#include <memory>
#include <utility>

#include "app/core/Logic.h"

namespace trel {
class TController;
}

namespace trel::ui {

class TSettingsDialog;

class TSettingsDialogOpener {
 public:
  TSettingsDialogOpener(TLogic& Logic, TController& Controller)
      : FLogic(Logic), FController(Controller) {}

  // Makes the dialog from Args (it must derive from TSettingsDialog) into
  // Reference, shows it, and empties Reference again when it is closed.
  template <class TDialog, class... TArgs>
  void Open(std::unique_ptr<TDialog>& Reference, TArgs&&... Args) {
    if (Reference) return;
    const bool maximized = ActiveWindowMaximized();
    TDialog& dialog = FLogic.CreateForm(Reference, std::forward<TArgs>(Args)...);
    struct TForget {
      TLogic& Logic;
      std::unique_ptr<TDialog>& Reference;
      ~TForget() { Logic.CloseForm(Reference); }
    } forget{FLogic, Reference};
    Run(dialog, maximized);
  }

 private:
  static bool ActiveWindowMaximized();
  void Run(TSettingsDialog& Dialog, bool Maximized);

  TLogic& FLogic;
  TController& FController;
};

}  // namespace trel::ui
