#pragma once

// A page's bindings as a table: one row per bound control, holding the
// variable's name, the control's object name, the property, the options and
// the change event. A reviewer holds the table beside the page's
// description; the page binds the whole table in one call instead of
// writing value-to-control code.
//
// A row whose variable or control cannot be found is a fault of the page
// and raises EBindingError naming the row, when the page is built (so every
// page test finds it).

#include <functional>
#include <span>
#include <string_view>

#include "app/bindings/BindingTypes.h"

namespace trel {

class IBindControl;
class TBindingRegistry;
class TVariableList;

struct TBindingRow {
  std::string_view Variable;  // its name in the user-interface state
  std::string_view Control;   // the control's object name on the page
  std::string_view Property;  // "ItemIndex", "Checked", "Value", "Text" ...
  TBindOptions Options;
  std::string_view Event = {};  // the change event of a read-write row
};

// The page's control of that object name, or null.
using TControlFinder = std::function<IBindControl*(std::string_view Name)>;

void BindRows(std::span<const TBindingRow> Rows, const TVariableList& State,
              const TControlFinder& FindControl, TBindingRegistry& Registry);

}  // namespace trel
