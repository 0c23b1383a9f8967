#pragma once

// The value axes of the program's charts.

#include <qnamespace.h>

class QChart;
class QValueAxis;

namespace trel::ui {

// A value axis on Side of Chart with its labels in Format ("%.1f").
QValueAxis* AddValueAxis(QChart& Chart, Qt::Alignment Side, const char* Format);

// From 0 to a little above Largest (at least Least), in round steps.
void SpanFromZero(QValueAxis& Axis, double Largest, double Least);

}  // namespace trel::ui
