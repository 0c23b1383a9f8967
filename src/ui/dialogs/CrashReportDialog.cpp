/*
 * Presents one crash report in a modal dialog with buttons to reveal, copy or mail it.
 * OfferPending takes the report from TCrashReportOffer and builds and runs the dialog only when
 * one exists. The constructor lays out the message, the hidden report text, a status line and the
 * buttons, with each action button wired to one private slot. The slots report their outcome in
 * the status line rather than in further boxes, and Close rejects the dialog.
 */
#include "ui/dialogs/CrashReportDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/CrashReport.h"
#include "app/core/SystemShell.h"
#include "app/i18n/Translator.h"

namespace trel::ui {
namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

TCrashReportDialog::TCrashReportDialog(TCrashReportItem Item, ISystemShell& Shell, QWidget* parent)
    : QDialog(parent),
      FItem(std::move(Item)),
      FShell(Shell),
      FText(new QPlainTextEdit(this)),
      FStatus(new QLabel(this)) {
  setObjectName("DlgCrashReport");
  setWindowTitle(Q(TCrashReportOffer::Title()));
  auto* layout = new QVBoxLayout(this);
  auto* message = new QLabel(Q(TCrashReportOffer::Message(FItem)), this);
  message->setObjectName("LabelCrashReport");
  message->setWordWrap(true);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(message);
  // The report is long and technical: shown only when asked for.
  FText->setObjectName("TextCrashReport");
  FText->setReadOnly(true);
  FText->setLineWrapMode(QPlainTextEdit::NoWrap);
  FText->setAccessibleName(Q(Tr("Crash report")));
  FText->setPlainText(Q(FItem.Text));
  FText->hide();
  layout->addWidget(FText);
  FStatus->setObjectName("LabelCrashReportStatus");
  FStatus->setWordWrap(true);
  layout->addWidget(FStatus);
  auto* buttons = new QDialogButtonBox(this);
  FShow = buttons->addButton(Q(Tr("Show report")), QDialogButtonBox::ActionRole);
  FCopy = buttons->addButton(Q(Tr("Copy to clipboard")), QDialogButtonBox::ActionRole);
  FMail = buttons->addButton(Q(Tr("E-mail to support")), QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton(Q(Tr("Close")), QDialogButtonBox::RejectRole);
  FShow->setObjectName("BtnShowCrashReport");
  FCopy->setObjectName("BtnCopyCrashReport");
  FMail->setObjectName("BtnMailCrashReport");
  close->setObjectName("BtnCloseCrashReport");
  connect(FShow, &QPushButton::clicked, this, &TCrashReportDialog::ShowReport);
  connect(FCopy, &QPushButton::clicked, this, &TCrashReportDialog::CopyReport);
  connect(FMail, &QPushButton::clicked, this, &TCrashReportDialog::MailReport);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Close is the default button, so Enter dismisses the dialog rather than copying or mailing.
  close->setDefault(true);
  resize(600, 220);
}

bool TCrashReportDialog::OfferPending(const std::filesystem::path& Folder, ISystemShell& Shell,
                                      QWidget* parent) {
  std::optional<TCrashReportItem> item = TCrashReportOffer(Folder).Take();
  // With no pending report, no dialog is shown and false tells the caller so.
  if (!item) return false;
  TCrashReportDialog dialog(std::move(*item), Shell, parent);
  dialog.exec();
  // Returns true however the dialog was closed.
  return true;
}

void TCrashReportDialog::ShowReport() {
  FText->show();
  // Disabling the button makes showing one-way. The height grows to at least 480, so 220 becomes
  // 480 while a taller dialog keeps its size.
  FShow->setEnabled(false);
  resize(width(), std::max(height(), 480));
}

void TCrashReportDialog::CopyReport() {
  // Copies the full report whether or not it is on screen.
  QApplication::clipboard()->setText(Q(FItem.Text));
  FStatus->setText(Q(Tr("The report was copied to the clipboard.")));
}

void TCrashReportDialog::MailReport() {
  // When no mail program opens, the status line names the report file and the support address,
  // filled into the two %s in that order.
  if (FShell.ComposeMail(TCrashReportOffer::SupportMail(FItem)))
    FStatus->setText(
        Q(Tr("The e-mail was opened in the mail program; please send it from there.")));
  else
    FStatus->setText(Q(FormatMessage(
        Tr("No mail program could be opened. Please send the report %s to %s yourself."),
        {FItem.Path.string(), kSupportMailAddress})));
}

}  // namespace trel::ui
