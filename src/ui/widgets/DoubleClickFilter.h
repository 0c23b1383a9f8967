#pragma once

#include <QObject>
#include <functional>

namespace trel::ui {

// Runs a handler when the watched control is double-clicked (a label has
// no signal of its own for it). Install it on the control it belongs to,
// with that control as parent.
class TDoubleClickFilter : public QObject {
 public:
  TDoubleClickFilter(QObject* Parent, std::function<void()> OnDoubleClick)
      : QObject(Parent), FOnDoubleClick(std::move(OnDoubleClick)) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::function<void()> FOnDoubleClick;
};

}  // namespace trel::ui
