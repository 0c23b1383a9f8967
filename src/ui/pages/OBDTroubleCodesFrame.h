#pragma once

// The OBD trouble-codes page as a widget: the codes memo and the freeze
// frame memo, the indicators beside them (number of stored codes, freeze
// frame, the check-engine lamp with the distance driven with it lit, the
// status of the read and clear jobs) and the Read, Clear and Auto-Clear
// buttons, which carry the controller's actions. Everything shown comes
// from TOBDTroubleCodesPage; the widget only draws it.

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/BaseView.h"
#include "app/pages/OBDTroubleCodesPage.h"
#include "ui/window/PlainView.h"

class QLabel;
class QPlainTextEdit;
class QGroupBox;

namespace trel {
class TLogic;
}

namespace trel::ui {

class TQtActions;

// The check-engine lamp: an engine outline, amber when lit, grey when not.
class TCheckEngineLamp : public QWidget {
  Q_OBJECT
 public:
  explicit TCheckEngineLamp(QWidget* parent = nullptr);
  void SetLit(bool Lit);
  bool Lit() const { return FLit; }
  QSize sizeHint() const override { return {56, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool FLit = false;
};

class TOBDTroubleCodesFrame : public QWidget, public TPlainView<IBasePage> {
  Q_OBJECT
 public:
  TOBDTroubleCodesFrame(TLogic& Logic, TQtActions& Actions, QWidget* parent = nullptr);

  TOBDTroubleCodesPage& Model() { return FModel; }

  // --- IBasePage
  std::string PageName() const override { return TOBDTroubleCodesPage::kPageName; }
  void RetranslateUI() override;
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton Button, bool Perform) override;
  void UpdateGUIToHardware() override {}
  void UpdateUI(bool PageActive) override;

 private:
  QLabel* AddLabel(const char* Text, QWidget* Parent);
  QLabel* AddValue(const char* Name, QWidget* Parent);
  QGroupBox* AddGroup(const char* Title);
  QWidget* CreateIndicators();
  QWidget* CreateButtons(TQtActions& Actions);
  void ShowMemos();
  void ShowIndicators();

  TOBDTroubleCodesPage FModel;
  QPlainTextEdit* FCodesMemo;
  QPlainTextEdit* FFreezeFrameMemo;
  QLabel* FNumberOfCodes = nullptr;
  QLabel* FFreezeFrame = nullptr;
  TCheckEngineLamp* FLamp = nullptr;
  QWidget* FMilPanel = nullptr;
  QLabel* FMilDistance = nullptr;
  QLabel* FTroubleCodesStatus = nullptr;
  QLabel* FPendingCodesStatus = nullptr;
  QLabel* FFreezeFrameStatus = nullptr;
  QLabel* FClearErrorsStatus = nullptr;
  // The memo background drawn last (-1: none yet).
  int FGreyedShown = -1;
  // Texts set from their English source again on a language change.
  std::vector<std::pair<QLabel*, const char*>> FLabels;
  std::vector<std::pair<QGroupBox*, const char*>> FGroups;
};

}  // namespace trel::ui
