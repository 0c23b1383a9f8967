#pragma once

#include <QDialog>
#include <filesystem>

#include "app/core/CrashReportOffer.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace trel {
class ISystemShell;
}

namespace trel::ui {

// Offers the report the last crash left: show it, copy it to the
// clipboard, or open an e-mail to the support desk with it attached. The
// rules and texts are TCrashReportOffer's.
class TCrashReportDialog : public QDialog {
  Q_OBJECT
 public:
  TCrashReportDialog(TCrashReportItem Item, ISystemShell& Shell, QWidget* parent = nullptr);

  // Shows the dialog (modal) for the newest report of Folder not offered
  // yet; false when there was none.
  static bool OfferPending(const std::filesystem::path& Folder, ISystemShell& Shell,
                           QWidget* parent);

  QPlainTextEdit* Text() const { return FText; }
  QLabel* Status() const { return FStatus; }
  QPushButton* ShowButton() const { return FShow; }
  QPushButton* CopyButton() const { return FCopy; }
  QPushButton* MailButton() const { return FMail; }

 private:
  void ShowReport();
  void CopyReport();
  void MailReport();

  TCrashReportItem FItem;
  ISystemShell& FShell;
  QPlainTextEdit* FText;
  QLabel* FStatus;
  QPushButton* FShow;
  QPushButton* FCopy;
  QPushButton* FMail;
};

}  // namespace trel::ui
