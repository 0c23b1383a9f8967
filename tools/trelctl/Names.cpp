/*
 * Folds typed names to lower case, drops the section in front of a colon, and builds the refusal
 * shown when the connected ECU's firmware release lacks a variable.
 */
#include "Names.h"

#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::ctl {

std::string Lower(std::string_view Text) {
  std::string lower(Text);
  // Only ASCII A to Z change; every other byte, UTF-8 ones included, is kept as it is.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string_view BareName(std::string_view Name) {
  const std::size_t colon = Name.find(':');
  // With several colons only the first counts: "A:B:C" gives "B:C".
  return colon == std::string_view::npos ? Name : Name.substr(colon + 1);
}

std::string ReleaseLacks(const TModuleTrel& Module, const TVariable& Variable,
                         const std::string& Typed) {
  if (Module.CheckMinReleaseVersion(Variable.MinimumVersion())) return {};
  return FormatMessage(
      Tr("%s comes with release %s of the gas ECU firmware; the connected ECU has release %s"),
      {Typed, Variable.MinimumVersion(), Module.DeviceInfo().AppReleaseVersion().Formatted()});
}

}  // namespace trel::ctl
