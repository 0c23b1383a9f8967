#pragma once

// What a binding needs of a control, and nothing more: properties and change
// events found by name, the control's name, parent chain, class and tag, and
// the item list of combo and list boxes. The bindings work against this
// interface only; the Qt front end implements it once over the meta-object
// system (properties and notify signals), the tests with a plain fake.
//
// Threads: every call is made on the user-interface thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace trel {

// What a property holds, as the bindings tell their handlers apart.
enum class TPropertyKind : std::uint8_t {
  pkInteger,
  pkFloat,
  pkEnumeration,  // an enumeration, booleans included; read and written as an integer
  pkText,
  pkOther,  // anything else (an object, a colour, a font ...)
};

// How a change event calls its handler.
enum class TEventKind : std::uint8_t {
  ekNone,         // no event of that name
  ekNotify,       // with the sender
  ekUpDownClick,  // with the sender and the button pressed
  ekOther,        // a signature the bindings cannot hook
};

// Kinds of controls the bindings treat specially.
enum class TControlKind : std::uint8_t {
  ckOther,
  ckComboBox,  // items, an item index and an edit text
  ckListBox,   // items and an item index
  ckCheckBox,  // its click handler must not run while a bound value is set
  ckPage,      // a page of the main window: a binding's default category
  ckMainWindow,
};

class IBindControl;

// The handler of one control event: the sender and, for an up-down click,
// the button (0 for plain notify events).
using TControlEvent = std::function<void(IBindControl& Sender, int Button)>;

// An object with named properties: a control, or an object reached through
// a control's property (the middle parts of a dotted property path).
class IBindObject {
 public:
  virtual ~IBindObject() = default;

  virtual std::string ClassName() const = 0;
  // The index of the property called Name, or -1 when there is none. Names
  // are matched exactly.
  virtual int PropertyIndex(std::string_view Name) const = 0;
  virtual TPropertyKind PropertyKind(int Index) const = 0;
  // The type's own name, for error messages.
  virtual std::string PropertyTypeName(int Index) const = 0;
  // Integer and enumeration properties (a boolean is 0 or 1).
  virtual std::int64_t GetInt(int Index) const = 0;
  virtual void SetInt(int Index, std::int64_t Value) = 0;
  virtual double GetFloat(int Index) const = 0;
  virtual void SetFloat(int Index, double Value) = 0;
  virtual std::string GetText(int Index) const = 0;
  virtual void SetText(int Index, const std::string& Value) = 0;
  // The object a property holds, when it holds one (null otherwise or when
  // it holds none right now).
  virtual IBindObject* PropertyObject(int Index) = 0;
};

class IBindControl : public IBindObject {
 public:
  // The event a check box runs when the user clicks it.
  static constexpr std::string_view kClickEvent = "OnClick";

  // May throw when the control cannot tell it.
  virtual std::string Name() const = 0;
  // The control that contains this one, or null.
  virtual IBindControl* Parent() const = 0;
  // A number the page gives the control; -1 keeps extra hints away.
  virtual int Tag() const = 0;
  virtual TControlKind Kind() const = 0;

  // Combo and list boxes; other controls have no items.
  virtual int ItemCount() const { return 0; }
  virtual std::string ItemText(int /*Index*/) const { return {}; }
  virtual int ItemIndex() const { return -1; }
  // A combo box's edit text.
  virtual std::string EditText() const { return {}; }

  // Change events by name. Event returns the installed handler (empty when
  // none); SetEvent replaces it (an empty handler removes it).
  virtual TEventKind EventKind(std::string_view Name) const = 0;
  virtual TControlEvent Event(std::string_view Name) const = 0;
  virtual void SetEvent(std::string_view Name, TControlEvent Handler) = 0;
};

}  // namespace trel
