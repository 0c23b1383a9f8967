/*
 * Binds a page's table in one pass. Each row's variable and control are looked up by name, a
 * missing one throws EBindingError naming both, and the pair goes to the registry with the row's
 * property, options and change event.
 */
#include "app/bindings/BindingTable.h"

#include <string>

#include "app/bindings/BindControl.h"
#include "app/bindings/BindingRegistry.h"
#include "model/VariableList.h"

namespace trel {

void BindRows(std::span<const TBindingRow> Rows, const TVariableList& State,
              const TControlFinder& FindControl, TBindingRegistry& Registry) {
  for (const TBindingRow& row : Rows) {
    TVariable* variable = State.VariableByName(row.Variable);
    if (!variable)
      throw EBindingError("No variable " + std::string(row.Variable) + " for the control " +
                          std::string(row.Control));
    IBindControl* control = FindControl(row.Control);
    if (!control)
      throw EBindingError("No control " + std::string(row.Control) + " for the variable " +
                          std::string(row.Variable));
    // Rows are handed to the registry in table order, so when a later row throws, the earlier rows
    // have already been bound.
    Registry.Bind(*variable, *control, row.Property, row.Options, row.Event);
  }
}

}  // namespace trel
