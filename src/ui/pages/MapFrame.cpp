/*
 * Draws the petrol and gas maps that the gas ECU collected, together with their fitted curves,
 * their difference and the current operating point, beside the map-collection settings and the
 * MOSA table. The constructor builds the chart and the side column, fills the combo lists from
 * TMapPage's binding rows, binds them to the UI state and translates the page. The bindings on the
 * last-read map point indices only set FRedraw, so Draw repaints the chart once per raised flag.
 * Each tick runs Draw, then the operating point and the adaptation table, and these write only
 * what changed. A timer asks TMapPage whether a beep is due, and it runs only while the page is
 * active and the sounds box is checked.
 */
#include "ui/pages/MapFrame.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "app/bindings/BindingRegistry.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"
#include "ui/pages/InOutPages.h"
#include "ui/widgets/ChartAxes.h"
#include "ui/widgets/ComboItems.h"
#include "ui/widgets/QtBindControl.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/window/QtActions.h"

namespace trel::ui {

namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// The beep timer's period: TMapPage is asked twice a second whether a beep is due.
constexpr int kSoundPeriodMs = 500;
// Headings for the adaptation table, one per column, left to right.
const char* const kBands[TMapPage::kAdaptColumns] = {"2000", "3000", "4000", "5000", "6000"};

template <class TSeries>
TSeries* AddSeries(QChart& Chart, QValueAxis& X, QValueAxis& Y) {
  // The series is parented to the chart and added to it before its axes are attached, because Qt
  // attaches only axes of the series' own chart.
  auto* series = new TSeries(&Chart);
  Chart.addSeries(series);
  series->attachAxis(&X);
  series->attachAxis(&Y);
  return series;
}

QList<QPointF> Points(const std::vector<TMapSample>& Samples) {
  QList<QPointF> points;
  // x is the collector pressure and y is the petrol time, which matches the bottom and left axes
  // that BuildChart attaches.
  for (const TMapSample& sample : Samples) points.append({sample.Pcol, sample.Tb});
  return points;
}

}  // namespace

TMapFrame::TMapFrame(TLogic& Logic, TQtBindControls& Controls, TQtActions& Actions, QWidget* parent)
    : QWidget(parent), FLogic(Logic), FControls(Controls), FModel(Logic) {
  // Bindings made below belong to this page.
  setObjectName(TMapPage::kPageName);
  setProperty(TQtBindControl::kPageProperty, true);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  // The chart gets stretch 1, so it takes all spare width. The side column keeps its own width.
  row->addWidget(BuildChart(Actions), 1);
  row->addWidget(BuildSide());
  layout->addLayout(row, 1);
  layout->addWidget(
      SettingsButtonsRow(*this, Actions, "PanelMapSettingsButtons",
                         {"ActSettingsRead", "ActSettingsWrite", "ActSettingsStandard"}));
  // The interval is set here, but the timer starts only from the sounds check box or from
  // UpdateUI.
  FSoundTimer.setInterval(kSoundPeriodMs);
  connect(&FSoundTimer, &QTimer::timeout, this, [this] { Beep(); });
  // The lists are filled before binding. RetranslateUI runs last, once every series, axis and
  // control it renames exists.
  FillLists();
  BindControls();
  RetranslateUI();
}

// ---------------------------------------------------------------------------
// Building.

QWidget* TMapFrame::BuildChart(TQtActions& Actions) {
  auto* area = new QWidget(this);
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* chart = new QChart;
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->legend()->setAlignment(Qt::AlignBottom);
  // Three axes: pressure along the bottom, petrol time on the left, and the difference on the
  // right, each with its own number format.
  FPcolAxis = AddValueAxis(*chart, Qt::AlignBottom, "%.1f");
  FTbAxis = AddValueAxis(*chart, Qt::AlignLeft, "%.0f");
  FDifferenceAxis = AddValueAxis(*chart, Qt::AlignRight, "%.2f");
  FPetrolPoints = AddSeries<QScatterSeries>(*chart, *FPcolAxis, *FTbAxis);
  FGasPoints = AddSeries<QScatterSeries>(*chart, *FPcolAxis, *FTbAxis);
  FPetrolCurve = AddSeries<QLineSeries>(*chart, *FPcolAxis, *FTbAxis);
  FGasCurve = AddSeries<QLineSeries>(*chart, *FPcolAxis, *FTbAxis);
  // The difference shares the pressure axis but has its own right-hand axis, whose range Draw
  // fixes at -2 to 2.
  FDifference = AddSeries<QLineSeries>(*chart, *FPcolAxis, *FDifferenceAxis);
  FNow = AddSeries<QScatterSeries>(*chart, *FPcolAxis, *FTbAxis);
  for (QScatterSeries* points : {FPetrolPoints, FGasPoints}) points->setMarkerSize(7);
  FPetrolPoints->setColor(Qt::red);
  FPetrolCurve->setColor(Qt::darkRed);
  FGasPoints->setColor(Qt::darkGreen);
  FGasCurve->setColor(Qt::green);
  FDifference->setColor(Qt::gray);
  FNow->setColor(Qt::blue);
  // The larger marker makes the current point stand out against the 7-pixel map points.
  FNow->setMarkerSize(12);
  // The legend names the points; the curves explain themselves.
  for (QAbstractSeries* curve :
       std::initializer_list<QAbstractSeries*>{FPetrolCurve, FGasCurve, FDifference})
    for (QLegendMarker* marker : chart->legend()->markers(curve)) marker->setVisible(false);
  FChart = new QChartView(chart, area);
  FChart->setObjectName("ChartMap");
  FChart->setRenderHint(QPainter::Antialiasing);
  FChart->setMinimumSize(320, 240);
  layout->addWidget(FChart, 1);
  auto* line = new QHBoxLayout;
  FFitRatio = new QLabel(area);
  FFitRatio->setObjectName("LblFitRatio");
  line->addWidget(FFitRatio, 1);
  // The map commands as icons, beside the chart they empty.
  for (const char* action : {"ActCalibrationClearMapPetrol", "ActCalibrationClearMapGas"}) {
    auto* button = new QToolButton(area);
    // The object name is "Button" plus the action name without its first three characters. For
    // example, "ActCalibrationClearMapPetrol" gives "ButtonCalibrationClearMapPetrol".
    button->setObjectName(QString("Button") + (action + 3));
    button->setDefaultAction(Actions[action]);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    line->addWidget(button);
  }
  layout->addLayout(line);
  return area;
}

// The settings beside the chart scroll on a low screen (600 pixels), so
// that the window still fits it.
QWidget* TMapFrame::BuildSide() {
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("ScrollMapSettings");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* side = new QWidget(scroll);
  auto* column = new QVBoxLayout(side);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(BuildSettings());
  column->addWidget(BuildAdaptation());
  column->addStretch(1);
  scroll->setWidget(side);
  // The minimum width is the side's preferred width plus one vertical scroll bar. With the
  // horizontal bar off, the settings are not clipped when the vertical bar appears.
  scroll->setMinimumWidth(side->sizeHint().width() +
                          scroll->verticalScrollBar()->sizeHint().width());
  return scroll;
}

QWidget* TMapFrame::BuildSettings() {
  auto* column = new QWidget(this);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FForm.Group(*column, "GrBMapCollecting", TrNoop("Collecting maps")));
  FForm.Combo("CmBMinRpmForMap", TrNoop("Minimum RPM"), TrNoop("[r/min]"));
  FForm.Combo("CmBMaxRpmForMap", TrNoop("Maximum RPM"), TrNoop("[r/min]"));
  FForm.Check("ChBRotatingMap", TrNoop("Rotating map"));
  FForm.Check("ChBBlockPetrol", TrNoop("Block petrol"));
  FForm.Check("ChBLimitPcolPoints", TrNoop("Limit Pcol points"));
  FSounds = FForm.Check("ChBSoundsForRpm", TrNoop("Sounds for RPM"));
  // Toggling starts or stops the beep timer at once. UpdateUI also stops it when the page is left
  // and restarts it on return if the box is still checked.
  connect(FSounds, &QCheckBox::toggled, this, [this](bool On) {
    if (On)
      FSoundTimer.start();
    else
      FSoundTimer.stop();
  });
  return column;
}

QWidget* TMapFrame::BuildAdaptation() {
  QGroupBox* group = FForm.Group(*this, "GrBMapAdaptation", TrNoop("MOSA"));
  FForm.Check("ChBMapAdaptationEnabled", TrNoop("Enable"), 1);
  FForm.CheckBeside("ChBMapAdaptationLocked", TrNoop("Lock"));
  // findChild is dereferenced directly, so these names must match the check boxes created just
  // above.
  FForm.Speak(*findChild<QWidget*>("ChBMapAdaptationEnabled"), TrNoop("Enable MOSA"));
  FForm.Speak(*findChild<QWidget*>("ChBMapAdaptationLocked"), TrNoop("Lock MOSA"));
  // Every cell gets an item below, so ShowAdaptation can read and set text without null checks.
  FAdaptation = new QTableWidget(TMapPage::kAdaptRows, TMapPage::kAdaptColumns, group);
  FAdaptation->setObjectName("GridAdaptCorrsB1");
  FForm.Speak(*FAdaptation, TrNoop("MOSA corrections [%]"));
  // The table is read-only because its values come from the ECU state.
  FAdaptation->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FAdaptation->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  FAdaptation->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  QStringList bands;
  for (const char* band : kBands) bands << band;
  FAdaptation->setHorizontalHeaderLabels(bands);
  for (int r = 0; r < TMapPage::kAdaptRows; ++r)
    for (int c = 0; c < TMapPage::kAdaptColumns; ++c) {
      auto* cell = new QTableWidgetItem;
      cell->setTextAlignment(Qt::AlignCenter);
      FAdaptation->setItem(r, c, cell);
    }
  // The table grows to show every cell instead of scrolling them.
  FAdaptation->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  FForm.Wide(FAdaptation);
  return group;
}

// ---------------------------------------------------------------------------
// Lists and bindings.

void TMapFrame::FillLists() {
  // Each binding row whose control is a combo box on this page gets the items its configuration
  // lists. Rows naming other controls are skipped because findChild returns null for them.
  for (const TConfigBindingRow& row : TMapPage::Bindings())
    if (auto* combo = findChild<QComboBox*>(row.Control.data()))
      SetComboItems(*combo, ConfigItemTexts(row));
}

void TMapFrame::BindControls() {
  TUIStateTrel& state = FLogic.Modules().ModuleTrel().UIStateTrel();
  BindConfigurationRows(TMapPage::Bindings(), state, ControlsOf(*this, FControls),
                        FLogic.Bindings());
  // choose connects a combo box's activated signal, which fires on user choices but not on
  // programmatic index changes, to a TMapPage member. A missing combo box is skipped.
  const auto choose = [this](const char* Name, bool (TMapPage::*Choose)(int)) {
    if (auto* combo = findChild<QComboBox*>(Name))
      connect(combo, &QComboBox::activated, this, [this, Choose](int i) { (FModel.*Choose)(i); });
  };
  choose("CmBMinRpmForMap", &TMapPage::ChooseMinRpm);
  choose("CmBMaxRpmForMap", &TMapPage::ChooseMaxRpm);
  // The bound value is ignored. The callback only raises FRedraw, so the repaint waits for the
  // next Draw.
  const auto redraw = [this](auto&) { FRedraw = true; };
  IBindControl& chart = FControls.Of(FChart);
  // The last-read point index changes while the maps are read from the ECU, and that change marks
  // the chart for redrawing.
  for (const TTrelUIVar read : {tuLocalLastPetrolMapPointIdx, tuLocalLastGasMapPointIdx})
    FLogic.Bindings().BindReadOnly(state.UIVar(read), chart, redraw);
}

// ---------------------------------------------------------------------------
// Drawing.

void TMapFrame::Draw() {
  // If no flag is set, nothing is recomputed. Several index changes within one tick therefore give
  // a single redraw.
  if (!FRedraw) return;
  FRedraw = false;
  const TFitRatio ratio = FModel.FitRatio();
  TUIStateTrel& state = FLogic.Modules().ModuleTrel().UIStateTrel();
  const auto collected = [&state](TTrelStateVar Map, TTrelUIVar Read) {
    std::vector<TMapSample> samples;
    // The point count is clamped to 0..80. For example, an index of 95 reads 80 points and -1
    // reads none. Point i starts at i*mapFieldCount in the map variable.
    const int read = std::clamp(state.UIVar(Read).IntValue(), 0, 80);
    for (int i = 0; i < read; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * mapFieldCount;
      const double tb = state.Var(Map, at + mapTb).DoubleValue();
      const double pcol = state.Var(Map, at + mapLocalPcol).DoubleValue();
      // Points with a zero time or a zero pressure are left off the chart.
      if (tb != 0 && pcol != 0) samples.push_back({pcol, tb});
    }
    return samples;
  };
  FPetrolPoints->replace(Points(collected(tvMapPetrolPoint, tuLocalLastPetrolMapPointIdx)));
  FGasPoints->replace(Points(collected(tvMapGasPoint, tuLocalLastGasMapPointIdx)));
  // A curve is shown only when its fit is valid. Otherwise the empty list clears it.
  FPetrolCurve->replace(
      Points(ratio.Petrol.Valid ? ratio.Petrol.Drawn() : std::vector<TMapSample>{}));
  FGasCurve->replace(Points(ratio.Gas.Valid ? ratio.Gas.Drawn() : std::vector<TMapSample>{}));
  FDifference->replace(Points(ratio.Difference));
  // The spans start at 1.2 and 10 so that an empty map still gets usable axes, and they only grow.
  // Only the scatter points count: a largest point at 1.5 bar raises pcolMax to 1.5, while the
  // curves never widen the span.
  double pcolMax = 1.2, tbMax = 10;
  for (const QScatterSeries* series : {FPetrolPoints, FGasPoints})
    for (const QPointF& point : series->points()) {
      pcolMax = std::max(pcolMax, point.x());
      tbMax = std::max(tbMax, point.y());
    }
  SpanFromZero(*FPcolAxis, pcolMax, 0);
  SpanFromZero(*FTbAxis, tbMax, 0);
  FDifferenceAxis->setRange(-2, 2);
  FFitRatio->setText(Text(FModel.FitRatioText()));
}

// Where the engine is now: its collector pressure and petrol time.
void TMapFrame::DrawOperatingPoint() {
  TUIStateTrel& state = FLogic.Modules().ModuleTrel().UIStateTrel();
  const QPointF now(state.Var(tvRealPcol).DoubleValue(), state.Var(tvRealAvgTb).DoubleValue());
  // Replacing is skipped when the single point is unchanged, which saves a chart repaint each
  // tick.
  if (FNow->count() == 1 && FNow->at(0) == now) return;
  FNow->replace(QList<QPointF>{now});
}

void TMapFrame::ShowAdaptation() {
  TUIStateTrel& state = FLogic.Modules().ModuleTrel().UIStateTrel();
  for (int r = 0; r < TMapPage::kAdaptRows; ++r)
    for (int c = 0; c < TMapPage::kAdaptColumns; ++c) {
      QTableWidgetItem* cell = FAdaptation->item(r, c);
      // Row-major order: cell (1,2) reads element 1*kAdaptColumns+2 of tvAdaptCorrsB1.
      const auto index = static_cast<std::size_t>(r * TMapPage::kAdaptColumns + c);
      const QString value = QString::number(state.Var(tvAdaptCorrsB1, index).IntValue());
      // Text and tool tip are set only when they differ, so unchanged cells are not repainted each
      // tick.
      if (cell->text() != value) cell->setText(value);
      const QString hint = Text(FModel.AdaptationHint(r, c));
      if (cell->toolTip() != hint) cell->setToolTip(hint);
    }
}

void TMapFrame::Beep() {
  // The timer fires every 500 ms, but a beep plays only when TMapPage reports one due.
  if (FModel.SoundDue()) FLogic.Common().PlayBeep(TMsgDlgType::mtInformation);
}

// ---------------------------------------------------------------------------
// Page operations.

void TMapFrame::RetranslateUI() {
  // The lists are refilled after retranslating because their item texts are translated. After the
  // series and axes are renamed, the page's binding events are forced so the controls show the
  // state again.
  FForm.Retranslate();
  FillLists();
  FPetrolPoints->setName(Text(Tr("Petrol map")));
  FGasPoints->setName(Text(Tr("Gas map")));
  FPetrolCurve->setName(Text(Tr("Petrol curve")));
  FGasCurve->setName(Text(Tr("Gas curve")));
  FDifference->setName(Text(Tr("Difference")));
  FNow->setName(Text(Tr("Now")));
  FPcolAxis->setTitleText(Text(Tr("MAP [bar]")));
  FTbAxis->setTitleText(Text(Tr("Injection time [ms]")));
  FLogic.Bindings().ForceBindingEvents(TMapPage::kPageName);
  // The flag is raised so Draw repaints even if no binding changed.
  FRedraw = true;
  Draw();
}

void TMapFrame::UpdateCyclicValues() {
  Draw();
  DrawOperatingPoint();
  ShowAdaptation();
}

void TMapFrame::UpdateUI(bool PageActive) {
  // The model is told first, whether the page is being entered or left.
  FModel.UpdateUI(PageActive);
  if (!PageActive) {
    // Leaving the page silences the beeps even when the box stays checked.
    FSoundTimer.stop();
    return;
  }
  if (FSounds->isChecked()) FSoundTimer.start();
  // On activation, binding events are forced and a full cyclic update runs at once, so the page is
  // current without waiting for the next tick.
  FLogic.ForceBindingEvents(TMapPage::kPageName);
  FRedraw = true;
  UpdateCyclicValues();
}

}  // namespace trel::ui
