/*
 * Builds the program-information text: the about-version line, a blank line, then one identity
 * line per compatible module, or a single "no device" line. The constructor computes it once and
 * shows it read-only above a Close button.
 */
#include "ui/dialogs/ProgramInformationDialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/Common.h"
#include "app/core/IdentifyReport.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/i18n/Translator.h"

namespace trel::ui {
namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// What each device that answered told about itself.
std::string IdentityText(const TIdentifyReport& Report) {
  std::string text;
  for (const TModuleIdentity& module : Report.Modules) {
    // Modules not marked compatible add nothing; if none is compatible, the text stays empty and
    // the "No device" message replaces it.
    if (!module.Compatible) continue;
    text += IdentitySummary(module);
    // The report's identity problem is added only to a module whose identity is unknown, and only
    // when the problem has text.
    if (module.IdentityUnknown && !Report.IdentityProblem().empty())
      text += " (" + Report.IdentityProblem() + ")";
    text += "\n";
  }
  return text.empty() ? Tr("No device is connected.") : text;
}

}  // namespace

std::string TProgramInformationDialog::InformationText(TLogic& Logic) {
  std::string info = Logic.Common().FormatProgramVersion(TProgramFormatOption::pfoAbout) + "\n\n";
  TManager& manager = Logic.Manager();
  if (!manager.Connected()) return info + Tr("No device is connected.");
  // The timers are stopped around the identify read and put back to their earlier state, so timers
  // that were already off stay off.
  const bool wasOn = manager.StopTimers();
  info += IdentityText(BuildIdentifyReport(Logic.Modules()));
  manager.RestoreTimers(wasOn);
  return info;
}

TProgramInformationDialog::TProgramInformationDialog(TLogic& Logic, QWidget* parent)
    : QDialog(parent), FText(new QPlainTextEdit(this)) {
  setObjectName("DlgProgramInformation");
  setWindowTitle(Q(Tr("Program information")));
  auto* layout = new QVBoxLayout(this);
  FText->setObjectName("TextProgramInformation");
  FText->setReadOnly(true);
  // The full information lines are long: they wrap rather than hide.
  FText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  FText->setAccessibleName(windowTitle());
  FText->setPlainText(Q(InformationText(Logic)));
  layout->addWidget(FText);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(Q(Tr("Close")));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(560, 360);
}

}  // namespace trel::ui
