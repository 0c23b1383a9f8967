/*
 * Fake bind objects and controls for binding tests. TFakeProperties implements the property side
 * of its Base interface over a vector of named properties, where a property's index is its
 * position in the vector. Each SetInt, SetFloat and SetText counts in Writes, and SetInt and
 * SetText also call the AfterSet hook. TFakeObject adds only a class name. TFakeControl adds name,
 * parent, kind, list items and a map of events, seeds properties by kind in its constructor, and
 * in AfterSet fires a check box's OnClick on "Checked" and then any EventOnSet. UserSetInt and
 * UserSetText write the slot directly, bypassing Writes and AfterSet, and then fire the given
 * event.
 */
#pragma once

// A control for binding tests: properties and events declared by the test,
// and the habits of the old widget set the bindings were written against
// (setting a check box's "Checked" runs its "OnClick").

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/bindings/BindControl.h"

namespace trel::test {

// Each property keeps one slot per value kind; GetInt/SetInt use Int, GetFloat/SetFloat use Float,
// GetText/SetText use Text, and PropertyObject returns Object.
struct TFakeProperty {
  std::string Name;
  TPropertyKind Kind = TPropertyKind::pkInteger;
  std::int64_t Int = 0;
  double Float = 0;
  std::string Text;
  IBindObject* Object = nullptr;
};

template <class Base>
class TFakeProperties : public Base {
 public:
  // The returned reference points into the vector, so a later AddProperty may reallocate it and
  // invalidate both the reference and earlier ones.
  TFakeProperty& AddProperty(std::string Name, TPropertyKind Kind) {
    TFakeProperty& p = FProperties.emplace_back();
    p.Name = std::move(Name);
    p.Kind = Kind;
    return p;
  }
  // Linear search in insertion order: for a duplicated name the first property wins, and an
  // unknown name throws out_of_range carrying the name.
  TFakeProperty& Property(std::string_view Name) {
    for (auto& p : FProperties)
      if (p.Name == Name) return p;
    throw std::out_of_range(std::string(Name));
  }
  // SetInt, SetFloat and SetText each add one here; UserSetInt and UserSetText change slots
  // without counting.
  int Writes = 0;  // property writes that reached the object

  // Returns -1 for an unknown name; ItemIndex and EditText rely on this to tell a missing
  // property.
  int PropertyIndex(std::string_view Name) const override {
    for (std::size_t i = 0; i < FProperties.size(); ++i)
      if (FProperties[i].Name == Name) return static_cast<int>(i);
    return -1;
  }
  // Every index-taking accessor goes through at(), so a bad index throws out_of_range.
  TPropertyKind PropertyKind(int Index) const override { return FProperties.at(Index).Kind; }
  std::string PropertyTypeName(int Index) const override {
    static const char* const names[] = {"Integer", "Double", "Boolean", "string", "TFont"};
    // The type name is picked by the kind's underlying number as a position in this table.
    return names[static_cast<int>(FProperties.at(Index).Kind)];
  }
  std::int64_t GetInt(int Index) const override { return FProperties.at(Index).Int; }
  void SetInt(int Index, std::int64_t Value) override {
    ++Writes;
    FProperties.at(Index).Int = Value;
    AfterSet(FProperties.at(Index).Name);
  }
  double GetFloat(int Index) const override { return FProperties.at(Index).Float; }
  // Unlike SetInt and SetText, a float write does not call AfterSet, so it fires no event.
  void SetFloat(int Index, double Value) override {
    ++Writes;
    FProperties.at(Index).Float = Value;
  }
  std::string GetText(int Index) const override { return FProperties.at(Index).Text; }
  void SetText(int Index, const std::string& Value) override {
    ++Writes;
    FProperties.at(Index).Text = Value;
    AfterSet(FProperties.at(Index).Name);
  }
  IBindObject* PropertyObject(int Index) override { return FProperties.at(Index).Object; }

 protected:
  // Called after integer and text writes with the property's name; the default does nothing.
  virtual void AfterSet(const std::string& /*Name*/) {}

 private:
  // A deque-like home: properties are added before any index is handed out.
  std::vector<TFakeProperty> FProperties;
};

class TFakeObject : public TFakeProperties<IBindObject> {
 public:
  explicit TFakeObject(std::string Class) : FClass(std::move(Class)) {}
  std::string ClassName() const override { return FClass; }

 private:
  std::string FClass;
};

class TFakeControl : public TFakeProperties<IBindControl> {
 public:
  TFakeControl(std::string Name, std::string Class, TControlKind Kind = TControlKind::ckOther,
               TFakeControl* Parent = nullptr)
      : FName(std::move(Name)), FClass(std::move(Class)), FKind(Kind), FParent(Parent) {
    // Every control gets Hint; combo and list boxes get ItemIndex at -1 (no selection), combo
    // boxes also Text, and check boxes Checked plus an OnClick event.
    AddProperty("Hint", TPropertyKind::pkText);
    if (Kind == TControlKind::ckComboBox || Kind == TControlKind::ckListBox)
      AddProperty("ItemIndex", TPropertyKind::pkInteger).Int = -1;
    if (Kind == TControlKind::ckComboBox) AddProperty("Text", TPropertyKind::pkText);
    if (Kind == TControlKind::ckCheckBox) {
      AddProperty("Checked", TPropertyKind::pkEnumeration);
      AddEvent("OnClick");
    }
  }

  // On an existing name only the kind changes; an assigned handler is kept.
  void AddEvent(std::string Name, TEventKind Kind = TEventKind::ekNotify) {
    FEvents[std::move(Name)].Kind = Kind;
  }
  // A fitter's change: the property takes the value, then the event runs.
  void UserSetInt(std::string_view Property, std::int64_t Value, std::string_view Event) {
    Prop(Property).Int = Value;
    Fire(Event);
  }
  void UserSetText(std::string_view Property, std::string Value, std::string_view Event) {
    Prop(Property).Text = std::move(Value);
    Fire(Event);
  }
  // Does nothing when the event is undeclared or has no handler; Button is passed on to the
  // handler.
  void Fire(std::string_view Event, int Button = 0) {
    const auto found = FEvents.find(std::string(Event));
    if (found != FEvents.end() && found->second.Handler) found->second.Handler(*this, Button);
  }
  TFakeProperty& Prop(std::string_view Name) { return Property(Name); }

  std::vector<std::string> Items;
  int TagValue = 0;
  // An event this control runs whenever a property is set (as most do).
  std::string EventOnSet;
  // When set, Name() throws, so a test can check how a caller copes with a control whose name
  // cannot be read.
  bool NameUnreadable = false;
  void SetName(std::string Name) { FName = std::move(Name); }

  std::string ClassName() const override { return FClass; }
  std::string Name() const override {
    if (NameUnreadable) throw std::runtime_error("no name");
    return FName;
  }
  IBindControl* Parent() const override { return FParent; }
  int Tag() const override { return TagValue; }
  TControlKind Kind() const override { return FKind; }
  int ItemCount() const override { return static_cast<int>(Items.size()); }
  std::string ItemText(int Index) const override {
    // An index outside the item list gives an empty string.
    return Index >= 0 && Index < ItemCount() ? Items[Index] : std::string();
  }
  int ItemIndex() const override {
    const int p = PropertyIndex("ItemIndex");
    // A control without an ItemIndex property reports -1.
    return p < 0 ? -1 : static_cast<int>(GetInt(p));
  }
  std::string EditText() const override {
    const int p = PropertyIndex("Text");
    return p < 0 ? std::string() : GetText(p);
  }
  TEventKind EventKind(std::string_view Name) const override {
    const auto found = FEvents.find(std::string(Name));
    // Undeclared events report ekNone.
    return found == FEvents.end() ? TEventKind::ekNone : found->second.Kind;
  }
  TControlEvent Event(std::string_view Name) const override {
    const auto found = FEvents.find(std::string(Name));
    return found == FEvents.end() ? TControlEvent() : found->second.Handler;
  }
  void SetEvent(std::string_view Name, TControlEvent Handler) override {
    // Assigning a handler to an undeclared name creates the event with the default kind ekNotify.
    FEvents[std::string(Name)].Handler = std::move(Handler);
  }

 protected:
  // The old widget set runs a check box's OnClick whenever Checked is set.
  void AfterSet(const std::string& Name) override {
    if (FKind == TControlKind::ckCheckBox && Name == "Checked") Fire("OnClick");
    // On a check box both fire when Checked is set: OnClick first, then EventOnSet.
    if (!EventOnSet.empty()) Fire(EventOnSet);
  }

 private:
  struct TEvent {
    TEventKind Kind = TEventKind::ekNotify;
    TControlEvent Handler;
  };
  std::string FName;
  std::string FClass;
  TControlKind FKind;
  TFakeControl* FParent;
  // Events are ordered by name.
  std::map<std::string, TEvent, std::less<>> FEvents;
};

}  // namespace trel::test
