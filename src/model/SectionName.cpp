/*
 * Maps section numbers to texts and back through the one table, kSectionNameTexts; any number past
 * the table reads as the empty text, as snUnknown does.
 */
#include "model/SectionName.h"

namespace trel {

std::string_view SectionName(TSectionName Section) {
  return Section < kSectionNameCount ? kSectionNameTexts[Section] : std::string_view{};
}

std::string InSection(TSectionName Section, std::string_view Name) {
  std::string text(SectionName(Section));
  text += ':';
  text += Name;
  return text;
}

// A linear search in section order; the empty text finds snUnknown.
std::optional<TSectionName> SectionFromName(std::string_view Text) {
  for (std::size_t i = 0; i < kSectionNameCount; ++i) {
    if (kSectionNameTexts[i] == Text) return static_cast<TSectionName>(i);
  }
  return std::nullopt;
}

}  // namespace trel
