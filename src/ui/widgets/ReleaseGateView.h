#pragma once

class QWidget;

namespace trel {
struct TReleaseGate;
}

namespace trel::ui {

// A control behind a firmware gate: enabled or not, and while closed the
// gate's hint ("Available from version: J") in place of its own, which
// comes back when the gate opens.
void ShowReleaseGate(QWidget& Control, const TReleaseGate& Gate);

}  // namespace trel::ui
