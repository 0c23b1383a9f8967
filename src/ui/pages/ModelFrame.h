#pragma once

// The model page: the gas ECU's model drawn as the gas time over the petrol
// time, with the template the collected maps suggest and, when asked, the
// multiplier of each point; Move and Tilt (larger steps with Shift),
// "Default", the template applied, and the panel that blocks the model
// while the ECU verifies it after auto-setup. Its rules live in TModelPage.

#include <QWidget>
#include <string>

#include "app/pages/BaseView.h"
#include "app/pages/ModelPage.h"
#include "ui/pages/ConfigurationForm.h"
#include "ui/window/PlainView.h"

class QCheckBox;
class QChartView;
class QFrame;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace trel {
class TConfig;
class TController;
class TLogic;
}  // namespace trel

namespace trel::ui {

class TQtActions;
class TQtBindControls;

class TModelFrame : public QWidget, public TPlainView<IBasePage> {
  Q_OBJECT
 public:
  TModelFrame(TLogic& Logic, TController& Controller, TConfig& Config, TQtBindControls& Controls,
              TQtActions& Actions, QWidget* parent = nullptr);

  TModelPage& Model() { return FModel; }

  // IBasePage
  std::string PageName() const override { return TModelPage::kPageName; }
  void RetranslateUI() override;
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton Button, bool Perform) override {
    return FModel.SettingsAction(Button, Perform);
  }
  void SetThreadOptions(bool PageActive) override;
  void UpdateGUIToHardware() override;
  void UpdateUI(bool PageActive) override;

 private:
  QWidget* BuildChart();
  QWidget* BuildAutoVerifyPanel();
  QWidget* BuildCalibration();
  void BindControls();
  void Edited();
  void Draw();
  void ShowAutoVerify();

  TLogic& FLogic;
  TController& FController;
  TConfig& FConfig;
  TQtBindControls& FControls;
  TModelPage FModel;
  TConfigForm FForm;
  QChartView* FChart = nullptr;
  QLineSeries* FModelSeries = nullptr;
  QScatterSeries* FTemplateSeries = nullptr;
  QLineSeries* FMultiplierSeries = nullptr;
  QValueAxis* FTbAxis = nullptr;
  QValueAxis* FTgAxis = nullptr;
  QValueAxis* FMultiplierAxis = nullptr;
  QFrame* FAutoVerify = nullptr;
  QLabel* FAutoVerifyMessage = nullptr;
  QCheckBox* FMultiplier = nullptr;
  // The model or the maps changed: drawn again on the next tick.
  bool FRedraw = true;
};

}  // namespace trel::ui
