#pragma once

// An injector's time in the readings panel: the filled share of the width
// in the palette's highlight colour over its base colour, the time written
// across it.
//
// Drawn by hand rather than by the style's progress bar: the times change
// with every reading, five times a second for every cylinder, and the
// style's gradients and stripes cost more than all the rest of the panel's
// repaint while telling the fitter nothing more. A value and text given
// again change nothing and cost no paint.

#include <QString>
#include <QWidget>

namespace trel::ui {

class TReadingsBar : public QWidget {
  Q_OBJECT
 public:
  explicit TReadingsBar(QWidget* Parent = nullptr);

  int Minimum() const { return FMinimum; }
  int Maximum() const { return FMaximum; }
  void SetRange(int Minimum, int Maximum);
  int Value() const { return FValue; }
  const QString& Text() const { return FText; }
  // The length and the text together: one repaint, none when both stay.
  void SetValue(int Value, const QString& Text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  int FilledWidth(int Inner) const;

  int FMinimum = 0;
  int FMaximum = 100;
  int FValue = 0;
  QString FText;
};

}  // namespace trel::ui
