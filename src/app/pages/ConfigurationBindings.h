#pragma once

// The gas ECU configuration pages' controls as one table: which variable a
// control shows and how (the binding kind), and for value lists the value
// standing for an item the control cannot show. Lists offer the items of
// the parameter's option list (OptionLists.h), so the pages, trelctl and a
// settings file are held to the same values.
//
// The same control (by object name) may sit on a page of the compact and
// of the simple layout; each page binds the rows whose controls it holds.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/bindings/BindingTypes.h"

namespace trel {

class IBindControl;
class TBindingRegistry;
class TVariableList;
struct TOptionList;

enum class TConfigBind : unsigned char {
  Index1,        // item index 0.. <-> value 1..
  Index,         // item index <-> value
  Text,          // the item whose text is the formatted value
  Text1,         // as Text, counted from one
  IntValues,     // item i <-> the i-th value of the option list (integers)
  DoubleValues,  // the same with fractional values
  Check,         // a check box's state <-> a flag
  Position,      // a track bar's position <-> the value
  Show,          // a label's caption shows the formatted value
  EditText,      // an edit box's text <-> a text variable
  Drawn,         // drawn by the page from the variable: lamps, the sequence label
  Chosen,        // shown like a value list (a text in an edit box); the page's
                 // own rule takes the fitter's choice
};

inline constexpr double kNoDefault = -1e300;

struct TConfigBindingRow {
  std::string_view Variable;  // its name in the gas ECU's user-interface state
  std::string_view Control;   // the control's object name
  TConfigBind Kind;
  bool DisabledItem = false;                // item 0 is "Disabled", stored as all 0xFF
  double Default = kNoDefault;              // value lists: the value a position outside
                                            // the list stands for (kNoDefault: the first)
  std::string_view ItemText = {};           // a marked "%s" text for every item but "Disabled"
  std::span<const char* const> Texts = {};  // marked item texts instead of the list's
  int Step = 1;                             // a track bar's step ("-", "+", page keys)
};

// Every row, in the order of the pages: Basic, Advanced, Extended.
std::span<const TConfigBindingRow> ConfigurationBindings();
const TConfigBindingRow* FindConfigurationBinding(std::string_view Control);

// The binding options of a kind (read-write kinds name their change event
// "OnChange", check boxes "OnClick").
TBindOptions ConfigBindOptions(const TConfigBindingRow& Row);
std::string_view ConfigBindProperty(TConfigBind Kind);

// The texts a list control offers, translated, and the values behind them
// (a list-bound row; empty for others).
std::vector<std::string> ConfigItemTexts(const TConfigBindingRow& Row);
std::vector<double> ConfigItemValues(const TConfigBindingRow& Row);
// The value behind item Item of a row's list; false without a row or outside
// the list.
bool ConfigItemValue(const TConfigBindingRow* Row, int Item, double& Value);
// The value a position outside the list stands for: the row's, else the
// first item's.
double ConfigDefaultValue(const TConfigBindingRow& Row);
// The option list behind a list row, or null.
const TOptionList* ConfigOptionList(const TConfigBindingRow& Row);

// Binds the rows whose controls FindControl finds (a page holds some of
// them); Drawn rows are left to the page, Chosen rows bound to show only. A row whose variable
// is missing raises EBindingError naming it. Returns the rows bound.
using TConfigControlFinder = std::function<IBindControl*(std::string_view Name)>;
std::vector<const TConfigBindingRow*> BindConfigurationRows(const TVariableList& State,
                                                            const TConfigControlFinder& FindControl,
                                                            TBindingRegistry& Registry);
// The same for another table of rows (a dialog's).
std::vector<const TConfigBindingRow*> BindConfigurationRows(std::span<const TConfigBindingRow> Rows,
                                                            const TVariableList& State,
                                                            const TConfigControlFinder& FindControl,
                                                            TBindingRegistry& Registry);

}  // namespace trel
