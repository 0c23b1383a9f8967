#pragma once

// The adapters of the program's Qt objects, one per object, made when first
// asked for and dropped when the object goes. The bindings hold plain
// references to adapters, so they must hear of a drop before it happens:
// OnControlDestroyed.
//
// One instance per program, on the user-interface thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>

#include "app/bindings/BindingTable.h"
#include "ui/widgets/QtBindControl.h"

class QObject;

namespace trel::ui {

class TQtBindControls {
 public:
  TQtBindControls();
  // Drops every adapter without calling OnControlDestroyed.
  ~TQtBindControls();
  TQtBindControls(const TQtBindControls&) = delete;
  TQtBindControls& operator=(const TQtBindControls&) = delete;

  // The adapter of Object, made on first use. Throws std::invalid_argument
  // for null. Not to be called for an object whose destruction has begun,
  // except for the very object OnControlDestroyed reports.
  TQtBindControl& Of(QObject* Object);
  // The adapter of Object when it has one; never makes one.
  TQtBindControl* Find(const QObject* Object) const;
  std::size_t Count() const { return FControls.size(); }

  // Called when an adapted object is being destroyed, before its adapter is
  // dropped; the adapter is still found by Of and Find during the call.
  // Adapters of the object's descendants are dropped first (deepest first),
  // each reported the same way, so that no adapter outlives its parent.
  // While the object is being destroyed only the adapter's identity, Name
  // and Tag are reliable: Qt has already taken the derived class away.
  std::function<void(IBindControl&)> OnControlDestroyed;

 private:
  void Destroyed(QObject* Object);
  void Drop(QObject* Object);

  std::unordered_map<const QObject*, std::unique_ptr<TQtBindControl>> FControls;
};

// The controls below Page by object name, for a binding table.
TControlFinder ControlsOf(QWidget& Page, TQtBindControls& Controls);

}  // namespace trel::ui
