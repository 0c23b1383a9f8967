#pragma once

// The value of a readings cell: one line of text in the middle of the cell,
// on the panel's colour or on its own (a colour hook's answer).
//
// A QLabel asks for a layout pass over its whole group with every new text,
// and the readings change a few times a second in every cell: that pass cost
// more than painting the new values. This cell's size follows the widest
// text it has shown, so a new value of no greater width repaints the cell
// and nothing else.

#include <QString>
#include <QWidget>

namespace trel::ui {

class TReadingsText : public QWidget {
  Q_OBJECT
 public:
  explicit TReadingsText(QWidget* Parent = nullptr);

  const QString& Text() const { return FText; }
  // No repaint when the text stays; a relayout only when it is wider than
  // every text before.
  void SetText(const QString& Text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  QString FText;
  int FWidest = 0;
};

}  // namespace trel::ui
