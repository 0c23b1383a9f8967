#pragma once

#include <QMainWindow>

class QLabel;

namespace trel::ui {

// The program's single main window. The page tree, menus and readings
// panel hang off it; for now it only reports the link state.
class TFormMainTrelMorlo : public QMainWindow {
  Q_OBJECT
public:
  explicit TFormMainTrelMorlo(QWidget* parent = nullptr);

  void SetConnectionText(const QString& text);

private:
  QLabel* FConnectionLabel;
};

}  // namespace trel::ui
