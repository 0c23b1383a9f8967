#include "ui/MainWindow.h"

#include <QLabel>
#include <QStatusBar>

#include "app/Translator.h"

namespace trel::ui {

TFormMainTrelMorlo::TFormMainTrelMorlo(QWidget* parent)
    : QMainWindow(parent),
      FConnectionLabel(new QLabel(this)),
      FConnectionText(TrNoop("Not connected")) {
  resize(1024, 700);
  statusBar()->addWidget(FConnectionLabel);
  Retranslate();
}

void TFormMainTrelMorlo::SetConnectionText(std::string text, std::string detail) {
  FConnectionText = std::move(text);
  FConnectionDetail = std::move(detail);
  FConnectionLabel->setText(QString::fromStdString(Tr(FConnectionText) + FConnectionDetail));
}

std::string TFormMainTrelMorlo::ConnectionLabelText() const {
  return FConnectionLabel->text().toStdString();
}

void TFormMainTrelMorlo::Retranslate() {
  setWindowTitle(QString::fromStdString(Tr("Trel Workshop")));
  FConnectionLabel->setText(QString::fromStdString(Tr(FConnectionText) + FConnectionDetail));
}

}  // namespace trel::ui
