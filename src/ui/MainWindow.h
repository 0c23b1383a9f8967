#pragma once

#include <QMainWindow>
#include <functional>

#include "app/Common.h"

class QLabel;
class QPushButton;

namespace trel {
class TConfig;
}

namespace trel::ui {

// The program's single main window. The page tree, menus and readings
// panel hang off it; for now it reports the link state in its status bar.
class TFormMainTrelMorlo : public QMainWindow, public ITranslatable {
  Q_OBJECT
 public:
  explicit TFormMainTrelMorlo(QWidget* parent = nullptr);

  // The link state shown in the status bar: an English source text that
  // follows the language, and a detail (port, identity) shown as it is.
  void SetConnectionText(std::string text, std::string detail = {});

  // What the status bar shows now (translated).
  std::string ConnectionLabelText() const;

  // Starts the window with the program's settings: auto-save is always on,
  // and the window is shown where the placement keys put it.
  void ShowWithSettings(TConfig& config);
  // Fills the placement keys from the window as it is now (also done when
  // it closes).
  void StorePlacement();

  // The button that reports failed control updates: shown only while
  // there are some; pressing it runs OnBindingErrorsClicked.
  void ShowBindingErrors(bool Visible, const std::string& Caption);
  std::function<void()> OnBindingErrorsClicked;

  std::string ClassName() const override { return "TFormMainTrelMorlo"; }
  void Retranslate() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TConfig* FConfig = nullptr;
  QLabel* FConnectionLabel;
  QPushButton* FBindingErrorsButton;
  std::string FConnectionText;
  std::string FConnectionDetail;
};

}  // namespace trel::ui
