/*
 * Builds the rows of configuration pages into grid layouts and keeps, for every visible text, a
 * setter that Retranslate runs again in the current language. Group starts a group box and its
 * grid; Panel or Into switch rows into a nested container until EndPanel returns to the group's
 * grid. Each row-making call takes the next free row and records it in FLastRow, where the Beside
 * methods, a captionless Lamp and Button add to that same row. Keep only stores a setter, so no
 * kept text shows until Retranslate first runs.
 */
#include "ui/pages/ConfigurationForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "app/i18n/Translator.h"

namespace trel::ui {

namespace {

// Called inside each kept setter, so every Retranslate looks the text up again.
QString Tr(const char* Text) { return QString::fromStdString(trel::Tr(Text)); }

// The part of a track bar's name after its prefix: TrBConfX and TbX give
// ConfX and X.
QString BaseName(const char* Name) {
  QString name = QString::fromLatin1(Name);
  if (name.startsWith("TrB")) return name.mid(3);
  if (name.startsWith("Tb")) return name.mid(2);
  return name;
}

}  // namespace

QGroupBox* TConfigForm::Group(QWidget& Parent, const char* Name, const char* Title) {
  auto* group = new QGroupBox(&Parent);
  group->setObjectName(Name);
  // The setter holds the Title pointer itself, so Title must stay valid as long as the form runs
  // its setters, as a string literal does.
  Keep([group, Title] { group->setTitle(Tr(Title)); });
  // Owner, grid and their group copies all move to the new box, closing any open panel; FLastRow
  // -1 means no row yet, which Button checks.
  FOwner = FGroup = group;
  FGrid = FGroupGrid = new QGridLayout(group);
  FGrid->setColumnStretch(1, 1);
  FLastRow = -1;
  return group;
}

QWidget* TConfigForm::Panel(const char* Name) {
  auto* panel = new QWidget(FGroup);
  panel->setObjectName(Name);
  FLastRow = NextRow();
  FGroupGrid->addWidget(panel, FLastRow, 0, 1, 4);
  Into(*panel);
  return panel;
}

void TConfigForm::Into(QWidget& Container) {
  FOwner = &Container;
  // No margins, so a panel's rows line up with the group's; FGroup and FGroupGrid stay as they are
  // for EndPanel.
  FGrid = new QGridLayout(&Container);
  FGrid->setContentsMargins(0, 0, 0, 0);
  FGrid->setColumnStretch(1, 1);
  FLastRow = -1;
}

void TConfigForm::EndPanel() {
  FOwner = FGroup;
  FGrid = FGroupGrid;
  // After Panel, the group grid's last row is the panel's own, so a following CheckBeside,
  // captionless Lamp or Button goes beside the panel.
  FLastRow = FGrid->rowCount() - 1;
}

// An empty grid gives row 0 whatever rowCount reports for it; otherwise the row after the last one
// used, e.g. rows 0 to 2 filled give 3.
int TConfigForm::NextRow() const { return FGrid->count() == 0 ? 0 : FGrid->rowCount(); }

// Made but not placed; callers put it in column 0. A Buddy lets the caption's shortcut and a
// screen reader lead to that control.
QLabel* TConfigForm::Caption(const char* Text, QWidget* Buddy) {
  auto* label = new QLabel(FOwner);
  if (Buddy) label->setBuddy(Buddy);
  Keep([label, Text] { label->setText(Tr(Text)); });
  return label;
}

QComboBox* TConfigForm::Combo(const char* Name, const char* Caption, const char* Unit,
                              const char* CaptionName) {
  auto* combo = new QComboBox(FOwner);
  combo->setObjectName(Name);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  FLastRow = NextRow();
  QLabel* caption = this->Caption(Caption, combo);
  if (CaptionName) caption->setObjectName(CaptionName);
  FGrid->addWidget(caption, FLastRow, 0);
  FGrid->addWidget(combo, FLastRow, 1);
  if (Unit) {
    QLabel* unit = Label(Unit);
    if (CaptionName) unit->setObjectName(QString(CaptionName) + "Unit");
    FGrid->addWidget(unit, FLastRow, 2);
  }
  return combo;
}

QCheckBox* TConfigForm::Check(const char* Name, const char* Caption, int Span) {
  auto* check = new QCheckBox(FOwner);
  check->setObjectName(Name);
  Keep([check, Caption] { check->setText(Tr(Caption)); });
  FLastRow = NextRow();
  // The default Span 3 covers columns 0 to 2, leaving column 3 free for CheckBeside or a Lamp.
  FGrid->addWidget(check, FLastRow, 0, 1, Span);
  return check;
}

void TConfigForm::Speak(QWidget& Control, const char* Name) {
  // Control is held by reference, so it must outlive every later Retranslate.
  Keep([&Control, Name] { Control.setAccessibleName(Tr(Name)); });
}

QCheckBox* TConfigForm::CheckBeside(const char* Name, const char* Caption) {
  auto* check = new QCheckBox(FOwner);
  check->setObjectName(Name);
  Keep([check, Caption] { check->setText(Tr(Caption)); });
  FGrid->addWidget(check, FLastRow, 3);
  return check;
}

QSlider* TConfigForm::TrackBar(const char* Name, const char* Caption, int Minimum, int Maximum,
                               int Step) {
  const QString base = BaseName(Name);
  // The bar, its buttons and its label are the group's own children, in a
  // row of the grid: a screen reader finds the caption of the bar (its
  // buddy) only among the bar's siblings.
  auto* line = new QHBoxLayout;
  auto* less = new QToolButton(FOwner);
  less->setObjectName("Btn" + base + "Less");
  less->setText("-");
  auto* slider = new QSlider(Qt::Horizontal, FOwner);
  slider->setObjectName(Name);
  slider->setRange(Minimum, Maximum);
  slider->setSingleStep(Step);
  slider->setPageStep(Step);
  // A drag is one edit, sent when the bar is let go, not one per pixel.
  slider->setTracking(false);
  auto* more = new QToolButton(FOwner);
  more->setObjectName("Btn" + base + "More");
  more->setText("+");
  auto* value = new QLabel(FOwner);
  value->setObjectName("Lbl" + base);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Wide enough for the sample text, so the label does not change width as its value's length
  // changes.
  value->setMinimumWidth(value->fontMetrics().horizontalAdvance("-000.0 %"));
  line->addWidget(less);
  line->addWidget(slider, 1);
  line->addWidget(more);
  line->addWidget(value);
  // While dragged, the label follows the bar; the value's own text comes
  // back when it is stored.
  QObject::connect(slider, &QSlider::sliderMoved, value,
                   [value](int Position) { value->setText(QString::number(Position)); });
  // "-" and "+" move the bar by one step, as its arrow keys do.
  QObject::connect(less, &QToolButton::clicked, slider,
                   [slider] { slider->triggerAction(QAbstractSlider::SliderSingleStepSub); });
  QObject::connect(more, &QToolButton::clicked, slider,
                   [slider] { slider->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
  // The caption's buddy is the slider; the two buttons get their own accessible names from the
  // same caption.
  FLastRow = NextRow();
  QLabel* caption = this->Caption(Caption, slider);
  Keep([less, more, Caption] {
    less->setAccessibleName(Tr(Caption) + " -");
    more->setAccessibleName(Tr(Caption) + " +");
  });
  FGrid->addWidget(caption, FLastRow, 0);
  FGrid->addLayout(line, FLastRow, 1, 1, 2);
  return slider;
}

QLabel* TConfigForm::Value(const char* Name, const char* Caption, const char* Unit) {
  auto* value = new QLabel(FOwner);
  value->setObjectName(Name);
  FLastRow = NextRow();
  FGrid->addWidget(this->Caption(Caption, nullptr), FLastRow, 0);
  FGrid->addWidget(value, FLastRow, 1);
  if (Unit) FGrid->addWidget(Label(Unit), FLastRow, 2);
  return value;
}

void TConfigForm::StyleLamp(QLabel& Lamp) {
  Lamp.setAlignment(Qt::AlignCenter);
  Lamp.setFrameShape(QFrame::Panel);
  Lamp.setFrameShadow(QFrame::Sunken);
  Lamp.setAutoFillBackground(true);
  Lamp.setMinimumWidth(Lamp.fontMetrics().horizontalAdvance("  0  "));
  // The fixed size keeps the lamp at its minimum width rather than stretching with its column; the
  // filled background lets a page colour it through the palette's Window colour.
  Lamp.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  Lamp.setText("-");
}

QLabel* TConfigForm::Lamp(const char* Name, const char* Caption) {
  auto* lamp = new QLabel(FOwner);
  lamp->setObjectName(Name);
  StyleLamp(*lamp);
  if (Caption) {
    FLastRow = NextRow();
    FGrid->addWidget(this->Caption(Caption, nullptr), FLastRow, 0);
    FGrid->addWidget(lamp, FLastRow, 1, Qt::AlignLeft);
  } else {
    FGrid->addWidget(lamp, FLastRow, 3);
  }
  return lamp;
}

QLineEdit* TConfigForm::Edit(const char* Name, const char* Caption) {
  auto* edit = new QLineEdit(FOwner);
  edit->setObjectName(Name);
  // At most eight digits wide; AlignLeft at the grid keeps it from stretching across column 1.
  edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance("00000000"));
  FLastRow = NextRow();
  FGrid->addWidget(this->Caption(Caption, edit), FLastRow, 0);
  FGrid->addWidget(edit, FLastRow, 1, Qt::AlignLeft);
  return edit;
}

QToolButton* TConfigForm::Button(const char* Name, const char* Caption) {
  auto* button = new QToolButton(FOwner);
  button->setObjectName(Name);
  Keep([button, Caption] { button->setText(Tr(Caption)); });
  // Beside the last row's control, or in a row of its own after a row
  // that fills every column.
  const bool besideFree =
      FLastRow >= 0 && !FGrid->itemAtPosition(FLastRow, 2) && !FGrid->itemAtPosition(FLastRow, 3);
  // Example: after a Combo without a unit, columns 2 and 3 of its row are empty, so the button
  // joins that row; after a Check of Span 3, column 2 is taken and the button starts a new row.
  if (!besideFree) FLastRow = NextRow();
  FGrid->addWidget(button, FLastRow, 2, 1, 2, Qt::AlignLeft);
  return button;
}

QLabel* TConfigForm::ValueBeside(const char* Name) {
  auto* value = new QLabel(FOwner);
  value->setObjectName(Name);
  FGrid->addWidget(value, FLastRow, 2, 1, 2);
  return value;
}

QLabel* TConfigForm::Label(const char* Caption, const char* Name) {
  auto* label = new QLabel(FOwner);
  if (Name) label->setObjectName(Name);
  Keep([label, Caption] { label->setText(Tr(Caption)); });
  return label;
}

void TConfigForm::Wide(QWidget* Widget) {
  FLastRow = NextRow();
  FGrid->addWidget(Widget, FLastRow, 0, 1, 4);
}

void TConfigForm::Retranslate() const {
  // Setters run in the order kept, so a later one for the same widget wins.
  for (const auto& set : FTexts) set();
}

}  // namespace trel::ui
