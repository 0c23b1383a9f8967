#include "ui/MainWindow.h"

#include <QLabel>
#include <QStatusBar>

namespace trel::ui {

TFormMainTrelMorlo::TFormMainTrelMorlo(QWidget* parent)
    : QMainWindow(parent), FConnectionLabel(new QLabel(this)) {
  setWindowTitle(tr("Trel Workshop"));
  resize(1024, 700);
  statusBar()->addWidget(FConnectionLabel);
  SetConnectionText(tr("Not connected"));
}

void TFormMainTrelMorlo::SetConnectionText(const QString& text) {
  FConnectionLabel->setText(text);
}

}  // namespace trel::ui
