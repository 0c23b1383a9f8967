#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace trel {

// Long and short text of one identification code (kit type, application type ...).
// A null Short means the short text equals the long one.
struct TIdentCodeText {
  const char* Long;
  const char* Short = nullptr;

  const char* Text(bool shortForm) const { return shortForm && Short ? Short : Long; }
};

// Code-indexed table of identification texts. Codes outside the table are not
// an error: devices fresh from production or newer than this program report
// them, and they are shown with an error marker instead.
class TIdentCodeTable {
 public:
  constexpr TIdentCodeTable(std::span<const TIdentCodeText> entries, const char* unknownFormat)
      : FEntries(entries), FUnknownFormat(unknownFormat) {}

  std::size_t Count() const { return FEntries.size(); }
  bool Contains(int code) const { return code >= 0 && static_cast<std::size_t>(code) < FEntries.size(); }

  // The code's text, or the unknown-format text ("ERROR[%d]") of the code.
  std::string Text(int code, bool shortForm) const;

  // The first code whose short text equals the given text.
  std::optional<int> FindShort(std::string_view text) const;

 private:
  std::span<const TIdentCodeText> FEntries;
  const char* FUnknownFormat;
};

}  // namespace trel
