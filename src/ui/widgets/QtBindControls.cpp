#include "ui/widgets/QtBindControls.h"

#include <QObject>
#include <QWidget>
#include <stdexcept>
#include <vector>

namespace trel::ui {

TQtBindControls::TQtBindControls() = default;

TQtBindControls::~TQtBindControls() = default;

TQtBindControl& TQtBindControls::Of(QObject* Object) {
  if (!Object) throw std::invalid_argument("No control for a null object");
  auto found = FControls.find(Object);
  if (found != FControls.end()) return *found->second;
  auto control = std::make_unique<TQtBindControl>(*this, *Object);
  // No context object: the adapter takes the connection away itself when it
  // is dropped, and this owner drops every adapter before it goes.
  control->FDestroyedWatch =
      QObject::connect(Object, &QObject::destroyed, [this](QObject* Gone) { Destroyed(Gone); });
  return *FControls.emplace(Object, std::move(control)).first->second;
}

TQtBindControl* TQtBindControls::Find(const QObject* Object) const {
  const auto found = FControls.find(Object);
  return found == FControls.end() ? nullptr : found->second.get();
}

void TQtBindControls::Destroyed(QObject* Object) {
  // A plain QObject deletes its children only after it has announced its own
  // end, and a child's adapter would then reach a parent already dropped.
  // So the descendants still adapted go first, deepest first; they are alive,
  // and if one is asked for again later it simply gets a fresh adapter.
  const QList<QObject*> descendants = Object->findChildren<QObject*>();
  for (auto it = descendants.rbegin(); it != descendants.rend(); ++it)
    if (FControls.contains(*it)) Drop(*it);
  Drop(Object);
}

void TQtBindControls::Drop(QObject* Object) {
  auto found = FControls.find(Object);
  if (found == FControls.end()) return;
  if (OnControlDestroyed) {
    // A copy, and a fresh look-up after: the callback may change both.
    const auto callback = OnControlDestroyed;
    callback(*found->second);
    found = FControls.find(Object);
    if (found == FControls.end()) return;
  }
  const std::unique_ptr<TQtBindControl> gone = std::move(found->second);
  FControls.erase(found);
}

TControlFinder ControlsOf(QWidget& Page, TQtBindControls& Controls) {
  return [&Page, &Controls](std::string_view Name) -> IBindControl* {
    QWidget* control = Page.findChild<QWidget*>(
        QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
    return control ? &Controls.Of(control) : nullptr;
  };
}

}  // namespace trel::ui
