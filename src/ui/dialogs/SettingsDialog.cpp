/*
 * Builds the frame shared by the settings dialogs: a body layout with no margins and stretch 1,
 * above a row of Read, Standard and Write tool buttons bound to the named actions, plus Close.
 * Texts given through AddLabel and AddButton are kept untranslated and set again on each
 * RetranslateUI. Every way of closing passes through reject, which asks OnCloseQuery first.
 */
#include "ui/dialogs/SettingsDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/Logic.h"
#include "app/i18n/Translator.h"
#include "ui/window/QtActions.h"

namespace trel::ui {

namespace {
// Pixels kept free on each axis of the screen's available area for the window frame; an available
// 1920x1040 caps the dialog at 1860x980.
constexpr int kFrameRoom = 60;
}

TSettingsDialog::TSettingsDialog(const char* ObjectName, const char* Title, TLogic& Logic,
                                 TQtActions& Actions, QWidget* parent)
    : QDialog(parent), FLogic(Logic), FTitle(Title) {
  setObjectName(ObjectName);
  auto* layout = new QVBoxLayout(this);
  FBody = new QVBoxLayout;
  FBody->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(FBody, 1);
  layout->addWidget(CreateButtonsRow(Actions));
}

QWidget* TSettingsDialog::CreateButtonsRow(TQtActions& Actions) {
  auto* panel = new QWidget(this);
  panel->setObjectName("PanelViewSettingsButtons");
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  const std::pair<const char*, QToolButton**> buttons[] = {
      {"ActViewSettingsRead", &FReadButton},
      {"ActViewSettingsStandard", &FStandardButton},
      {"ActViewSettingsWrite", &FWriteButton}};
  for (const auto& [action, field] : buttons) {
    auto* button = new QToolButton(panel);
    // "ActViewSettingsRead" -> "ButtonViewSettingsRead"
    button->setObjectName(QString("Button") + (action + 3));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumWidth(100);
    button->setDefaultAction(Actions[action]);
    row->addWidget(button);
    *field = button;
  }
  // With automatic saving every change goes to the device at once; only
  // Standard still means something.
  if (FLogic.GetAutoSaveChanges()) HideButtons({FReadButton, FWriteButton});
  // The way out for a mouse user, through the same close query as Escape.
  QPushButton* close = AddButton("ButtonSettingsDialogClose", TrNoop("Close"), panel);
  // Not auto-default, so Close never becomes the default button that Enter presses.
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &TSettingsDialog::reject);
  row->addSpacing(16);
  row->addWidget(close);
  return panel;
}

void TSettingsDialog::HideButtons(std::initializer_list<QToolButton*> Buttons) {
  for (QToolButton* button : Buttons) {
    button->setDefaultAction(nullptr);
    button->hide();
  }
}

void TSettingsDialog::HideSettingsButtons() {
  HideButtons({FReadButton, FStandardButton, FWriteButton});
}

QLabel* TSettingsDialog::AddLabel(const char* Text, QWidget* Parent) {
  auto* label = new QLabel(Parent);
  FLabels.emplace_back(label, Text);
  return label;
}

QPushButton* TSettingsDialog::AddButton(const char* ObjectName, const char* Text, QWidget* Parent) {
  auto* button = new QPushButton(Parent);
  button->setObjectName(ObjectName);
  FButtons.emplace_back(button, Text);
  return button;
}

void TSettingsDialog::ResizeWithinScreen(QSize Preferred) {
  const QWidget* owner = parentWidget();
  // The screen is the parent's, or the primary one when there is no parent; with no screen the
  // preferred size is used unchanged. boundedTo caps width and height separately.
  if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
    Preferred =
        Preferred.boundedTo(screen->availableGeometry().size() - QSize(kFrameRoom, kFrameRoom));
  resize(Preferred);
}

void TSettingsDialog::RetranslateUI() {
  setWindowTitle(QString::fromStdString(Tr(FTitle)));
  for (const auto& [label, text] : FLabels) label->setText(QString::fromStdString(Tr(text)));
  for (const auto& [button, text] : FButtons) button->setText(QString::fromStdString(Tr(text)));
  // The subclass's texts come last, so a text it sets itself overrides the frame's.
  Retranslated();
}

void TSettingsDialog::reject() {
  // A false answer keeps the dialog open; with no query set, it closes at once.
  if (OnCloseQuery && !OnCloseQuery()) return;
  QDialog::reject();
}

}  // namespace trel::ui
