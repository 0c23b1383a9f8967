/*
 * Gives the settings-file flows their window side: file dialogs parented to the main window and
 * filtered by the settings file filters, plus calls that reach the device through the controller.
 * Both Ask methods return no path when the dialog is cancelled or ends with nothing selected. The
 * device write and the baud-rate call do nothing unless the manager reports the device compatible.
 * The page checks ask the page tree whether a main tab of a given name is visible, not which page
 * is shown.
 */
#include "ui/window/QtSettingsFileHost.h"

#include <QFileDialog>

#include "app/controller/Controller.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "ui/window/PageTree.h"

namespace trel::ui {
namespace {

// Joins each filter's text with ";;", the separator QFileDialog expects between filters; two
// filters "A" and "B" give "A;;B".
QString Filter() {
  QStringList parts;
  for (const TFileFilter& filter : SettingsFileFilters())
    parts << QString::fromStdString(filter.Text);
  return parts.join(";;");
}

// An empty name from the dialog becomes no path at all rather than an empty path, so callers test
// only for presence.
std::optional<std::filesystem::path> Chosen(const QString& File) {
  if (File.isEmpty()) return std::nullopt;
  return std::filesystem::path(File.toStdString());
}

}  // namespace

TQtSettingsFileHost::TQtSettingsFileHost(QWidget& Window, TController& Controller, TPageTree& Pages)
    : FWindow(Window), FController(Controller), FPages(Pages) {}

std::optional<std::filesystem::path> TQtSettingsFileHost::AskSaveFileName(
    const std::filesystem::path& InitialDir, const std::string& DefaultName) {
  // Starts in InitialDir with no caption of its own; both dialogs build their filter list the same
  // way.
  QFileDialog dialog(&FWindow, QString(), QString::fromStdString(InitialDir.string()), Filter());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // QFileDialog adds this suffix when the user types a name without one, so a bare "cfg" is saved
  // with the settings extension.
  dialog.setDefaultSuffix(kSettingsFileExtension);
  dialog.selectFile(QString::fromStdString(DefaultName));
  // Cancelling, or accepting with nothing selected, yields no path; after that only the first
  // selected file counts.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Chosen(dialog.selectedFiles().front());
}

std::optional<std::filesystem::path> TQtSettingsFileHost::AskOpenFileName(
    const std::filesystem::path& InitialDir, const std::string& PresetName) {
  QFileDialog dialog(&FWindow, QString(), QString::fromStdString(InitialDir.string()), Filter());
  // ExistingFile accepts just one file, and only one that already exists.
  dialog.setFileMode(QFileDialog::ExistingFile);
  // An empty preset leaves the dialog's own selection as it is.
  if (!PresetName.empty()) dialog.selectFile(QString::fromStdString(PresetName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Chosen(dialog.selectedFiles().front());
}

// With automatic saving what is still queued goes now, whatever page is
// shown; without it the active page writes.
void TQtSettingsFileHost::WriteAllChangedSettingsToDevice() {
  // With no compatible device there is nothing to write to, so neither branch runs.
  if (!FController.Logic().Manager().DeviceCompatible()) return;
  if (FController.Logic().GetAutoSaveChanges())
    FController.FinishPendingSettingsWrite();
  else
    FController.SettingsWrite(false);
}

void TQtSettingsFileHost::SetSafeBaudRate() {
  if (FController.Logic().Manager().DeviceCompatible()) FController.DeviceSetSafeBaudRate(true);
}

void TQtSettingsFileHost::ShowStatusLabel() { FController.ShowStatusLabel(); }

bool TQtSettingsFileHost::OBDPagesActive() const { return FPages.MainTabVisible("OBD"); }
bool TQtSettingsFileHost::InOutPagesActive() const { return FPages.MainTabVisible("In/Out"); }
bool TQtSettingsFileHost::ResetFactorySettings() { return FController.FactorySettings(); }

}  // namespace trel::ui
