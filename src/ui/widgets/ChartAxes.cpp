/*
 * Adds value axes to charts and spans them from zero to 10% above the largest value, but never
 * below Least, in rounded ticks.
 */
#include "ui/widgets/ChartAxes.h"

#include <QChart>
#include <QValueAxis>
#include <algorithm>

namespace trel::ui {

namespace {
constexpr double kHeadroom = 1.1;
constexpr int kTicks = 6;
}  // namespace

QValueAxis* AddValueAxis(QChart& Chart, Qt::Alignment Side, const char* Format) {
  auto* axis = new QValueAxis(&Chart);
  axis->setLabelFormat(Format);
  Chart.addAxis(axis, Side);
  return axis;
}

void SpanFromZero(QValueAxis& Axis, double Largest, double Least) {
  // With Largest 50 and Least 10 the top is 55 before rounding; with Largest 0 it is Least.
  Axis.setRange(0, std::max(Least, Largest * kHeadroom));
  Axis.setTickCount(kTicks);
  Axis.applyNiceNumbers();
}

}  // namespace trel::ui
