/*
 * Runs the handler on each double-click and swallows that event; other events pass on.
 */
#include "ui/widgets/DoubleClickFilter.h"

#include <QEvent>

namespace trel::ui {

bool TDoubleClickFilter::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::MouseButtonDblClick) return QObject::eventFilter(Watched, Event);
  FOnDoubleClick();
  return true;
}

}  // namespace trel::ui
