#include "ui/window/QtUserInterface.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/Common.h"

namespace trel::ui {
namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::Icon IconFor(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning:
      return QMessageBox::Warning;
    case TMsgDlgType::mtError:
      return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
      return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole RoleFor(TModalResult result) {
  switch (result) {
    case mrOk:
    case mrYes:
    case mrRetry:
      return QMessageBox::AcceptRole;
    case mrNo:
      return QMessageBox::NoRole;
    default:
      return QMessageBox::RejectRole;
  }
}

// A small dialog is as wide as its contents; the window manager then cuts
// a longer title ("Protect modi… ith password"). The title, in the bold face
// most frames draw it in, sets the least width, with room on either side of
// a centred title for the frame's icon and three buttons (each about a
// title bar's height wide).
void FitTitle(QDialog& Dialog) {
  constexpr int kTitleBarSquares = 8;
  QFont title = Dialog.font();
  title.setBold(true);
  const int text = QFontMetrics(title).horizontalAdvance(Dialog.windowTitle());
  const int square = Dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  Dialog.setMinimumWidth(std::max(Dialog.minimumWidth(), text + kTitleBarSquares * square));
}

}  // namespace

TModalResult TQtUserInterface::ShowMessageBox(const TMessageBoxRequest& request) {
  QMessageBox box(IconFor(request.Type), FromUtf8(request.Caption), FromUtf8(request.Text),
                  QMessageBox::NoButton, FParent);
  // Buttons carry the program's own translated captions and map back to the
  // result codes the core compares with.
  std::vector<std::pair<QAbstractButton*, TModalResult>> buttons;
  for (TModalResult result : ButtonResults(request.Buttons)) {
    QPushButton* button = box.addButton(FromUtf8(TCommon::ButtonCaption(result)), RoleFor(result));
    buttons.emplace_back(button, result);
    if (result == request.DefaultButton) box.setDefaultButton(button);
  }
  if (request.Top >= 0 && request.Left >= 0) box.move(request.Left, request.Top);
  box.exec();
  for (const auto& [button, result] : buttons)
    if (box.clickedButton() == button) return result;
  // Closed with Escape or the title bar: the cancelling answer of the set.
  const auto results = ButtonResults(request.Buttons);
  return results.size() == 1 ? results.front()
                             : (request.Buttons == TMsgDlgButtons::mbYesNo ? mrNo : mrCancel);
}

std::optional<std::string> TQtUserInterface::ShowInputBox(const TInputBoxRequest& request) {
  QDialog dialog(FParent);
  dialog.setObjectName("DlgInputBox");
  dialog.setWindowTitle(FromUtf8(request.Title));
  FitTitle(dialog);
  auto* layout = new QVBoxLayout(&dialog);
  auto* prompt = new QLabel(FromUtf8(request.Prompt), &dialog);
  layout->addWidget(prompt);
  auto* edit = new QLineEdit(FromUtf8(request.Value), &dialog);
  edit->setObjectName("EditInputBox");
  edit->setAccessibleName(prompt->text());
  prompt->setBuddy(edit);
  if (request.MaxLength > 0) edit->setMaxLength(request.MaxLength);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(FromUtf8(TCommon::ButtonCaption(mrOk)));
  buttons->button(QDialogButtonBox::Cancel)->setText(FromUtf8(TCommon::ButtonCaption(mrCancel)));
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  const auto validate = [&] {
    const bool ok = !request.Acceptable || request.Acceptable(edit->text().toStdString());
    buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
  };
  QObject::connect(edit, &QLineEdit::textChanged, &dialog, validate);
  validate();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return edit->text().toStdString();
}

void TQtUserInterface::ProcessMessages() { QApplication::processEvents(); }

void TQtUserInterface::SetBusyCursor(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TQtSystemShell::Beep(TMsgDlgType /*type*/) { QApplication::beep(); }

}  // namespace trel::ui
