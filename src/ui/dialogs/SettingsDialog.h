#pragma once

// The frame every settings dialog of the program shares: a body the dialog
// fills, a row with the controller's Read, Standard and Write buttons of
// the open view (Read and Write hidden while every change goes to the
// device at once) and Close, and the close query asked before it goes,
// however the fitter closes it (Close, Escape or the title bar).
//
// A dialog derives from it, fills Body() and gives its texts through
// AddLabel/AddButton so that they follow the language; its rules live in a
// widget-free model of the core. It is a view of the logic while it is
// open (see TSettingsDialogOpener).

#include <QDialog>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/pages/BaseView.h"
#include "ui/window/PlainView.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace trel {
class TLogic;
}

namespace trel::ui {

class TQtActions;

// Under automatic saving an edit is written as a page's is: the logic
// queues the dialog itself (as IBaseSettings) and the write runs a moment
// later, possibly on the worker; the close query keeps the dialog open
// until it has.
class TSettingsDialog : public QDialog, public TPlainView<IBaseView>, public IBaseSettings {
  Q_OBJECT
 public:
  // ObjectName names the dialog for tests and scripts; Title is its
  // untranslated caption.
  TSettingsDialog(const char* ObjectName, const char* Title, TLogic& Logic, TQtActions& Actions,
                  QWidget* parent = nullptr);

  // Asked before the dialog closes; false keeps it open.
  std::function<bool()> OnCloseQuery;

  QToolButton* ReadButton() const { return FReadButton; }
  QToolButton* WriteButton() const { return FWriteButton; }
  QToolButton* StandardButton() const { return FStandardButton; }

  // --- IBaseView: the caption and the registered texts, then the dialog's own.
  void RetranslateUI() final;
  // --- IBaseSettings: the queued write. It may run on the worker: a dialog
  // whose SettingsAction touches widgets writes through its model here.
  void WriteSettings() override { SettingsAction(sbWrite, true); }

 public slots:
  void reject() override;

 protected:
  // Where the dialog puts its controls, above the buttons row.
  QVBoxLayout& Body() const { return *FBody; }
  // A label or push button whose untranslated text follows the language.
  QLabel* AddLabel(const char* Text, QWidget* Parent);
  QPushButton* AddButton(const char* ObjectName, const char* Text, QWidget* Parent);
  // For a dialog that holds no settings: only Close stays.
  void HideSettingsButtons();
  // Preferred size, kept within the screen with room for the frame.
  void ResizeWithinScreen(QSize Preferred);
  // The dialog's own texts, after the frame's.
  virtual void Retranslated() {}

 private:
  QWidget* CreateButtonsRow(TQtActions& Actions);
  static void HideButtons(std::initializer_list<QToolButton*> Buttons);

  TLogic& FLogic;
  const char* FTitle;
  QVBoxLayout* FBody = nullptr;
  QToolButton* FReadButton = nullptr;
  QToolButton* FWriteButton = nullptr;
  QToolButton* FStandardButton = nullptr;
  std::vector<std::pair<QLabel*, const char*>> FLabels;
  std::vector<std::pair<QPushButton*, const char*>> FButtons;
};

}  // namespace trel::ui
