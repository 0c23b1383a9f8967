#pragma once

// What a screen reader hears of the controls of a page or dialog: each
// control a fitter can change or read needs a name, and no two shown
// controls may share one.

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "ui/widgets/AccessibleNames.h"

namespace trel::ui::test {

// What a screen reader says a control is: the label that names it (its
// buddy), else its own name. A list's own name is the item it shows (on this
// platform the label is found through the relation), so a list without a
// label has none.
inline QString SpokenName(QWidget& Widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&Widget);
  if (!accessible) return {};
  for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
    if (qobject_cast<QLabel*>(other->object())) return other->text(QAccessible::Name).trimmed();
  if (qobject_cast<QComboBox*>(&Widget)) return {};
  return accessible->text(QAccessible::Name).trimmed();
}

inline std::string Describe(const QWidget& Widget) {
  return std::string(Widget.metaObject()->className()) + " " + Widget.objectName().toStdString();
}

// The faults of Root's controls: a control without a name, a name that
// several shown controls share. Controls counts the named controls seen.
inline std::vector<std::string> NamingFaults(QWidget& Root, int* Controls = nullptr) {
  std::vector<std::string> faults;
  std::map<std::string, std::vector<std::string>> byName;
  for (QWidget* widget : Root.findChildren<QWidget*>()) {
    if (!IsNamedControl(*widget)) continue;
    if (Controls) ++*Controls;
    const QString name = SpokenName(*widget);
    if (name.isEmpty()) faults.push_back(Describe(*widget) + " has no name");
    // What is hidden (a gate, a sensor the car has not) is not heard.
    if (!name.isEmpty() && widget->isVisibleTo(&Root))
      byName[name.toStdString()].push_back(Describe(*widget));
  }
  for (const auto& [name, holders] : byName) {
    if (holders.size() < 2) continue;
    std::string list;
    for (const std::string& holder : holders) list += "\n  " + holder;
    faults.push_back("\"" + name + "\" names " + std::to_string(holders.size()) + " controls" +
                     list);
  }
  return faults;
}

}  // namespace trel::ui::test
