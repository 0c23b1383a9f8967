#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "app/pages/BaseView.h"
#include "app/pages/InOutEmulationPage.h"
#include "ui/window/PlainView.h"

class QChart;
class QChartView;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QStackedWidget;
class QTableWidget;
class QValueAxis;

namespace trel {
class TLogic;
class TVariable;
}  // namespace trel

namespace trel::ui {

class TQtActions;
class TQtBindControls;

// An emulation page of the analog in/out unit, for channel 1 or 2: the
// input and emulation type, the sheet the type chooses (the linear curve
// with its draggable points, the rectangular levels and threshold table,
// the fuel-pump points) and the time chart of the channel's input and
// output. What the page decides lives in TPageInOutEmulation.
class TInOutEmulationFrame : public QWidget, public TPlainView<IBasePage> {
  Q_OBJECT
 public:
  TInOutEmulationFrame(TLogic& Logic, TQtBindControls& Controls, TQtActions& Actions, int Channel,
                       QWidget* parent = nullptr);

  TPageInOutEmulation& Model() { return FModel; }
  QChartView* CurveView() const { return FCurveView; }
  QChartView* TimeView() const { return FTimeView; }
  QLineSeries* CurveSeries() const { return FCurve; }
  QScatterSeries* PointSeries() const { return FPoints; }
  QLineSeries* InputSeries() const { return FInputLine; }
  QTableWidget* ThresholdTable() const { return FTable; }
  QDoubleSpinBox* ThresholdEditor() const { return FSelThreshold; }
  // The curve drawn again from the channel's points.
  void ShowCurve();

  // IBasePage
  std::string PageName() const override { return FModel.PageName(); }
  void RetranslateUI() override;
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton Button, bool Perform) override {
    return FModel.SettingsAction(Button, Perform);
  }
  void UpdateGUIToHardware() override { ShowGate(); }
  void UpdateUI(bool PageActive) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* BuildTypes();
  QWidget* BuildLinear();
  QWidget* BuildRectangular();
  QWidget* BuildFuelPump();
  QWidget* BuildTimeChart();
  QDoubleSpinBox* PointSpin(QWidget& Parent, const QString& Name, TVariable& Variable);
  void BindControls();
  void FillLists();
  void ShowView();
  void ShowGate();
  void ShowCell(int Col, int Row);
  void ShowHeads();
  void OnSelectionChanged();
  void OnThresholdEdited(double Value);
  void ClearTimeChart();
  void AppendSamples();

  TLogic& FLogic;
  TQtBindControls& FControls;
  TPageInOutEmulation FModel;
  QString FPrefix;  // "Lam1" / "Lam2": object names per channel
  QLabel* FInputTypeCaption = nullptr;
  QComboBox* FInputType = nullptr;
  QLabel* FEmulationTypeCaption = nullptr;
  QComboBox* FEmulationType = nullptr;
  QStackedWidget* FViews = nullptr;
  QLabel* FDisabled = nullptr;
  QGroupBox* FPointsGroup = nullptr;
  std::array<QLabel*, 2> FPointHeads{};
  QChartView* FCurveView = nullptr;
  QLineSeries* FCurve = nullptr;
  QScatterSeries* FPoints = nullptr;
  QValueAxis* FCurveX = nullptr;
  QValueAxis* FCurveY = nullptr;
  QGroupBox* FLevelsGroup = nullptr;
  QLabel* FLowCaption = nullptr;
  QLabel* FHighCaption = nullptr;
  QTableWidget* FTable = nullptr;
  QLabel* FSelThresholdCaption = nullptr;
  QDoubleSpinBox* FSelThreshold = nullptr;
  QLabel* FSelThresholdUnit = nullptr;
  QLabel* FMapHead = nullptr;
  QLabel* FRpmHead = nullptr;
  QGroupBox* FPumpGroup = nullptr;
  QChartView* FTimeView = nullptr;
  QLineSeries* FInputLine = nullptr;
  QLineSeries* FOutputLine = nullptr;
  QValueAxis* FTimeX = nullptr;
  QValueAxis* FTimeY = nullptr;
  // Samples come on a timer of their own while the page is shown: the
  // main timer is too slow for a 2000-sample, 30 s ring.
  QTimer FSampleTimer;
  QElapsedTimer FClock;
  std::uint32_t FLastDrawnTick = 0;
  std::size_t FLastRingSize = 0;
  bool FTimeChartEmpty = true;
};

}  // namespace trel::ui
