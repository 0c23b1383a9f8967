// The handlers of a binding, chosen once when it is made: by the kind of the
// property's value, the options and the kind of control. The variable's
// side is read and written only through its own accessors and setters.

#include "app/bindings/Binding.h"
#include "model/BoolVariable.h"
#include "model/Formatting.h"
#include "model/StringVariable.h"
#include "model/Variable.h"

namespace trel {

namespace {

// Shared by both directions, so a missing option reads the same whichever handler is being chosen.
constexpr const char* kNoIntegerOption =
    "No required binding option specified for Integer property, use one of: boFormatted, "
    "boIntValue, boBoolValue";
constexpr const char* kNoFloatOption =
    "No required binding option specified for Float property, use one of: boDoubleValue";
constexpr const char* kNoEnumerationOption =
    "No required binding option specified for Enumeration property, use one of: boIntValue, "
    "boBoolValue";

// A boolean variable shows its enabled flag, any other its integer value.
std::int32_t BoolValueOf(const TVariable& Variable) {
  // Tested by dynamic type on every call, so any class derived from TBoolVariable is shown by its
  // flag.
  if (const auto* flag = dynamic_cast<const TBoolVariable*>(&Variable))
    return flag->Enabled() ? 1 : 0;
  return Variable.IntValue();
}

void SetBoolValue(TVariable& Variable, std::int64_t Value) {
  // Any non-zero value enables a boolean variable; other variables take the value cut to 32 bits.
  if (auto* flag = dynamic_cast<TBoolVariable*>(&Variable))
    flag->SetEnabled(Value != 0);
  else
    Variable.SetIntValue(static_cast<std::int32_t>(Value));
}

}  // namespace

bool TBinding::IsList() const {
  const TControlKind kind = FControl->Kind();
  return kind == TControlKind::ckComboBox || kind == TControlKind::ckListBox;
}

void TBinding::RequireStringVariable() const {
  // Runs when a handler is chosen, so a non-string variable fails when the binding is made, not at
  // each update; the static casts to TStringVariable rely on this check.
  if (!dynamic_cast<const TStringVariable*>(FVariable))
    throw EBindingError(
        FormatPlain("Unable to bind StringValue (read mode) for variable %s (%s), "
                    "it is not a %s",
                    FVariable->Name(), FVariable->ClassName(), "TStringVariable"));
}

std::string TBinding::UnknownNameMessage() const {
  return FormatPlain("Binding not implemented for property: %s of type: %s", FPropertyName,
                     FInstance->PropertyTypeName(FProperty));
}

void TBinding::InstallHandlers(std::string_view EventName) {
  // The checks run in a fixed order before any handler is set: boReadWrite without an event name
  // and boReadOnly with one are refused, as is an event the bindings cannot hook. A name the
  // control does not know (ekNone) is not refused; it only means no hook, so such a read-write
  // binding works one way.
  const std::string controlName = FControl->Name();
  if (FOptions.Contains(boReadWrite) && EventName.empty())
    throw EBindingError(
        FormatPlain("Error while binding %s to %s, with [boReadWrite] option and "
                    "unknown control OnChange event",
                    FVariable->Name(), controlName));
  if (FOptions.Contains(boReadOnly) && !EventName.empty())
    throw EBindingError(
        FormatPlain("Error while binding %s to %s, with [boReadOnly] option and "
                    "non-empty control OnChange event (%s)",
                    FVariable->Name(), controlName, EventName));
  const TEventKind event = EventName.empty() ? TEventKind::ekNone : FControl->EventKind(EventName);
  if (event == TEventKind::ekOther)
    throw EBindingError(FormatPlain("Unsupported event type %s (%s)", "other", EventName));
  const bool hook = FOptions.Contains(boReadWrite) && event != TEventKind::ekNone;
  // A binding without a property gets no variable-to-control handler here; that comes from
  // SetOnVariableChange, and until then UpdateControl does nothing for it.
  if (!HasProperty()) {
    // A custom binding: the caller's handler does the conversion.
    if (hook)
      Hook(EventName, [this](IBindControl& Sender, int Button) {
        // The custom handler learns of the change as crUserChange; the previous handler runs
        // afterwards whether or not a custom handler was set.
        if (FOnCustomControlChange)
          FOnCustomControlChange(TVariableChange{FControl, FVariable, {crUserChange}});
        if (FOnSavedControlChange) FOnSavedControlChange(Sender, Button);
      });
    return;
  }
  // With neither option, no variable-to-control handler is set and UpdateControl leaves the
  // control alone.
  if (FOptions.Contains(boReadOnly) || FOptions.Contains(boReadWrite))
    FOnVariableChange = ChooseVariableToControl();
  if (hook) Hook(EventName, ChooseControlToVariable(event));
}

// --- Variable to control.

TVariableChangeHandler TBinding::ChooseVariableToControl() {
  switch (FInstance->PropertyKind(FProperty)) {
    case TPropertyKind::pkInteger:
      return ChooseIntegerToControl();
    case TPropertyKind::pkFloat:
      if (!FOptions.Contains(boDoubleValue)) throw EBindingError(kNoFloatOption);
      return [this](const TVariableChange&) {
        FInstance->SetFloat(FProperty, FVariable->DoubleValue());
      };
    case TPropertyKind::pkEnumeration:
      return ChooseEnumerationToControl();
    case TPropertyKind::pkText:
      return ChooseTextToControl();
    case TPropertyKind::pkOther:
      break;
  }
  throw EBindingError(UnknownNameMessage());
}

TVariableChangeHandler TBinding::ChooseIntegerToControl() {
  TVariableChangeHandler set;
  const bool list = IsList();
  // The options are tried in a fixed order and the first that is set wins: boFormatted, then the
  // two array forms, then boIntValue or boBoolValue.
  if (FOptions.Contains(boFormatted)) {
    if (list)
      set = [this](const TVariableChange&) {
        // The item whose text equals the formatted value is selected: with items "10", "20", "50"
        // and text "20" the index is 1; the first match wins, and with none the index stays -1,
        // clearing the selection.
        const std::string& text = FVariable->Formatted();
        int index = -1;
        for (int i = 0, n = FControl->ItemCount(); i < n && index < 0; ++i)
          if (FControl->ItemText(i) == text) index = i;
        FInstance->SetInt(FProperty, index);
      };
    else
      set = [this](const TVariableChange&) {
        // A formatted text that is not a plain integer, such as "1.5", sets 0.
        FInstance->SetInt(FProperty, TextToIntDef0(FVariable->Formatted()));
      };
  } else if (FOptions.Contains(boIntArray) || FOptions.Contains(boDoubleArray)) {
    // Not in the table: no selection in a list, the first position elsewhere.
    const int absent = list ? -1 : 0;
    set = [this, absent](const TVariableChange&) {
      const int position = TablePosition();
      FInstance->SetInt(FProperty, position < 0 ? absent : position);
    };
  } else if (FOptions.Contains(boIntValue) || FOptions.Contains(boBoolValue)) {
    // With boOneBased the variable counts from 1 and the control from 0: a value of 3 shows as
    // position 2. The subtraction is made in 64 bits.
    const int shift = FOptions.Contains(boOneBased) ? 1 : 0;
    set = [this, shift](const TVariableChange&) {
      FInstance->SetInt(FProperty, std::int64_t{FVariable->IntValue()} - shift);
    };
  } else {
    throw EBindingError(kNoIntegerOption);
  }
  if (!FOptions.Contains(boDisabledItem)) return set;
  return [this, set](const TVariableChange& Change) {
    // A variable whose raw bytes are all 0xFF shows position 0 whatever the chosen form would
    // give; the control-to-variable side writes that fill back when position 0 is picked, so the
    // two stay paired.
    if (FVariable->RawDataContainsOnly(0xFF)) {
      FInstance->SetInt(FProperty, 0);
      return;
    }
    set(Change);
  };
}

TVariableChangeHandler TBinding::ChooseEnumerationToControl() {
  if (FOptions.Contains(boIntValue))
    return [this](const TVariableChange&) { FInstance->SetInt(FProperty, FVariable->IntValue()); };
  if (!FOptions.Contains(boBoolValue)) throw EBindingError(kNoEnumerationOption);
  if (FControl->Kind() != TControlKind::ckCheckBox)
    return
        [this](const TVariableChange&) { FInstance->SetInt(FProperty, BoolValueOf(*FVariable)); };
  // A check box runs its click handler when its state is set: the handler
  // is taken away meanwhile, so that only a fitter's click runs it.
  return [this](const TVariableChange&) {
    const std::string_view click = IBindControl::kClickEvent;
    // A check box without a click event is set directly.
    if (FControl->EventKind(click) == TEventKind::ekNone) {
      FInstance->SetInt(FProperty, BoolValueOf(*FVariable));
      return;
    }
    // The handler goes back on both paths, also when setting the state throws, so the check box
    // never stays without it.
    const TControlEvent saved = FControl->Event(click);
    FControl->SetEvent(click, nullptr);
    try {
      FInstance->SetInt(FProperty, BoolValueOf(*FVariable));
    } catch (...) {
      FControl->SetEvent(click, saved);
      throw;
    }
    FControl->SetEvent(click, saved);
  };
}

TVariableChangeHandler TBinding::ChooseTextToControl() {
  using TText = std::string (*)(const TVariable&);
  // Rows are tried in table order and the first option that is set wins: with boFormatted and
  // boVarUnit both set the formatted value is shown. Unit rows wrap the unit in brackets, so mm
  // shows as [mm].
  struct TTextRow {
    TBindOption Option;
    TText Text;
  };
  // clang-format off
  static constexpr TTextRow kTexts[] = {
      {boFormatted, [](const TVariable& v) { return v.Formatted(); }},
      {boVarUnit,   [](const TVariable& v) { return "[" + v.VarUnit() + "]"; }},
      {boDblUnit,   [](const TVariable& v) { return "[" + v.DblUnit() + "]"; }},
      {boVarDesc,   [](const TVariable& v) { return v.VarDesc(); }},
      {boVarHint,   [](const TVariable& v) { return v.VarHint(); }},
      {boVarExtra,  [](const TVariable& v) { return v.VarExtra(); }},
      {boDblDesc,   [](const TVariable& v) { return v.DblDesc(); }},
      {boDblHint,   [](const TVariable& v) { return v.DblHint(); }},
      {boDblExtra,  [](const TVariable& v) { return v.DblExtra(); }},
      {boStringValue, [](const TVariable& v) {
         return static_cast<const TStringVariable&>(v).StringValue(); }},
      {boIntAsString, [](const TVariable& v) { return std::to_string(v.IntValue()); }},
  };
  // clang-format on
  for (const TTextRow& row : kTexts) {
    if (!FOptions.Contains(row.Option)) continue;
    // Checked once here, before the handler whose cast depends on it is returned.
    if (row.Option == boStringValue) RequireStringVariable();
    return [this, text = row.Text](const TVariableChange&) {
      FInstance->SetText(FProperty, text(*FVariable));
    };
  }
  // boIntValue on a text property gets its own message pointing to boFormatted; any other leftover
  // set gets the general one.
  if (FOptions.Contains(boIntValue))
    throw EBindingError(
        FormatPlain("Unable to bind IntValue to property %s (%s), use boFormatted instead",
                    FPropertyName, FInstance->PropertyTypeName(FProperty)));
  throw EBindingError("Unsupported combination of binding options");
}

// --- Control to variable.

TControlEvent TBinding::ChooseControlToVariable(TEventKind Kind) {
  // Every handler hands the event on to the control's previous handler.
  const auto previous = [this](IBindControl& Sender, int Button) {
    if (FOnSavedControlChange) FOnSavedControlChange(Sender, Button);
  };
  switch (FInstance->PropertyKind(FProperty)) {
    case TPropertyKind::pkInteger:
      return ChooseIntegerToVariable(Kind);
    case TPropertyKind::pkFloat:
      if (!FOptions.Contains(boDoubleValue)) throw EBindingError(kNoFloatOption);
      return [this, previous](IBindControl& Sender, int Button) {
        const double value = FInstance->GetFloat(FProperty);
        Store([value](TVariable& v) { v.SetDoubleValue(value); });
        previous(Sender, Button);
      };
    case TPropertyKind::pkEnumeration:
      if (FOptions.Contains(boIntValue))
        return [this, previous](IBindControl& Sender, int Button) {
          const auto value = static_cast<std::int32_t>(FInstance->GetInt(FProperty));
          Store([value](TVariable& v) { v.SetIntValue(value); });
          previous(Sender, Button);
        };
      if (FOptions.Contains(boBoolValue))
        return [this, previous](IBindControl& Sender, int Button) {
          const std::int64_t value = FInstance->GetInt(FProperty);
          Store([value](TVariable& v) { SetBoolValue(v, value); });
          previous(Sender, Button);
        };
      throw EBindingError(kNoEnumerationOption);
    case TPropertyKind::pkText:
      return ChooseTextToVariable();
    case TPropertyKind::pkOther:
      break;
  }
  throw EBindingError(UnknownNameMessage());
}

TControlEvent TBinding::ChooseIntegerToVariable(TEventKind Kind) {
  const auto previous = [this](IBindControl& Sender, int Button) {
    if (FOnSavedControlChange) FOnSavedControlChange(Sender, Button);
  };
  const auto storeInt = [this](std::int32_t value) {
    Store([value](TVariable& v) { v.SetIntValue(value); });
  };
  TControlEvent set;
  if (FOptions.Contains(boFormatted)) {
    const TControlKind control = FControl->Kind();
    // Only combo and list boxes carry a formatted integer back; other control kinds throw when the
    // binding is made. An empty edit text stores 0.
    if (control == TControlKind::ckComboBox)
      set = [this, previous, storeInt](IBindControl& Sender, int Button) {
        const std::string text = FControl->EditText();
        storeInt(TextToIntDef0(text.empty() ? "0" : text));
        previous(Sender, Button);
      };
    else if (control == TControlKind::ckListBox)
      set = [this, previous, storeInt](IBindControl& Sender, int Button) {
        // The selected item's text is parsed; text that is not an integer stores 0.
        storeInt(TextToIntDef0(FControl->ItemText(FControl->ItemIndex())));
        previous(Sender, Button);
      };
    else
      throw EBindingError(
          FormatPlain("Unable to bind Formatted to property %s (%s), use boIntValue instead",
                      FPropertyName, FInstance->PropertyTypeName(FProperty)));
  } else if (FOptions.Contains(boIntArray) || FOptions.Contains(boDoubleArray)) {
    set = [this, previous](IBindControl& Sender, int Button) {
      // The control's position picks the table entry; a position outside stores the default, e.g.
      // -1 with table {10, 20, 50} and default index 1 stores 20.
      StoreTableEntry(static_cast<int>(FInstance->GetInt(FProperty)));
      previous(Sender, Button);
    };
  } else if (FOptions.Contains(boIntValue) || FOptions.Contains(boBoolValue)) {
    // An up-down click stores the position as it is.
    const int shift = Kind == TEventKind::ekNotify && FOptions.Contains(boOneBased) ? 1 : 0;
    set = [this, previous, storeInt, shift](IBindControl& Sender, int Button) {
      storeInt(static_cast<std::int32_t>(FInstance->GetInt(FProperty) + shift));
      previous(Sender, Button);
    };
  } else {
    throw EBindingError(kNoIntegerOption);
  }
  if (!FOptions.Contains(boDisabledItem)) return set;
  return [this, set, previous](IBindControl& Sender, int Button) {
    // Non-zero positions go to the chosen handler, which already calls the previous one; position
    // 0 fills the raw bytes with 0xFF and calls it below, so it runs once on either path.
    if (FInstance->GetInt(FProperty) != 0) {
      set(Sender, Button);
      return;
    }
    // Skipped when the bytes are already all 0xFF, so picking position 0 again makes no new edit.
    if (!FVariable->RawDataContainsOnly(0xFF)) Store([](TVariable& v) { v.RawDataFillWith(0xFF); });
    previous(Sender, Button);
  };
}

TControlEvent TBinding::ChooseTextToVariable() {
  if (FOptions.Contains(boStringValue)) {
    RequireStringVariable();
    return [this](IBindControl& Sender, int Button) {
      const std::string text = FInstance->GetText(FProperty);
      Store([&text](TVariable& v) { static_cast<TStringVariable&>(v).SetStringValue(text); });
      if (FOnSavedControlChange) FOnSavedControlChange(Sender, Button);
    };
  }
  if (FOptions.Contains(boIntAsString))
    // The only handler that hands the event on to nobody.
    return [this](IBindControl&, int) {
      // Text that is not a plain decimal integer, e.g. "12a" or "", stores 0.
      const std::int32_t value = TextToIntDef0(FInstance->GetText(FProperty));
      Store([value](TVariable& v) { v.SetIntValue(value); });
    };
  throw EBindingError(
      FormatPlain("Unable to bind property %s for variable %s (%s), use boStringValue instead",
                  FPropertyName, FVariable->Name(), FVariable->ClassName()));
}

}  // namespace trel
