/*
 * Turns the verdict of CheckOption on a value for a gas ECU parameter into one translated
 * sentence, or an empty string when the value may be set. OptionRefusal runs the check, lets the
 * variable's own default pass a firmware-release gate, and formats one message per verdict.
 * HeldValueRefusal first maps the bytes a variable holds back onto a list item, then hands that
 * value to OptionRefusal. OptionContextOf fills the release letter and injector output count from
 * the connected module under the variables' atomic section.
 */
#include "app/files/OptionRefusal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Formatting.h"
#include "model/ScaledConversion.h"

namespace trel {

namespace {

// Only this many list values are spelled out; a list of 20 shows its first 12, then ", ... <last>
// (20 values)".
constexpr std::size_t kListedValues = 12;

std::string ListedValues(const TOptionList& List) {
  std::string text;
  for (std::size_t i = 0; i < List.Items.size() && i < kListedValues; ++i)
    text += (i ? ", " : "") + FloatToText(List.Items[i].Value);
  if (List.Items.size() > kListedValues)
    text += ", ... " + FloatToText(List.Items.back().Value) + " " +
            FormatMessage(Tr("(%s values)"), {std::to_string(List.Items.size())});
  return text;
}

// The variable's default, the value the ECU comes with.
bool IsDefault(const TVariable& Variable, double Value) {
  // Double parameters compare against DefaultDouble; every other type compares against DefaultInt
  // widened to double.
  const double standard = Variable.VariableType() == vtypeDoubleParam
                              ? Variable.DefaultDouble()
                              : static_cast<double>(Variable.DefaultInt());
  // The tolerance is relative above magnitude 1 and absolute below it: for a default of 400 any
  // value within 0.0004 counts, for a default of 0.5 only values within 0.000001.
  return std::fabs(Value - standard) <= 1e-6 * std::max(1.0, std::fabs(standard));
}

// The item of a list whose bytes Variable carries; the variable's value when
// none does (or it has no encoding of its own).
double ListedValueOf(const TOptionList& List, const TVariable& Variable) {
  const std::shared_ptr<const TScaledConversion>& encoding = Variable.ScaledConversion();
  if (!encoding) return Variable.DoubleValue();
  // The held raw number is compared with each item encoded under Refuse, and the first equal one
  // wins, so list order decides between items that share the same bytes.
  const std::int64_t raw = encoding->ReadRaw(Variable.RawData());
  for (const TOptionItem& item : List.Items) {
    try {
      if (encoding->RawOfValue(item.Value, TOutOfRange::Refuse).Raw == raw) return item.Value;
    } catch (const EVariableError&) {
      // An item beyond the bytes' range is not the one held.
    }
  }
  // No item matches these bytes, so the decoded value is used and the message names it as held.
  return Variable.DoubleValue();
}

}  // namespace

std::string OptionRefusal(const TOptionList& List, const TVariable& Variable, double Value,
                          const std::string& Shown, const std::string& Typed,
                          const TOptionContext& Context) {
  TOptionCheck check = CheckOption(List, Value, Context);
  // Only a LaterRelease verdict is dropped for the default; a default outside the list or range is
  // still refused.
  if (check.Verdict == TOptionVerdict::LaterRelease && IsDefault(Variable, Value)) check = {};
  switch (check.Verdict) {
    case TOptionVerdict::Taken:
      return {};
    case TOptionVerdict::KeptByEcu:
      return FormatMessage(Tr("%s cannot be set: the ECU keeps its own value"), {Shown});
    case TOptionVerdict::OutOfRange:
      return FormatMessage(Tr("%s takes a whole number from %s to %s, not %s"),
                           {Shown, FloatToText(List.Minimum), FloatToText(List.Maximum), Typed});
    case TOptionVerdict::NotListed:
      return FormatMessage(Tr("%s takes one of %s, not %s"), {Shown, ListedValues(List), Typed});
    case TOptionVerdict::LaterRelease:
      return FormatMessage(
          Tr("%s = %s comes with release %s of the gas ECU firmware; the connected ECU has "
             "release %s"),
          {Shown, Typed, std::string(1, check.Release), std::string(1, Context.Release)});
    case TOptionVerdict::AboveInjectorOutputs:
      return FormatMessage(Tr("%s = %s: the ECU has %s injector outputs"),
                           {Shown, Typed, std::to_string(Context.InjectorOutputs)});
  }
  // Reached only for a verdict outside the cases above, which then yields no refusal.
  return {};
}

std::string HeldValueRefusal(const TOptionList& List, const TVariable& Variable,
                             const std::string& Shown, const TOptionContext& Context) {
  // The typed text is the matched item's value, so the message names the listed value rather than
  // the decoded one.
  const double value = ListedValueOf(List, Variable);
  return OptionRefusal(List, Variable, value, Shown, FloatToText(value), Context);
}

TOptionContext OptionContextOf(TModuleTrel& Module) {
  TOptionContext context;
  // The module's identity and session variables are read under the shared lock, so release and
  // injector count come from one consistent moment.
  const std::lock_guard variables(TVariable::AtomicSection());
  // Without a compatible module or its identity data the context stays default-built and adds
  // nothing to the lists.
  if (!Module.ModuleCompatible() || !Module.DeviceInfo().HasInfoData()) return context;
  const std::string release = Module.DeviceInfo().AppReleaseVersion().Formatted();
  // Only a release formatted as a single letter is kept, upper-cased: "b" gives 'B', while "12" or
  // "AB" leave Release unset.
  if (release.size() == 1 && std::isalpha(static_cast<unsigned char>(release[0])))
    context.Release = static_cast<char>(std::toupper(static_cast<unsigned char>(release[0])));
  context.InjectorOutputs = Module.DevStateTrel().Var(tvSessionInjectorsCountHW).IntValue();
  return context;
}

}  // namespace trel
