/*
 * Shows two lists of OBD codes, those allowed and those chosen for automatic clearing, with a
 * column of buttons between them, an info grid below them and a warning panel above. Each button
 * or double-click sends the codes picked in one list to TOBDAutoClear and then has ShowLists
 * refill both lists from the model's rows. ShowState reads availability, the code limit and the
 * petrol warning from the model and always ends in ShowLists. TCodeRowDelegate draws each row from
 * the item data roles that FillList writes. Cyclic updates pass Force false, so the allowed list
 * is refilled only when the selection or the number of allowed codes has changed.
 */
#include "ui/dialogs/OBDAutoClearDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <utility>

#include "app/core/Logic.h"
#include "app/i18n/Translator.h"
#include "ui/window/QtActions.h"

namespace trel::ui {

namespace {

// Converts model text for Qt; fromStdString reads it as UTF-8.
QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// The roles start at Qt::UserRole so they never clash with Qt's own roles. FillList writes them
// and the delegate and PickedCodes read them.
enum TRowRole : int {
  // The numeric code that PickedCodes reads back.
  rrCode = Qt::UserRole,
  rrBold,         // prefix, code and ": "
  rrDescription,  // normal weight
  rrGreyed,       // an allowed code that is selected already
  rrSelectedList  // the description is drawn red instead of blue
};

const QColor kPickedBackground(255, 255, 0);
constexpr int kPreferredWidth = 1100;
constexpr int kPreferredHeight = 600;
const QColor kGreyed(128, 128, 128);

// Draws a row in two parts: the code in bold, the description in normal
// weight and its list's colour. A picked row has a yellow background and
// dark text whatever the theme, so that it reads the same everywhere.
class TCodeRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override {
    // This is the view's selection (the fitter's pick), not the model's Selected flag, which
    // rrGreyed carries.
    const bool picked = Option.state & QStyle::State_Selected;
    const bool greyed = Index.data(rrGreyed).toBool();
    const bool selectedList = Index.data(rrSelectedList).toBool();
    Painter->save();
    if (picked) Painter->fillRect(Option.rect, kPickedBackground);
    // On the yellow background the code is black in every theme; otherwise it takes the palette's
    // text colour.
    QColor codeColor = picked ? QColor(Qt::black) : Option.palette.color(QPalette::Text);
    QColor descColor = selectedList ? QColor(200, 0, 0) : QColor(0, 0, 255);
    // A Base colour with lightness below 128 means a dark theme, so lighter red or blue is used to
    // stay readable. Picked rows keep the dark shades because their background is yellow.
    if (!picked && Option.palette.color(QPalette::Base).lightness() < 128)
      descColor = selectedList ? QColor(255, 110, 110) : QColor(120, 160, 255);
    // Grey overrides both colours, even on a picked row.
    if (greyed) codeColor = descColor = kGreyed;
    QFont bold = Option.font;
    bold.setBold(true);
    // A 3 px inset on each side; sizeHint adds the same 6 px.
    const QRect area = Option.rect.adjusted(3, 0, -3, 0);
    const QString boldText = Index.data(rrBold).toString();
    Painter->setFont(bold);
    Painter->setPen(codeColor);
    Painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, boldText);
    // The description starts exactly where the bold text ends.
    const int offset = QFontMetrics(bold).horizontalAdvance(boldText);
    Painter->setFont(Option.font);
    Painter->setPen(descColor);
    Painter->drawText(area.adjusted(offset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      Index.data(rrDescription).toString());
    // The delegate paints the whole row itself, so it also draws the dotted focus frame.
    if (Option.state & QStyle::State_HasFocus) {
      Painter->setPen(QPen(Option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
      Painter->drawRect(Option.rect.adjusted(0, 0, -1, -1));
    }
    // Restoring keeps this row's font, pen and colours from leaking into the next row.
    Painter->restore();
  }

  // The width is the bold part plus the description plus one "x" of slack, plus 6 for the insets.
  // Giving each row its own width lets horizontal scrolling reach its end.
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QFont bold = Option.font;
    bold.setBold(true);
    const int width =
        QFontMetrics(bold).horizontalAdvance(Index.data(rrBold).toString()) +
        QFontMetrics(Option.font).horizontalAdvance(Index.data(rrDescription).toString() + "x");
    return {width + 6, QFontMetrics(bold).height() + 2};
  }
};

// Refills the rows in place: picked rows and the focused row stay where
// they are as long as the list is long enough.
void FillList(QListWidget& List, const std::vector<TOBDAutoClearRow>& Rows, bool SelectedList) {
  // Existing items are reused by index, which keeps their selection and focus; items are only
  // created past the current end.
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const TOBDAutoClearRow& row = Rows[i];
    QListWidgetItem* item = List.item(static_cast<int>(i));
    if (!item) item = new QListWidgetItem(&List);
    // A row with no description shows just Prefix and CodeText, with no trailing ": ".
    const std::string bold =
        row.Prefix + row.CodeText + (row.Description.empty() ? std::string() : ": ");
    item->setData(rrCode, row.Code);
    item->setData(rrBold, Q(bold));
    item->setData(rrDescription, Q(row.Description));
    // Both lists take the flag from the row; in the allowed list it marks a code that is already
    // chosen.
    item->setData(rrGreyed, row.Selected);
    item->setData(rrSelectedList, SelectedList);
    // What a screen reader and a copy see; the tip shows a description
    // that runs past the list's edge.
    item->setText(Q(bold + row.Description));
    item->setToolTip(item->text());
  }
  while (List.count() > static_cast<int>(Rows.size())) delete List.takeItem(List.count() - 1);
}

}  // namespace

// Returns an empty vector when no row is picked; callers still pass it to the model.
std::vector<std::uint16_t> TOBDAutoClearDialog::PickedCodes(const QListWidget& List) {
  std::vector<std::uint16_t> codes;
  // In row order, not in the order the fitter clicked them.
  for (int i = 0; i < List.count(); ++i)
    if (List.item(i)->isSelected())
      codes.push_back(static_cast<std::uint16_t>(List.item(i)->data(rrCode).toUInt()));
  return codes;
}

// The lists, buttons and labels are all built before RetranslateUI, which comes last.
TOBDAutoClearDialog::TOBDAutoClearDialog(TLogic& Logic, TOBDAutoClear& Model, TQtActions& Actions,
                                         std::function<void()> ClearCounters, QWidget* parent)
    : TSettingsDialog("DlgOBDAutoClear", TrNoop("Automatically clear OBD errors"), Logic, Actions,
                      parent),
      FModel(Model),
      FClearCounters(std::move(ClearCounters)) {
  // Lists and info sit in one widget so that ShowState can disable them with one call while the
  // warning panel, parented to the dialog, stays readable.
  FContent = new QWidget(this);
  FContent->setObjectName("PanelOBDAutoClearContent");
  auto* content = new QVBoxLayout(FContent);
  content->setContentsMargins(0, 0, 0, 0);
  content->addWidget(CreateLists(), 1);
  content->addWidget(CreateInfo());

  FUnavailablePanel = new QLabel(this);
  FUnavailablePanel->setObjectName("PanelOBDAutoClearUnavailable");
  FUnavailablePanel->setAlignment(Qt::AlignCenter);
  FUnavailablePanel->setFrameShape(QFrame::Box);
  FUnavailablePanel->setAutoFillBackground(true);
  // A fixed amber background with black text in every theme; setAutoFillBackground is what lets a
  // QLabel paint its Window colour.
  QPalette warning = FUnavailablePanel->palette();
  warning.setColor(QPalette::Window, QColor(255, 230, 160));
  warning.setColor(QPalette::WindowText, Qt::black);
  FUnavailablePanel->setPalette(warning);
  FUnavailablePanel->setMargin(8);

  // The warning sits above the content, and the content's stretch of 1 takes all spare height.
  Body().addWidget(FUnavailablePanel);
  Body().addWidget(FContent, 1);
  // Wide enough for most descriptions in both lists.
  ResizeWithinScreen({kPreferredWidth, kPreferredHeight});
  RetranslateUI();
}

QWidget* TOBDAutoClearDialog::CreateLists() {
  auto* panel = new QWidget(FContent);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  FAllowedList = new QListWidget(panel);
  FAllowedList->setObjectName("ListOBDAllowedCodes");
  FSelectedList = new QListWidget(panel);
  FSelectedList->setObjectName("ListOBDSelectedCodes");
  // Rows are measured one by one: sized like the first row, a longer
  // description was cut at the list's edge with no way to scroll to it.
  for (QListWidget* list : {FAllowedList, FSelectedList}) {
    // Shift and Ctrl picks span many rows, and PickedCodes collects all of them.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setItemDelegate(new TCodeRowDelegate(list));
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  }
  connect(FAllowedList, &QListWidget::itemDoubleClicked, this, [this] { Select(); });
  connect(FSelectedList, &QListWidget::itemDoubleClicked, this, [this] { RemoveSelected(); });

  auto* buttons = new QVBoxLayout;
  FSelectButton = AddButton("ButtonOBDSelect", TrNoop("-> Select ->"), panel);
  QPushButton* remove = AddButton("ButtonOBDRemoveSelected", TrNoop("Remove selected"), panel);
  QPushButton* removeAll = AddButton("ButtonOBDRemoveAll", TrNoop("Remove all"), panel);
  QPushButton* counters =
      AddButton("ButtonOBDClearCounters", TrNoop("Clear error counters"), panel);
  connect(FSelectButton, &QPushButton::clicked, this, [this] { Select(); });
  connect(remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(removeAll, &QPushButton::clicked, this, [this] { RemoveAll(); });
  // FClearCounters may be empty; the lists are redrawn either way.
  connect(counters, &QPushButton::clicked, this, [this] {
    if (FClearCounters) FClearCounters();
    ShowLists(true);
  });
  buttons->addStretch(1);
  // The outer stretches centre the buttons vertically, and 16 px sets the counters button apart.
  for (QPushButton* button : {FSelectButton, remove, removeAll}) buttons->addWidget(button);
  buttons->addSpacing(16);
  buttons->addWidget(counters);
  buttons->addStretch(1);

  QLabel* allowed = AddLabel(TrNoop("Allowed codes:"), panel);
  QLabel* selected = AddLabel(TrNoop("Selected codes:"), panel);
  // A screen reader names each list by the label above it.
  allowed->setBuddy(FAllowedList);
  selected->setBuddy(FSelectedList);
  grid->addWidget(allowed, 0, 0);
  grid->addWidget(selected, 0, 2);
  grid->addWidget(FAllowedList, 1, 0);
  grid->addLayout(buttons, 1, 1);
  grid->addWidget(FSelectedList, 1, 2);
  // Only columns 0 and 2 stretch, so the two lists share the width equally and the button column
  // keeps its natural size.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);
  return panel;
}

QWidget* TOBDAutoClearDialog::CreateInfo() {
  auto* panel = new QWidget(FContent);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  FMaxEntries = new QLabel(panel);
  FMaxEntries->setObjectName("LabelOBDMaxEntries");
  // The notice and the fixed "10" are shown and hidden together by ShowState.
  FMaxEntriesNotice = AddLabel(TrNoop("NOTICE! Newest firmware supports maximum codes:"), panel);
  FMaxEntriesNotice->setObjectName("LabelOBDMaxEntriesNotice");
  FPetrolWarning = AddLabel(TrNoop("NOTICE! Auto-Clear does not work on PETROL"), panel);
  FPetrolWarning->setObjectName("LabelOBDPetrolWarning");
  FPetrolWarning->setMargin(2);
  FMaxEntriesTen = new QLabel("10", panel);
  FMaxEntriesTen->setObjectName("LabelOBDMaxEntriesTen");
  grid->addWidget(AddLabel(TrNoop("Maximum number of selected codes:"), panel), 0, 0);
  grid->addWidget(FMaxEntries, 0, 1);
  grid->addWidget(FMaxEntriesNotice, 1, 0);
  grid->addWidget(FMaxEntriesTen, 1, 1);
  // The warning spans both rows of column 2; that column's stretch pushes it to the right edge.
  grid->addWidget(FPetrolWarning, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
  grid->setColumnStretch(2, 1);
  return panel;
}

// ---------------------------------------------------------------------------
// The selection.

void TOBDAutoClearDialog::Select() {
  // The model decides which picks it takes, for example against the limit; a changed selection
  // forces a refill of the allowed list.
  FModel.Select(PickedCodes(*FAllowedList));
  ShowLists(true);
}

void TOBDAutoClearDialog::RemoveSelected() {
  FModel.RemoveSelected(PickedCodes(*FSelectedList));
  ShowLists(true);
}

void TOBDAutoClearDialog::RemoveAll() {
  FModel.RemoveAll();
  ShowLists(true);
}

void TOBDAutoClearDialog::ShowLists(bool Force) {
  // Explaining every allowed code walks the description file, so the
  // allowed list is redrawn only when the selection or the list changed;
  // the selected list is short and also shows the counters.
  const std::vector<std::uint16_t> selection = FModel.Selection();
  const std::size_t allowedCount = FModel.AllowedCodes().size();
  // For example, a cyclic call with the same selection and the same number of allowed codes skips
  // the refill of the allowed list.
  if (Force || selection != FShownSelection || allowedCount != FShownAllowedCount) {
    FillList(*FAllowedList, FModel.AllowedRows(), false);
    FShownSelection = selection;
    FShownAllowedCount = allowedCount;
  }
  // The selected list is refilled on every call, so the counters it shows stay current.
  FillList(*FSelectedList, FModel.SelectedRows(), true);
  // A full selection takes no more codes: the allowed list looks it.
  QPalette allowed = FAllowedList->palette();
  // A full selection paints the allowed list in the Button colour instead of Base.
  allowed.setColor(QPalette::Base, FModel.SelectionFull() ? palette().color(QPalette::Button)
                                                          : palette().color(QPalette::Base));
  FAllowedList->setPalette(allowed);
  // The delegate reads palette and data at paint time, so both viewports are repainted after the
  // change.
  FAllowedList->viewport()->update();
  FSelectedList->viewport()->update();
  FSelectButton->setEnabled(FModel.SelectEnabled());
}

void TOBDAutoClearDialog::ShowState(bool Force) {
  const TOBDAutoClearAvailability availability = FModel.Availability();
  // Disabling FContent disables every list and button inside it; the hint then explains why.
  FContent->setEnabled(availability.Available);
  FContent->setToolTip(Q(availability.Hint));
  FUnavailablePanel->setVisible(!availability.PanelText.empty());
  // CRLF becomes LF so the label breaks each line once.
  FUnavailablePanel->setText(Q(availability.PanelText).replace("\r\n", "\n"));

  FMaxEntries->setText(QString::number(FModel.MaxEntries()));
  const bool notice = FModel.MaxEntriesNoticeVisible();
  FMaxEntriesNotice->setVisible(notice);
  FMaxEntriesTen->setVisible(notice);

  const bool petrol = FModel.PetrolWarningActive();
  // Starts from the dialog's palette each time, so clearing the warning brings back the normal
  // colours.
  QPalette warning = palette();
  if (petrol) {
    warning.setColor(QPalette::Window, palette().color(QPalette::Base));
    warning.setColor(QPalette::WindowText, Qt::red);
  }
  FPetrolWarning->setAutoFillBackground(petrol);
  FPetrolWarning->setPalette(warning);
  ShowLists(Force);
}

// ---------------------------------------------------------------------------
// The view.

void TOBDAutoClearDialog::Retranslated() { ShowState(true); }

void TOBDAutoClearDialog::UpdateCyclicValues() { ShowState(); }

void TOBDAutoClearDialog::UpdateUI(bool PageActive) {
  FModel.UpdateUI(PageActive);
  ShowState();
}

// When Perform is false only the model's answer is returned and nothing is redrawn.
bool TOBDAutoClearDialog::SettingsAction(TSettingsButton Button, bool Perform) {
  const bool done = FModel.SettingsAction(Button, Perform);
  if (Perform) ShowState(true);
  return done;
}

}  // namespace trel::ui
