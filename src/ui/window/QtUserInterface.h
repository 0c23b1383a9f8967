#pragma once

#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"

class QWidget;

namespace trel::ui {

// Message boxes, input boxes and waits of the application core, shown as
// Qt dialogs over the main window.
class TQtUserInterface : public IUserInterface {
 public:
  explicit TQtUserInterface(QWidget* parent = nullptr) : FParent(parent) {}
  void SetParent(QWidget* parent) { FParent = parent; }

  TModalResult ShowMessageBox(const TMessageBoxRequest& request) override;
  std::optional<std::string> ShowInputBox(const TInputBoxRequest& request) override;
  void ProcessMessages() override;
  void SetBusyCursor(bool busy) override;

 private:
  QWidget* FParent;
};

// The desktop's shell as the Qt program sees it: Qt's beep, xdg-open for
// documents and systemd-inhibit to keep the machine awake.
class TQtSystemShell : public TXdgSystemShell {
 public:
  void Beep(TMsgDlgType type) override;
};

}  // namespace trel::ui
