#include "ui/pages/InOutPages.h"

#include <QAction>
#include <QToolButton>
#include <string>

#include "app/bindings/BindingRegistry.h"
#include "app/i18n/Translator.h"
#include "ui/pages/InOutEmulationFrame.h"
#include "ui/pages/InOutFrame.h"
#include "ui/window/MainWindow.h"

namespace trel::ui {

void AddInOutPages(TFormMainTrelMorlo& Window, TLogic& Logic, TQtBindControls& Controls) {
  TQtActions& actions = Window.QtActions();
  auto* control = new TInOutFrame(Logic, Controls, actions);
  Window.RegisterPage(*control, *control);
  for (int channel : {1, 2}) {
    auto* emulation = new TInOutEmulationFrame(Logic, Controls, actions, channel);
    Window.RegisterPage(*emulation, *emulation);
  }
}

QToolButton* SettingsButton(QWidget& Parent, QAction& Action) {
  auto* button = new QToolButton(&Parent);
  button->setObjectName(QString("Button") + Action.objectName());
  button->setDefaultAction(&Action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance("Standard") * 3 / 2);
  // A tool button takes the action's text and state but not its
  // visibility.
  button->setVisible(Action.isVisible());
  QObject::connect(&Action, &QAction::changed, button,
                   [button, &Action] { button->setVisible(Action.isVisible()); });
  return button;
}

QString HintText(const char* Hint) { return QString::fromStdString(FormatHTMLHint(Tr(Hint))); }

}  // namespace trel::ui
