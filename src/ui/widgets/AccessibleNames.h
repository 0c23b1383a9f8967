#pragma once

// What a screen reader (or a GUI test tool) hears of the program's controls.
//
// Qt names a control by its own text or by the label whose buddy it is;
// where neither exists it falls back to the title of the group box around
// it, so that four lists in one group were all called "Inputs". Pages give
// their controls buddies where a caption stands beside them; for the rest
// NameBoundControls names each control after the variable it is bound to.
//
// Controls that only show a value (the readings cells, a label bound to a
// reading) tell their value as the accessible value and are named after
// what they show, as a slider or a spin box is.

#include <QString>

class QWidget;

namespace trel {
class TBindingRegistry;
}

namespace trel::ui {

class TQtBindControls;

// Before the first window: lets value displays tell their value.
void InstallAccessibleValues();

// Marks a label as showing a value: its text becomes its accessible value
// and Name its accessible name.
void MarkValueLabel(QWidget& Label, const QString& Name);

// A value display's new text, told to a screen reader when one listens
// (nothing is done otherwise: the readings change many times a second).
void TellScreenReader(QWidget* Display, const QString& Value);

// Names every control below Root that Qt cannot name by itself after the
// description of the variable bound to it. A name given by hand is kept;
// one given here is renewed (after a change of language).
void NameBoundControls(QWidget& Root, const TBindingRegistry& Bindings,
                       const TQtBindControls& Controls);

// The controls below Root a fitter can change or read: what must carry a
// name (and the tests check).
bool IsNamedControl(const QWidget& Widget);

}  // namespace trel::ui
