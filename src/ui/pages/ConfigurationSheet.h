#pragma once

#include <QScrollArea>
#include <vector>

namespace trel::ui {

// A sheet of a configuration page: its groups in columns, each column as
// wide as its lists need. Where the window is too narrow for the columns
// side by side the groups stand in one column, and the sheet scrolls down
// rather than sideways or cutting lists short.
class TConfigSheet : public QScrollArea {
 public:
  explicit TConfigSheet(QWidget* parent = nullptr);

  // The widget the groups are made in.
  QWidget& Content() const { return *FContent; }
  // The groups, column by column, top to bottom.
  void SetColumns(std::vector<std::vector<QWidget*>> Columns);
  bool OneColumn() const { return FOneColumn; }

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  int ColumnsWidth() const;
  void Arrange(bool OneColumn);

  QWidget* FContent;
  std::vector<std::vector<QWidget*>> FColumns;
  bool FOneColumn = false;
};

}  // namespace trel::ui
