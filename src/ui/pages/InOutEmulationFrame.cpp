/*
 * Builds the Qt page for one emulation channel on a TPageInOutEmulation model. The page has the
 * input and emulation type combos, a stack of views in the order of TEmulationView (disabled,
 * linear curve, rectangular table, an empty page, fuel pump points), a time chart and three
 * settings buttons. The binding registry links the widgets to the channel's variables: the combos
 * and spin boxes are bound both ways, and read-only bindings redraw the curve, the table cells and
 * the headers when their variables change. While the page is shown, a 15 ms timer drives the
 * model's FastCyclicStep, and UpdateCyclicValues then appends the new samples to the time chart.
 */
#include "ui/pages/InOutEmulationFrame.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/aio/AIOLayouts.h"
#include "devices/aio/ModuleAIO.h"
#include "ui/pages/InOutPages.h"
#include "ui/widgets/ChartAxes.h"
#include "ui/widgets/ComboItems.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/window/QtActions.h"

namespace trel::ui {
namespace {

// Converts the model's std::string texts for Qt.
QString Text(const std::string& Value) { return QString::fromStdString(Value); }
// Translates at call time, so that RetranslateUI can show the current language.
QString Tr(const char* Value) { return Text(trel::Tr(Value)); }

// The number of steps the model samples the curve in, for the line series.
constexpr int kCurveSteps = 50;
constexpr int kSampleMs = 15;  // 2000 samples span the 30 s window
// The time window in seconds. It is the time axis's span, as -kWindowSeconds..0 when the chart is
// cleared.
constexpr double kWindowSeconds = TPageInOutEmulation::kTimeWindowMs / 1000.0;

// The stack's pages, in the order of TEmulationView.
constexpr int ViewIndex(TEmulationView View) { return static_cast<int>(View); }

// A range a chart can show: an input without one still gets an axis.
TAIOVoltageRange Shown(TAIOVoltageRange Range) {
  // An empty or inverted range would give an axis with no width, so it is replaced by 0..1.
  if (Range.High <= Range.Low) return {0, 1};
  return Range;
}

// A volts axis over Range with ticks on round steps (0.2 V, else 1 V).
void SetVoltsAxis(QValueAxis& Axis, TAIOVoltageRange Range) {
  Axis.setRange(Range.Low, Range.High);
  const double width = Range.High - Range.Low;
  const double step = width <= 2 ? 0.2 : 1.0;
  Axis.setTickCount(static_cast<int>(std::lround(width / step)) + 1);
}

// The curve chart hands presses and moves to the page, in volts.
class TCurveView : public QChartView {
 public:
  // The view keeps the model, for hit tests and drags, and the frame, so it can redraw at once.
  TCurveView(QChart* Chart, TPageInOutEmulation& Model, TInOutEmulationFrame& Frame)
      : QChartView(Chart), FModel(Model), FFrame(Frame) {
    setRenderHint(QPainter::Antialiasing);
    // With tracking off, move events come only while a button is held down, so a point is dragged
    // only during a press.
    setMouseTracking(false);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Only the left button picks a point; other buttons get the view's default handling.
    if (event->button() != Qt::LeftButton) return QChartView::mousePressEvent(event);
    const QPointF v = Volts(*event);
    // Pick returns the point's index, or a negative value on a miss. Only a hit changes the
    // cursor.
    if (FModel.Pick(v.x(), v.y()) >= 0) setCursor(Qt::SizeAllCursor);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // With nothing picked, moves go to the view as usual.
    if (FModel.DraggedPoint() < 0) return QChartView::mouseMoveEvent(event);
    const QPointF v = Volts(*event);
    // Drawn at once: the bindings show the new values on the next tick.
    if (FModel.Drag(v.x(), v.y())) FFrame.ShowCurve();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Drop runs on every release, even one that dragged nothing, and the cursor is reset with it.
    FModel.Drop();
    unsetCursor();
    QChartView::mouseReleaseEvent(event);
  }

 private:
  // Maps the position from widget to scene, from scene to the chart item, and then to the values
  // on the chart's axes.
  QPointF Volts(const QMouseEvent& event) const {
    const QPointF scene = mapToScene(event.position().toPoint());
    return chart()->mapToValue(chart()->mapFromScene(scene));
  }

  TPageInOutEmulation& FModel;
  TInOutEmulationFrame& FFrame;
};

// The chart starts with no legend and thin margins. The time chart shows its legend again.
QChart* NewChart() {
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setMargins(QMargins(2, 2, 2, 2));
  return chart;
}

}  // namespace

// Builds every view before the bindings are made, since BindControls refers to the combos, the
// curve view, the table and its headers.
TInOutEmulationFrame::TInOutEmulationFrame(TLogic& Logic, TQtBindControls& Controls,
                                           TQtActions& Actions, int Channel, QWidget* parent)
    : QWidget(parent), FLogic(Logic), FControls(Controls), FModel(Logic, Channel) {
  // Bindings made below belong to this page.
  setObjectName(Text(FModel.PageName()));
  // Marks this widget as a page, so the bindings made below are counted as this page's.
  setProperty(TQtBindControl::kPageProperty, true);
  // For channel 1 the prefix is Lam1, which gives names such as ComboInputTypeLam1.
  FPrefix = QString("Lam%1").arg(FModel.Channel());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildTypes());
  FViews = new QStackedWidget(this);
  FViews->setObjectName("Stack" + FPrefix + "Views");
  // The disabled label is added first, as page 0.
  FDisabled = new QLabel(FViews);
  FDisabled->setAlignment(Qt::AlignCenter);
  QFont big = FDisabled->font();
  // The disabled text is shown in bold at twice the font size.
  big.setPointSizeF(big.pointSizeF() * 2);
  big.setBold(true);
  FDisabled->setFont(big);
  // The order of these addWidget calls has to match TEmulationView, since ShowView uses the enum's
  // value as the page index.
  FViews->addWidget(FDisabled);
  FViews->addWidget(BuildLinear());
  FViews->addWidget(BuildRectangular());
  FViews->addWidget(new QWidget(FViews));  // EZP: nothing to set here
  FViews->addWidget(BuildFuelPump());
  // The stack and the time chart share the height 3 to 2.
  layout->addWidget(FViews, 3);
  layout->addWidget(BuildTimeChart(), 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // Each action is looked up by name and dereferenced, so all three must be present in Actions.
  for (const char* name : {"ActSettingsRead", "ActSettingsWrite", "ActSettingsStandard"})
    buttons->addWidget(SettingsButton(*this, *Actions[name]));
  layout->addLayout(buttons);
  // Sets the interval only. The timer is started and stopped by showEvent and hideEvent.
  FSampleTimer.setInterval(kSampleMs);
  FClock.start();
  connect(&FSampleTimer, &QTimer::timeout, this,
          [this] { FModel.FastCyclicStep(static_cast<std::uint32_t>(FClock.elapsed())); });
  // The lists are filled before the bindings, so that the bound item indexes refer to items that
  // already exist.
  FillLists();
  BindControls();
  RetranslateUI();
  ShowView();
  // The view and the curve are drawn once with the values the bindings start with.
  ShowCurve();
}

// --- Building ------------------------------------------------------------------------

QWidget* TInOutEmulationFrame::BuildTypes() {
  // Builds the row of the two type combos with their captions, pushed to the left by the stretch.
  auto* panel = new QWidget(this);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  FInputTypeCaption = new QLabel(panel);
  FInputType = new QComboBox(panel);
  FInputType->setObjectName("ComboInputType" + FPrefix);
  FEmulationTypeCaption = new QLabel(panel);
  FEmulationType = new QComboBox(panel);
  FEmulationType->setObjectName("ComboEmulationType" + FPrefix);
  // Each caption is tied to its combo, for focus and for screen readers.
  FInputTypeCaption->setBuddy(FInputType);
  FEmulationTypeCaption->setBuddy(FEmulationType);
  for (QWidget* w :
       {static_cast<QWidget*>(FInputTypeCaption), static_cast<QWidget*>(FInputType),
        static_cast<QWidget*>(FEmulationTypeCaption), static_cast<QWidget*>(FEmulationType)})
    row->addWidget(w);
  row->addStretch(1);
  return panel;
}

// Makes a spin box with one decimal over -5..5, stepping by the model's drag step. It is bound
// read-write on its value property and takes changes through OnChange.
QDoubleSpinBox* TInOutEmulationFrame::PointSpin(QWidget& Parent, const QString& Name,
                                                TVariable& Variable) {
  auto* spin = new QDoubleSpinBox(&Parent);
  spin->setObjectName(Name);
  spin->setDecimals(1);
  spin->setSingleStep(TPageInOutEmulation::kDragStep);
  spin->setRange(-5.0, 5.0);
  // One change per finished entry, not one per key.
  spin->setKeyboardTracking(false);
  FLogic.Bindings().Bind(Variable, FControls.Of(spin), "value", {boReadWrite, boDoubleValue},
                         "OnChange");
  return spin;
}

// Builds the points grid and the curve chart. Row 0 of the grid holds the two headings, and each
// point p takes row p+1, with X in column 1 and Y in column 2.
QWidget* TInOutEmulationFrame::BuildLinear() {
  auto* sheet = new QWidget(FViews);
  auto* row = new QHBoxLayout(sheet);
  FPointsGroup = new QGroupBox(sheet);
  auto* grid = new QGridLayout(FPointsGroup);
  for (int c = 0; c < 2; ++c) {
    FPointHeads[static_cast<std::size_t>(c)] = new QLabel(FPointsGroup);
    grid->addWidget(FPointHeads[static_cast<std::size_t>(c)], 0, c + 1);
  }
  TUIStateAIO& ui = FLogic.Modules().ModuleAIO().UIStateAIO();
  const TAIOChannel& c = AIOChannel(FModel.Channel());
  for (int p = 0; p < kLamEmuModelPoints; ++p) {
    const auto at = static_cast<std::size_t>(p);
    // Names such as SpinLam1Point1X and SpinLam1Point1Y for the first point of channel 1.
    const QString name = QString("Spin%1Point%2").arg(FPrefix).arg(p + 1);
    grid->addWidget(new QLabel(QString::number(p + 1), FPointsGroup), p + 1, 0);
    grid->addWidget(PointSpin(*FPointsGroup, name + "X", ui.Var(c.X[at])), p + 1, 1);
    grid->addWidget(PointSpin(*FPointsGroup, name + "Y", ui.Var(c.Y[at])), p + 1, 2);
  }
  // The stretch below the last point keeps the rows at the top.
  grid->setRowStretch(kLamEmuModelPoints + 1, 1);
  row->addWidget(FPointsGroup);
  QChart* chart = NewChart();
  // The line shows the sampled curve, and the scatter series marks the points that can be dragged.
  FCurve = new QLineSeries(chart);
  FPoints = new QScatterSeries(chart);
  FPoints->setMarkerSize(10);
  chart->addSeries(FCurve);
  chart->addSeries(FPoints);
  FCurveX = AddValueAxis(*chart, Qt::AlignBottom, "%.1f");
  FCurveY = AddValueAxis(*chart, Qt::AlignLeft, "%.1f");
  for (QAbstractSeries* series :
       {static_cast<QAbstractSeries*>(FCurve), static_cast<QAbstractSeries*>(FPoints)}) {
    // Both series share the same two axes, so a point's marker sits on the line.
    series->attachAxis(FCurveX);
    series->attachAxis(FCurveY);
  }
  // The view gets the model and this frame, so it can drag points and redraw.
  FCurveView = new TCurveView(chart, FModel, *this);
  FCurveView->setObjectName("Chart" + FPrefix + "Curve");
  FCurveView->setMinimumSize(240, 180);
  row->addWidget(FCurveView, 1);
  return sheet;
}

QWidget* TInOutEmulationFrame::BuildRectangular() {
  auto* sheet = new QWidget(FViews);
  auto* layout = new QVBoxLayout(sheet);
  TUIStateAIO& ui = FLogic.Modules().ModuleAIO().UIStateAIO();
  // Channel 1 uses the Lam1 variables, and any other channel the Lam2 ones.
  const bool one = FModel.Channel() == 1;
  FLevelsGroup = new QGroupBox(sheet);
  auto* levels = new QHBoxLayout(FLevelsGroup);
  FLowCaption = new QLabel(FLevelsGroup);
  FHighCaption = new QLabel(FLevelsGroup);
  QWidget* low = PointSpin(*FLevelsGroup, "Spin" + FPrefix + "RectMin",
                           ui.Var(one ? avLam1EmuRectMin : avLam2EmuRectMin));
  QWidget* high = PointSpin(*FLevelsGroup, "Spin" + FPrefix + "RectMax",
                            ui.Var(one ? avLam1EmuRectMax : avLam2EmuRectMax));
  // Each caption names its box for a screen reader.
  FLowCaption->setBuddy(low);
  FHighCaption->setBuddy(high);
  levels->addWidget(FLowCaption);
  levels->addWidget(low);
  levels->addWidget(FHighCaption);
  levels->addWidget(high);
  levels->addStretch(1);
  layout->addWidget(FLevelsGroup);
  auto* heads = new QHBoxLayout;
  FMapHead = new QLabel(sheet);
  FRpmHead = new QLabel(sheet);
  heads->addWidget(FMapHead);
  heads->addWidget(FRpmHead, 1, Qt::AlignHCenter);
  layout->addLayout(heads);
  // The table has a row for each MAP range and a column for each RPM range.
  FTable = new QTableWidget(kLamEmuRectMapRanges, kLamEmuRectRpmRanges, sheet);
  FTable->setObjectName("Table" + FPrefix + "Thresholds");
  // The cells cannot be edited in place. A value is changed through the spin box below, which
  // applies it to every selected cell.
  FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A contiguous selection is one rectangle, so OnSelectionChanged reads only the first range.
  FTable->setSelectionMode(QAbstractItemView::ContiguousSelection);
  FTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  FTable->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // Every item is created here, so ShowCell's item(Row, Col) always finds one.
  for (int r = 0; r < kLamEmuRectMapRanges; ++r)
    for (int c = 0; c < kLamEmuRectRpmRanges; ++c) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignCenter);
      FTable->setItem(r, c, item);
    }
  FTable->verticalHeader()->setObjectName("Header" + FPrefix + "Map");
  FTable->horizontalHeader()->setObjectName("Header" + FPrefix + "Rpm");
  connect(FTable, &QTableWidget::itemSelectionChanged, this,
          &TInOutEmulationFrame::OnSelectionChanged);
  layout->addWidget(FTable, 1);
  auto* editor = new QHBoxLayout;
  FSelThresholdCaption = new QLabel(sheet);
  FSelThreshold = new QDoubleSpinBox(sheet);
  FSelThreshold->setObjectName("Spin" + FPrefix + "SelThreshold");
  FSelThreshold->setDecimals(1);
  FSelThreshold->setSingleStep(0.1);
  FSelThreshold->setRange(0.0, 5.1);
  // valueChanged fires once per finished entry rather than once per key.
  FSelThreshold->setKeyboardTracking(false);
  connect(FSelThreshold, &QDoubleSpinBox::valueChanged, this,
          &TInOutEmulationFrame::OnThresholdEdited);
  FSelThresholdCaption->setBuddy(FSelThreshold);
  FSelThresholdUnit = new QLabel(sheet);
  editor->addWidget(FSelThresholdCaption);
  editor->addWidget(FSelThreshold);
  editor->addWidget(FSelThresholdUnit);
  editor->addStretch(1);
  layout->addLayout(editor);
  return sheet;
}

// Builds two rows bound to the first two X and Y variables that the linear sheet also uses, so an
// edit on one sheet shows on the other.
QWidget* TInOutEmulationFrame::BuildFuelPump() {
  auto* sheet = new QWidget(FViews);
  auto* layout = new QHBoxLayout(sheet);
  FPumpGroup = new QGroupBox(sheet);
  auto* grid = new QGridLayout(FPumpGroup);
  TUIStateAIO& ui = FLogic.Modules().ModuleAIO().UIStateAIO();
  const TAIOChannel& c = AIOChannel(FModel.Channel());
  for (int p = 0; p < 2; ++p) {
    const auto at = static_cast<std::size_t>(p);
    const QString name = QString("Spin%1PumpPoint%2").arg(FPrefix).arg(p + 1);
    grid->addWidget(new QLabel(QString::number(p + 1), FPumpGroup), p, 0);
    grid->addWidget(PointSpin(*FPumpGroup, name + "X", ui.Var(c.X[at])), p, 1);
    grid->addWidget(PointSpin(*FPumpGroup, name + "Y", ui.Var(c.Y[at])), p, 2);
  }
  layout->addWidget(FPumpGroup);
  layout->addStretch(1);
  return sheet;
}

// Builds the chart of input and output voltages over time. Its legend is shown on the right.
QWidget* TInOutEmulationFrame::BuildTimeChart() {
  QChart* chart = NewChart();
  chart->legend()->show();
  chart->legend()->setAlignment(Qt::AlignRight);
  FInputLine = new QLineSeries(chart);
  FOutputLine = new QLineSeries(chart);
  chart->addSeries(FInputLine);
  chart->addSeries(FOutputLine);
  FTimeX = AddValueAxis(*chart, Qt::AlignBottom, "%.0f s");
  FTimeX->setTickCount(7);  // every 5 s of the window
  FTimeY = AddValueAxis(*chart, Qt::AlignLeft, "%.1f");
  for (QLineSeries* series : {FInputLine, FOutputLine}) {
    series->attachAxis(FTimeX);
    series->attachAxis(FTimeY);
  }
  FTimeView = new QChartView(chart, this);
  FTimeView->setObjectName("Chart" + FPrefix + "Time");
  FTimeView->setMinimumHeight(150);
  // Starts empty, with the x axis over the last window.
  ClearTimeChart();
  return FTimeView;
}

// --- Bindings --------------------------------------------------------------------------

void TInOutEmulationFrame::BindControls() {
  // Binds the combos both ways and makes the read-only bindings that redraw the view, the curve,
  // the cells and the headers.
  TBindingRegistry& bindings = FLogic.Bindings();
  TUIStateAIO& ui = FLogic.Modules().ModuleAIO().UIStateAIO();
  const TAIOChannel& c = AIOChannel(FModel.Channel());
  // The input type is bound with the one-based option, unlike the emulation type below.
  bindings.Bind(ui.Var(c.InputType), FControls.Of(FInputType), "ItemIndex",
                {boReadWrite, boIntValue, boOneBased}, "OnChange");
  bindings.Bind(ui.Var(c.EmulationType), FControls.Of(FEmulationType), "ItemIndex",
                {boReadWrite, boIntValue}, "OnChange");
  // A change of emulation type switches the shown view.
  bindings.BindReadOnly(ui.Var(c.EmulationType), FControls.Of(FViews),
                        [this](auto&) { ShowView(); });
  // The curve follows the range of the input and its points.
  bindings.BindReadOnly(ui.Var(c.InputType), FControls.Of(FCurveView), [this](auto&) {
    ShowView();
    ShowCurve();
  });
  // Each point's X and Y redraw the whole curve.
  for (std::size_t p = 0; p < kLamEmuModelPoints; ++p)
    for (TAIOStateVar v : {c.X[p], c.Y[p]})
      bindings.BindReadOnly(ui.Var(v), FControls.Of(FCurveView), [this](auto&) { ShowCurve(); });
  // Each threshold redraws only its own cell. ShowCell takes column then row, so the lambda passes
  // k before r.
  for (int r = 0; r < kLamEmuRectMapRanges; ++r)
    for (int k = 0; k < kLamEmuRectRpmRanges; ++k)
      bindings.BindReadOnly(ui.Var(AIOThreshold(FModel.Channel(), r, k)), FControls.Of(FTable),
                            [this, r, k](auto&) { ShowCell(k, r); });
  const bool one = FModel.Channel() == 1;
  // Any MAP or RPM range variable redraws both header lists.
  for (int r = 0; r < kLamEmuRectMapRanges; ++r)
    bindings.BindReadOnly(ui.Var(AIOAt(one ? avLam1EmuRectMapRange : avLam2EmuRectMapRange, r)),
                          FControls.Of(FTable->verticalHeader()), [this](auto&) { ShowHeads(); });
  for (int k = 0; k < kLamEmuRectRpmRanges; ++k)
    bindings.BindReadOnly(ui.Var(AIOAt(one ? avLam1EmuRectRpmRange : avLam2EmuRectRpmRange, k)),
                          FControls.Of(FTable->horizontalHeader()), [this](auto&) { ShowHeads(); });
}

// --- Showing ---------------------------------------------------------------------------

void TInOutEmulationFrame::ShowView() {
  // The model's view selects the stack page by its enum value.
  FViews->setCurrentIndex(ViewIndex(FModel.View()));
  // The time chart is hidden for any view the model marks as having none.
  FTimeView->setVisible(FModel.TimeChartVisible());
}

// Both curve axes use the input's range. Only the line and the markers are replaced, not the
// series themselves.
void TInOutEmulationFrame::ShowCurve() {
  const TAIOVoltageRange range = Shown(FModel.InputRange());
  SetVoltsAxis(*FCurveX, range);
  SetVoltsAxis(*FCurveY, range);
  QList<QPointF> curve;
  for (const TPageInOutEmulation::TPoint& p : FModel.CurveSamples(kCurveSteps))
    curve.append({p.X, p.Y});
  FCurve->replace(curve);
  QList<QPointF> points;
  // The curve's three points whatever the type: the chart is on the
  // linear sheet only.
  TUIStateAIO& ui = FLogic.Modules().ModuleAIO().UIStateAIO();
  const TAIOChannel& c = AIOChannel(FModel.Channel());
  for (std::size_t p = 0; p < kLamEmuModelPoints; ++p)
    points.append({ui.Var(c.X[p]).DoubleValue(), ui.Var(c.Y[p]).DoubleValue()});
  FPoints->replace(points);
  // The time chart's y axis follows the model's chart range, with the same 0..1 fallback.
  const TAIOVoltageRange time = Shown(FModel.ChartRange());
  SetVoltsAxis(*FTimeY, time);
}

void TInOutEmulationFrame::ShowCell(int Col, int Row) {
  char text[16];
  // Shows the value with one decimal, so 1.26 is shown as 1.3.
  std::snprintf(text, sizeof text, "%.1f", FModel.Threshold(Col, Row));
  FTable->item(Row, Col)->setText(text);
}

void TInOutEmulationFrame::ShowHeads() {
  QStringList maps, rpms;
  for (const std::string& head : FModel.MapHeads()) maps << Text(head);
  for (const std::string& head : FModel.RpmHeads()) rpms << Text(head);
  FTable->setVerticalHeaderLabels(maps);
  FTable->setHorizontalHeaderLabels(rpms);
}

// The model's gate enables or disables the levels and the threshold editor. When they are
// disabled, the gate's hint is shown as their tooltip.
void TInOutEmulationFrame::ShowGate() {
  const TReleaseGate gate = FModel.RectangularGate();
  for (QWidget* w : {static_cast<QWidget*>(FLevelsGroup), static_cast<QWidget*>(FSelThreshold)}) {
    w->setEnabled(gate.Enabled);
    w->setToolTip(gate.Enabled ? QString() : Text(gate.Hint));
  }
}

// Reads the first selected rectangle and passes its two opposite corners to the model.
void TInOutEmulationFrame::OnSelectionChanged() {
  const QList<QTableWidgetSelectionRange> ranges = FTable->selectedRanges();
  if (ranges.isEmpty()) return;
  const QTableWidgetSelectionRange& range = ranges.front();
  // The cell the selection started from is the current one; the far
  // corner is across the rectangle from it.
  const int col1 = std::clamp(FTable->currentColumn(), range.leftColumn(), range.rightColumn());
  const int row1 = std::clamp(FTable->currentRow(), range.topRow(), range.bottomRow());
  const int col2 = col1 == range.leftColumn() ? range.rightColumn() : range.leftColumn();
  const int row2 = row1 == range.topRow() ? range.bottomRow() : range.topRow();
  // If the model rejects the selection, the editor keeps its old value.
  if (!FModel.SelectCells(col1, row1, col2, row2)) return;
  // The blocker stops setValue from firing OnThresholdEdited and writing the value straight back
  // to the selection.
  const QSignalBlocker blocker(FSelThreshold);
  FSelThreshold->setValue(FModel.Threshold(col1, row1));
}

// The selection can cover any number of cells, so every cell is redrawn after the model applies
// the value.
void TInOutEmulationFrame::OnThresholdEdited(double Value) {
  FModel.SetSelectedThreshold(Value);
  for (int r = 0; r < kLamEmuRectMapRanges; ++r)
    for (int c = 0; c < kLamEmuRectRpmRanges; ++c) ShowCell(c, r);
  // The editor shows what the table took (rounded, or the old value).
  const QSignalBlocker blocker(FSelThreshold);
  const QList<QTableWidgetSelectionRange> ranges = FTable->selectedRanges();
  if (!ranges.isEmpty())
    FSelThreshold->setValue(FModel.Threshold(
        std::clamp(FTable->currentColumn(), ranges.front().leftColumn(),
                   ranges.front().rightColumn()),
        std::clamp(FTable->currentRow(), ranges.front().topRow(), ranges.front().bottomRow())));
}

// --- The time chart ----------------------------------------------------------------------

void TInOutEmulationFrame::ClearTimeChart() {
  // Empties both series, resets the axis to the last window, and forgets the drawn ticks, so the
  // next samples start a new chart.
  FInputLine->clear();
  FOutputLine->clear();
  FTimeX->setRange(-kWindowSeconds, 0);
  FLastRingSize = 0;
  FTimeChartEmpty = true;
}

// Only the samples taken since the last tick are appended and those that
// left the window dropped: the series are never rebuilt while they run.
void TInOutEmulationFrame::AppendSamples() {
  // A ring that shrank was cleared (the page shown again, the device back).
  if (FModel.SampleCount() < FLastRingSize) ClearTimeChart();
  // Remembers the ring's size, so the next call can tell whether it shrank.
  FLastRingSize = FModel.SampleCount();
  // The samples can include ticks already drawn, and the check on FLastDrawnTick below skips
  // those.
  const std::vector<TEmulationSample> samples = FModel.ChartSamples();
  if (samples.empty()) return;
  QList<QPointF> inputs, outputs;
  for (const TEmulationSample& s : samples) {
    // Unsigned difference: the window holds across the counter's wrap.
    if (!FTimeChartEmpty && static_cast<std::int32_t>(s.Tick - FLastDrawnTick) <= 0) continue;
    // Ticks are in milliseconds, and the x axis is in seconds.
    inputs.append({s.Tick / 1000.0, s.Input});
    outputs.append({s.Tick / 1000.0, s.Output});
  }
  // Nothing new has arrived, so the axis and the last tick stay as they were.
  if (inputs.isEmpty()) return;
  FInputLine->append(inputs);
  FOutputLine->append(outputs);
  // The newest sample is taken as the last one in the list.
  FLastDrawnTick = samples.back().Tick;
  FTimeChartEmpty = false;
  // A newest tick of 45000 ms gives 45 s, and a window of 30 s would then start at 15 s.
  const double newest = FLastDrawnTick / 1000.0;
  const double oldest = newest - kWindowSeconds;
  int old = 0;
  while (old < FInputLine->count() && FInputLine->at(old).x() < oldest) ++old;
  // Both series always get points in pairs, so dropping the same count from each keeps them in
  // step.
  if (old > 0) {
    FInputLine->removePoints(0, old);
    FOutputLine->removePoints(0, old);
  }
  FTimeX->setRange(oldest, newest);
}

// --- Page ------------------------------------------------------------------------------

void TInOutEmulationFrame::FillLists() {
  // Fills both combos with the model's item lists.
  for (auto [combo, items] : {std::pair{FInputType, TPageInOutEmulation::InputTypeItems()},
                              std::pair{FEmulationType, TPageInOutEmulation::EmulationTypeItems()}})
    SetComboItems(*combo, items);
}

// Sets every caption from the model's caption table, refilling the combo lists and redrawing the
// headers and the gate.
void TInOutEmulationFrame::RetranslateUI() {
  const TPageInOutEmulation::TCaptions& t = TPageInOutEmulation::kCaptions;
  FillLists();
  FInputTypeCaption->setText(Tr(t.InputType));
  FEmulationTypeCaption->setText(Tr(t.EmulationType));
  FDisabled->setText(Tr(t.Disabled));
  FPointsGroup->setTitle(Tr(t.Points));
  FPointHeads[0]->setText(Tr(t.PointThreshold));
  FPointHeads[1]->setText(Tr(t.PointValue));
  FLevelsGroup->setTitle(Tr(t.Levels));
  FLowCaption->setText(Tr(t.OutputLow));
  FHighCaption->setText(Tr(t.OutputHigh));
  FMapHead->setText(Tr(t.MapHead));
  FRpmHead->setText(Tr(t.RpmHead));
  FPumpGroup->setTitle(Tr(t.FuelPump));
  FSelThresholdCaption->setText(Tr(t.SelectedThreshold));
  // The unit is shown as it stands, without translation.
  FSelThresholdUnit->setText(t.SelectedThresholdUnit);
  FInputLine->setName(Tr("Input [V]"));
  FOutputLine->setName(Tr("Output [V]"));
  ShowHeads();
  ShowGate();
}

// Samples are added only while the time chart is visible. UpdateUI clears the chart again when the
// page is activated.
void TInOutEmulationFrame::UpdateCyclicValues() {
  FModel.UpdateCyclicValues();
  if (FTimeView->isVisible()) AppendSamples();
}

// The model is updated every time. The widgets are redrawn only for an active page, starting from
// an empty time chart.
void TInOutEmulationFrame::UpdateUI(bool PageActive) {
  FModel.UpdateUI(PageActive);
  if (!PageActive) return;
  ClearTimeChart();
  ShowView();
  ShowCurve();
  ShowHeads();
  for (int r = 0; r < kLamEmuRectMapRanges; ++r)
    for (int c = 0; c < kLamEmuRectRpmRanges; ++c) ShowCell(c, r);
  ShowGate();
}

void TInOutEmulationFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The sampling runs only while the page is on screen.
  FSampleTimer.start();
}

void TInOutEmulationFrame::hideEvent(QHideEvent* event) {
  // Stopped before the base handling, so no step runs for a hidden page.
  FSampleTimer.stop();
  QWidget::hideEvent(event);
}

}  // namespace trel::ui
