/*
 * Shows the readings panel in its own settings-style dialog that mirrors the main window's
 * readings, and opens it when the controller asks. The dialog adds a row holding the window's
 * connect and off-line actions and a panel wired to the controller. It registers the panel as a
 * mirror with the window and removes it on destruction. Cyclic and UI updates apply the bindings
 * under kName before refreshing the panel. TLiveReadingsOpener hooks
 * Controller.OnShowLiveReadingsDialog for its lifetime and passes each request, with FDialog, to
 * FOpener.
 */
#include "ui/dialogs/LiveReadingsDialog.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/controller/Controller.h"
#include "app/core/Logic.h"
#include "ui/readings/ReadingsPage.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/widgets/QtBindControl.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtActions.h"

namespace trel::ui {

TLiveReadingsDialog::TLiveReadingsDialog(TLogic& Logic, TController& Controller,
                                         TFormMainTrelMorlo& Window, TQtBindControls& Controls)
    : TSettingsDialog(kName, TrNoop("Readings"), Logic, Window.QtActions(), &Window),
      FLogic(Logic),
      FWindow(Window) {
  // The cells' bindings are the dialog's own, updated while it is open.
  setProperty(TQtBindControl::kPageProperty, true);
  HideSettingsButtons();
  Body().addWidget(ConnectionRow());
  FPanel = new TCtlReadingsPanel2(Logic, Controls, this);
  FPanel->setObjectName("LiveReadingsPanel");
  ConnectToController(*FPanel, Controller);
  PrepareLargeReadings(*FPanel, Logic, true);
  Body().addWidget(FPanel, 1);
  FPanel->ShowOrHideReadingsPanels(Controller.PrepareUIActiveFlags());
  Window.AddReadingsMirror(*FPanel);
  Retranslated();
  ResizeWithinScreen(Window.size());
}

// The panel is a child of the dialog and still exists here, because QObject deletes children after
// this body runs, so the mirror is removed before the panel goes.
TLiveReadingsDialog::~TLiveReadingsDialog() { FWindow.RemoveReadingsMirror(*FPanel); }

// The connection's two commands, as the main window's menu has them.
QWidget* TLiveReadingsDialog::ConnectionRow() {
  auto* row = new QWidget(this);
  row->setObjectName("PanelLiveReadingsConnection");
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  for (const char* action : {"ActDeviceConnect", "ActDeviceOffLine"}) {
    auto* button = new QToolButton(row);
    // "ActDeviceConnect" -> "ButtonDeviceConnect"
    button->setObjectName(QString("Button") + (action + 3));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button shares the window's action, so its text, icon and enabled state follow the
    // menu's.
    button->setDefaultAction(FWindow.QtActions()[action]);
    line->addWidget(button);
  }
  line->addStretch(1);
  return row;
}

void TLiveReadingsDialog::Retranslated() { FPanel->RetranslateUI(); }

void TLiveReadingsDialog::UpdateCyclicValues() {
  FLogic.ProcessBindingEvents(kName);
  FPanel->UpdateCyclicValues();
  FPanel->CheckErrorsWarning();
}

void TLiveReadingsDialog::UpdateUI(bool PageActive) {
  if (!PageActive) return;
  FLogic.ForceBindingEvents(kName);
  FPanel->UpdateCyclicValues();
}

TLiveReadingsOpener::TLiveReadingsOpener(TLogic& Logic, TController& Controller,
                                         TFormMainTrelMorlo& Window, TQtBindControls& Controls)
    : QObject(&Window),
      FLogic(Logic),
      FController(Controller),
      FWindow(Window),
      FControls(Controls),
      FOpener(Logic, Controller) {
  Controller.OnShowLiveReadingsDialog = [this] { Show(); };
}

// Clearing the callback stops the controller from calling Show on a destroyed opener.
TLiveReadingsOpener::~TLiveReadingsOpener() { FController.OnShowLiveReadingsDialog = nullptr; }

void TLiveReadingsOpener::Show() { FOpener.Open(FDialog, FLogic, FController, FWindow, FControls); }

}  // namespace trel::ui
