/*
 * Builds the readings page and wires it into the main window: a readings panel above a row holding
 * one full-screen button. The constructor creates the panel as a child of the page, marks the page
 * as the owner of bindings, and prepares large readings without switches. AddReadingsPage then
 * points the panel's warning clicks at page changes and registers the page, the panel as a
 * readings mirror, and a live-readings opener. UpdateCyclicValues refreshes cells and warnings;
 * UpdateUI refreshes the cells only while the page is active.
 */
#include "ui/readings/ReadingsPage.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/controller/Controller.h"
#include "app/core/Logic.h"
#include "app/i18n/Translator.h"
#include "ui/dialogs/LiveReadingsDialog.h"
#include "ui/pages/PageRegistry.h"
#include "ui/readings/ReadingsGroups.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/widgets/QtBindControl.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"

namespace trel::ui {

namespace {
// Columns and font factor shared by the page and any other caller of PrepareLargeReadings.
constexpr int kColumns = 3;
constexpr double kFontScale = 1.3;
}  // namespace

TReadingsPage::TReadingsPage(TLogic& Logic, TController& Controller, TQtBindControls& Controls,
                             QWidget* parent)
    : QWidget(parent), FPanel(new TCtlReadingsPanel2(Logic, Controls, this)) {
  // The cells' bindings belong to this page.
  setObjectName(kPageName);
  setProperty(TQtBindControl::kPageProperty, true);
  FPanel->setObjectName("PageReadingsPanel");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPanel);
  layout->addWidget(FullScreenRow(Controller));
  // Runs after the panel is parented to this page, so once the content is placed in the panel its
  // bindings find this page among the parents; false leaves out the switch row.
  PrepareLargeReadings(*FPanel, Logic, false);
}

QWidget* TReadingsPage::FullScreenRow(TController& Controller) {
  auto* row = new QWidget(this);
  auto* line = new QHBoxLayout(row);
  line->addStretch(1);
  FFullScreen = new QToolButton(row);
  FFullScreen->setObjectName("ButtonReadingsFullScreen");
  connect(FFullScreen, &QToolButton::clicked, this,
          [&Controller] { Controller.ShowLiveReadingsDialog(); });
  line->addWidget(FFullScreen);
  return row;
}

void PrepareLargeReadings(TCtlReadingsPanel2& Panel, const TLogic& Logic, bool Switches) {
  QFont large = Panel.font();
  // For example, a 10 pt font becomes 13 pt.
  large.setPointSizeF(large.pointSizeF() * kFontScale);
  Panel.setFont(large);
  TReadingsBuilderOptions options = TReadingsBuilderOptions::FromBits(kStandardReadingsOptionBits);
  // Only the switch row is dropped; the other standard options stay.
  if (!Switches) options.Exclude(rboCylSwitch);
  // Owned by a page, the content goes into the scroll area before its cells are bound.
  Panel.SetColumns(kColumns, true);
  Panel.PrepareReadingsPanel(options);
  // The panel also remembers standalone mode, so a later rebuild hides the same groups.
  if (Logic.AdapterStandalone()) Panel.HidePanelsStandaloneAtStart();
}

void TReadingsPage::RetranslateUI() {
  FPanel->RetranslateUI();
  FFullScreen->setText(QString::fromStdString(Tr("Full screen")));
  FFullScreen->setToolTip(
      QString::fromStdString(Tr("The readings in a window of their own, with the switches")));
}

void TReadingsPage::UpdateCyclicValues() {
  FPanel->UpdateCyclicValues();
  FPanel->CheckErrorsWarning();
}

void TReadingsPage::UpdateUI(bool PageActive) {
  // Inactive pages skip the cell refresh; switches and warnings are refreshed by
  // UpdateCyclicValues.
  if (PageActive) FPanel->UpdateCyclicValues();
}

void AddReadingsPage(TPageContext& Context) {
  TFormMainTrelMorlo& Window = Context.Window;
  auto* page = new TReadingsPage(Context.Logic, Context.Controller, Context.Controls);
  TCtlReadingsPanel2& panel = page->Panel();
  // A click changes the page only while that main tab is visible; otherwise it does nothing.
  panel.OnDiagnosticWarningClicked = [&Window] {
    if (Window.Pages().MainTabVisible("Diagnostics"))
      Window.ChangePage("PageDiagnosticCodes", nullptr, true);
  };
  panel.OnOBDWarningClicked = [&Window] {
    if (Window.Pages().MainTabVisible("OBD"))
      Window.ChangePage("PageOBDTroubleCodes", nullptr, true);
  };
  Window.RegisterPage(*page, *page);
  Window.AddReadingsMirror(panel);
  new TLiveReadingsOpener(Context.Logic, Context.Controller, Window, Context.Controls);
}

}  // namespace trel::ui
