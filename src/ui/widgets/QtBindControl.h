#pragma once

// A binding's view of one Qt object. Everything goes through the object's
// meta-object: properties through QMetaProperty, change events through its
// signals, the class through QMetaObject::className. Nothing here knows the
// widget classes beyond the few whose items, kinds or old-style names differ.

#include <QMetaObject>
#include <QMetaProperty>
#include <QVariant>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/bindings/BindControl.h"

class QObject;

namespace trel::ui {

class TQtBindControls;
class TEventRelay;

// Adapts one QObject (usually a widget) to IBindControl.
//
// Property names: a Qt property name is matched first, exactly; then the
// old page definitions' names (Checked, ItemIndex, Text, Position, Caption,
// Hint, Enabled, Visible) through a small alias table.
//
// Property indexes: 0 .. metaObject()->propertyCount()-1 are the object's Qt
// properties (inherited ones included, as QMetaObject numbers them). A name
// that is no property but the objectName of a direct child gets an index at
// or above propertyCount(): propertyCount() + the position of that name in
// this adapter's list of child names asked for so far. Such an index holds
// an object only (kind pkOther); PropertyObject finds the child by name each
// time it is asked, so a child created or renamed later is still found.
//
// Events: a signal's name ("toggled"), or a full signature
// ("valueChanged(int)"); "OnClick" means "clicked", "OnChange" means the
// notify signal of the USER property ("currentIndexChanged" for a combo
// box). An alias and the signal it stands for are the same event: they share
// one handler.
//
// The accessors throw std::out_of_range for an index PropertyIndex did not
// give, std::invalid_argument when a property cannot be read or written as
// asked (a read-only property, a child index).
class TQtBindControl final : public IBindControl {
 public:
  TQtBindControl(TQtBindControls& Owner, QObject& Object);
  ~TQtBindControl() override;
  TQtBindControl(const TQtBindControl&) = delete;
  TQtBindControl& operator=(const TQtBindControl&) = delete;

  QObject& Object() const { return FObject; }

  // IBindObject
  std::string ClassName() const override;
  int PropertyIndex(std::string_view Name) const override;
  TPropertyKind PropertyKind(int Index) const override;
  std::string PropertyTypeName(int Index) const override;
  std::int64_t GetInt(int Index) const override;
  void SetInt(int Index, std::int64_t Value) override;
  double GetFloat(int Index) const override;
  void SetFloat(int Index, double Value) override;
  std::string GetText(int Index) const override;
  void SetText(int Index, const std::string& Value) override;
  IBindObject* PropertyObject(int Index) override;

  // IBindControl
  std::string Name() const override;
  IBindControl* Parent() const override;
  int Tag() const override;
  TControlKind Kind() const override;
  int ItemCount() const override;
  std::string ItemText(int Index) const override;
  int ItemIndex() const override;
  std::string EditText() const override;
  TEventKind EventKind(std::string_view Name) const override;
  TControlEvent Event(std::string_view Name) const override;
  void SetEvent(std::string_view Name, TControlEvent Handler) override;

  // The dynamic properties a page gives its controls.
  static constexpr const char* kTagProperty = "tag";
  static constexpr const char* kPageProperty = "trelPage";

 private:
  friend class TQtBindControls;

  bool IsChildIndex(int Index) const;
  QMetaProperty Property(int Index) const;
  void Write(int Index, const QVariant& Value);
  bool SameHint(int Index, const QString& Text) const;
  // The method index of the signal Name stands for, or -1.
  int SignalIndex(std::string_view Name) const;

  TQtBindControls& FOwner;
  QObject& FObject;
  // Names of direct children asked for by PropertyIndex; see above.
  mutable std::vector<std::string> FChildNames;
  // One relay per hooked signal, by the signal's method index. The relays
  // are not children of the object: this adapter owns them and goes first.
  std::map<int, std::unique_ptr<TEventRelay>> FRelays;
  // The owner's watch on the object's destruction.
  QMetaObject::Connection FDestroyedWatch;
};

}  // namespace trel::ui
