/*
 * Draws the gas ECU's model as petrol time against gas time, with the template points FModel
 * supplies and, optionally, the multipliers on a third axis. Beside the chart are the calibration
 * steps, the default and apply-template buttons and the idle option. A change that FModel reports
 * from a button goes through Edited, which redraws the chart and forces the page's binding events.
 * Bindings on every model point value and on the maps' last-read indices only raise FRedraw, so
 * Draw repaints once per tick. ShowAutoVerify keeps the verification panel and the release gate of
 * the editable groups in step with FModel on each tick, on hardware updates and on activation.
 */
#include "ui/pages/ModelFrame.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "app/bindings/BindingRegistry.h"
#include "app/controller/Controller.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/MapPage.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"
#include "ui/pages/InOutPages.h"
#include "ui/widgets/ChartAxes.h"
#include "ui/widgets/QtBindControl.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/widgets/ReleaseGateView.h"

namespace trel::ui {

namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// The Shift key is read at click time, so holding it selects the larger Move or Tilt step.
bool ShiftHeld() { return QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier); }

// The series must already be in the chart. BuildChart adds all three series before attaching them.
void Attach(QAbstractSeries& Series, QValueAxis& X, QValueAxis& Y) {
  Series.attachAxis(&X);
  Series.attachAxis(&Y);
}

}  // namespace

TModelFrame::TModelFrame(TLogic& Logic, TController& Controller, TConfig& Config,
                         TQtBindControls& Controls, TQtActions& Actions, QWidget* parent)
    : QWidget(parent),
      FLogic(Logic),
      FController(Controller),
      FConfig(Config),
      FControls(Controls),
      FModel(Logic) {
  // Bindings made below belong to this page.
  setObjectName(TModelPage::kPageName);
  setProperty(TQtBindControl::kPageProperty, true);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  // The verification panel sits above the chart in the left column, and the chart takes the spare
  // height.
  left->addWidget(BuildAutoVerifyPanel());
  left->addWidget(BuildChart(), 1);
  row->addLayout(left, 1);
  // The calibration column sits on the right at its natural width.
  row->addWidget(BuildCalibration());
  layout->addLayout(row, 1);
  layout->addWidget(
      SettingsButtonsRow(*this, Actions, "PanelModelSettingsButtons",
                         {"ActSettingsRead", "ActSettingsWrite", "ActSettingsStandard"}));
  // Bindings are made before RetranslateUI, which forces this page's binding events and draws once
  // everything it uses exists.
  BindControls();
  RetranslateUI();
}

// ---------------------------------------------------------------------------
// Building.

QWidget* TModelFrame::BuildChart() {
  auto* chart = new QChart;
  chart->setMargins(QMargins(2, 2, 2, 2));
  FModelSeries = new QLineSeries(chart);
  FModelSeries->setPointsVisible(true);
  FTemplateSeries = new QScatterSeries(chart);
  FTemplateSeries->setMarkerSize(8);
  FMultiplierSeries = new QLineSeries(chart);
  FMultiplierSeries->setPointsVisible(true);
  for (QAbstractSeries* series :
       std::initializer_list<QAbstractSeries*>{FModelSeries, FTemplateSeries, FMultiplierSeries})
    chart->addSeries(series);
  // Petrol time runs along the bottom, gas time on the left and the multiplier on the right.
  FTbAxis = AddValueAxis(*chart, Qt::AlignBottom, "%.0f");
  FTgAxis = AddValueAxis(*chart, Qt::AlignLeft, "%.1f");
  FMultiplierAxis = AddValueAxis(*chart, Qt::AlignRight, "%.2f");
  Attach(*FModelSeries, *FTbAxis, *FTgAxis);
  Attach(*FTemplateSeries, *FTbAxis, *FTgAxis);
  // The multipliers share the petrol-time axis but use their own right-hand axis.
  Attach(*FMultiplierSeries, *FTbAxis, *FMultiplierAxis);
  FChart = new QChartView(chart, this);
  FChart->setObjectName("ChartModel");
  FChart->setRenderHint(QPainter::Antialiasing);
  FChart->setMinimumSize(320, 240);
  return FChart;
}

// What the ECU does after auto-setup, and the way out of it.
QWidget* TModelFrame::BuildAutoVerifyPanel() {
  FAutoVerify = new QFrame(this);
  FAutoVerify->setObjectName("PnlAutoVerify");
  FAutoVerify->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(FAutoVerify);
  auto* caption = new QLabel(FAutoVerify);
  caption->setStyleSheet("font-weight: bold;");
  FForm.Keep([caption] { caption->setText(Text(Tr("Auto-Setup verification in progress"))); });
  layout->addWidget(caption);
  FAutoVerifyMessage = new QLabel(FAutoVerify);
  FAutoVerifyMessage->setObjectName("LblAutoVerifyMessage");
  FAutoVerifyMessage->setWordWrap(true);
  layout->addWidget(FAutoVerifyMessage);
  auto* abort = new QPushButton(FAutoVerify);
  abort->setObjectName("BtnCancelAutoverify");
  FForm.Keep([abort] { abort->setText(Text(Tr("Abort Auto-Setup verification"))); });
  // Abort goes straight to the controller, not through FModel.
  connect(abort, &QPushButton::clicked, this, [this] { FController.CalibrationAbortAutoVerify(); });
  layout->addWidget(abort, 0, Qt::AlignLeft);
  // The panel stays hidden until ShowAutoVerify finds that FModel reports verification in
  // progress.
  FAutoVerify->hide();
  return FAutoVerify;
}

QWidget* TModelFrame::BuildCalibration() {
  auto* column = new QWidget(this);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FForm.Group(*column, "GrBModelCalibration", TrNoop("Calibration")));
  struct TStepRow {
    const char* Caption;
    const char* Value;
    const char *Less, *More;
    bool Move;
  };
  // Each row gives the caption, the value label's name, the minus and plus button names, and
  // whether the row moves or tilts the model.
  static constexpr TStepRow steps[] = {
      {TrNoop("Move [ms]"), "LblModelMove", "BtnModelMoveDown", "BtnModelMoveUp", true},
      {TrNoop("Tilt [%]"), "LblModelTilt", "BtnModelTiltDown", "BtnModelTiltUp", false},
  };
  for (const TStepRow& step : steps) {
    QLabel* value = FForm.Value(step.Value, step.Caption);
    value->setAlignment(Qt::AlignCenter);
    // The value label was just added as the grid's last row, and its minus and plus buttons go in
    // columns 2 and 3 of that row.
    const int row = FForm.Grid().rowCount() - 1;
    for (const bool up : {false, true}) {
      auto* button = new QToolButton(&FForm.Owner());
      button->setObjectName(up ? step.More : step.Less);
      button->setText(up ? "+" : "-");
      FForm.Grid().addWidget(button, row, up ? 3 : 2);
      // The lambdas copy the step. It points only at static string literals, so those pointers
      // stay valid.
      FForm.Keep([button, step, up] {
        button->setAccessibleName(Text(Tr(step.Caption)) + (up ? " +" : " -"));
        button->setToolTip(Text(Tr("Shift: larger steps")));
      });
      connect(button, &QToolButton::clicked, this, [this, step, up] {
        // Move and Tilt return whether they changed anything, and only then does Edited redraw and
        // force the bindings.
        if (step.Move ? FModel.Move(up, ShiftHeld()) : FModel.Tilt(up, ShiftHeld())) Edited();
      });
    }
  }
  FForm.Button("BtnModelDefault", TrNoop("Default"));
  FForm.Button("BtnModelApplyTemplate", TrNoop("Apply template"));
  FMultiplier = FForm.Check("ChBModelMultiplier", TrNoop("Show multipliers"));
  // The box starts from FConfig and writes back to it on every toggle, then redraws with or
  // without the multipliers.
  FMultiplier->setChecked(FConfig.FMultiplierOnModel);
  connect(FMultiplier, &QCheckBox::toggled, this, [this](bool Checked) {
    FConfig.FMultiplierOnModel = Checked;
    FRedraw = true;
    Draw();
  });
  // findChild's result goes straight into connect, so these names must match the buttons
  // FForm.Button created.
  connect(findChild<QToolButton*>("BtnModelDefault"), &QToolButton::clicked, this, [this] {
    if (FModel.Default()) Edited();
  });
  connect(findChild<QToolButton*>("BtnModelApplyTemplate"), &QToolButton::clicked, this, [this] {
    if (FModel.ApplyTemplate()) Edited();
  });
  layout->addWidget(FForm.Group(*column, "GrBModelIdle", TrNoop("Idle")));
  FForm.Check("ChBUseOnIdleModel", TrNoop("Use the model at idle"));
  layout->addStretch(1);
  return column;
}

// ---------------------------------------------------------------------------
// Bindings: the model's points and the maps' progress redraw the chart.

void TModelFrame::BindControls() {
  TUIStateTrel& state = FLogic.Modules().ModuleTrel().UIStateTrel();
  TBindingRegistry& bindings = FLogic.Bindings();
  // The idle option is bound read-write as a boolean, and a click on the box writes it.
  if (auto* idle = findChild<QCheckBox*>("ChBUseOnIdleModel"))
    bindings.Bind(state.UIVar(tuOptionUseOnIdleModel), FControls.Of(idle), "Checked",
                  {boReadWrite, boBoolValue}, IBindControl::kClickEvent);
  const auto redraw = [this](auto&) { FRedraw = true; };
  IBindControl& chart = FControls.Of(FChart);
  // One binding is made per value of every model point, kModelPointCount times mpFieldCount in
  // all, and each only marks a redraw.
  for (std::size_t i = 0; i < kModelPointCount * mpFieldCount; ++i)
    bindings.BindReadOnly(state.Var(tvModelPoint, i), chart, redraw);
  // The template follows the maps, so progress in reading them also redraws the chart.
  for (const TTrelUIVar read : {tuLocalLastPetrolMapPointIdx, tuLocalLastGasMapPointIdx})
    bindings.BindReadOnly(state.UIVar(read), chart, redraw);
}

// A change the fitter made: shown now; written under automatic saving.
void TModelFrame::Edited() {
  FRedraw = true;
  Draw();
  FLogic.ForceBindingEvents(TModelPage::kPageName);
}

// ---------------------------------------------------------------------------
// Drawing.

void TModelFrame::Draw() {
  if (!FRedraw) return;
  FRedraw = false;
  TUIStateTrel& state = FLogic.Modules().ModuleTrel().UIStateTrel();
  QList<QPointF> model;
  double tbMax = 0, tgMax = 0;
  // Points 0 through LastUsedModelPoint inclusive are drawn. For example, a last used point of 4
  // gives five points. Point i starts at i*mpFieldCount.
  for (int i = 0; i <= FLogic.Modules().ModuleTrel().LastUsedModelPoint(); ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * mpFieldCount;
    const double tb = state.Var(tvModelPoint, at + mpTb).DoubleValue();
    const double tg = state.Var(tvModelPoint, at + mpTg).DoubleValue();
    model.append({tb, tg});
    tbMax = std::max(tbMax, tb);
    tgMax = std::max(tgMax, tg);
  }
  FModelSeries->replace(model);
  QList<QPointF> points;
  for (const TTemplatePoint& point : FModel.Template()) {
    points.append({point.Tb, point.Tg});
    // The template points widen the spans too, so the chart fits both the model and the template.
    tbMax = std::max(tbMax, point.Tb);
    tgMax = std::max(tgMax, point.Tg);
  }
  FTemplateSeries->replace(points);
  QList<QPointF> multipliers;
  double multiplierMax = 0;
  // Multipliers are gathered only while the box is checked. Otherwise the series is emptied, the
  // axis is hidden and multiplierMax stays 0.
  if (FMultiplier->isChecked())
    for (const TTemplatePoint& point : FModel.Multipliers()) {
      multipliers.append({point.Tb, point.Tg});
      multiplierMax = std::max(multiplierMax, point.Tg);
    }
  FMultiplierSeries->replace(multipliers);
  FMultiplierAxis->setVisible(FMultiplier->isChecked());
  SpanFromZero(*FTbAxis, tbMax, 10);
  SpanFromZero(*FTgAxis, tgMax, 10);
  SpanFromZero(*FMultiplierAxis, multiplierMax, 2);
  // The move and tilt labels refresh with every redraw, so they follow each step that is taken.
  if (auto* move = findChild<QLabel*>("LblModelMove")) move->setText(Text(FModel.MoveText()));
  if (auto* tilt = findChild<QLabel*>("LblModelTilt")) tilt->setText(Text(FModel.TiltText()));
}

void TModelFrame::ShowAutoVerify() {
  const bool shown = FModel.AutoVerifyShown();
  FAutoVerify->setVisible(shown);
  // The message is updated only while the panel is shown.
  if (shown) FAutoVerifyMessage->setText(Text(FModel.AutoVerifyMessage()));
  const TReleaseGate gate = FModel.EditGate();
  // Both editable groups get the same release gate from FModel.
  for (const char* name : {"GrBModelCalibration", "GrBModelIdle"})
    if (auto* group = findChild<QWidget*>(name)) ShowReleaseGate(*group, gate);
}

// ---------------------------------------------------------------------------
// Page operations.

void TModelFrame::RetranslateUI() {
  FForm.Retranslate();
  FModelSeries->setName(Text(Tr("Model")));
  FTemplateSeries->setName(Text(Tr("Template")));
  FMultiplierSeries->setName(Text(Tr("Multiplier")));
  // Only the petrol and gas axes get titles. The multiplier axis has none.
  FTbAxis->setTitleText(Text(Tr("Petrol time [ms]")));
  FTgAxis->setTitleText(Text(Tr("Gas time [ms]")));
  // Forcing binding events and raising FRedraw makes the chart and the idle box show the current
  // state in the new language.
  FLogic.Bindings().ForceBindingEvents(TModelPage::kPageName);
  FRedraw = true;
  Draw();
}

void TModelFrame::UpdateCyclicValues() {
  Draw();
  ShowAutoVerify();
}

// The template follows the maps as the ECU collects them.
void TModelFrame::SetThreadOptions(bool PageActive) { TMapPage::PollMaps(FLogic, PageActive); }

// A hardware update refreshes only the verification panel and the gate.
void TModelFrame::UpdateGUIToHardware() { ShowAutoVerify(); }

void TModelFrame::UpdateUI(bool PageActive) {
  FModel.UpdateUI(PageActive);
  // Leaving the page only informs the model. Drawing waits until the page is shown again.
  if (!PageActive) return;
  // On activation, bindings are forced and the chart is redrawn in full before the panel and gate
  // are shown.
  FLogic.ForceBindingEvents(TModelPage::kPageName);
  FRedraw = true;
  Draw();
  ShowAutoVerify();
}

}  // namespace trel::ui
