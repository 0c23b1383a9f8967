/*
 * Builds the trouble-codes widget and its check-engine lamp, then keeps both in step with
 * TOBDTroubleCodesPage. The constructor lays out the indicator row, the two memos side by side and
 * the button row, then sets every text once before the page is shown. Each refresh path
 * (RetranslateUI, UpdateCyclicValues, UpdateUI on an active page) lets the model update first and
 * then copies its memos and indicators into the widgets through ShowMemos and ShowIndicators,
 * which write only texts that differ. Label and group texts are kept as untranslated sources in
 * FLabels and FGroups so that a language change can set them again.
 */
#include "ui/pages/OBDTroubleCodesFrame.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/Translator.h"
#include "ui/window/QtActions.h"

namespace trel::ui {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// Joins the model's lines with newlines and adds none at the end; an empty vector gives an empty
// string, which clears the memo.
QString Joined(const std::vector<std::string>& Lines) {
  QStringList lines;
  for (const std::string& line : Lines) lines << Q(line);
  return lines.join('\n');
}

// Only a changed text is set again, so that the fitter's scroll position
// and selection survive the timer.
void SetText(QLabel* Label, const std::string& Text) {
  if (Label->text() != Q(Text)) Label->setText(Q(Text));
}

// The memo is read-only and unwrapped, in the system fixed-width font, so each model line stays
// one row, characters line up by width, and long lines scroll sideways.
QPlainTextEdit* CreateMemo(const char* Name, QWidget* Parent) {
  auto* memo = new QPlainTextEdit(Parent);
  memo->setObjectName(Name);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return memo;
}

}  // namespace

// ---------------------------------------------------------------------------
// The lamp.

TCheckEngineLamp::TCheckEngineLamp(QWidget* parent) : QWidget(parent) {
  // With a Fixed policy the layout gives the lamp its size hint (56 x 40), so it does not stretch
  // in its grid cell.
  setMinimumSize(40, 28);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TCheckEngineLamp::SetLit(bool Lit) {
  // An unchanged state returns before update(), so the lamp repaints only when the model's state
  // flips, not on every refresh.
  if (FLit == Lit) return;
  FLit = Lit;
  update();
}

void TCheckEngineLamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // An engine block seen from the side, in a 14 x 10 grid scaled to the widget.
  const QPolygonF outline({{1, 4},  {2, 4},  {2, 3},  {4, 3},  {4, 2},  {7, 2},  {7, 3},  {10, 3},
                           {11, 4}, {12, 4}, {12, 3}, {13, 3}, {13, 8}, {12, 8}, {12, 7}, {11, 7},
                           {9, 9},  {4, 9},  {3, 8},  {2, 8},  {2, 7},  {1, 7}});
  // Scaling maps outline units to pixels; at 56 x 40 one unit is 4 px wide and about 3.6 px high,
  // and the 0.4 pen width scales with it.
  painter.scale(width() / 14.0, height() / 11.0);
  const QColor lit(255, 176, 0);
  const QColor dark = palette().color(QPalette::Mid);
  // Lit uses an amber body with a darker amber edge; unlit takes the palette's Mid fill and Dark
  // edge, so the lamp follows the desktop theme.
  painter.setPen(QPen(FLit ? lit.darker(160) : palette().color(QPalette::Dark), 0.4));
  painter.setBrush(FLit ? lit : dark);
  painter.drawPolygon(outline);
}

// ---------------------------------------------------------------------------
// The page.

TOBDTroubleCodesFrame::TOBDTroubleCodesFrame(TLogic& Logic, TQtActions& Actions, QWidget* parent)
    : QWidget(parent), FModel(Logic) {
  setObjectName(TOBDTroubleCodesPage::kPageName);
  FCodesMemo = CreateMemo("MemoOBDTroubleCodes", this);
  FFreezeFrameMemo = CreateMemo("MemoOBDFreezeFrame", this);

  // Groups come from AddGroup so their titles are recorded for RetranslateUI; each title stays
  // empty until then.
  auto* codes = AddGroup(TrNoop("Trouble codes"));
  (new QVBoxLayout(codes))->addWidget(FCodesMemo);
  auto* freezeFrame = AddGroup(TrNoop("Freeze frame"));
  (new QVBoxLayout(freezeFrame))->addWidget(FFreezeFrameMemo);

  auto* memos = new QHBoxLayout;
  memos->addWidget(codes, 1);
  memos->addWidget(freezeFrame, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CreateIndicators());
  layout->addLayout(memos, 1);
  layout->addWidget(CreateButtons(Actions));
  // Labels and group titles are empty until this first RetranslateUI, which also draws the model's
  // memos and indicators.
  RetranslateUI();
  ShowIndicators();
}

// The label is created empty; its source text is stored and set by RetranslateUI, so each label
// must be added before that call.
QLabel* TOBDTroubleCodesFrame::AddLabel(const char* Text, QWidget* Parent) {
  auto* label = new QLabel(Parent);
  FLabels.emplace_back(label, Text);
  return label;
}

// Value fields are not stored for translation: they show model texts. The minimum width of
// "PRESENT" plus 16 px keeps texts up to that width from resizing the field.
QLabel* TOBDTroubleCodesFrame::AddValue(const char* Name, QWidget* Parent) {
  auto* value = new QLabel(Parent);
  value->setObjectName(Name);
  value->setFrameShape(QFrame::StyledPanel);
  value->setFrameShadow(QFrame::Sunken);
  value->setAlignment(Qt::AlignCenter);
  value->setMinimumWidth(fontMetrics().horizontalAdvance("PRESENT") + 16);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return value;
}

QGroupBox* TOBDTroubleCodesFrame::AddGroup(const char* Title) {
  auto* group = new QGroupBox(this);
  FGroups.emplace_back(group, Title);
  return group;
}

// The lamp spans both rows in column 2 and the distance panel sits in column 3; column 4
// stretches, so these stay packed to the left.
QWidget* TOBDTroubleCodesFrame::CreateIndicators() {
  auto* panel = new QWidget(this);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);

  auto* codes = AddGroup(TrNoop("OBD trouble codes"));
  auto* grid = new QGridLayout(codes);
  FNumberOfCodes = AddValue("LabelOBDNumberOfTroubleCodes", codes);
  FFreezeFrame = AddValue("LabelOBDFreezeFrame", codes);
  grid->addWidget(AddLabel(TrNoop("Number of trouble codes:"), codes), 0, 0);
  grid->addWidget(FNumberOfCodes, 0, 1);
  grid->addWidget(AddLabel(TrNoop("Freeze frame:"), codes), 1, 0);
  grid->addWidget(FFreezeFrame, 1, 1);

  FLamp = new TCheckEngineLamp(codes);
  FLamp->setObjectName("LampOBDCheckEngine");
  FMilPanel = new QWidget(codes);
  FMilPanel->setObjectName("PanelOBDMilDistance");
  auto* mil = new QHBoxLayout(FMilPanel);
  mil->setContentsMargins(0, 0, 0, 0);
  FMilDistance = AddValue("LabelOBDMilDistance", FMilPanel);
  mil->addWidget(AddLabel(TrNoop("from"), FMilPanel));
  mil->addWidget(FMilDistance);
  mil->addWidget(AddLabel(TrNoop("[km]"), FMilPanel));
  grid->addWidget(FLamp, 0, 2, 2, 1, Qt::AlignCenter);
  grid->addWidget(FMilPanel, 0, 3, 2, 1, Qt::AlignVCenter);
  grid->setColumnStretch(4, 1);

  auto* jobs = AddGroup(TrNoop("Status"));
  auto* statuses = new QGridLayout(jobs);
  // rows and names are matched by index, and the loop below runs to 4, so a new status row needs
  // an entry in both arrays and a new bound.
  const std::pair<const char*, QLabel**> rows[] = {{TrNoop("Trouble codes"), &FTroubleCodesStatus},
                                                   {TrNoop("Pending codes"), &FPendingCodesStatus},
                                                   {TrNoop("Freeze frame"), &FFreezeFrameStatus},
                                                   {TrNoop("Clear errors"), &FClearErrorsStatus}};
  const char* names[] = {"LabelOBDTroubleCodesStatus", "LabelOBDPendingCodesStatus",
                         "LabelOBDFreezeFrameStatus", "LabelOBDClearErrorsStatus"};
  for (int i = 0; i < 4; ++i) {
    *rows[i].second = AddValue(names[i], jobs);
    // The four statuses form a two-by-two grid: i % 2 picks the row and i / 2 the column pair. For
    // example, i = 2 (Freeze frame) goes to row 0, label in column 2, value in column 3.
    statuses->addWidget(AddLabel(rows[i].first, jobs), i % 2, (i / 2) * 2);
    statuses->addWidget(*rows[i].second, i % 2, (i / 2) * 2 + 1);
  }
  row->addWidget(codes, 1);
  row->addWidget(jobs, 1);
  return panel;
}

// Each button takes its action as its default action, so text, icon, enabled state and triggering
// all come from the shared action named in the table.
QWidget* TOBDTroubleCodesFrame::CreateButtons(TQtActions& Actions) {
  auto* panel = new QWidget(this);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  const std::pair<const char*, const char*> buttons[] = {
      {"ButtonOBDReadErrors", "ActOBDReadErrors"},
      {"ButtonOBDClearErrors", "ActOBDClearErrors"},
      {"ButtonOBDAutoClear", "ActOBDAutoClear"}};
  for (const auto& [name, action] : buttons) {
    auto* button = new QToolButton(panel);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumWidth(120);
    button->setDefaultAction(Actions[action]);
    row->addWidget(button);
  }
  row->addStretch(1);
  return panel;
}

void TOBDTroubleCodesFrame::ShowMemos() {
  const QString codes = Joined(FModel.CodesMemo());
  if (FCodesMemo->toPlainText() != codes) FCodesMemo->setPlainText(codes);
  const QString frame = Joined(FModel.FreezeFrameMemo());
  if (FFreezeFrameMemo->toPlainText() != frame) FFreezeFrameMemo->setPlainText(frame);
  // Results of an earlier job are drawn on the button face, this job's on
  // the normal text background.
  const int greyed = FModel.MemosGreyed() ? 1 : 0;
  // FGreyedShown starts at -1, so the first call always sets the palettes; later calls change them
  // only when the greyed state flips.
  if (greyed == FGreyedShown) return;
  FGreyedShown = greyed;
  for (QPlainTextEdit* memo : {FCodesMemo, FFreezeFrameMemo}) {
    // A fresh copy of the frame's palette is used each time, so ungreying puts back the normal
    // Base colour.
    QPalette memoPalette = palette();
    if (greyed) memoPalette.setColor(QPalette::Base, palette().color(QPalette::Button));
    memo->setPalette(memoPalette);
  }
}

void TOBDTroubleCodesFrame::ShowIndicators() {
  SetText(FNumberOfCodes, FModel.NumberOfTroubleCodesText());
  SetText(FFreezeFrame, FModel.FreezeFrameText());
  FLamp->SetLit(FModel.CheckEngineLit());
  FMilPanel->setVisible(FModel.MilDistanceVisible());
  // The distance text is written only while the panel is visible; a hidden panel keeps its last
  // text.
  if (FModel.MilDistanceVisible()) SetText(FMilDistance, FModel.MilDistanceText());
  SetText(FTroubleCodesStatus, FModel.TroubleCodesStatus());
  SetText(FPendingCodesStatus, FModel.PendingCodesStatus());
  SetText(FFreezeFrameStatus, FModel.FreezeFrameStatus());
  SetText(FClearErrorsStatus, FModel.ClearErrorsStatus());
}

// The model is retranslated after the labels and before the memos and indicators are redrawn, so
// the redraw shows its new texts.
void TOBDTroubleCodesFrame::RetranslateUI() {
  for (const auto& [label, text] : FLabels) label->setText(Q(Tr(text)));
  for (const auto& [group, text] : FGroups) group->setTitle(Q(Tr(text)));
  FModel.RetranslateUI();
  ShowMemos();
  ShowIndicators();
}

void TOBDTroubleCodesFrame::UpdateCyclicValues() {
  FModel.UpdateCyclicValues();
  ShowMemos();
  ShowIndicators();
}

// The model learns of every activation change, but the widgets are refreshed only while the page
// is active.
void TOBDTroubleCodesFrame::UpdateUI(bool PageActive) {
  FModel.UpdateUI(PageActive);
  if (!PageActive) return;
  ShowMemos();
  ShowIndicators();
}

bool TOBDTroubleCodesFrame::SettingsAction(TSettingsButton Button, bool Perform) {
  return FModel.SettingsAction(Button, Perform);
}

}  // namespace trel::ui
