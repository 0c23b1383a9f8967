#pragma once

// The Auto-Clear dialog: the codes the fitter may choose from and the
// codes chosen for automatic clearing (with how often each was cleared),
// the buttons that move codes between them, the client's limit, the petrol
// notice and the panel that says which firmware the feature needs, in the
// frame of every settings dialog. All rules live in TOBDAutoClear; the
// dialog draws its rows and passes the picked codes on.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/pages/OBDAutoClear.h"
#include "ui/dialogs/SettingsDialog.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace trel {
class TLogic;
}

namespace trel::ui {

class TQtActions;

class TOBDAutoClearDialog : public TSettingsDialog {
  Q_OBJECT
 public:
  // ClearCounters runs the controller's "Clear error counters".
  TOBDAutoClearDialog(TLogic& Logic, TOBDAutoClear& Model, TQtActions& Actions,
                      std::function<void()> ClearCounters, QWidget* parent = nullptr);

  QListWidget& AllowedList() const { return *FAllowedList; }
  QListWidget& SelectedList() const { return *FSelectedList; }
  // The codes of the rows picked in a list.
  static std::vector<std::uint16_t> PickedCodes(const QListWidget& List);

  // --- IBaseView
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton Button, bool Perform) override;
  // The queued write of automatic saving: the model only, no widget.
  void WriteSettings() override { FModel.SettingsAction(sbWrite, true); }
  void UpdateGUIToHardware() override { ShowState(); }
  void UpdateUI(bool PageActive) override;

 private:
  void Retranslated() override;
  QWidget* CreateLists();
  QWidget* CreateInfo();
  void Select();
  void RemoveSelected();
  void RemoveAll();
  void ShowLists(bool Force);
  void ShowState(bool Force = false);

  TOBDAutoClear& FModel;
  std::function<void()> FClearCounters;
  QWidget* FContent = nullptr;
  QListWidget* FAllowedList = nullptr;
  QListWidget* FSelectedList = nullptr;
  QPushButton* FSelectButton = nullptr;
  QLabel* FMaxEntries = nullptr;
  QLabel* FMaxEntriesNotice = nullptr;
  QLabel* FMaxEntriesTen = nullptr;
  QLabel* FPetrolWarning = nullptr;
  QLabel* FUnavailablePanel = nullptr;
  std::vector<std::uint16_t> FShownSelection;
  std::size_t FShownAllowedCount = 0;
};

}  // namespace trel::ui
