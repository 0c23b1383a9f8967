#pragma once

#include <QMainWindow>

#include "app/Common.h"

class QLabel;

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

  std::string ClassName() const override { return "TFormMainTrelMorlo"; }
  void Retranslate() override;

 private:
  QLabel* FConnectionLabel;
  std::string FConnectionText;
  std::string FConnectionDetail;
};

}  // namespace trel::ui
