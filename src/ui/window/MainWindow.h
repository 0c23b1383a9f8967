#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/ControllerInterfaces.h"
#include "app/core/Common.h"
#include "app/core/SleepDetector.h"

class QLabel;
class QMenu;
class QPushButton;
class QHBoxLayout;
class QToolButton;

namespace trel {
class IBasePage;
class TConfig;
class TController;
class TLogic;
}  // namespace trel

namespace trel::ui {

class TPageTree;
class TQtActions;
class TQtBindControls;
class TCtlReadingsPanel2;
class TActualCorrectionsGroup;

// The program's main window: the menus (the controller's actions), the
// tabbed page area, the readings panel on the side the preferences choose,
// the status line and the wait panel. It is the controller's view of the
// screen (IOrvexMainForm) and drives the main timer.
class TFormMainTrelMorlo : public QMainWindow, public IOrvexMainForm {
  Q_OBJECT
 public:
  TFormMainTrelMorlo(TLogic& Logic, TConfig& Config, TController& Controller,
                     TQtBindControls& Controls, QWidget* parent = nullptr);
  ~TFormMainTrelMorlo() override;

  // The start before the message loop: readings panel, translations,
  // actions from the settings, language, ports; then the window shows
  // where the placement keys put it and the controller initialises.
  // Language: the code to start in ("" for English).
  void Start(const std::string& Language);
  // Fills the placement keys from the window as it is now (also done when
  // it closes).
  void StorePlacement();

  // --- What tests and scripts look at.
  std::string StatusText() const;
  std::string PortText() const;
  TPageTree& Pages() const { return *FPages; }
  TCtlReadingsPanel2* ReadingsPanel() const { return FReadingsPanel; }
  QMenu* PortMenu() const { return FPortMenu; }
  TQtActions& QtActions() const { return *FQtActions; }
  // The program settings pages keep their options in.
  TConfig& Config() const { return FConfig; }
  QLabel* WaitPanel() const { return FWaitPanel; }
  // Measures every main-timer tick's processor time from now on.
  void MeasureTicks() { FMeasureTicks = true; }
  // "ticks: N, median ..., 95% ..., max ..." of the measured ticks.
  std::string TickTimingReport() const;
  // A built page takes its leaf in place of the notice and registers with
  // the logic (before the program starts).
  void RegisterPage(IBasePage& Page, QWidget& Widget);
  // Another panel of readings (the readings page) that shows the groups the
  // connected hardware feeds, as the side panel does.
  void AddReadingsMirror(TCtlReadingsPanel2& Panel);
  // A mirror that goes before the window (a dialog's) leaves first.
  void RemoveReadingsMirror(TCtlReadingsPanel2& Panel);
  // Applies the two layout preferences (as the Preferences dialog does).
  void ApplyPreferences();

  // --- IOrvexMainForm.
  void ChangePage(const std::string& PageName, TAction* Action, bool DoChange) override;
  void ShowStatusLabel() override;
  void UpdateGUIToHardware() override;
  void UpdateCyclicValues() override;
  void DevicePortUpdatePerform() override;
  void DeviceListPorts(const std::vector<std::string>& Paths,
                       const std::vector<std::string>& Names) override;
  void SetStatusLabelDeviceSearching(const std::string& Text) override;
  void RetranslateUI() override;
  void UpdateUIReadingsPanel(const TUIActiveFlags& Flags) override;
  void ApplicationCloseQuery(bool& CanClose) override;
  void UpdateFormAfterShowWaitStatusPanel() override {}
  std::string Caption() const override;
  void SetCaption(const std::string& Text) override;
  void InvokeLater(TAction& Action) override;
  void Repaint() override;
  void ShowWaitPanel(const std::string& Text, std::uint32_t Rgb) override;
  void Close() override;
  void Terminate() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateMenus();
  void CreateWindowMenu();
  void ShowWindowMenuHeader(int Index, bool Visible);
  void ShowWithPlacement();
  QMargins ExpectedFrame();
  void FitFrameIntoScreen();
  void CreateReadingsPanel();
  void WireLogic();
  void ApplyConfigLayout();
  void ApplyReadingsPanelSide();
  void ApplyStandaloneAtStart();
  void ShowPreferences();
  void ShowProgramInformation();
  void ShowNotAvailable(const std::string& What);
  void OnPageChanged(const std::string& PageName);
  void UIStateChanged();
  bool CanChangePage();
  void ShowBindingErrors();
  void PlaceWaitPanel();
  void ShowOrHideReadings(const TUIActiveFlags& Flags);

  // How long a window manager may take to frame the window after it shows.
  static constexpr int kFrameSettleMs = 500;

  TLogic& FLogic;
  TConfig& FConfig;
  TController& FController;
  TQtBindControls& FControls;
  std::unique_ptr<TQtActions> FQtActions;
  QTimer FMainTimer;
  TSleepDetector FSleepDetector;
  TPageTree* FPages;
  QWidget* FCentral;
  QHBoxLayout* FCentralLayout;
  TCtlReadingsPanel2* FReadingsPanel = nullptr;
  std::vector<TCtlReadingsPanel2*> FReadingsMirrors;
  QLabel* FStatusLabel;
  // "Device locked" while the gas ECU is locked; a double click unlocks.
  QLabel* FLockedLabel;
  QLabel* FPortLabel;
  QLabel* FWaitPanel;
  QPushButton* FBindingErrorsButton;
  QMenu* FPortMenu = nullptr;
  QMenu* FWindowMenu = nullptr;
  std::vector<QAction*> FWindowMenuHeaders;
  QToolButton* FWorkshopButton = nullptr;
  TActualCorrectionsGroup* FCorrections = nullptr;
  QAction* FNoPortsItem = nullptr;
  std::vector<QAction*> FPortActions;
  std::vector<std::string> FPortPaths;
  // The window's own menu items and headers, retranslated by hand.
  std::vector<std::pair<QAction*, const char*>> FOwnItems;
  std::vector<std::pair<QMenu*, const char*>> FMenus;
  std::string FSearchingText;
  std::map<std::string, int, std::less<>> FViewIndexes;
  bool FStarted = false;
  bool FMeasureTicks = false;
  std::vector<double> FTickMs;
  bool FClosing = false;
};

}  // namespace trel::ui
