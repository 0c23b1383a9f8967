/*
 * Looks up identification texts by code, using the unknown-code format outside the table, and
 * finds codes back from their short text.
 */
#include "devices/IdentCodeTable.h"

#include "devices/TextFormat.h"

namespace trel {

std::string TIdentCodeTable::Text(int code, bool shortForm) const {
  if (!Contains(code)) return StrFormat(RuntimeFormat(FUnknownFormat), code);
  return FEntries[static_cast<std::size_t>(code)].Text(shortForm);
}

std::optional<int> TIdentCodeTable::FindShort(std::string_view text) const {
  for (std::size_t i = 0; i < FEntries.size(); ++i)
    if (text == FEntries[i].Text(true)) return static_cast<int>(i);
  return std::nullopt;
}

}  // namespace trel
