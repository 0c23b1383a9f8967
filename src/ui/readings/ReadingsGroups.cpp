/*
 * Builds header texts translated at display time, per-cylinder variable names, and a mask's bit
 * number.
 */
#include "ui/readings/ReadingsGroups.h"

#include <bit>
#include <cstdio>

#include "app/i18n/Translator.h"

namespace trel::ui {

std::string TCaption::Text() const {
  // No msgid: the suffix alone, untranslated.
  if (Source.empty()) return Suffix;
  std::string text = Tr(Source);
  if (!Args.empty()) {
    std::vector<std::string> args;
    args.reserve(Args.size());
    for (const std::string& arg : Args) args.push_back(Tr(arg));
    text = FormatMessage(text, args);
  }
  return text + Suffix;
}

std::string CylinderVariableName(const char* Pattern, int Cylinder) {
  char name[64];
  // Names past 63 characters are cut short.
  std::snprintf(name, sizeof name, Pattern, Cylinder);
  return name;
}

// bit_width(8) is 4, giving 3; a zero mask gives -1.
int MaskBitNumber(std::uint32_t Mask) { return static_cast<int>(std::bit_width(Mask)) - 1; }

}  // namespace trel::ui
