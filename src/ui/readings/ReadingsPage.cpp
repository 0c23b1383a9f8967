#include "ui/readings/ReadingsPage.h"

#include <QVBoxLayout>

#include "app/core/Logic.h"
#include "ui/readings/ReadingsGroups.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/widgets/QtBindControl.h"
#include "ui/window/MainWindow.h"
#include "ui/window/PageTree.h"

namespace trel::ui {

namespace {
constexpr int kColumns = 3;
constexpr double kFontScale = 1.3;
}  // namespace

TReadingsPage::TReadingsPage(TLogic& Logic, TQtBindControls& Controls, QWidget* parent)
    : QWidget(parent), FPanel(new TCtlReadingsPanel2(Logic, Controls, this)) {
  // The cells' bindings belong to this page.
  setObjectName(kPageName);
  setProperty(TQtBindControl::kPageProperty, true);
  QFont large = font();
  large.setPointSizeF(large.pointSizeF() * kFontScale);
  FPanel->setFont(large);
  FPanel->setObjectName("PageReadingsPanel");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPanel);
  TReadingsBuilderOptions options = TReadingsBuilderOptions::FromBits(kStandardReadingsOptionBits);
  options.Exclude(rboCylSwitch);
  FPanel->SetColumns(kColumns, true);
  FPanel->PrepareReadingsPanel(options);
  if (Logic.AdapterStandalone()) FPanel->HidePanelsStandaloneAtStart();
}

void TReadingsPage::RetranslateUI() { FPanel->RetranslateUI(); }

void TReadingsPage::UpdateCyclicValues() {
  FPanel->UpdateCyclicValues();
  FPanel->CheckErrorsWarning();
}

void TReadingsPage::UpdateUI(bool PageActive) {
  if (PageActive) FPanel->UpdateCyclicValues();
}

void AddReadingsPage(TFormMainTrelMorlo& Window, TLogic& Logic, TQtBindControls& Controls) {
  auto* page = new TReadingsPage(Logic, Controls);
  TCtlReadingsPanel2& panel = page->Panel();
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
}

}  // namespace trel::ui
