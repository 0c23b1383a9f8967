#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include "app/Config.h"
#include "app/Translator.h"

namespace trel::ui {

TFormMainTrelMorlo::TFormMainTrelMorlo(QWidget* parent)
    : QMainWindow(parent),
      FConnectionLabel(new QLabel(this)),
      FBindingErrorsButton(new QPushButton(this)),
      FConnectionText(TrNoop("Not connected")) {
  resize(1024, 700);
  statusBar()->addWidget(FConnectionLabel);
  // A developer's aid, as the program writes it (not translated).
  FBindingErrorsButton->setFlat(true);
  FBindingErrorsButton->hide();
  statusBar()->addPermanentWidget(FBindingErrorsButton);
  connect(FBindingErrorsButton, &QPushButton::clicked, this, [this] {
    if (OnBindingErrorsClicked) OnBindingErrorsClicked();
  });
  Retranslate();
}

void TFormMainTrelMorlo::SetConnectionText(std::string text, std::string detail) {
  FConnectionText = std::move(text);
  FConnectionDetail = std::move(detail);
  FConnectionLabel->setText(QString::fromStdString(Tr(FConnectionText) + FConnectionDetail));
}

void TFormMainTrelMorlo::ShowBindingErrors(bool Visible, const std::string& Caption) {
  if (Visible) FBindingErrorsButton->setText(QString::fromStdString(Caption));
  FBindingErrorsButton->setVisible(Visible);
}

std::string TFormMainTrelMorlo::ConnectionLabelText() const {
  return FConnectionLabel->text().toStdString();
}

void TFormMainTrelMorlo::ShowWithSettings(TConfig& config) {
  FConfig = &config;
  // Every change is written to the device at once; the key is written
  // back as on.
  config.FAutoSave = true;
  // A stored position is looked up on the screen that holds it (another
  // monitor may have gone since); otherwise the primary screen.
  QScreen* screen = config.FPosCenter
                        ? nullptr
                        : QGuiApplication::screenAt(QPoint(config.FPosLeft, config.FPosTop));
  if (!screen) screen = QGuiApplication::primaryScreen();
  TScreenArea area;
  int screenHeight = 0;
  if (screen) {
    const QRect free = screen->availableGeometry();
    area = {free.x(), free.y(), free.width(), free.height()};
    screenHeight = screen->geometry().height();
  }
  const TWindowPlacement placement =
      config.WindowStartPlacement(area, screenHeight, width(), height());
  resize(placement.Width, placement.Height);
  move(placement.Left, placement.Top);
  if (placement.Maximized)
    showMaximized();
  else
    show();
}

void TFormMainTrelMorlo::StorePlacement() {
  if (!FConfig) return;
  // The position of the frame, the one move() takes at the next start.
  FConfig->StoreWindowPlacement(isMaximized(), pos().x(), pos().y());
}

void TFormMainTrelMorlo::closeEvent(QCloseEvent* event) {
  StorePlacement();
  QMainWindow::closeEvent(event);
}

void TFormMainTrelMorlo::Retranslate() {
  setWindowTitle(QString::fromStdString(Tr("Trel Workshop")));
  FConnectionLabel->setText(QString::fromStdString(Tr(FConnectionText) + FConnectionDetail));
}

}  // namespace trel::ui
