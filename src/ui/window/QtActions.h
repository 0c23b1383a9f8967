#pragma once

#include <QObject>
#include <map>
#include <string>

#include "app/controller/Action.h"

class QAction;

namespace trel::ui {

// Each of the controller's actions as a QAction that menus and buttons
// carry: caption, hint, shortcut, enabled, visible and checked follow the
// action whenever it changes; triggering the QAction executes the action.
class TQtActions : public QObject {
  Q_OBJECT
 public:
  explicit TQtActions(TActionList& Actions, QObject* parent = nullptr);
  ~TQtActions() override;

  // Throws std::logic_error for a name that is not in the list.
  QAction* operator[](const std::string& Name) const;
  // Captions of source-text actions are translated again.
  void Retranslate();

 private:
  void Sync(TAction& Action, QAction& Target);

  TActionList& FActions;
  std::map<std::string, QAction*, std::less<>> FByName;
};

}  // namespace trel::ui
