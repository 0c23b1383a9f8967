/*
 * Builds the readings panel's cells and groups, and sets their colours. A group creates the header
 * and value widgets for each cell on its grid and owns the cells. Each cell binds its variable
 * read-only, and the binding callback repaints the value through ShowValue. The expected order is:
 * build with SetTitle, SetColumnHeaders and AddCell, then call Finish, then BindAndWire.
 * Retranslate resets all texts and accessible names. Collapsing hides only the controls registered
 * with AddHidable, and it leaves out any control that was suppressed.
 */
#include "ui/readings/ReadingsGroup.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "app/bindings/BindingRegistry.h"
#include "app/i18n/Translator.h"
#include "model/BoolVariable.h"
#include "model/Variable.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/widgets/ReadingsBar.h"
#include "ui/widgets/ReadingsText.h"

namespace trel::ui {
namespace {

// Blends each channel linearly and rounds to the nearest integer. For example, with Share 0.35, a
// base red of 240 and a tint red of 70 gives 240*0.65 + 70*0.35 = 180.5, which rounds to 181.
// Alpha is not carried over, so the result is opaque.
QColor Mix(const QColor& Base, const QColor& Tint, double Share) {
  const auto blend = [Share](int a, int b) {
    return static_cast<int>(std::lround(a * (1.0 - Share) + b * Share));
  };
  return QColor(blend(Base.red(), Tint.red()), blend(Base.green(), Tint.green()),
                blend(Base.blue(), Tint.blue()));
}

QColor FromRgb(std::uint32_t Rgb) {
  // Reads the low 24 bits as 0xRRGGBB and ignores anything above them, so 0xFF0000 becomes (255,
  // 0, 0).
  return QColor((Rgb >> 16) & 0xFF, (Rgb >> 8) & 0xFF, Rgb & 0xFF);
}

// The panel is refreshed on every tick of the main timer while most
// readings stay as they are: a colour given again is no change on the
// screen, and skipping it spares the palette resolution and the repaint Qt
// may start for it.
void SetBackground(QWidget* Control, const QColor& Color) {
  if (!Control) return;
  // The colour counts as unchanged only while auto-fill is already on, because a Window colour on
  // a widget without auto-fill is never painted.
  if (Control->autoFillBackground() && Control->palette().color(QPalette::Window) == Color) return;
  QPalette palette = Control->palette();
  palette.setColor(QPalette::Window, Color);
  Control->setPalette(palette);
  Control->setAutoFillBackground(true);
}

void SetTextColor(QWidget* Control, const QColor& Color) {
  if (!Control) return;
  // Text colour needs no auto-fill, so an equal WindowText colour alone is enough to skip the
  // update.
  if (Control->palette().color(QPalette::WindowText) == Color) return;
  QPalette palette = Control->palette();
  palette.setColor(QPalette::WindowText, Color);
  Control->setPalette(palette);
}

template <class T>
void SetOnce(T*& Field, T* Value, const char* What) {
  // Each widget slot of a cell takes one widget only; a second assignment throws std::logic_error
  // and leaves the first widget in place.
  if (Field) throw std::logic_error(std::string("readings cell: ") + What + " set twice");
  Field = Value;
}

// Runs a handler when the fitter clicks the control with the left button.
class TClickFilter : public QObject {
 public:
  TClickFilter(QObject* Parent, std::function<void()> OnClick)
      : QObject(Parent), FOnClick(std::move(OnClick)) {}

 protected:
  // The handler runs on release rather than press, and the base filter's answer is returned, so
  // the control still receives the click itself.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
      FOnClick();
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void()> FOnClick;
};

std::string TrimmedDescription(const TVariable& Variable) {
  // Falls back to the variable's name when it has no description. Only leading spaces are
  // stripped, and a text made only of spaces gives an empty string.
  const std::string& text = Variable.VarDesc().empty() ? Variable.Name() : Variable.VarDesc();
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string Trimmed(const std::string& Text) {
  const auto first = Text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : Text.substr(first);
}

}  // namespace

// The header takes the most hue (35% into Window), the description column less (18%), and the
// value panel the least (8% into Base). Text colours come straight from the palette, so they
// follow the theme.
TReadingsColorSchema ReadingsColorSchema(TReadingsSchemaKind Kind, const QPalette& Palette) {
  QColor hue;
  switch (Kind) {
    case TReadingsSchemaKind::GasEcu:
      hue = QColor(70, 130, 180);
      break;  // steel blue
    case TReadingsSchemaKind::OBD:
      hue = QColor(46, 139, 87);
      break;  // sea green
    case TReadingsSchemaKind::AIO:
      hue = QColor(184, 134, 11);
      break;  // dark goldenrod
    case TReadingsSchemaKind::Debug:
      hue = QColor(112, 128, 144);
      break;  // slate grey
  }
  const QColor window = Palette.color(QPalette::Window);
  const QColor base = Palette.color(QPalette::Base);
  TReadingsColorSchema schema;
  schema.HeaderPanelColor = Mix(window, hue, 0.35);
  schema.HeaderLabelFontColor = Palette.color(QPalette::WindowText);
  schema.ValuePanelColor = Mix(base, hue, 0.08);
  schema.ValueLabelFontColor = Palette.color(QPalette::Text);
  schema.DescPanelColor = Mix(window, hue, 0.18);
  schema.DescLabelFontColor = Palette.color(QPalette::WindowText);
  return schema;
}

// --- TReadingsInfo

TReadingsInfo::TReadingsInfo(TVariable& Variable) : FVariable(Variable) {}

TReadingsInfo::~TReadingsInfo() = default;

QWidget* TReadingsInfo::ValueControl() const { return FValueLabel; }

void TReadingsInfo::SetHeaderPanel(QFrame* Panel) {
  SetOnce(FHeaderPanel, Panel, "header panel");
  SetBackground(Panel, FColorSchema.HeaderPanelColor);
}

void TReadingsInfo::SetHeaderLabel(QLabel* Label) {
  SetOnce(FHeaderLabel, Label, "header label");
  SetTextColor(Label, FColorSchema.HeaderLabelFontColor);
}

void TReadingsInfo::SetValuePanel(QFrame* Panel) {
  SetOnce(FValuePanel, Panel, "value panel");
  SetBackground(Panel, FColorSchema.ValuePanelColor);
}

void TReadingsInfo::SetValueLabel(TReadingsText* Label) {
  SetOnce(FValueLabel, Label, "value label");
  SetTextColor(Label, FColorSchema.ValueLabelFontColor);
}

void TReadingsInfo::SetColorSchema(const TReadingsColorSchema& Schema) {
  FColorSchema = Schema;
  ApplySchema();
}

void TReadingsInfo::ApplySchema() {
  SetBackground(FHeaderPanel, FColorSchema.HeaderPanelColor);
  SetTextColor(FHeaderLabel, FColorSchema.HeaderLabelFontColor);
  SetBackground(FValuePanel, FColorSchema.ValuePanelColor);
  SetTextColor(FValueLabel, FColorSchema.ValueLabelFontColor);
}

void TReadingsInfo::BindAndWire(TReadingsBindContext& Context) {
  QWidget* shown = ValueControl();
  // A hook that returns true replaces the whole default binding, hint included. With no hook, or a
  // hook that returns false, the value control is bound read-only and every change calls
  // ShowValue.
  if (!(FOnBind && FOnBind(*this, Context)) && shown) {
    Context.Registry.BindReadOnly(FVariable, Context.Controls.Of(shown),
                                  [this](const TVariableChange&) { ShowValue(); });
    // The hint goes to the value panel when there is one, so hovering anywhere in the cell shows
    // it. Flag cells skip this binding because Retranslate gives them a tooltip of their own that
    // names the bit.
    QWidget* hinted = FValuePanel ? static_cast<QWidget*>(FValuePanel) : shown;
    if (!FFlag)
      Context.Registry.Bind(FVariable, Context.Controls.Of(hinted), "Hint",
                            {boReadOnly, boVarHint});
  }
  // Retranslate runs after wiring so that headers and flag hints have their text before the first
  // value arrives.
  if (!(FOnWire && FOnWire(*this))) ApplySchema();
  Retranslate();
  // The value shows at once, read under the variables' section as every
  // update is.
  if (shown) Context.Registry.ForceBindingEvent(Context.Controls.Of(shown));
}

void TReadingsInfo::ShowValue() {
  if (FFlag) {
    ShowFlag();
    return;
  }
  if (!FValueLabel) return;
  // With the reading not live, auto-fill is turned off so that no colour from the last live value
  // stays on the placeholder.
  if (!FLive) {
    FValueLabel->SetText(kNoReadingText);
    FValueLabel->setAutoFillBackground(false);
    return;
  }
  FValueLabel->SetText(QString::fromStdString(FVariable.Formatted()));
  // The neutral colour is passed in as the default, so getting it back means no colour hook chose
  // a colour for this value.
  const std::uint32_t color = FVariable.GetColor(kNeutralReadingColor);
  if (color == kNeutralReadingColor)
    FValueLabel->setAutoFillBackground(false);  // the panel's colour shows through
  else
    SetBackground(FValueLabel, FromRgb(color));
}

void TReadingsInfo::ShowFlag() {
  if (!FValueLabel) return;
  if (!FLive) {
    FValueLabel->SetText(kNoReadingText);
    return;
  }
  // Any non-zero value shows as "1".
  FValueLabel->SetText(FVariable.IntValue() != 0 ? "1" : "0");
  const std::uint32_t color = FVariable.GetColor(kNeutralReadingColor);
  // A hook that leaves the neutral colour keeps the colour shown before.
  if (color != kNeutralReadingColor) SetBackground(FValuePanel, FromRgb(color));
}

void TReadingsInfo::Retranslate() {
  if (FHeaderLabel) FHeaderLabel->setText(QString::fromStdString(Header.Text()));
  // Only flag cells with a value panel get a tooltip here. Other cells get their hint through the
  // binding made in BindAndWire.
  if (!FFlag || !FValuePanel) return;
  std::string hint = TrimmedDescription(FVariable);
  if (const auto* flag = dynamic_cast<const TBoolVariable*>(&FVariable)) {
    const int bit = MaskBitNumber(flag->Mask());
    // A non-negative bit number is appended to the hint as "  bit: N".
    if (bit >= 0) hint += "  bit: " + std::to_string(bit);
  }
  FValuePanel->setToolTip(QString::fromStdString(hint));
}

void TReadingsInfo::SetAccessibleName(const std::string& Name) {
  if (QWidget* shown = ValueControl()) shown->setAccessibleName(QString::fromStdString(Name));
}

// --- TReadingsInjInfo

TReadingsInjInfo::TReadingsInjInfo(TVariable& Variable, int Number, QColor Color)
    : TReadingsInfo(Variable), FNumber(Number), FColor(Color) {
  // Injector cells have no header click, so AddCell would not attach a toggle to their header.
  SetWireHeaders(false);
}

void TReadingsInjInfo::SetBar(TReadingsBar* Bar) {
  SetOnce(FBar, Bar, "bar");
  // The bar counts in hundredths of a millisecond, so 25 ms maps to a range of 0 to 2500. Bar must
  // be non-null because it is used before any check.
  Bar->SetRange(0, static_cast<int>(kBarMaximumMs * 100));
  // Colours the bar at once in case the schema was set before the bar existed.
  ApplySchema();
}

QWidget* TReadingsInjInfo::ValueControl() const { return FBar; }

void TReadingsInjInfo::ApplySchema() {
  TReadingsInfo::ApplySchema();
  if (FBar) {
    QPalette palette = FBar->palette();
    QColor background = FColor;
    // The full colour fills the bar, and the same colour at alpha 40 of 255 tints the empty track
    // behind it.
    background.setAlpha(kBackgroundAlpha);
    palette.setColor(QPalette::Highlight, FColor);
    palette.setColor(QPalette::Base, background);
    FBar->setPalette(palette);
  }
  if (!FDefaultHeaderColor && HeaderLabel()) {
    // Pure green (and red) hardly shows as text on a dark desktop.
    const bool dark = HeaderLabel()->palette().color(QPalette::Window).lightness() < 128;
    SetTextColor(HeaderLabel(), dark ? FColor.lighter(kDarkHeaderLighter) : FColor);
  }
}

void TReadingsInjInfo::ShowValue() {
  if (!FBar) return;
  if (!Live()) return FBar->SetValue(0, kNoReadingText);
  // The text shows the unclamped value and only the bar length is clamped. For example, 3.456 ms
  // gives a bar of 346 and the text "3.46", while 30 ms gives a bar of 2500 and the text "30.00".
  const double ms = Variable().DoubleValue();
  const double clamped = std::clamp(ms, 0.0, kBarMaximumMs);
  char text[32];
  std::snprintf(text, sizeof text, "%.02f", ms);
  FBar->SetValue(static_cast<int>(std::lround(clamped * 100)), text);
}

// --- TReadingsGroup

TReadingsGroup::TReadingsGroup(std::string Name, const TReadingsColorSchema& Schema,
                               QWidget* Parent)
    : FName(std::move(Name)),
      FColorSchema(Schema),
      FParentPanel(new QFrame(Parent)),
      FGrid(new QGridLayout(FParentPanel)) {
  // The object name is the group's name, so the panel can be found by it.
  FParentPanel->setObjectName(QString::fromStdString(FName));
  FParentPanel->setFrameShape(QFrame::StyledPanel);
  FGrid->setContentsMargins(2, 2, 2, 2);
  FGrid->setSpacing(1);
}

TReadingsGroup::~TReadingsGroup() = default;

TReadingsInfo* TReadingsGroup::FindInfo(const std::string& VariableName) const {
  // Linear search that returns the first cell whose variable has the given name, or nullptr when
  // none matches.
  for (const auto& info : FReadingsInfos)
    if (info->Variable().Name() == VariableName) return info.get();
  return nullptr;
}

QLabel* TReadingsGroup::MakeLabel(const QColor& Panel, const QColor& Font, const char* ObjectName) {
  auto* label = new QLabel(FParentPanel);
  label->setObjectName(ObjectName);
  label->setAlignment(Qt::AlignCenter);
  SetBackground(label, Panel);
  SetTextColor(label, Font);
  return label;
}

void TReadingsGroup::SetTitle(TCaption Title) {
  FTitle = std::move(Title);
  // The title widgets are built once only. A later call only replaces FTitle, and the new text
  // shows at the next Retranslate.
  if (FMasterHeaderPanel) return;
  FMasterHeaderPanel = new QWidget(FParentPanel);
  FMasterHeaderPanel->setObjectName("PnlMasterHeader");
  SetBackground(FMasterHeaderPanel, FColorSchema.HeaderPanelColor);
  auto* row = new QHBoxLayout(FMasterHeaderPanel);
  row->setContentsMargins(2, 0, 0, 0);
  FMasterHeaderLabel = new QLabel(FMasterHeaderPanel);
  FMasterHeaderLabel->setObjectName("LblMasterHeader");
  SetTextColor(FMasterHeaderLabel, FColorSchema.HeaderLabelFontColor);
  QFont bold = FMasterHeaderLabel->font();
  bold.setBold(true);
  FMasterHeaderLabel->setFont(bold);
  row->addWidget(FMasterHeaderLabel, 1);
  // A column span of -1 stretches the title across every grid column.
  FGrid->addWidget(FMasterHeaderPanel, 0, 0, 1, -1);
  WireClick(FMasterHeaderLabel);
  // Cells start below the title. Taking the maximum keeps a later first row that column headers
  // have already set.
  FFirstCellRow = std::max(FFirstCellRow, 1);
}

void TReadingsGroup::SetTitleFromVariable() {
  FTitleFromVariable = true;
  // The empty caption is never shown, because Retranslate takes the text from the first cell's
  // description while FTitleFromVariable is set.
  SetTitle({});
}

void TReadingsGroup::SetColumnHeaders(std::vector<TCaption> Headers) {
  FColumnHeaders = std::move(Headers);
  // Call SetTitle first so the headers land below the title. Call SetDescColumn first too, because
  // CellGridColumn reads it.
  const int row = FMasterHeaderPanel ? 1 : 0;
  for (std::size_t c = 0; c < FColumnHeaders.size(); ++c) {
    QLabel* label = MakeLabel(FColorSchema.HeaderPanelColor, FColorSchema.HeaderLabelFontColor,
                              "LblColumnHeader");
    FGrid->addWidget(label, row, CellGridColumn(static_cast<int>(c)));
    FColumnLabels.push_back(label);
    AddHidable(label);
  }
  // Cell rows begin below the headers. For example, with a title, FFirstCellRow becomes 2.
  FFirstCellRow = row + 1;
}

TReadingsInfo& TReadingsGroup::AdoptCell(std::unique_ptr<TReadingsInfo> Info) {
  // The group's schema overrides whatever the cell carried. The returned reference stays valid
  // while the group lives, because the vector holds unique_ptrs.
  Info->SetColorSchema(FColorSchema);
  FReadingsInfos.push_back(std::move(Info));
  return *FReadingsInfos.back();
}

TReadingsInfo& TReadingsGroup::AddCell(std::unique_ptr<TReadingsInfo> Info, int Row, int Column) {
  TReadingsInfo& info = AdoptCell(std::move(Info));
  info.Row = Row;
  info.Column = Column;
  // Each cell takes two grid rows, the header and then the value. For example, with FFirstCellRow
  // 2 and Row 1, the header goes in grid row 4 and the value in grid row 5, shifted one column
  // right when a description column exists.
  const int column = CellGridColumn(Column);
  // Remembers the widest column so Finish can place the expander button to its right.
  FColumnCount = std::max(FColumnCount, Column + 1);
  // A cell with an empty caption gets no header widgets, and its header row in the grid stays
  // empty.
  if (!info.Header.Empty()) {
    auto* header = new QFrame(FParentPanel);
    header->setObjectName("PnlHeader");
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(1, 0, 1, 0);
    auto* label = new QLabel(header);
    label->setObjectName("LblHeader");
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    info.SetHeaderPanel(header);
    info.SetHeaderLabel(label);
    FGrid->addWidget(header, CellGridRow(Row), column);
    // Headers collapse only when a title is present, so a group without a title keeps its headers
    // visible as the part that stays when it is collapsed.
    if (FMasterHeaderPanel) AddHidable(header);
    if (info.WireHeaders()) WireClick(label);
  }
  auto* panel = new QFrame(FParentPanel);
  panel->setObjectName("PnlValue");
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(1, 1, 1, 1);
  auto* value = new TReadingsText(panel);
  value->setObjectName("LblValue");
  layout->addWidget(value);
  info.SetValuePanel(panel);
  info.SetValueLabel(value);
  FGrid->addWidget(panel, CellGridRow(Row) + 1, column);
  AddHidable(panel);
  // A description label is made only once per row, on the column-0 cell. Rows with no column-0
  // cell get none.
  if (FDescColumn && Column == 0) AddDescLabel(Row);
  return info;
}

void TReadingsGroup::AddDescLabel(int Row) {
  QLabel* label =
      MakeLabel(FColorSchema.DescPanelColor, FColorSchema.DescLabelFontColor, "LblDesc");
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The label sits on the value row in grid column 0, which the description column keeps free.
  FGrid->addWidget(label, CellGridRow(Row) + 1, 0);
  FDescLabels.push_back(label);
  FDescRows.push_back(Row);
  AddHidable(label);
}

void TReadingsGroup::AddHidable(QWidget* Control) { FHidable.push_back(Control); }

void TReadingsGroup::Finish() {
  // With nothing to hide the group gets no button, and a second call changes nothing.
  if (FHidable.empty() || FSpeedButtonExpand) return;
  FSpeedButtonExpand = new QToolButton(FParentPanel);
  FSpeedButtonExpand->setObjectName(QString::fromStdString("SpBExpand_" + FName));
  FSpeedButtonExpand->setAutoRaise(true);  // the glyph lights up under the mouse
  FSpeedButtonExpand->setFixedSize(14, 14);
  QObject::connect(FSpeedButtonExpand, &QToolButton::clicked, [this] { ToggleExpand(); });
  if (FMasterHeaderPanel)
    FMasterHeaderPanel->layout()->addWidget(FSpeedButtonExpand);
  else
    FGrid->addWidget(FSpeedButtonExpand, FFirstCellRow, CellGridColumn(FColumnCount),
                     Qt::AlignRight | Qt::AlignTop);
  // Sets the initial visibility and the button's arrow to match FExpand.
  ApplyVisibility();
}

void TReadingsGroup::WireClick(QWidget* Control) {
  // The filter is parented to the control, so Qt deletes it together with the control.
  Control->installEventFilter(new TClickFilter(Control, [this] { ToggleExpand(); }));
}

void TReadingsGroup::BindAndWire(TReadingsBindContext& Context) {
  // Cells bind first, so each shows its value before the group's own texts are set.
  for (const auto& info : FReadingsInfos) info->BindAndWire(Context);
  if (!(FOnBind && FOnBind(*this, Context))) BindDescLabels(Context);
  Retranslate();
}

void TReadingsGroup::BindDescLabels(TReadingsBindContext& Context) {
  if (FDescLabels.empty()) return;
  const std::size_t cells = FReadingsInfos.size();
  // Spreads the labels evenly over the cells by index. For example, 6 cells and 3 labels give a
  // step of 2, so the labels take cells 0, 2 and 4 as their source. This must match the mapping in
  // Retranslate.
  const double step = static_cast<double>(cells) / static_cast<double>(FDescLabels.size());
  for (std::size_t a = 0; a < FDescLabels.size(); ++a) {
    const auto at = static_cast<std::size_t>(std::lround(static_cast<double>(a) * step));
    // Rounding can point past the last cell, and the loop stops there.
    if (at >= cells) break;
    Context.Registry.Bind(FReadingsInfos[at]->Variable(), Context.Controls.Of(FDescLabels[a]),
                          "Hint", {boReadOnly, boVarHint});
  }
}

void TReadingsGroup::SetExpand(bool Value) {
  FExpand = Value;
  ApplyVisibility();
}

void TReadingsGroup::SetVisible(bool Value) {
  FVisible = Value;
  // Only the outer panel is shown or hidden; expansion and suppression stay as they were.
  FParentPanel->setVisible(Value);
}

void TReadingsGroup::Suppress(QWidget* Control, bool Value) {
  if (Value)
    FSuppressed.insert(Control);
  else
    FSuppressed.erase(Control);
  ApplyVisibility();
}

void TReadingsGroup::ApplyVisibility() {
  // A control shows only when the group is expanded and the control is not suppressed, so
  // expanding never reveals a suppressed row.
  for (QWidget* control : FHidable) control->setVisible(FExpand && !FSuppressed.contains(control));
  if (FSpeedButtonExpand) {
    FSpeedButtonExpand->setArrowType(FExpand ? Qt::UpArrow : Qt::DownArrow);
    // The up arrow means the group is expanded and clicking collapses it.
    FSpeedButtonExpand->setToolTip(FExpand ? "-" : "+");
  }
}

void TReadingsGroup::Retranslate() {
  if (FMasterHeaderLabel) {
    // With no cells, a group whose title comes from a variable falls back to FTitle's text.
    const std::string title = FTitleFromVariable && !FReadingsInfos.empty()
                                  ? TrimmedDescription(FReadingsInfos.front()->Variable())
                                  : FTitle.Text();
    FMasterHeaderLabel->setText(QString::fromStdString(title));
  }
  for (std::size_t c = 0; c < FColumnLabels.size(); ++c)
    FColumnLabels[c]->setText(QString::fromStdString(FColumnHeaders[c].Text()));
  const std::size_t cells = FReadingsInfos.size();
  // Uses the same index spreading as BindDescLabels, so each label's text and hint come from the
  // same cell.
  for (std::size_t a = 0; a < FDescLabels.size(); ++a) {
    const auto at =
        static_cast<std::size_t>(std::lround(static_cast<double>(a) * static_cast<double>(cells) /
                                             static_cast<double>(FDescLabels.size())));
    if (at >= cells) break;
    const TVariable& variable = FReadingsInfos[at]->Variable();
    // The paired description names the whole row ("STFT" for both banks).
    const std::string& text = variable.DblDesc().empty() ? variable.VarDesc() : variable.DblDesc();
    FDescLabels[a]->setText(QString::fromStdString(text));
  }
  for (std::size_t i = 0; i < FReadingsInfos.size(); ++i) {
    FReadingsInfos[i]->Retranslate();
    // Cells are numbered from 1 in their order of adoption.
    FReadingsInfos[i]->SetAccessibleName(CellName(*FReadingsInfos[i], i + 1));
  }
  if (FSpeedButtonExpand) {
    // The button is named after the visible title, else the group's name when it has no cells,
    // else its first cell.
    const std::string what = FMasterHeaderLabel       ? FMasterHeaderLabel->text().toStdString()
                             : FReadingsInfos.empty() ? FName
                                                      : CellName(*FReadingsInfos.front(), 1);
    FSpeedButtonExpand->setAccessibleName(
        QString::fromStdString(Tr("Expand or collapse") + ": " + what));
  }
}

// A cell is called what the fitter reads above it: its own header, else
// its column's, else the group's title (with the row's number when the
// group has several rows), else the variable's description.
std::string TReadingsGroup::CellName(const TReadingsInfo& Info, std::size_t Number) const {
  // A cell's own header wins even over its column's header.
  if (!Info.Header.Empty()) return Info.Header.Text();
  // A negative column converts to a huge index, fails the size check and falls through to the
  // title.
  const auto column = static_cast<std::size_t>(Info.Column);
  if (column < FColumnHeaders.size()) {
    std::string name = Trimmed(FColumnHeaders[column].Text());
    // Rows named on the left ("STFT") tell the columns ("Bank1") apart.
    for (std::size_t d = 0; d < FDescRows.size(); ++d)
      if (FDescRows[d] == Info.Row) name = FDescLabels[d]->text().toStdString() + " " + name;
    return name;
  }
  // A group titled from a variable names cells by their own descriptions.
  std::string title = FTitleFromVariable ? std::string() : FTitle.Text();
  if (title.empty()) return TrimmedDescription(Info.Variable());
  // A single cell takes the bare title without a number.
  if (FReadingsInfos.size() < 2) return title;
  // Several cells under one title are numbered in their order ("Petrol 3",
  // "Input [V] 2").
  return title + " " + std::to_string(Number);
}

// --- TMultiReadingsInjGroup

TMultiReadingsInjGroup::TMultiReadingsInjGroup(const TReadingsColorSchema& Schema, QWidget* Parent)
    : TReadingsGroup(std::string(kInjectionGroupName), Schema, Parent) {
  // The constructor sets the title, so the master header holds grid row 0 and the cylinder rows
  // start at row 1.
  SetTitle({kInjectionTitle});
}

TMultiReadingsInjGroup::~TMultiReadingsInjGroup() = default;

void TMultiReadingsInjGroup::Build(const std::vector<TVariable*>& Petrol,
                                   const std::vector<TVariable*>& Gas, bool WithRows,
                                   bool WithSmall) {
  // Pairs are formed up to the shorter of the two lists, and extra entries in the longer list get
  // no row.
  if (WithRows)
    for (std::size_t i = 0; i < Petrol.size() && i < Gas.size(); ++i)
      AddRow(static_cast<int>(i) + 1, *Petrol[i], *Gas[i]);
  if (WithSmall) AddSmallGroups(Petrol, Gas);
  Finish();
}

void TMultiReadingsInjGroup::AddRow(int Cylinder, TVariable& Petrol, TVariable& Gas) {
  auto* row = new QWidget(ParentPanel());
  row->setObjectName(QString::fromStdString(std::string(kInjectionRowPrefix)) +
                     QString::number(Cylinder));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  const std::pair<TVariable*, const char*> sides[] = {{&Petrol, kPetrolRowLabel},
                                                      {&Gas, kGasRowLabel}};
  for (const auto& [variable, label] : sides) {
    // Compares pointers, which works because both candidates are the same constants used in sides.
    const bool petrol = label == kPetrolRowLabel;
    auto info = std::make_unique<TReadingsInjInfo>(
        *variable, Cylinder,
        FromRgb(petrol ? TReadingsInjInfo::kPetrolColor : TReadingsInjInfo::kGasColor));
    // The header caption carries the side's label and the cylinder number.
    info->Header = {label, {}, std::to_string(Cylinder)};
    // AdoptCell returns the object it was given, so the cast holds. The row's widgets are placed
    // here, not by AddCell.
    auto& cell = static_cast<TReadingsInjInfo&>(AdoptCell(std::move(info)));
    auto* header = new QLabel(row);
    header->setObjectName("LblInjHeader");
    header->setMinimumWidth(18);
    cell.SetHeaderLabel(header);
    auto* bar = new TReadingsBar(row);
    bar->setObjectName(petrol ? "PrbPetrol" : "PrbGas");
    bar->setMaximumHeight(16);
    cell.SetBar(bar);
    layout->addWidget(header);
    layout->addWidget(bar, 1);
  }
  // Cylinder n lands in grid row n, directly below the title, and spans every column.
  Grid()->addWidget(row, 1 + static_cast<int>(FRows.size()), 0, 1, -1);
  FRows.push_back(row);
  // The whole row hides as one unit, not as single cells.
  AddHidable(row);
}

void TMultiReadingsInjGroup::AddSmallGroups(const std::vector<TVariable*>& Petrol,
                                            const std::vector<TVariable*>& Gas) {
  auto* holder = new QWidget(ParentPanel());
  holder->setObjectName("PnlSmallInjectionTimes");
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  const std::tuple<std::string_view, const char*, const std::vector<TVariable*>*> sides[] = {
      {kSmallPetrolGroupName, kSmallPetrolTitle, &Petrol},
      {kSmallGasGroupName, kSmallGasTitle, &Gas}};
  for (const auto& [name, title, variables] : sides) {
    auto group = std::make_unique<TReadingsGroup>(std::string(name), ColorSchema(), holder);
    group->SetTitle({title});
    for (std::size_t i = 0; i < variables->size(); ++i)
      group->AddCell(std::make_unique<TReadingsInfo>(*(*variables)[i]), static_cast<int>(i), 0);
    group->Finish();
    layout->addWidget(group->ParentPanel());
    FSubGroups.push_back(std::move(group));
  }
  // The holder sits below the space kept for kCylinderCount rows, whatever number of rows were
  // actually built.
  Grid()->addWidget(holder, 1 + kCylinderCount, 0, 1, -1);
  AddHidable(holder);
}

QWidget* TMultiReadingsInjGroup::Row(int Cylinder) const {
  // Cylinders are numbered from 1, and any number outside the built rows gives nullptr.
  if (Cylinder < 1 || Cylinder > static_cast<int>(FRows.size())) return nullptr;
  return FRows[static_cast<std::size_t>(Cylinder - 1)];
}

TReadingsGroup* TMultiReadingsInjGroup::SubGroup(const std::string& Name) const {
  for (const auto& group : FSubGroups)
    if (group->Name() == Name) return group.get();
  return nullptr;
}

void TMultiReadingsInjGroup::ShowCylinders(const std::function<bool(int Cylinder)>& Active) {
  for (std::size_t i = 0; i < FRows.size(); ++i)
    Suppress(FRows[i], !Active(static_cast<int>(i) + 1));
  for (const auto& group : FSubGroups) {
    const auto& infos = group->ReadingsInfos();
    for (std::size_t i = 0; i < infos.size(); ++i)
      group->Suppress(infos[i]->ValuePanel(), !Active(static_cast<int>(i) + 1));
  }
}

void TMultiReadingsInjGroup::BindAndWire(TReadingsBindContext& Context) {
  // The sub-groups bind after the rows and the base group's description labels.
  TReadingsGroup::BindAndWire(Context);
  for (const auto& group : FSubGroups) group->BindAndWire(Context);
}

void TMultiReadingsInjGroup::Retranslate() {
  TReadingsGroup::Retranslate();
  // The sub-groups have their own titles and cell names, so each needs its own pass.
  for (const auto& group : FSubGroups) group->Retranslate();
}

}  // namespace trel::ui
