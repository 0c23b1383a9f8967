/*
 * Builds a two-level tab area from a static table in which each row gives a page name, a main-tab
 * caption, an optional inner-tab caption and a form name. The constructor groups rows by main
 * caption into TMain entries, adding an inner tab control when a row has an inner caption, and
 * makes one TLeaf per row. Each leaf has a content panel holding a placeholder notice and a hidden
 * buttons panel. Lookups scan FLeaves and FMains linearly, and leaves point into the table while
 * the constructor holds pointers into FMains. Every tab control reports through WatchChanges,
 * which asks OnCanChangePage before a change and calls OnPageChanged after it; Retranslate sets
 * every caption and notice from the untranslated table texts.
 */
#include "ui/window/PageTree.h"

#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

#include "app/i18n/Translator.h"

namespace trel::ui {

// Main tabs appear in the order their caption first occurs in this table. Rows that share a
// MainTab become inner tabs in row order, even if the rows are not adjacent. TrNoop texts stay
// untranslated here and are translated only when shown.
const std::vector<TPageTreeRow>& PageTreeRows() {
  // clang-format off
  static const std::vector<TPageTreeRow> rows = {
    {"PageReadings",               TrNoop("Readings"),        "",                                "TabReadings"},
    {"PageAutoSetup",              TrNoop("Auto-Setup [F6]"), "",                                "TabAutoSetup"},
    {"PageConfigBasic",            TrNoop("Configuration"),   TrNoop("Basic [F7]"),              "TabConfigBasic"},
    {"PageConfigStrategies",       TrNoop("Configuration"),   TrNoop("Advanced [F8]"),           "TabConfigStrategies"},
    {"PageConfigCarParams",        TrNoop("Configuration"),   TrNoop("Car params [F7]"),         "TabConfigCarParams"},
    {"PageConfigGasECUParams",     TrNoop("Configuration"),   TrNoop("GasECU params [F8]"),      "TabConfigGasECUParams"},
    {"PageConfigStrategiesParams", TrNoop("Configuration"),   TrNoop("Strategies"),              "TabConfigStrategiesParams"},
    {"PageConfigAdvancedParams",   TrNoop("Configuration"),   TrNoop("Advanced"),                "TabConfigAdvancedParams"},
    {"PageModel",                  TrNoop("Calibration"),     TrNoop("Model [F9]"),              "TabModel"},
    {"PageMap",                    TrNoop("Calibration"),     TrNoop("Map [F10]"),               "TabMap"},
    {"PageLinearCorrs",            TrNoop("Calibration"),     TrNoop("Corrections [F11]"),       "TabLinearCorrs"},
    {"PageCorrsMap",               TrNoop("Calibration"),     TrNoop("Corrections map"),         "TabCorrsMap"},
    {"PageAdaptation",             TrNoop("Calibration"),     TrNoop("Adaptation"),              "TabAdaptation"},
    {"PageDiagnosticCodes",        TrNoop("Diagnostics"),     TrNoop("Diagnostic errors [F2]"),  "TabDiagnosticCodes"},
    {"PageDiagnosticOtherTests",   TrNoop("Diagnostics"),     TrNoop("Installation tests [F3]"), "TabDiagnosticOtherTests"},
    {"PageDiagnosticInjsTest",     TrNoop("Diagnostics"),     TrNoop("Injectors test [F4]"),     "TabDiagnosticInjsTest"},
    {"PageWorkshop",               TrNoop("Diagnostics"),     TrNoop("Workshop info [F5]"),      "TabWorkshop"},
    {"PageRecorder",               TrNoop("Recorder"),        "",                                "TabRecorder"},
    {"PageInOut",                  TrNoop("In/Out"),          TrNoop("In/Out Control"),          "TabInOut"},
    {"PageInOutEmulation1",        TrNoop("In/Out"),          TrNoop("Lambda1 Emulation"),       "TabInOutEmulation1"},
    {"PageInOutEmulation2",        TrNoop("In/Out"),          TrNoop("Lambda2 Emulation"),       "TabInOutEmulation2"},
    {"PageOBDLiveData",            TrNoop("OBD"),             TrNoop("Live data"),               "TabOBDLiveData"},
    {"PageOBDTroubleCodes",        TrNoop("OBD"),             TrNoop("Trouble codes"),           "TabOBDTroubleCodes"},
    {"PageOBDAdaptation",          TrNoop("OBD"),             TrNoop("Adaptation"),              "TabOBDAdaptation"},
  };
  // clang-format on
  return rows;
}

namespace {

// Source is an untranslated table text such as "Map [F10]"; it is translated for the current
// language.
QString Text(const char* Source) { return QString::fromStdString(Tr(Source)); }

// A leaf: the page's contents above its buttons; until the page is built,
// a notice in the contents.
QWidget* MakeSheet(const TPageTreeRow& Row, QWidget*& Content, QWidget*& Buttons, QLabel*& Notice) {
  auto* sheet = new QWidget;
  // Every "Tab" in the form name becomes "Sheet", so "TabConfigBasic" becomes "SheetConfigBasic".
  sheet->setObjectName(QString::fromLatin1(Row.FormName).replace("Tab", "Sheet"));
  auto* layout = new QVBoxLayout(sheet);
  Content = new QWidget(sheet);
  Content->setObjectName(QString::fromLatin1(Row.FormName) + "Content");
  auto* contentLayout = new QVBoxLayout(Content);
  // The notice is the first widget in the content layout; SetPageWidget hides it and adds the page
  // below it.
  Notice = new QLabel(Content);
  Notice->setAlignment(Qt::AlignCenter);
  Notice->setWordWrap(true);
  Notice->setObjectName("NotAvailableNotice");
  contentLayout->addWidget(Notice);
  // A stretch of 1 gives the content all spare height, so the buttons keep their own height at the
  // bottom.
  layout->addWidget(Content, 1);
  Buttons = new QWidget(sheet);
  Buttons->setObjectName(QString::fromLatin1(Row.FormName) + "Buttons");
  Buttons->hide();  // shown once a page puts its buttons there
  layout->addWidget(Buttons);
  return sheet;
}

}  // namespace

TPageTree::TPageTree(QWidget* parent) : QTabWidget(parent) {
  setObjectName("PageControlMain");
  // Leaves and main tabs are looked up by pointer while the tree grows.
  FMains.reserve(PageTreeRows().size());
  // The row count bounds both vectors, because each row adds exactly one leaf and at most one main
  // tab.
  FLeaves.reserve(PageTreeRows().size());
  // The tree starts empty with current index -1, so the change caused by its first addTab skips
  // the veto in WatchChanges.
  WatchChanges(*this);
  for (const TPageTreeRow& row : PageTreeRows()) {
    const TMain* main = FindMain(row.MainTab);
    if (!main) {
      TMain added{row.MainTab, nullptr, nullptr};
      // A non-empty first character means the row has an inner caption.
      if (*row.InnerTab) {
        // The inner tabs, and below them room for what all of them share.
        added.Sheet = new QWidget;
        auto* layout = new QVBoxLayout(added.Sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        added.Inner = new QTabWidget(added.Sheet);
        // The slash is removed, so "In/Out" gives the object name "InOutPages".
        added.Inner->setObjectName(QString::fromLatin1(row.MainTab).remove('/') + "Pages");
        layout->addWidget(added.Inner, 1);
        WatchChanges(*added.Inner);
      }
      FMains.push_back(added);
      main = &FMains.back();
    }
    // Parent is the inner tab control, or the tree itself for a page that is a main tab.
    TLeaf leaf{&row, main->Inner ? main->Inner : this, nullptr, nullptr, nullptr, nullptr};
    leaf.Sheet = MakeSheet(row, leaf.Content, leaf.Buttons, leaf.Notice);
    if (main->Inner) {
      // The caption stays empty here and Retranslate fills it in.
      main->Inner->addTab(leaf.Sheet, QString());
    } else {
      // A main tab without inner tabs shows the leaf's sheet directly; back() is the entry pushed
      // for this row.
      FMains.back().Sheet = leaf.Sheet;
    }
    FLeaves.push_back(leaf);
  }
  // With the table above, this adds eight main tabs in order: Readings, Auto-Setup, Configuration,
  // Calibration, Diagnostics, Recorder, In/Out and OBD.
  for (const TMain& main : FMains) addTab(main.Sheet, QString());
  Retranslate();
}

void TPageTree::WatchChanges(QTabWidget& Tabs) {
  // Qt has no "changing" notice: a vetoed change is undone at once, so the
  // tab the fitter was on stays.
  auto previous = std::make_shared<int>(Tabs.currentIndex());
  // Each tab control gets its own shared previous index, kept alive by the lambda's copies.
  connect(&Tabs, &QTabWidget::currentChanged, this, [this, &Tabs, previous](int index) {
    // The setCurrentIndex below emits currentChanged again; this flag lets that nested signal pass
    // without a second veto or notice.
    if (FReverting) return;
    // An unset OnCanChangePage allows every change.
    if (OnCanChangePage && *previous >= 0 && !OnCanChangePage()) {
      FReverting = true;
      Tabs.setCurrentIndex(*previous);
      FReverting = false;
      return;
    }
    *previous = index;
    // After an outer change, ActivePageName reports the leaf currently chosen in the new main
    // tab's inner tabs.
    if (OnPageChanged) OnPageChanged(ActivePageName());
  });
}

const TPageTree::TLeaf* TPageTree::FindLeaf(const std::string& Name) const {
  for (const TLeaf& leaf : FLeaves)
    if (Name == leaf.Row->PageName || Name == leaf.Row->FormName) return &leaf;
  return nullptr;
}

// Caption is the untranslated table text, so lookups work the same in every language.
const TPageTree::TMain* TPageTree::FindMain(const std::string& Caption) const {
  for (const TMain& main : FMains)
    if (main.Caption == Caption) return &main;
  return nullptr;
}

void TPageTree::SelectTab(QTabWidget& Tabs, QWidget* Sheet) {
  const int index = Tabs.indexOf(Sheet);
  // A page not in Tabs (index -1) or a hidden tab is left unselected, and no error is raised.
  if (index >= 0 && Tabs.isTabVisible(index)) Tabs.setCurrentIndex(index);
}

void TPageTree::ChangePage(const std::string& PageName) {
  const TLeaf* leaf = FindLeaf(PageName);
  if (!leaf) throw std::logic_error("Unable to find TabSheet for: " + PageName);
  const TMain* main = FindMain(leaf->Row->MainTab);
  // Every leaf's MainTab created a TMain, so main is never null here; each selection goes through
  // WatchChanges and may be vetoed.
  SelectTab(*this, main->Sheet);
  if (main->Inner) SelectTab(*main->Inner, leaf->Sheet);
}

std::string TPageTree::ActivePageName() const {
  QWidget* current = currentWidget();
  for (const TMain& main : FMains) {
    if (main.Sheet != current) continue;
    // For a main tab without inner tabs, current stays the main sheet, which is the leaf's own
    // sheet.
    if (main.Inner) current = main.Inner->currentWidget();
    for (const TLeaf& leaf : FLeaves)
      if (leaf.Sheet == current) return leaf.Row->PageName;
  }
  // An empty string is returned when no main tab is current.
  return {};
}

std::string TPageTree::ActiveMainTab() const {
  for (const TMain& main : FMains)
    if (main.Sheet == currentWidget()) return main.Caption;
  return {};
}

QWidget* TPageTree::ContentPanel(const std::string& Name) const {
  const TLeaf* leaf = FindLeaf(Name);
  return leaf ? leaf->Content : nullptr;
}

QWidget* TPageTree::ButtonsPanel(const std::string& Name) const {
  const TLeaf* leaf = FindLeaf(Name);
  return leaf ? leaf->Buttons : nullptr;
}

void TPageTree::SetPageWidget(const std::string& PageName, QWidget* Page) {
  const TLeaf* leaf = FindLeaf(PageName);
  if (!leaf) throw std::logic_error("Unable to find parent TabSheet for: " + PageName);
  leaf->Notice->hide();
  // Adding the page to the layout reparents it to the content panel.
  leaf->Content->layout()->addWidget(Page);
}

void TPageTree::SetMainTabVisible(const std::string& MainTab, bool Visible) {
  // An unknown caption is ignored here, unlike ChangePage and SetPageWidget, which throw.
  if (const TMain* main = FindMain(MainTab)) setTabVisible(indexOf(main->Sheet), Visible);
}

void TPageTree::SetMainTabFooter(const std::string& MainTab, QWidget* Footer) {
  const TMain* main = FindMain(MainTab);
  if (!main || !main->Inner) throw std::logic_error("No inner tabs under: " + MainTab);
  // The footer goes into the main sheet's layout after the inner tab control, which has stretch 1.
  main->Sheet->layout()->addWidget(Footer);
}

void TPageTree::SetMainTabCaption(const std::string& MainTab, const std::string& Text) {
  if (const TMain* main = FindMain(MainTab))
    setTabText(indexOf(main->Sheet), QString::fromStdString(Text));
}

void TPageTree::SetPageVisible(const std::string& PageName, bool Visible) {
  // For a page that is a main tab, Parent is the tree, so this hides or shows the main tab itself.
  if (const TLeaf* leaf = FindLeaf(PageName))
    leaf->Parent->setTabVisible(leaf->Parent->indexOf(leaf->Sheet), Visible);
}

bool TPageTree::MainTabVisible(const std::string& MainTab) const {
  const TMain* main = FindMain(MainTab);
  return main && isTabVisible(indexOf(main->Sheet));
}

bool TPageTree::PageVisible(const std::string& PageName) const {
  const TLeaf* leaf = FindLeaf(PageName);
  return leaf && leaf->Parent->isTabVisible(leaf->Parent->indexOf(leaf->Sheet));
}

void TPageTree::Retranslate() {
  // These captions replace any text set by SetMainTabCaption.
  for (const TMain& main : FMains) setTabText(indexOf(main.Sheet), Text(main.Caption.c_str()));
  for (const TLeaf& leaf : FLeaves) {
    // A page that is a main tab has no inner caption; its caption was set by the main-tab loop
    // above.
    if (*leaf.Row->InnerTab)
      leaf.Parent->setTabText(leaf.Parent->indexOf(leaf.Sheet), Text(leaf.Row->InnerTab));
    // The notice names the inner caption, or the main caption for a single-level page; in English,
    // PageMap's notice reads: The page "Map [F10]" is not available yet…
    const char* caption = *leaf.Row->InnerTab ? leaf.Row->InnerTab : leaf.Row->MainTab;
    leaf.Notice->setText(QString::fromStdString(
        FormatMessage(Tr("The page \"%s\" is not available yet in this version of the program."),
                      {Tr(caption)})));
  }
}

}  // namespace trel::ui
