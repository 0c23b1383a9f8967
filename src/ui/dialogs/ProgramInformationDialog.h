#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace trel {
class TLogic;
}

namespace trel::ui {

// "Program information": the program's version and what each device on the
// link told about itself, in the words `trelctl identify` uses (firmware,
// bootloader, serial number, the device's full information), not the names
// of the identity variables.
class TProgramInformationDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TProgramInformationDialog(TLogic& Logic, QWidget* parent = nullptr);

  // The text shown; reads the devices' identity with the worker stopped.
  static std::string InformationText(TLogic& Logic);
  QPlainTextEdit* Text() const { return FText; }

 private:
  QPlainTextEdit* FText;
};

}  // namespace trel::ui
