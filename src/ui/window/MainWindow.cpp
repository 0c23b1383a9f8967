/*
 * The program's main window. It builds the page tree, status bar, menus and readings panel, and
 * connects them to the logic and controller through callbacks set in the constructor and in
 * WireLogic. The destructor takes back the callbacks on the logic and controller that refer to
 * this window. Start must run once after construction: it applies the stored configuration, places
 * the window on a screen and initialises the controller last. After that the controller drives the
 * window through methods such as ShowStatusLabel, UpdateGUIToHardware and DeviceListPorts, while
 * the page tree's callbacks route page changes back to the logic.
 */
#include "ui/window/MainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <ctime>

#include "app/controller/Controller.h"
#include "app/core/Config.h"
#include "app/core/LinkSpeed.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/BaseView.h"
#include "devices/TextFormat.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "ui/dialogs/ConfigSelectDialog.h"
#include "ui/dialogs/ProgramInformationDialog.h"
#include "ui/pages/CorrectionsGroup.h"
#include "ui/readings/ReadingsPanel.h"
#include "ui/widgets/AccessibleNames.h"
#include "ui/widgets/DoubleClickFilter.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/window/Icons.h"
#include "ui/window/PageTree.h"
#include "ui/window/QtActions.h"

namespace trel::ui {
namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// The calling thread's processor time in milliseconds; 2 s and 500000 ns read as 2000.5 ms.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The captions of the hidden window menu's group headers.
const char* const kWindowMenuHeaders[] = {
    TrNoop("--- Configuration ---"), TrNoop("--- Calibration ---"), TrNoop("--- Diagnostics ---"),
    TrNoop("--- In/Out ---"), TrNoop("--- OBD ---")};

}  // namespace

TFormMainTrelMorlo::TFormMainTrelMorlo(TLogic& Logic, TConfig& Config, TController& Controller,
                                       TQtBindControls& Controls, QWidget* parent)
    : QMainWindow(parent),
      FLogic(Logic),
      FConfig(Config),
      FController(Controller),
      FControls(Controls),
      FQtActions(std::make_unique<TQtActions>(Controller.Actions(), this)),
      FPages(new TPageTree),
      FCentral(new QWidget(this)),
      FCentralLayout(new QHBoxLayout(FCentral)),
      FStatusLabel(new QLabel(this)),
      FLockedLabel(new QLabel(this)),
      FPortLabel(new QLabel(this)),
      FWaitPanel(new QLabel(FCentral)),
      FBindingErrorsButton(new QPushButton(this)) {
  setObjectName("FormMainTrelMorlo");
  setWindowIcon(ApplicationIcon());
  resize(1024, 700);
  setCentralWidget(FCentral);
  FCentralLayout->setContentsMargins(4, 4, 4, 4);
  // Stretch 1 gives the page tree all spare width. The readings panel, inserted beside it later,
  // keeps its own size.
  FCentralLayout->addWidget(FPages, 1);
  // The wait panel is a child of the central widget but is never added to its layout, so
  // PlaceWaitPanel sizes and centres it by hand over the pages.
  FWaitPanel->setObjectName("WaitStatusPanel");
  FWaitPanel->setAlignment(Qt::AlignCenter);
  FWaitPanel->setAutoFillBackground(true);
  FWaitPanel->setFrameShape(QFrame::Box);
  FWaitPanel->hide();
  statusBar()->addWidget(FStatusLabel);
  FLockedLabel->setObjectName("LabelDeviceLocked");
  QFont bold = FLockedLabel->font();
  bold.setBold(true);
  FLockedLabel->setFont(bold);
  FLockedLabel->hide();
  // The filter is parented to the label and goes with it. A double-click on the locked notice runs
  // the unlock action.
  FLockedLabel->installEventFilter(new TDoubleClickFilter(
      FLockedLabel, [this] { FController.Action("ActDeviceUnlock").Execute(); }));
  // Stretch 1 lets the locked notice take the status bar's free width beside the status text.
  statusBar()->addWidget(FLockedLabel, 1);
  statusBar()->addPermanentWidget(FPortLabel);
  FWorkshopButton = new QToolButton(this);
  FWorkshopButton->setObjectName("ButtonWorkshop");
  FWorkshopButton->setDefaultAction((*FQtActions)["ActDiagnosticWorkshop"]);
  statusBar()->addPermanentWidget(FWorkshopButton);
  auto* fast = new QToolButton(this);
  fast->setDefaultAction((*FQtActions)["ActDeviceFastCommunication"]);
  fast->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  statusBar()->addPermanentWidget(fast);
  // A developer's aid, as the program writes it (not translated).
  FBindingErrorsButton->setFlat(true);
  FBindingErrorsButton->hide();
  statusBar()->addPermanentWidget(FBindingErrorsButton);
  // Each click flips whether binding errors are raised, and refreshes the button at once rather
  // than at the next cyclic update.
  connect(FBindingErrorsButton, &QPushButton::clicked, this, [this] {
    FLogic.Bindings().SetRaiseBindingErrors(!FLogic.Bindings().RaiseBindingErrors());
    ShowBindingErrors();
  });
  // Every action's shortcut works anywhere in the window, menu or not.
  for (const auto& action : Controller.Actions().Items()) addAction((*FQtActions)[action->Name()]);
  CreateMenus();
  // The page tree asks before leaving a page and reports after the change; both go through this
  // window to the logic.
  FPages->OnCanChangePage = [this] { return CanChangePage(); };
  FPages->OnPageChanged = [this](const std::string& PageName) { OnPageChanged(PageName); };
  FMainTimer.setObjectName("TimerMain");
  // On each tick a detected sleep is reported before the tick's own work. Without measuring, the
  // tick simply runs; with measuring, each tick's processor time is appended to FTickMs for
  // TickTimingReport.
  connect(&FMainTimer, &QTimer::timeout, this, [this] {
    if (FSleepDetector.Slept()) FController.SystemSlept();
    if (!FMeasureTicks) return FController.TimerMainTimer();
    // The user-interface thread's own processor time, not the wall clock:
    // a tick that waits for nothing costs what it computes and draws.
    const double start = ThreadCpuMs();
    FController.TimerMainTimer();
    FTickMs.push_back(ThreadCpuMs() - start);
  });
  // The controller reaches the timer only through these four calls: start or stop, running state,
  // set interval and read interval.
  FController.SetMainTimer({[this](bool On) { On ? FMainTimer.start() : FMainTimer.stop(); },
                            [this] { return FMainTimer.isActive(); },
                            [this](int Ms) { FMainTimer.setInterval(Ms); },
                            [this] { return FMainTimer.interval(); }});
  FController.SetMainForm(this);
  // WireLogic comes last, after the controller knows this window and its timer.
  WireLogic();
}

// The timer stops first so that no tick reaches the controller during teardown. Each callback
// handed to the controller or logic that refers to this window is then taken back, so nothing
// calls into the window after it is gone.
TFormMainTrelMorlo::~TFormMainTrelMorlo() {
  FMainTimer.stop();
  FController.SetMainTimer({});
  FController.SetMainForm(nullptr);
  FController.SetReadingsPanel(nullptr);
  FController.OnShowConfigSelectDialog = nullptr;
  FLogic.OnCanChangePage = nullptr;
  FLogic.OnUIStateChange = nullptr;
  FLogic.OnBasePageCreateParams = nullptr;
  FLogic.Manager().OnShowStatusLabels = nullptr;
}

void TFormMainTrelMorlo::WireLogic() {
  // While the gas injectors are tested their page stays; while a firmware
  // update runs no page changes.
  FLogic.OnCanChangePage = [this] {
    TModuleSet& modules = FLogic.Modules();
    // A page change is refused while a firmware update runs. Leaving the injector test page is
    // refused while the injector efficiency test is active.
    if (modules.ModuleBootloader().UpdateInProgress()) return false;
    return !(modules.ModuleTrel().WorkTypeGasInjsEfficiencyTestActive() &&
             FPages->ActivePageName() == "PageDiagnosticInjsTest");
  };
  FLogic.Manager().OnShowStatusLabels = [this] { ShowStatusLabel(); };
  FLogic.OnUIStateChange = [this](const TUIStateChange&) { UIStateChanged(); };
  // A registering page's view index is the number of pages before it.
  FLogic.OnBasePageCreateParams = [this](IBasePage& Page, IBindControl*& Destination,
                                         int& ViewIndex) {
    QWidget* content = FPages->ContentPanel(Page.PageName());
    // A page whose name has no content panel in the tree stops registration with std::logic_error.
    if (!content) throw std::logic_error("Unable to find parent TabSheet for: " + Page.PageName());
    // Example: pages registered in the order A, B, C get view indexes 0, 1 and 2, and
    // OnPageChanged finds them again by name in FViewIndexes.
    ViewIndex = static_cast<int>(FViewIndexes.size());
    FViewIndexes[Page.PageName()] = ViewIndex;
    // The page's controls are bound below the adapter of its content panel, which is made on first
    // use.
    Destination = &FControls.Of(content);
  };
  FController.OnUpdatePageActive = [] { return false; };
  FController.OnShowConfigSelectDialog = [this](const auto& Items, const auto& Caption) {
    return TConfigSelectDialog::Choose(Items, Caption, this);
  };
}

// --- Menus ---------------------------------------------------------------------------

void TFormMainTrelMorlo::CreateMenus() {
  TQtActions& a = *FQtActions;
  // Menus are created with empty titles. The untranslated caption is kept in FMenus, and
  // RetranslateUI sets the text, so the first language change fills them.
  const auto menu = [this](const char* Caption) {
    QMenu* added = menuBar()->addMenu(QString());
    FMenus.emplace_back(added, Caption);
    return added;
  };
  // Makes an item of the window's own rather than a controller action; with a null menu it goes on
  // the menu bar itself. Its caption is kept in FOwnItems for RetranslateUI.
  const auto own = [this](QMenu* Menu, const char* Caption, auto Slot) {
    QAction* item = Menu ? Menu->addAction(QString()) : menuBar()->addAction(QString());
    connect(item, &QAction::triggered, this, Slot);
    FOwnItems.emplace_back(item, Caption);
    return item;
  };
  QMenu* file = menu(TrNoop("&File"));
  file->addActions({a["ActFileSaveConfig"], a["ActFileLoadConfig"]});
  file->addSeparator();
  own(file, TrNoop("Preferences..."), [this] { ShowPreferences(); });
  file->addSeparator();
  file->addAction(a["ActFileExit"]);

  QMenu* device = menu(TrNoop("&Device"));
  device->addAction(a["ActDeviceConnect"]);
  // The port list lives in its own menu hung on the port action, and the port action runs each
  // time that menu is about to open.
  FPortMenu = new QMenu(this);
  FPortMenu->setObjectName("MenuPorts");
  a["ActDevicePort"]->setMenu(FPortMenu);
  device->addAction(a["ActDevicePort"]);
  connect(FPortMenu, &QMenu::aboutToShow, this,
          [this] { FController.Action("ActDevicePort").Execute(); });
  // A disabled placeholder; DeviceListPorts shows it only while the port list is empty.
  FNoPortsItem = FPortMenu->addAction(QString());
  FNoPortsItem->setEnabled(false);
  FOwnItems.emplace_back(FNoPortsItem, TrNoop("No COM ports found"));
  device->addSeparator();
  device->addActions({a["ActDeviceLock"], a["ActDeviceUnlock"], a["ActFactorySettings"]});
  device->addSeparator();
  // Until the update page is built, the way back from the firmware
  // updater to the application.
  device->addActions({a["ActDeviceUpdate"], a["ActDeviceReset"]});
  device->addSeparator();
  device->addActions({a["ActDeviceOffLine"], a["ActSettingsAutoSave"]});
  device->addSeparator();
  device->addActions({a["ActCheckVersionUpdate"], a["ActShowExtraHints"]});
  device->addSeparator();
  auto* views = new QMenu(this);
  views->addActions({a["ActViewDeviceStandard"], a["ActViewDevicePlus"], a["ActViewDevicePro"]});
  // An action group is exclusive by default, so checking one view unchecks the other two.
  auto* viewGroup = new QActionGroup(this);
  for (QAction* view : views->actions()) viewGroup->addAction(view);
  a["ActMenuViewSelect"]->setMenu(views);
  // As with the port menu, opening the view menu runs its action first.
  connect(views, &QMenu::aboutToShow, this,
          [this] { FController.Action("ActMenuViewSelect").Execute(); });
  device->addAction(a["ActMenuViewSelect"]);

  QMenu* language = menu(TrNoop("&Language"));
  for (const TController::TLanguageAction& item : TController::LanguageActions())
    language->addAction(a[item.Action]);
  // Program information and firmware update are plain items on the menu bar, between the menus.
  own(nullptr, TrNoop("Program information..."), [this] { ShowProgramInformation(); });
  QMenu* documentation = menu(TrNoop("D&ocumentation"));
  documentation->addActions({a["ActInstallManual"], a["ActInstallSchemas"]});
  own(nullptr, TrNoop("Firmware update..."),
      [this] { FController.Action("ActUpdateDevice").Execute(); });
  CreateWindowMenu();
}

// The page actions in a menu that is never shown (their shortcuts work
// through the window), grouped under disabled headers the window hides
// with the groups.
void TFormMainTrelMorlo::CreateWindowMenu() {
  TQtActions& a = *FQtActions;
  FWindowMenu = new QMenu(this);
  FWindowMenu->setObjectName("MenuWindow");
  // Headers keep their untranslated caption in the source property, which RetranslateUI
  // translates. Their order in FWindowMenuHeaders matches kWindowMenuHeaders, from 0 for
  // configuration to 4 for OBD.
  const auto header = [this](const char* Caption) {
    QAction* item = FWindowMenu->addAction(QString());
    item->setEnabled(false);
    item->setProperty("source", QString::fromLatin1(Caption));
    FWindowMenuHeaders.push_back(item);
  };
  FWindowMenu->addActions(
      {a["ActDeviceStatus"], a["ActPageLiveReadings"], a["ActConfigAutoSetup"]});
  header(kWindowMenuHeaders[0]);
  for (const char* name : {"ActConfigBasic", "ActConfigStrategies", "ActPageConfigCarParams",
                           "ActPageConfigGasECUParams", "ActPageConfigStrategiesParams",
                           "ActPageConfigAdvancedParams"})
    FWindowMenu->addAction(a[name]);
  header(kWindowMenuHeaders[1]);
  for (const char* name : {"ActCalibrationModel", "ActCalibrationMap", "ActPageLinearCorrs",
                           "ActPageCorrsMap", "ActPageAdaptation"})
    FWindowMenu->addAction(a[name]);
  header(kWindowMenuHeaders[2]);
  for (const char* name : {"ActDiagnosticCodes", "ActDiagnosticOtherTests",
                           "ActDiagnosticInjectorsTest", "ActDiagnosticWorkshop", "ActRecorder"})
    FWindowMenu->addAction(a[name]);
  header(kWindowMenuHeaders[3]);
  for (const char* name : {"ActInOutControl", "ActInOutEmulation1", "ActInOutEmulation2"})
    FWindowMenu->addAction(a[name]);
  header(kWindowMenuHeaders[4]);
  for (const char* name : {"ActOBDLiveData", "ActOBDTroubleCodes", "ActOBDAdaptation"})
    FWindowMenu->addAction(a[name]);
}

void TFormMainTrelMorlo::ShowWindowMenuHeader(int Index, bool Visible) {
  // Index must lie in 0..4, the headers that CreateWindowMenu made.
  FWindowMenuHeaders[static_cast<std::size_t>(Index)]->setVisible(Visible);
}

// --- Start ---------------------------------------------------------------------------

void TFormMainTrelMorlo::Start(const std::string& Language) {
  // Every change goes to the device at once.
  FConfig.FAutoSave = true;
  // The settings actions are hidden because every change is written at once.
  for (const char* name :
       {"ActSettingsAutoSave", "ActSettingsWrite", "ActSettingsRead", "ActSettingsStandard"})
    FController.Action(name).SetVisible(false);
  FController.Action("ActRecordPlay").SetVisible(false);
  FController.Action("ActRecordPause").SetVisible(false);
  // The readings panel and the corrections footer exist before the layout and standalone settings
  // hide pages and panels.
  CreateReadingsPanel();
  FCorrections = new TActualCorrectionsGroup(FLogic, FControls);
  FPages->SetMainTabFooter("Calibration", FCorrections);
  // Unless the adapter works alone, corrections are a page of their own.
  if (!FLogic.AdapterStandalone()) {
    TAction& corrections = FController.Action("ActCalibrationCorrections");
    corrections.SetShortcut({});
    corrections.SetVisible(false);
    corrections.SetEnabled(false);
    // F11 moves to the linear corrections page in place of the hidden corrections action.
    FController.Action("ActPageLinearCorrs").SetShortcut("F11");
  }
  ApplyConfigLayout();
  if (FLogic.AdapterStandalone()) ApplyStandaloneAtStart();
  FLogic.SetAutoSaveChanges(FConfig.FAutoSave);
  FController.Action("ActSettingsAutoSave").SetChecked(FConfig.FAutoSave);
  FController.Action("ActCheckVersionUpdate").SetChecked(FConfig.FCheckVersionUpdate);
  FController.Action("ActShowExtraHints").SetChecked(FConfig.FShowExtraHints);
  FController.Action("ActSwitchToDiagnosticCodesAfterConnect")
      .SetChecked(FConfig.FSwitchToDiagnosticCodesAfterConnect);
  FController.UpdateViewMenuActions(static_cast<TWindowView>(FConfig.FWindowView));
  // An empty stored language falls back to en.
  FController.LanguageChange(Language.empty() ? "en" : Language, false);
  // The port action runs before the port caption and the enabled states are worked out.
  FController.Action("ActDevicePort").Run();
  DevicePortUpdatePerform();
  SetCaption(FLogic.Common().FormatProgramVersion(TProgramFormatOption::pfoFull));
  // The window shows only now, after captions, menus and pages are set. The controller initialises
  // last, with FStarted already true.
  ShowWithPlacement();
  FStarted = true;
  FController.Initialize();
}

void TFormMainTrelMorlo::ShowWithPlacement() {
  // A stored position is looked up on the screen that holds it (another
  // monitor may have gone since); otherwise the primary screen.
  QScreen* screen = FConfig.FPosCenter
                        ? nullptr
                        : QGuiApplication::screenAt(QPoint(FConfig.FPosLeft, FConfig.FPosTop));
  // A stored position that lies on no current screen, or a request for centring, falls back to the
  // primary screen.
  if (!screen) screen = QGuiApplication::primaryScreen();
  TScreenArea area;
  int screenHeight = 0;
  if (screen) {
    // The placement sizes the inside of the window; the frame around it has
    // to fit the free area too, or a small screen (1024 x 600) loses the
    // status line under its edge.
    const QMargins frame = ExpectedFrame();
    const QRect free = screen->availableGeometry();
    // Example: a 1024 x 600 free area and a frame of 8 pixel borders with a 30 pixel title leave
    // 1008 x 554 for the inside.
    area = {free.x(), free.y(), free.width() - frame.left() - frame.right(),
            free.height() - frame.top() - frame.bottom()};
    screenHeight = screen->geometry().height();
  }
  // With no screen at all, the area stays default and the screen height zero, and
  // WindowStartPlacement decides from that.
  const TWindowPlacement placement =
      FConfig.WindowStartPlacement(area, screenHeight, width(), height());
  resize(placement.Width, placement.Height);
  move(placement.Left, placement.Top);
  // A maximised window needs no fitting, so the timers below are skipped.
  if (placement.Maximized) return showMaximized();
  show();
  // Some window managers tell the frame only once the window is framed.
  QTimer::singleShot(0, this, [this] { FitFrameIntoScreen(); });
  // The second fit runs after kFrameSettleMs. A window whose frame already fits is left alone by
  // FitFrameIntoScreen.
  QTimer::singleShot(kFrameSettleMs, this, [this] { FitFrameIntoScreen(); });
}

// The frame the window will get: the platform's own figure where it knows
// it before the window shows, else a title bar and thin borders.
QMargins TFormMainTrelMorlo::ExpectedFrame() {
  // Creates the native window now, before show, so that its frame margins can be asked for.
  winId();  // the platform window, which knows its frame on most systems
  if (const QWindow* window = windowHandle(); window && !window->frameMargins().isNull())
    return window->frameMargins();
  // The fallback puts a border of the default frame width plus 2 on each side, and adds the title
  // bar height at the top.
  const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return {border, title + border, border, border};
}

// After the start only: a window the fitter moves later stays where he put
// it.
void TFormMainTrelMorlo::FitFrameIntoScreen() {
  // A maximised or full-screen window, or one without a screen, is not touched, and neither is a
  // frame already inside the free area.
  if (isMaximized() || isFullScreen() || !screen()) return;
  const QRect free = screen()->availableGeometry();
  const QRect frame = frameGeometry();
  if (free.contains(frame)) return;
  // border is what the frame adds to the inside, both sides counted together.
  const QSize border = frame.size() - size();
  resize(std::min(width(), free.width() - border.width()),
         std::min(height(), free.height() - border.height()));
  const QRect fitted = frameGeometry();
  // The upper bound never drops below the lower one, as std::clamp requires. Example: free area
  // 1024 x 600 at 0,0 and a 1024 x 600 window with a 16 x 40 border. The window is resized to 1008
  // x 560, its frame then fits exactly, and it moves to 0,0.
  move(
      std::clamp(fitted.x(), free.left(), std::max(free.left(), free.right() + 1 - fitted.width())),
      std::clamp(fitted.y(), free.top(),
                 std::max(free.top(), free.bottom() + 1 - fitted.height())));
}

void TFormMainTrelMorlo::CreateReadingsPanel() {
  // Parented to the central widget; ApplyReadingsPanelSide puts it into the layout.
  FReadingsPanel = new TCtlReadingsPanel2(FLogic, FControls, FCentral);
  FReadingsPanel->setObjectName("ReadingsPanel");
  ConnectToController(*FReadingsPanel, FController);
  // The warnings jump to their trouble-code pages only while the tab that holds them is shown.
  FReadingsPanel->OnDiagnosticWarningClicked = [this] {
    if (FPages->MainTabVisible("Diagnostics")) ChangePage("PageDiagnosticCodes", nullptr, true);
  };
  FReadingsPanel->OnOBDWarningClicked = [this] {
    if (FPages->MainTabVisible("OBD")) ChangePage("PageOBDTroubleCodes", nullptr, true);
  };
  FReadingsPanel->PrepareStandardReadingsPanel(true);
  if (FLogic.AdapterStandalone()) FReadingsPanel->HidePanelsStandaloneAtStart();
  ApplyReadingsPanelSide();
  // The controller gets the panel only after it is prepared and placed.
  FController.SetReadingsPanel(FReadingsPanel);
  FLogic.ForceBindingEvents({});
}

void TFormMainTrelMorlo::ApplyReadingsPanelSide() {
  // Removing first lets the side change at any time; Qt's removeWidget does nothing for a widget
  // not yet in the layout. Index 1 puts the panel after the page tree, on the right; index 0 puts
  // it before, on the left.
  FCentralLayout->removeWidget(FReadingsPanel);
  FCentralLayout->insertWidget(FConfig.FReadingsPanelLayout == READPNL_LAYOUT_RIGHT ? 1 : 0,
                               FReadingsPanel);
}

void TFormMainTrelMorlo::ApplyConfigLayout() {
  // The compact layout shows the two combined configuration pages, the simple layout the four
  // separate ones. Each action's visibility and enabled state follow its page.
  const bool compact = FConfig.FConfigPageLayout == CFGPAGE_LAYOUT_COMPACT;
  const auto show = [this](const char* Action, const char* Page, bool Visible) {
    TAction& action = FController.Action(Action);
    action.SetVisible(Visible);
    action.SetEnabled(Visible);
    FPages->SetPageVisible(Page, Visible);
  };
  // The active page is read before any page is hidden, to tell whether it belonged to the other
  // layout.
  const std::string active = FPages->ActivePageName();
  show("ActConfigBasic", "PageConfigBasic", compact);
  show("ActConfigStrategies", "PageConfigStrategies", compact);
  show("ActPageConfigCarParams", "PageConfigCarParams", !compact);
  show("ActPageConfigGasECUParams", "PageConfigGasECUParams", !compact);
  show("ActPageConfigStrategiesParams", "PageConfigStrategiesParams", !compact);
  show("ActPageConfigAdvancedParams", "PageConfigAdvancedParams", !compact);
  // F7 and F8 open the first two configuration pages of the layout.
  FController.Action("ActConfigBasic").SetShortcut(compact ? "F7" : "");
  FController.Action("ActConfigStrategies").SetShortcut(compact ? "F8" : "");
  FController.Action("ActPageConfigCarParams").SetShortcut(compact ? "" : "F7");
  FController.Action("ActPageConfigGasECUParams").SetShortcut(compact ? "" : "F8");
  const bool wasSimple = active == "PageConfigCarParams" || active == "PageConfigGasECUParams" ||
                         active == "PageConfigStrategiesParams" ||
                         active == "PageConfigAdvancedParams";
  const bool wasCompact = active == "PageConfigBasic" || active == "PageConfigStrategies";
  // A page of the other layout is replaced by the first page of the new one; any other page stays.
  if (compact && wasSimple) FPages->ChangePage("PageConfigBasic");
  if (!compact && wasCompact) FPages->ChangePage("PageConfigCarParams");
}

void TFormMainTrelMorlo::ApplyStandaloneAtStart() {
  for (const char* tab :
       {"Readings", "Auto-Setup [F6]", "Configuration", "Calibration", "Diagnostics", "In/Out"})
    FPages->SetMainTabVisible(tab, false);
  FPages->SetPageVisible("PageOBDAdaptation", false);
  // Headers 0, 1 and 3 (configuration, calibration, in/out) are hidden along with their tabs; the
  // diagnostics and OBD headers stay.
  for (const int header : {0, 1, 3}) ShowWindowMenuHeader(header, false);
  FWorkshopButton->hide();
  FController.HideActionsStandaloneAtStart();
}

void TFormMainTrelMorlo::ApplyPreferences() {
  ApplyConfigLayout();
  ApplyReadingsPanelSide();
}

void TFormMainTrelMorlo::ShowPreferences() {
  QDialog dialog(this);
  dialog.setWindowTitle(Q(Tr("Preferences")));
  auto* layout = new QVBoxLayout(&dialog);
  // Each group is two radio buttons. The second button is returned, so its checked state is the
  // answer: compact view for the first group, left side for the second.
  const auto group = [&](const char* Title, const char* First, const char* Second, bool SecondOn) {
    auto* box = new QGroupBox(Q(Tr(Title)), &dialog);
    auto* boxLayout = new QVBoxLayout(box);
    auto* first = new QRadioButton(Q(Tr(First)), box);
    auto* second = new QRadioButton(Q(Tr(Second)), box);
    boxLayout->addWidget(first);
    boxLayout->addWidget(second);
    (SecondOn ? second : first)->setChecked(true);
    layout->addWidget(box);
    return second;
  };
  QRadioButton* compact =
      group(TrNoop("Configuration layout"), TrNoop("Simple view"), TrNoop("Compact view"),
            FConfig.FConfigPageLayout == CFGPAGE_LAYOUT_COMPACT);
  QRadioButton* left = group(TrNoop("Readings panel position"), TrNoop("Right"), TrNoop("Left"),
                             FConfig.FReadingsPanelLayout != READPNL_LAYOUT_RIGHT);
  auto* speeds = new QGroupBox(Q(Tr("Fast communication speed")), &dialog);
  auto* speedsLayout = new QFormLayout(speeds);
  const auto speedChoice = [&](const char* Caption, int Current) {
    auto* box = new QComboBox(speeds);
    // Each item carries its rate as data. A stored rate that is not in kFastBaudRates leaves the
    // first item current, and OK then stores that rate.
    for (const int rate : kFastBaudRates) {
      box->addItem(Q(FormatMessage(Tr("%s bit/s"), {std::to_string(rate)})), rate);
      if (rate == Current) box->setCurrentIndex(box->count() - 1);
    }
    box->setAccessibleName(Q(Tr(Caption)));
    speedsLayout->addRow(Q(Tr(Caption)), box);
    return box;
  };
  QComboBox* fast = speedChoice(TrNoop("FAST link"), FConfig.FFastBaudRate);
  QComboBox* fastUpdate = speedChoice(TrNoop("Fast update"), FConfig.FFastUpdateBaudRate);
  layout->addWidget(speeds);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Cancel changes nothing. On OK the config is written, the rates go to the manager, and the
  // layout and panel side are applied.
  if (dialog.exec() != QDialog::Accepted) return;
  FConfig.FConfigPageLayout = compact->isChecked() ? CFGPAGE_LAYOUT_COMPACT : CFGPAGE_LAYOUT_SIMPLE;
  FConfig.FReadingsPanelLayout = left->isChecked() ? READPNL_LAYOUT_LEFT : READPNL_LAYOUT_RIGHT;
  FConfig.FFastBaudRate = fast->currentData().toInt();
  FConfig.FFastUpdateBaudRate = fastUpdate->currentData().toInt();
  ApplyFastBaudRates(FConfig, FLogic.Manager());
  ApplyPreferences();
}

// The program information: what identified itself on the link.
void TFormMainTrelMorlo::ShowProgramInformation() {
  TProgramInformationDialog dialog(FLogic, this);
  dialog.exec();
}

void TFormMainTrelMorlo::ShowNotAvailable(const std::string& What) {
  FLogic.Common().InformationMessage(FormatMessage(
      Tr("The page \"%s\" is not available yet in this version of the program."), {What}));
}

// --- IOrvexMainForm ----------------------------------------------------------------------

void TFormMainTrelMorlo::ChangePage(const std::string& PageName, TAction* /*Action*/,
                                    bool /*DoChange*/) {
  // These page names have no page of their own here. The status page opens the information dialog,
  // the firmware update page shows a notice, and older configuration names are led to PageMap or
  // PageConfigCarParams.
  if (PageName == "PageStatus") return ShowProgramInformation();
  if (PageName == "PageDeviceUpdate") return ShowNotAvailable(Tr("Firmware update"));
  if (PageName == "PageConfigSwitch" || PageName == "PageConfigSwitching" ||
      PageName == "PageCorrections" || PageName == "PageMultMap" ||
      PageName == "PageConfigExtended")
    return FPages->ChangePage(PageName == "PageMultMap" ? "PageMap" : "PageConfigCarParams");
  FPages->ChangePage(PageName);
}

bool TFormMainTrelMorlo::CanChangePage() {
  bool allow = true;
  // The change is refused when the logic says no, either through its result or through allow.
  if (!FLogic.CanChangePage(allow) || !allow) return false;
  // The page's edit still queued for the device goes with it, before the
  // next page shows the device's values.
  FController.FinishPendingSettingsWrite();
  // Last, the logic's check of the page's unsaved changes decides.
  return FLogic.CheckPageModifications();
}

// A fitter's edit: the write button shows that something is unsent, and
// with auto-save the page's write is queued at once.
void TFormMainTrelMorlo::UIStateChanged() {
  TManager& manager = FLogic.Manager();
  // Edits are not followed while communication is starting or while in off-line mode.
  if (manager.InitCommunicationInProgress() || manager.OffLineMode()) return;
  const bool modified = FLogic.UIState().Modified();
  // With no active view, the write action's check mark shows the modified state.
  if (!FLogic.GetActiveView()) FController.Action("ActSettingsWrite").SetChecked(modified);
  // The page's write runs at once only when the action is authorised, something changed, auto-save
  // is on and a write is allowed now.
  if (FLogic.AuthorizedAction() && modified && FLogic.GetAutoSaveChanges() &&
      FLogic.CheckSettingsAction(sbWrite))
    FLogic.PerformSettingsAction(sbWrite);
}

void TFormMainTrelMorlo::RegisterPage(IBasePage& Page, QWidget& Widget) {
  // The page name becomes the widget's object name, and the tree gets the widget before the logic
  // creates the page.
  Widget.setObjectName(QString::fromStdString(Page.PageName()));
  FPages->SetPageWidget(Page.PageName(), &Widget);
  FLogic.CreateBasePage(Page);
}

// The logic follows the tab: a built page becomes the active page, a leaf
// that only shows its notice leaves none active.
void TFormMainTrelMorlo::OnPageChanged(const std::string& PageName) {
  // Pages missing from FViewIndexes are leaves. A leaf changes the logic's page only while a page
  // is active.
  const auto registered = FViewIndexes.find(PageName);
  if (registered != FViewIndexes.end()) {
    bool allow = true;
    FLogic.ChangeView(registered->second, allow);
  } else if (FLogic.GetActivePage()) {
    FLogic.ChangePage(PageName, -1, {});
  }
  // The settings actions follow every tab change.
  FController.UpdateSettingsActions(true);
}

std::string TFormMainTrelMorlo::StatusText() const { return FStatusLabel->text().toStdString(); }
std::string TFormMainTrelMorlo::PortText() const {
  return FController.Action("ActDevicePort").Caption();
}

void TFormMainTrelMorlo::ShowStatusLabel() {
  TManager& manager = FLogic.Manager();
  const std::string port = manager.ConfiguredPort();
  // The first case that holds sets the text: a searching text, then off-line, then updater mode,
  // then connected, else not connected. For example, a connected device on COM3 reads "Device
  // connected (COM3)".
  std::string text;
  if (!FSearchingText.empty())
    text = FSearchingText;
  else if (manager.OffLineMode())
    text = Tr("OFF-LINE mode");
  else if (manager.BootloaderMode())
    text = FormatMessage(Tr("Firmware updater mode (%s)"), {port});
  else if (manager.DeviceCompatible())
    text = FormatMessage("%s (%s)", {Tr("Device connected"), port});
  else
    text = FormatMessage(Tr("Not connected (%s)"), {port});
  FStatusLabel->setText(Q(text));
  const bool locked = FLogic.GasEcuLocked();
  FLockedLabel->setVisible(locked);
  // The locked notice starts with a separator so that it reads on from the status text; its
  // accessible name is the bare caption.
  if (locked) {
    const std::string caption = Tr("Device locked");
    FLockedLabel->setText(Q("  -  " + caption));
    FLockedLabel->setAccessibleName(Q(caption));
    FLockedLabel->setToolTip(
        Q(FormatMessage("%s (%s) - %s", {caption, port, Tr("Double-click to unlock")})));
  }
  FController.ShowWaitStatusPanel();
}

void TFormMainTrelMorlo::SetStatusLabelDeviceSearching(const std::string& Text) {
  // An empty text ends the search display and lets the connection state show again.
  FSearchingText = Text;
  ShowStatusLabel();
}

void TFormMainTrelMorlo::UpdateGUIToHardware() {
  TManager& manager = FLogic.Manager();
  const bool adapter = FLogic.Modules().ModuleAdapter().ModuleCompatible();
  // The OBD tab names the adapter while a compatible adapter is in use and the program is not
  // off-line.
  FPages->SetMainTabCaption("OBD", adapter && !manager.OffLineMode()
                                       ? FormatMessage("%s  [%s]", {Tr("OBD"), Tr("Adapter")})
                                       : Tr("OBD"));
  const TUIActiveFlags flags = FController.UpdateUIToHardware();
  // A standalone adapter keeps the tabs chosen at start.
  if (FLogic.AdapterStandalone()) return;
  FController.Action("ActRecorderTwinView").SetVisible(flags[uiRecorderTwinView]);
  // The active tab and the emulation page's visibility are read before the flags hide anything.
  const std::string before = FPages->ActiveMainTab();
  const bool emulationWasShown = FPages->PageVisible("PageInOutEmulation1");
  FPages->SetMainTabVisible("In/Out", flags[uiTabInOut]);
  FPages->SetMainTabVisible("OBD", flags[uiTabOBD]);
  ShowWindowMenuHeader(3, flags[uiTabInOut]);
  ShowWindowMenuHeader(4, flags[uiTabOBD]);
  FPages->SetPageVisible("PageInOutEmulation1", flags[uiLambdaEmul]);
  FPages->SetPageVisible("PageInOutEmulation2", flags[uiLambdaEmul]);
  FController.ShowOrHideActionsGUIToHardware(flags);
  ShowOrHideReadings(flags);
  // A main tab that has just been hidden leaves for the readings.
  if ((before == "In/Out" && !flags[uiTabInOut]) || (before == "OBD" && !flags[uiTabOBD]))
    FPages->ChangePage("PageReadings");
  else if (before == "In/Out" && emulationWasShown && !flags[uiLambdaEmul])
    FPages->ChangePage("PageInOut");
  // A forced page wins in this order: auto-setup, then injector test, then diagnostic codes. The
  // first two clear the modified mark before moving.
  if (flags[uiAutoSetup]) {
    FLogic.UIState().SetModified(false);
    FPages->ChangePage("PageAutoSetup");
  } else if (flags[uiInjsTest]) {
    FLogic.UIState().SetModified(false);
    FPages->ChangePage("PageDiagnosticInjsTest");
  } else if (flags[uiDiagnosticCodes]) {
    FPages->ChangePage("PageDiagnosticCodes");
  }
}

void TFormMainTrelMorlo::UpdateCyclicValues() {
  // The active page's bindings are processed on each cycle, and then the error button follows
  // their state.
  FLogic.ProcessBindingEvents(FPages->ActivePageName());
  ShowBindingErrors();
}

void TFormMainTrelMorlo::ShowBindingErrors() {
  const TBindingRegistry& bindings = FLogic.Bindings();
  const bool visible = bindings.BindingErrorsVisible();
  // The caption is set only while the button is shown.
  if (visible) FBindingErrorsButton->setText(Q(bindings.BindingErrorsCaption()));
  FBindingErrorsButton->setVisible(visible);
}

void TFormMainTrelMorlo::DevicePortUpdatePerform() {
  TManager& manager = FLogic.Manager();
  const std::vector<std::string>& ports = FController.CommPaths();
  const std::string port = manager.ConfiguredPort();
  // Example: a configured COM3 that is not connected and not in the system's list reads "Port:
  // COM3 (?)"; with no configured port the caption reads "Port: None".
  std::string caption = Tr("Port:") + " ";
  if (port.empty()) {
    caption += Tr("None");
  } else {
    caption += port;
    // A configured port the system does not list may be gone.
    if (!manager.Connected() && std::find(ports.begin(), ports.end(), port) == ports.end())
      caption += " (?)";
  }
  TAction& portAction = FController.Action("ActDevicePort");
  portAction.SetCaptionText(caption);
  FPortLabel->setText(Q(caption));
  const bool updating = FLogic.Modules().ModuleBootloader().UpdateInProgress();
  // During a firmware update, connect, port and off-line are disabled. Reset also needs updater
  // mode, and off-line also needs some port listed or configured.
  FController.Action("ActDeviceConnect").SetEnabled(!updating);
  FController.Action("ActDeviceReset").SetEnabled(manager.BootloaderMode() && !updating);
  portAction.SetEnabled(!updating);
  FController.Action("ActDeviceOffLine").SetEnabled(!updating && (!ports.empty() || !port.empty()));
}

void TFormMainTrelMorlo::DeviceListPorts(const std::vector<std::string>& Paths,
                                         const std::vector<std::string>& Names) {
  // An unchanged list leaves the menu as it is. An empty list with no items is rebuilt, which adds
  // nothing.
  if (Paths == FPortPaths && !FPortActions.empty()) return;
  for (QAction* action : FPortActions) {
    FPortMenu->removeAction(action);
    // deleteLater leaves the deletion to the event loop, after the current handler returns.
    action->deleteLater();
  }
  FPortActions.clear();
  FPortPaths = Paths;
  // Names are shown only when every name is non-empty: paths {COM1, COM3} with names {USB, ""}
  // show just the paths.
  bool allNamed = !Names.empty();
  for (const std::string& name : Names) allNamed = allNamed && !name.empty();
  const std::string configured = FLogic.Manager().ConfiguredPort();
  for (std::size_t i = 0; i < Paths.size(); ++i) {
    const std::string caption = allNamed ? Paths[i] + " - " + Names[i] : Paths[i];
    QAction* action = FPortMenu->addAction(Q(caption));
    action->setCheckable(true);
    action->setChecked(Paths[i] == configured);
    // The path is copied into the handler, so later changes to the list do not affect it.
    connect(action, &QAction::triggered, this,
            [this, path = Paths[i]] { FController.DeviceChangePort(path); });
    FPortActions.push_back(action);
  }
  FNoPortsItem->setVisible(Paths.empty());
}

void TFormMainTrelMorlo::RetranslateUI() {
  // Actions, menus, own items, pages and corrections take their captions from the stored
  // untranslated texts. The port and status captions are then rebuilt in the new language.
  FQtActions->Retranslate();
  for (const auto& [menu, caption] : FMenus) menu->setTitle(Q(Tr(caption)));
  for (const auto& [item, caption] : FOwnItems) item->setText(Q(Tr(caption)));
  FPages->Retranslate();
  if (FCorrections) FCorrections->Retranslate();
  for (QAction* header : FWindowMenuHeaders)
    header->setText(Q(Tr(header->property("source").toString().toStdString())));
  DevicePortUpdatePerform();
  ShowStatusLabel();
  // After every page and the variables' texts have followed the language.
  QTimer::singleShot(0, this, [this] { NameBoundControls(*this, FLogic.Bindings(), FControls); });
}

void TFormMainTrelMorlo::UpdateUIReadingsPanel(const TUIActiveFlags& Flags) {
  ShowOrHideReadings(Flags);
}

void TFormMainTrelMorlo::ShowOrHideReadings(const TUIActiveFlags& Flags) {
  // The main panel is null until Start creates it; the mirrors follow the same flags.
  if (FReadingsPanel) FReadingsPanel->ShowOrHideReadingsPanels(Flags);
  for (TCtlReadingsPanel2* mirror : FReadingsMirrors) mirror->ShowOrHideReadingsPanels(Flags);
}

void TFormMainTrelMorlo::AddReadingsMirror(TCtlReadingsPanel2& Panel) {
  // Mirrors are held as plain pointers, so a panel must be removed before it is destroyed.
  FReadingsMirrors.push_back(&Panel);
}

void TFormMainTrelMorlo::RemoveReadingsMirror(TCtlReadingsPanel2& Panel) {
  // Removes every entry for the panel; a panel that was never added is ignored.
  std::erase(FReadingsMirrors, &Panel);
}

void TFormMainTrelMorlo::ApplicationCloseQuery(bool& CanClose) {
  // Only unsaved changes raise the question; otherwise CanClose is left as given.
  if (FLogic.UIState().Modified()) CanClose = FLogic.CheckPageModifications();
}

std::string TFormMainTrelMorlo::Caption() const { return windowTitle().toStdString(); }

void TFormMainTrelMorlo::SetCaption(const std::string& Text) {
  setWindowTitle(Q(Text));
  // An empty display name keeps Qt from adding the application name to the title.
  QApplication::setApplicationDisplayName(QString());
}

void TFormMainTrelMorlo::InvokeLater(TAction& Action) {
  // The call is queued, so the action runs after the current event. With this window as context,
  // the call is dropped if the window goes first; the action itself must still exist when it runs.
  QMetaObject::invokeMethod(
      this, [&Action] { Action.Run(); }, Qt::QueuedConnection);
}

void TFormMainTrelMorlo::Repaint() { repaint(); }

void TFormMainTrelMorlo::ShowWaitPanel(const std::string& Text, std::uint32_t Rgb) {
  const bool wasVisible = FWaitPanel->isVisible();
  // An empty text hides the panel. Rgb zero uses the window's own colours; any other value uses
  // that colour with black text.
  if (Text.empty()) {
    if (wasVisible) FWaitPanel->hide();
    return;
  }
  FWaitPanel->setText(Q(Text));
  QPalette palette = FWaitPanel->palette();
  palette.setColor(QPalette::Window,
                   Rgb ? QColor::fromRgb(Rgb) : this->palette().color(QPalette::Window));
  palette.setColor(QPalette::WindowText,
                   Rgb ? QColor(Qt::black) : this->palette().color(QPalette::WindowText));
  FWaitPanel->setPalette(palette);
  PlaceWaitPanel();
  FWaitPanel->show();
  FWaitPanel->raise();
  // repaint paints synchronously, so a panel that was just shown appears before control returns.
  if (!wasVisible) FWaitPanel->repaint();
}

// The panel grows with its text (never shrinks) and sits in the middle.
void TFormMainTrelMorlo::PlaceWaitPanel() {
  const QSize text = FWaitPanel->fontMetrics().size(0, FWaitPanel->text());
  // Example: a 200 x 20 text in a smaller panel gives 328 x 84, which is centred in a 1000 x 600
  // area at 336, 258.
  const QSize size(std::max(FWaitPanel->width(), text.width() + 128),
                   std::max(FWaitPanel->height(), text.height() + 64));
  FWaitPanel->resize(size);
  FWaitPanel->move((FCentral->width() - size.width()) / 2,
                   (FCentral->height() - size.height()) / 2);
}

std::string TFormMainTrelMorlo::TickTimingReport() const {
  if (FTickMs.empty()) return "ticks: none";
  std::vector<double> sorted = FTickMs;
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&sorted](double Share) {
    // Uses the lower nearest rank. With 11 ticks, the median is element 5 and the 95% figure is
    // element 9 (0.95 x 10 = 9.5, truncated).
    return sorted[static_cast<std::size_t>(Share * static_cast<double>(sorted.size() - 1))];
  };
  return StrFormat("ticks: %zu, median %.2f ms, 95%% %.2f ms, max %.2f ms (processor time)",
                   sorted.size(), at(0.5), at(0.95), sorted.back());
}

void TFormMainTrelMorlo::Close() { close(); }

void TFormMainTrelMorlo::Terminate() {
  // The timer stops first, and FClosing lets closeEvent skip the close query; the event loop ends
  // with code 3.
  FMainTimer.stop();
  FClosing = true;
  QApplication::exit(3);
}

void TFormMainTrelMorlo::closeEvent(QCloseEvent* event) {
  // A close by the user asks the controller first, and a refusal keeps the window open.
  if (!FClosing && !FController.FormCloseQuery(true)) {
    event->ignore();
    return;
  }
  // The placement is stored only once the close goes ahead.
  StorePlacement();
  QMainWindow::closeEvent(event);
}

void TFormMainTrelMorlo::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The wait panel stays centred when the window's size changes.
  if (FWaitPanel->isVisible()) PlaceWaitPanel();
}

// For a top-level window, pos() is the frame's position, matching what move() took in
// ShowWithPlacement.
void TFormMainTrelMorlo::StorePlacement() {
  // The position of the frame, the one move() takes at the next start.
  FConfig.StoreWindowPlacement(isMaximized(), pos().x(), pos().y());
}

}  // namespace trel::ui
