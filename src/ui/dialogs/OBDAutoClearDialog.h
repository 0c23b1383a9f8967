#pragma once

// The Auto-Clear dialog: the codes the fitter may choose from and the
// codes chosen for automatic clearing (with how often each was cleared),
// the buttons that move codes between them, the client's limit, the petrol
// notice, the panel that says which firmware the feature needs, and the
// Read, Standard and Write buttons of the controller. All rules live in
// TOBDAutoClear; the dialog draws its rows and passes the picked codes on.
// It is a view of the logic while it is open.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/BaseView.h"
#include "app/pages/OBDAutoClear.h"
#include "ui/window/PlainView.h"

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace trel {
class TLogic;
}

namespace trel::ui {

class TQtActions;

class TOBDAutoClearDialog : public QDialog, public TPlainView<IBaseView> {
  Q_OBJECT
 public:
  TOBDAutoClearDialog(TLogic& Logic, TOBDAutoClear& Model, TQtActions& Actions,
                      QWidget* parent = nullptr);

  // Asked before the dialog closes; false keeps it open.
  std::function<bool()> OnCloseQuery;
  // "Clear error counters".
  std::function<void()> OnClearCounters;

  QListWidget& AllowedList() const { return *FAllowedList; }
  QListWidget& SelectedList() const { return *FSelectedList; }
  // The codes of the rows picked in a list.
  static std::vector<std::uint16_t> PickedCodes(const QListWidget& List);

  // --- IBaseView
  void RetranslateUI() override;
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton Button, bool Perform) override;
  void UpdateGUIToHardware() override { ShowState(); }
  void UpdateUI(bool PageActive) override;

 public slots:
  void reject() override;

 private:
  QWidget* CreateLists();
  QWidget* CreateInfo();
  QWidget* CreateSettingsButtons(TQtActions& Actions);
  QLabel* AddLabel(const char* Text, QWidget* Parent);
  QPushButton* AddButton(const char* Name, const char* Text, QWidget* Parent);
  void Select();
  void RemoveSelected();
  void RemoveAll();
  void ShowLists(bool Force);
  void ShowState(bool Force = false);

  TLogic& FLogic;
  TOBDAutoClear& FModel;
  QWidget* FContent = nullptr;
  QListWidget* FAllowedList = nullptr;
  QListWidget* FSelectedList = nullptr;
  QPushButton* FSelectButton = nullptr;
  QLabel* FMaxEntries = nullptr;
  QLabel* FMaxEntriesNotice = nullptr;
  QLabel* FMaxEntriesTen = nullptr;
  QLabel* FPetrolWarning = nullptr;
  QLabel* FUnavailablePanel = nullptr;
  QToolButton* FReadButton = nullptr;
  QToolButton* FWriteButton = nullptr;
  std::vector<std::uint16_t> FShownSelection;
  std::size_t FShownAllowedCount = 0;
  std::vector<std::pair<QLabel*, const char*>> FLabels;
  std::vector<std::pair<QPushButton*, const char*>> FButtons;
};

}  // namespace trel::ui
