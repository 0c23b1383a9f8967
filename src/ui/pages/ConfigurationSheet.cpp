#include "ui/pages/ConfigurationSheet.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <algorithm>

namespace trel::ui {

TConfigSheet::TConfigSheet(QWidget* parent)
    : QScrollArea(parent), FContent(new QWidget(this)), FGrid(new QGridLayout(FContent)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The page's own colour, not the darker one of a scroll area.
  setBackgroundRole(QPalette::Window);
  viewport()->setBackgroundRole(QPalette::Window);
  setWidget(FContent);
}

void TConfigSheet::SetColumns(std::vector<std::vector<QWidget*>> Columns) {
  FColumns = std::move(Columns);
  Arrange(false);
}

int TConfigSheet::ColumnsWidth() const {
  int width = 0;
  for (const auto& column : FColumns) {
    int widest = 0;
    for (const QWidget* group : column) widest = std::max(widest, group->sizeHint().width());
    width += widest;
  }
  const QMargins margins = FGrid->contentsMargins();
  const int gaps = FGrid->horizontalSpacing() * std::max(0, int(FColumns.size()) - 1);
  return width + gaps + margins.left() + margins.right();
}

void TConfigSheet::Arrange(bool OneColumn) {
  FOneColumn = OneColumn;
  for (const auto& column : FColumns)
    for (QWidget* group : column) FGrid->removeWidget(group);
  for (int c = 0; c < FGrid->columnCount(); ++c) FGrid->setColumnStretch(c, 0);
  for (int r = 0; r < FGrid->rowCount(); ++r) FGrid->setRowStretch(r, 0);
  int row = 0, lastRow = 0;
  int column = 0;
  for (const auto& groups : FColumns) {
    if (!OneColumn) row = 0;
    for (QWidget* group : groups) FGrid->addWidget(group, row++, OneColumn ? 0 : column);
    lastRow = std::max(lastRow, row);
    ++column;
  }
  // What is left of the width stays right, of the height below.
  const int columns = OneColumn ? 1 : int(FColumns.size());
  FGrid->setColumnStretch(columns, 1);
  FGrid->setRowStretch(lastRow, 1);
}

void TConfigSheet::resizeEvent(QResizeEvent* Event) {
  QScrollArea::resizeEvent(Event);
  const bool oneColumn = FColumns.size() > 1 && viewport()->width() < ColumnsWidth();
  if (oneColumn != FOneColumn) Arrange(oneColumn);
}

}  // namespace trel::ui
