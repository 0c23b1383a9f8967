/*
 * Builds the analog in/out pages and the parts they share. AddInOutPages creates the control frame
 * and one emulation frame per channel and registers each with the window. SettingsButton,
 * SettingsButtonsRow and HintText give every page the same right-aligned settings buttons and
 * translated hint tool tips.
 */
#include "ui/pages/InOutPages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>
#include <string>

#include "app/bindings/BindingRegistry.h"
#include "app/i18n/Translator.h"
#include "ui/pages/InOutEmulationFrame.h"
#include "ui/pages/InOutFrame.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtActions.h"

namespace trel::ui {

void AddInOutPages(TFormMainTrelMorlo& Window, TLogic& Logic, TQtBindControls& Controls) {
  TQtActions& actions = Window.QtActions();
  // The frame is created with no parent widget. RegisterPage gets it twice, once as the widget and
  // once as the page interface, because the frame is both.
  auto* control = new TInOutFrame(Logic, Controls, actions);
  Window.RegisterPage(*control, *control);
  // The channels are numbered 1 and 2, so two emulation pages are registered after the control
  // page.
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
  // The minimum width is one and a half times the width of "Standard" in the button's font. For
  // example, if that word measures 60 pixels, the button is at least 90 pixels wide.
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance("Standard") * 3 / 2);
  // A tool button takes the action's text and state but not its
  // visibility.
  button->setVisible(Action.isVisible());
  // Visibility is read again on each change signal of the action. The button is the connection's
  // context, so Qt drops the connection when the button is destroyed.
  QObject::connect(&Action, &QAction::changed, button,
                   [button, &Action] { button->setVisible(Action.isVisible()); });
  return button;
}

QWidget* SettingsButtonsRow(QWidget& Page, TQtActions& Actions, const char* ObjectName,
                            std::initializer_list<const char*> ActionNames) {
  auto* panel = new QWidget(&Page);
  panel->setObjectName(ObjectName);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  // The stretch goes in before the buttons, so it pushes them against the right edge.
  row->addStretch(1);
  // Actions[name] is dereferenced without a check, so each name must be an action that TQtActions
  // holds.
  for (const char* name : ActionNames) row->addWidget(SettingsButton(*panel, *Actions[name]));
  return panel;
}

QString HintText(const char* Hint) { return QString::fromStdString(FormatHTMLHint(Tr(Hint))); }

}  // namespace trel::ui
