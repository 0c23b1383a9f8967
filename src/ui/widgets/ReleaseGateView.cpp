#include "ui/widgets/ReleaseGateView.h"

#include <QVariant>
#include <QWidget>

#include "app/pages/BaseView.h"

namespace trel::ui {

namespace {
// The hint the gate last gave, to tell it from the control's own.
constexpr const char* kGateHintProperty = "trelGateHint";
}  // namespace

void ShowReleaseGate(QWidget& Control, const TReleaseGate& Gate) {
  Control.setEnabled(Gate.Enabled);
  const QString previous = Control.property(kGateHintProperty).toString();
  const QString hint = QString::fromStdString(Gate.Hint);
  if (previous == hint) return;
  if (!hint.isEmpty())
    Control.setToolTip(hint);
  else if (Control.toolTip() == previous)
    Control.setToolTip({});
  Control.setProperty(kGateHintProperty, hint);
}

}  // namespace trel::ui
