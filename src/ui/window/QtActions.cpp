#include "ui/window/QtActions.h"

#include <QAction>
#include <QActionGroup>
#include <stdexcept>

#include "ui/window/Icons.h"

namespace trel::ui {
namespace {

// A caption that names its own shortcut ("Connect [Ctrl+R]") would show it
// twice in a menu, which prints the shortcut beside the text anyway. Only
// the action's own shortcut goes: "[F7]" on an action that has lost F7 to
// another layout stays, as the caption's translation wrote it.
QString MenuText(const QString& Caption, const QKeySequence& Shortcut) {
  const qsizetype open = Caption.lastIndexOf(" [");
  if (Shortcut.isEmpty() || open < 0 || !Caption.endsWith(']')) return Caption;
  const QString named = Caption.mid(open + 2, Caption.size() - open - 3);
  if (QKeySequence::fromString(named, QKeySequence::PortableText) != Shortcut) return Caption;
  return Caption.left(open);
}

}  // namespace

TQtActions::TQtActions(TActionList& Actions, QObject* parent) : QObject(parent), FActions(Actions) {
  std::map<int, QActionGroup*> groups;
  for (const auto& item : FActions.Items()) {
    TAction& action = *item;
    auto* target = new QAction(this);
    target->setObjectName(QString::fromStdString(action.Name()));
    // The controller's action decides the check state; Qt's own toggle
    // would run ahead of it.
    target->setCheckable(action.AutoCheck() || action.Checked());
    if (action.GroupIndex() != 0) {
      QActionGroup*& group = groups[action.GroupIndex()];
      if (!group) group = new QActionGroup(this);
      group->addAction(target);
    }
    connect(target, &QAction::triggered, this, [this, &action, target] {
      // Qt has toggled the check already; the action toggles its own state
      // and the mirror shows the result.
      action.Execute();
      Sync(action, *target);
    });
    action.OnChange.push_back([this, target](TAction& changed) { Sync(changed, *target); });
    FByName.emplace(action.Name(), target);
    Sync(action, *target);
  }
}

TQtActions::~TQtActions() {
  // The actions outlive the mirror only in tests; their listeners must not
  // reach QActions that are gone.
  for (const auto& item : FActions.Items()) item->OnChange.clear();
}

QAction* TQtActions::operator[](const std::string& Name) const {
  const auto it = FByName.find(Name);
  if (it == FByName.end()) throw std::logic_error("No QAction for " + Name);
  return it->second;
}

void TQtActions::Retranslate() {
  for (const auto& item : FActions.Items()) Sync(*item, *(*this)[item->Name()]);
}

void TQtActions::Sync(TAction& Action, QAction& Target) {
  const QString caption = QString::fromStdString(Action.Caption());
  const QKeySequence shortcut = QKeySequence::fromString(QString::fromStdString(Action.Shortcut()));
  Target.setText(MenuText(caption, shortcut));
  // A button's tip still names the key.
  const QString hint = QString::fromStdString(Action.Hint());
  Target.setToolTip(hint.isEmpty() ? caption : hint);
  Target.setStatusTip(hint);
  Target.setShortcut(shortcut);
  Target.setEnabled(Action.Enabled());
  Target.setVisible(Action.Visible());
  if (Action.Checked() && !Target.isCheckable()) Target.setCheckable(true);
  Target.setChecked(Action.Checked());
  Target.setIcon(ActionIcon(Action.Name(), Action.Image()));
}

}  // namespace trel::ui
