/*
 * Shows a list of setting names in a modal dialog and reports the index the user takes. The
 * constructor fills the list and wires OK, Cancel and double click to accept or reject. OK stays
 * disabled until a row is selected, Chosen reads the selected row, and Choose runs the whole
 * dialog, allowing only one at a time.
 */
#include "ui/dialogs/ConfigSelectDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/i18n/Translator.h"

namespace trel::ui {

namespace {
QString Text(const std::string& Value) { return QString::fromStdString(Value); }
}  // namespace

TConfigSelectDialog::TConfigSelectDialog(const std::vector<std::string>& Items,
                                         const std::string& Caption, QWidget* parent)
    : QDialog(parent) {
  setObjectName(kName);
  setWindowTitle(Text(Tr("Select settings")));
  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel(Text(Caption), this);
  caption->setObjectName("LabelCaption");
  caption->setWordWrap(true);
  // An empty caption hides the line instead of leaving a blank row.
  caption->setVisible(!Caption.empty());
  layout->addWidget(caption);
  FList = new QListWidget(this);
  FList->setObjectName("ListSettings");
  for (const std::string& item : Items) FList->addItem(Text(item));
  // A screen reader names the list by its caption line, or by the dialog.
  caption->setBuddy(FList);
  FList->setAccessibleName(Caption.empty() ? windowTitle() : Text(Caption));
  layout->addWidget(FList, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(Text(Tr("OK")));
  buttons->button(QDialogButtonBox::Cancel)->setText(Text(Tr("Cancel")));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  // OK once an item is marked.
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setEnabled(false);
  connect(FList, &QListWidget::itemSelectionChanged, ok,
          [this, ok] { ok->setEnabled(Chosen() >= 0); });
  layout->addWidget(buttons);
}

int TConfigSelectDialog::Chosen() const {
  const QList<QListWidgetItem*> marked = FList->selectedItems();
  // Only the first selected row counts. With items A, B and C and B marked, the result is 1.
  return marked.isEmpty() ? -1 : FList->row(marked.front());
}

int TConfigSelectDialog::Choose(const std::vector<std::string>& Items, const std::string& Caption,
                                QWidget* parent) {
  // A second Choose while one is still running, for instance from a nested event loop, returns -1
  // at once without opening another list.
  static bool open = false;
  if (open) return -1;
  open = true;
  TConfigSelectDialog dialog(Items, Caption, parent);
  const bool taken = dialog.exec() == QDialog::Accepted;
  open = false;
  return taken ? dialog.Chosen() : -1;
}

}  // namespace trel::ui
