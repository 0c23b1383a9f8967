/*
 * The page of the analog in/out unit: four analog inputs, each with a mode list, a converter
 * count, a voltage display and a coloured mark; two analog output voltages; and the 12 V output's
 * mode, limit and state lamp. The constructor builds the three groups, then fills the lists, binds
 * the controls and translates, in that order, so every list has its items before a binding or Show
 * method sets its index. The page model decides what is visible, which choices are accepted, the
 * marks and the lamp. Variables reach the widgets through the binding registry, and the cyclic
 * update repaints the marks and the lamp.
 */
#include "ui/pages/InOutFrame.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <mutex>

#include "app/bindings/BindingTable.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/aio/ModuleAIO.h"
#include "ui/pages/InOutPages.h"
#include "ui/widgets/ComboItems.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/window/QtActions.h"

namespace trel::ui {
namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }
// Translates through trel::Tr first, then converts the result for Qt.
QString Tr(const char* Value) { return Text(trel::Tr(Value)); }

// Every variable this page reads comes from the AIO unit's UI state.
TVariable& AIOVar(TLogic& Logic, TAIOStateVar Variable) {
  return Logic.Modules().ModuleAIO().UIStateAIO().Var(Variable);
}

// The digital display of a voltage: large and on the colour of its mark.
void StyleDisplay(QLabel& Label) {
  QFont font = Label.font();
  font.setPointSizeF(font.pointSizeF() * 1.6);
  font.setBold(true);
  Label.setFont(font);
  Label.setAlignment(Qt::AlignCenter);
  // The width is fixed from a widest sample text, so the display does not resize as the digits
  // change.
  Label.setMinimumWidth(Label.fontMetrics().horizontalAdvance("-00.00 V "));
  Label.setFrameShape(QFrame::Panel);
  Label.setFrameShadow(QFrame::Sunken);
}

// The mark colours are the unit's own; the text on them stays black so
// that it reads on yellow, red and lime alike.
QString ColorStyle(TColor Color) {
  // The colour is written as six zero-padded hexadecimal digits; for example 0xFF00 gives
  // "#00ff00".
  return QString("background-color: #%1; color: black;").arg(Color, 6, 16, QChar('0'));
}

}  // namespace

TInOutFrame::TInOutFrame(TLogic& Logic, TQtBindControls& Controls, TQtActions& Actions,
                         QWidget* parent)
    : QWidget(parent), FLogic(Logic), FControls(Controls), FModel(Logic) {
  // Bindings made below belong to this page.
  setObjectName(QString::fromStdString(FModel.PageName()));
  setProperty(TQtBindControl::kPageProperty, true);
  auto* layout = new QVBoxLayout(this);
  FInputsGroup = new QGroupBox(this);
  FOutputsGroup = new QGroupBox(this);
  FOut12vGroup = new QGroupBox(this);
  BuildInputs(*FInputsGroup);
  BuildOutputs(*FOutputsGroup);
  BuildOut12v(*FOut12vGroup);
  layout->addWidget(FInputsGroup);
  layout->addWidget(FOutputsGroup);
  layout->addWidget(FOut12vGroup);
  layout->addStretch(1);
  layout->addWidget(
      SettingsButtonsRow(*this, Actions, "PanelInOutSettingsButtons",
                         {"ActSettingsRead", "ActSettingsWrite", "ActSettingsStandard"}));
  // The outputs group is shown only when the model allows it; it is built either way.
  FOutputsGroup->setVisible(TPageInOut::OutputsVisible());
  FillLists();
  BindControls();
  RetranslateUI();
}

void TInOutFrame::BuildInputs(QGroupBox& Group) {
  Group.setObjectName("GroupInOutInputs");
  auto* grid = new QGridLayout(&Group);
  // Object names carry the 1-based input number: row 0 gets "ComboAnalogInputType1" and
  // "LabelAnalogInput1ATD". RetranslateUI finds list tooltips by these "Combo" names, so renaming
  // a list drops its hint.
  for (int i = 0; i < 4; ++i) {
    TInputRow& row = FInputs[static_cast<std::size_t>(i)];
    const QString n = QString::number(i + 1);
    row.Caption = new QLabel(&Group);
    row.Mode = new QComboBox(&Group);
    row.Mode->setObjectName("ComboAnalogInputType" + n);
    row.Count = new QLabel(&Group);
    row.Count->setObjectName("LabelAnalogInput" + n + "ATD");
    row.Volts = new QLabel(&Group);
    row.Volts->setObjectName("LabelRealAnalogInput" + n);
    StyleDisplay(*row.Volts);
    row.Mark = new QLabel(&Group);
    row.Mark->setObjectName("LabelInputMark" + n);
    row.Mark->setAlignment(Qt::AlignCenter);
    // The mark also gets a fixed width, so changing labels do not reflow the row.
    row.Mark->setMinimumWidth(row.Mark->fontMetrics().horizontalAdvance(" LEAN  "));
    // "Analog input n:" names the row's list for a screen reader.
    row.Caption->setBuddy(row.Mode);
    grid->addWidget(row.Caption, i, 0);
    grid->addWidget(row.Mode, i, 1);
    grid->addWidget(row.Count, i, 2);
    grid->addWidget(row.Volts, i, 3);
    grid->addWidget(row.Mark, i, 4);
  }
  // Only the mode list column takes spare width.
  grid->setColumnStretch(1, 1);
}

void TInOutFrame::BuildOutputs(QGroupBox& Group) {
  Group.setObjectName("GroupInOutOutputs");
  auto* grid = new QGridLayout(&Group);
  for (int i = 0; i < 2; ++i) {
    const auto at = static_cast<std::size_t>(i);
    FOutputCaptions[at] = new QLabel(&Group);
    FOutputVolts[at] = new QLabel(&Group);
    FOutputVolts[at]->setObjectName("LabelRealAnalogOutput" + QString::number(i + 1));
    StyleDisplay(*FOutputVolts[at]);
    grid->addWidget(FOutputCaptions[at], i, 0);
    grid->addWidget(FOutputVolts[at], i, 1);
  }
}

void TInOutFrame::BuildOut12v(QGroupBox& Group) {
  Group.setObjectName("GroupInOutOut12v");
  auto* grid = new QGridLayout(&Group);
  FOut12vModeCaption = new QLabel(&Group);
  FOut12vMode = new QComboBox(&Group);
  FOut12vMode->setObjectName("ComboOut12vType");
  FOut12vLimitCaption = new QLabel(&Group);
  FOut12vLimit = new QComboBox(&Group);
  FOut12vLimit->setObjectName("ComboOut12vParam1");
  FOut12vLimitUnit = new QLabel(&Group);
  FOut12vLampCaption = new QLabel(&Group);
  FOut12vLamp = new QLabel(&Group);
  FOut12vLamp->setObjectName("LabelOut12vPin");
  FOut12vLamp->setAlignment(Qt::AlignCenter);
  FOut12vLamp->setFrameShape(QFrame::Panel);
  FOut12vLamp->setFrameShadow(QFrame::Sunken);
  FOut12vLamp->setAutoFillBackground(true);
  // The lamp's minimum width is twice the width of the sample text "  0  ".
  FOut12vLamp->setMinimumWidth(FOut12vLamp->fontMetrics().horizontalAdvance("  0  ") * 2);
  FOut12vModeCaption->setBuddy(FOut12vMode);
  FOut12vLimitCaption->setBuddy(FOut12vLimit);
  grid->addWidget(FOut12vModeCaption, 0, 0);
  // The mode list spans columns 1 and 2, so it sits above both the limit list and its unit.
  grid->addWidget(FOut12vMode, 0, 1, 1, 2);
  grid->addWidget(FOut12vLampCaption, 0, 3);
  grid->addWidget(FOut12vLamp, 0, 4);
  grid->addWidget(FOut12vLimitCaption, 1, 0);
  grid->addWidget(FOut12vLimit, 1, 1);
  grid->addWidget(FOut12vLimitUnit, 1, 2);
  grid->setColumnStretch(1, 1);
  // The gate is asked before anything is stored: a refused mode never
  // reaches the variable, and the list shows the stored mode again.
  connect(FOut12vMode, &QComboBox::activated, this, &TInOutFrame::OnOut12vModeChosen);
  // The limit follows the same pattern as the mode: a refused choice puts the list back to the
  // stored limit.
  connect(FOut12vLimit, &QComboBox::activated, this, [this](int Index) {
    if (!FModel.ChooseOut12vLimit(Index)) ShowOut12vLimit();
  });
}

void TInOutFrame::BindControls() {
  TBindingRegistry& bindings = FLogic.Bindings();
  // The rows from the page's binding table are tied to this page's controls.
  BindRows(TPageInOut::Bindings(), FLogic.Modules().ModuleAIO().UIStateAIO(),
           ControlsOf(*this, FControls), bindings);
  for (int i = 0; i < 4; ++i) {
    TInputRow& row = FInputs[static_cast<std::size_t>(i)];
    // The volts follow the input's mode too (ShowInputMarks).
    TVariable& volts = AIOVar(FLogic, AIOAt(avRealAnalogInput1, i));
    // The lambda ignores its argument and reads the captured variable's formatted text, so the
    // display always shows the current value.
    bindings.BindReadOnly(volts, FControls.Of(row.Volts), [&volts, label = row.Volts](auto&) {
      label->setText(Text(volts.Formatted()));
    });
  }
  // Mode and limit are bound read-only: the lists are written only from the variables, and user
  // choices go through the activated handlers above.
  bindings.BindReadOnly(AIOVar(FLogic, avOut12vType), FControls.Of(FOut12vMode),
                        [this](auto&) { ShowOut12vMode(); });
  bindings.BindReadOnly(AIOVar(FLogic, avOut12vParam1), FControls.Of(FOut12vLimit),
                        [this](auto&) { ShowOut12vLimit(); });
}

void TInOutFrame::OnOut12vModeChosen(int Index) {
  if (!FModel.ChooseOut12vMode(Index)) ShowOut12vMode();
}

void TInOutFrame::ShowOut12vMode() {
  // The blocker keeps this programmatic change from emitting the list's signals while it lasts.
  const QSignalBlocker blocker(FOut12vMode);
  // Stored modes start at 1, so a stored 1 selects item 0. A stored 0 gives index -1, which leaves
  // the list with no current item.
  FOut12vMode->setCurrentIndex(AIOVar(FLogic, avOut12vType).IntValue() - 1);
  // The caption, list and unit of the limit are shown or hidden together, as the model decides.
  const bool limit = FModel.Out12vLimitVisible();
  for (QWidget* w : {static_cast<QWidget*>(FOut12vLimitCaption),
                     static_cast<QWidget*>(FOut12vLimit), static_cast<QWidget*>(FOut12vLimitUnit)})
    w->setVisible(limit);
}

void TInOutFrame::ShowOut12vLimit() {
  const QSignalBlocker blocker(FOut12vLimit);
  // The model converts the stored limit into an item index.
  FOut12vLimit->setCurrentIndex(FModel.Out12vLimitItem());
}

void TInOutFrame::ShowInputMarks() {
  for (int i = 0; i < 4; ++i) {
    TInputRow& row = FInputs[static_cast<std::size_t>(i)];
    // The model numbers inputs from 1, and the loop index from 0.
    const TPageInOut::TInputMark mark = FModel.InputMark(i + 1);
    // The text follows the input's mode as well as its value.
    row.Volts->setText(Text(AIOVar(FLogic, AIOAt(avRealAnalogInput1, i)).Formatted()));
    const QString style = ColorStyle(mark.Color);
    // Style sheets are parsed on every change: set only what differs.
    if (row.Volts->styleSheet() != style) row.Volts->setStyleSheet(style);
    if (row.Mark->styleSheet() != style) row.Mark->setStyleSheet(style);
    // The label text and its visibility both come from the mark, so a hidden mark still keeps its
    // colour.
    row.Mark->setText(Text(mark.Label));
    row.Mark->setVisible(mark.LabelVisible);
  }
}

void TInOutFrame::ShowLamp() {
  const TPageInOut::TLamp lamp = FModel.Out12vLamp();
  FOut12vLamp->setText(Text(lamp.Text));
  // The palette starts from the parent's each time, so a lamp that stops being red goes back to
  // the normal colours. Auto-fill, set when the lamp was built, makes the Window colour paint.
  QPalette palette = FOut12vLamp->parentWidget()->palette();
  if (lamp.Red) {
    palette.setColor(QPalette::Window, Qt::red);
    palette.setColor(QPalette::WindowText, Qt::white);
  }
  FOut12vLamp->setPalette(palette);
}

void TInOutFrame::FillLists() {
  for (int i = 0; i < 4; ++i)
    SetComboItems(*FInputs[static_cast<std::size_t>(i)].Mode, TPageInOut::InputModeItems(i + 1));
  SetComboItems(*FOut12vMode, TPageInOut::Out12vModeItems());
  // Limit items are added only on the first call, so retranslation leaves their texts as they are.
  if (FOut12vLimit->count() == 0)
    for (const std::string& item : TPageInOut::Out12vLimitItems())
      FOut12vLimit->addItem(Text(item));
}

void TInOutFrame::RetranslateUI() {
  // The lists are filled again so their texts follow the current language. Because of this, the
  // constructor fills them twice.
  FillLists();
  FInputsGroup->setTitle(Tr("Inputs"));
  FOutputsGroup->setTitle(Tr("Outputs"));
  FOut12vGroup->setTitle(Tr("12V output"));
  for (int i = 0; i < 4; ++i)
    FInputs[static_cast<std::size_t>(i)].Caption->setText(
        Text(trel::Tr("Analog input") + " " + std::to_string(i + 1) + ":"));
  for (int i = 0; i < 2; ++i)
    FOutputCaptions[static_cast<std::size_t>(i)]->setText(
        Text(trel::Tr("Analog output") + " " + std::to_string(i + 1) + ":"));
  FOut12vModeCaption->setText(Tr("Mode:"));
  FOut12vLimitCaption->setText(Tr("Tred >"));
  FOut12vLimitUnit->setText(Text(TPageInOut::Out12vLimitUnit()));
  FOut12vLampCaption->setText(Tr("State:"));
  // A hint whose variable has no matching "Combo" child sets no tooltip.
  for (const TPageInOut::THint& hint : TPageInOut::Hints())
    if (auto* control = findChild<QWidget*>(QString("Combo") + hint.Variable))
      control->setToolTip(HintText(hint.Text));
  // The lamp takes the text of the last hint in the list.
  FOut12vLamp->setToolTip(HintText(TPageInOut::Hints().back().Text));
  // Mode and limit are shown again after the refill so the lists match the stored values.
  ShowOut12vMode();
  ShowOut12vLimit();
}

void TInOutFrame::UpdateCyclicValues() {
  // Each cycle repaints only the marks and the lamp; the lists are synced through their bindings
  // and UpdateUI.
  ShowInputMarks();
  ShowLamp();
}

void TInOutFrame::UpdateUI(bool PageActive) {
  // The model is always told whether the page is active; the widgets are refreshed only when it
  // is.
  FModel.UpdateUI(PageActive);
  if (!PageActive) return;
  ShowOut12vMode();
  ShowOut12vLimit();
  UpdateCyclicValues();
}

}  // namespace trel::ui
