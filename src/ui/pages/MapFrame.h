#pragma once

// The map page: the petrol and gas maps the gas ECU collects, drawn as the
// injection time over the collector pressure with their fitted curves, the
// difference between them and the engine's point now, and "Fit ratio";
// the window of engine speeds the maps collect in, the map options, the
// map adaptation (MOSA) and its table, the clear-map commands and the beep
// for the right engine speed. Its rules live in TMapPage.

#include <QTimer>
#include <QWidget>
#include <string>

#include "app/pages/BaseView.h"
#include "app/pages/MapPage.h"
#include "ui/pages/ConfigurationForm.h"
#include "ui/window/PlainView.h"

class QCheckBox;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QTableWidget;
class QValueAxis;

namespace trel {
class TLogic;
}  // namespace trel

namespace trel::ui {

class TQtActions;
class TQtBindControls;

class TMapFrame : public QWidget, public TPlainView<IBasePage> {
  Q_OBJECT
 public:
  TMapFrame(TLogic& Logic, TQtBindControls& Controls, TQtActions& Actions,
            QWidget* parent = nullptr);

  TMapPage& Model() { return FModel; }

  // IBasePage
  std::string PageName() const override { return TMapPage::kPageName; }
  void RetranslateUI() override;
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton Button, bool Perform) override {
    return FModel.SettingsAction(Button, Perform);
  }
  void SetThreadOptions(bool PageActive) override { TMapPage::PollMaps(FLogic, PageActive); }
  void UpdateGUIToHardware() override {}
  void UpdateUI(bool PageActive) override;

 private:
  QWidget* BuildChart(TQtActions& Actions);
  QWidget* BuildSide();
  QWidget* BuildSettings();
  QWidget* BuildAdaptation();
  void FillLists();
  void BindControls();
  void Draw();
  void DrawOperatingPoint();
  void ShowAdaptation();
  void Beep();

  TLogic& FLogic;
  TQtBindControls& FControls;
  TMapPage FModel;
  TConfigForm FForm;
  QChartView* FChart = nullptr;
  QScatterSeries* FPetrolPoints = nullptr;
  QScatterSeries* FGasPoints = nullptr;
  QLineSeries* FPetrolCurve = nullptr;
  QLineSeries* FGasCurve = nullptr;
  QLineSeries* FDifference = nullptr;
  QScatterSeries* FNow = nullptr;
  QValueAxis* FPcolAxis = nullptr;
  QValueAxis* FTbAxis = nullptr;
  QValueAxis* FDifferenceAxis = nullptr;
  QLabel* FFitRatio = nullptr;
  QTableWidget* FAdaptation = nullptr;
  QCheckBox* FSounds = nullptr;
  QTimer FSoundTimer;
  // The maps changed: drawn again on the next tick.
  bool FRedraw = true;
};

}  // namespace trel::ui
