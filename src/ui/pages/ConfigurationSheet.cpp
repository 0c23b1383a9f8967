#include "ui/pages/ConfigurationSheet.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <algorithm>

namespace trel::ui {

TConfigSheet::TConfigSheet(QWidget* parent) : QScrollArea(parent), FContent(new QWidget(this)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The page's own colour, not the darker one of a scroll area.
  setBackgroundRole(QPalette::Window);
  viewport()->setBackgroundRole(QPalette::Window);
  new QVBoxLayout(FContent);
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
  const auto* layout = FContent->layout();
  const QMargins margins = layout->contentsMargins();
  const int gaps = layout->spacing() * std::max(0, int(FColumns.size()) - 1);
  return width + gaps + margins.left() + margins.right();
}

void TConfigSheet::Arrange(bool OneColumn) {
  FOneColumn = OneColumn;
  // A new layout each time: the groups stay children of the content, only
  // their places change.
  delete FContent->layout();
  auto* row = new QHBoxLayout(FContent);
  QVBoxLayout* column = nullptr;
  for (const auto& groups : FColumns) {
    if (!column || !OneColumn) {
      column = new QVBoxLayout;
      row->addLayout(column);
    }
    for (QWidget* group : groups) column->addWidget(group);
  }
  // Each column keeps its groups at the top, as tall as they need; what
  // is left of the width stays right.
  for (int i = 0; i < row->count(); ++i)
    if (auto* box = qobject_cast<QVBoxLayout*>(row->itemAt(i)->layout())) box->addStretch(1);
  row->addStretch(1);
}

void TConfigSheet::resizeEvent(QResizeEvent* Event) {
  QScrollArea::resizeEvent(Event);
  const bool oneColumn = FColumns.size() > 1 && viewport()->width() < ColumnsWidth();
  if (oneColumn != FOneColumn) Arrange(oneColumn);
}

}  // namespace trel::ui
