#pragma once

// A reader of GNU gettext ".mo" message catalogues. The program reads the
// catalogues itself rather than through the C library, so that switching the
// language works whatever locales the machine has installed (the C library
// ignores catalogues while the process runs under the "C" locale) and never
// touches the process-wide locale.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace trel {

// A catalogue file that cannot be used; the message names the file and fault.
class EMoCatalogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMoCatalog {
 public:
  TMoCatalog() = default;

  // The largest catalogue read; anything larger is not one of the program's.
  static constexpr std::size_t kMaxFileSize = 32 * 1024 * 1024;

  // Throws EMoCatalogError (and nothing else) for a missing, unreadable,
  // truncated or malformed file and for a catalogue whose texts are not in
  // UTF-8. No table or string of the file is read outside its bytes.
  static TMoCatalog LoadFromFile(const std::filesystem::path& file);
  static TMoCatalog LoadFromBytes(std::string_view bytes, const std::string& origin);

  // The translation of an English source text, or nullptr when the
  // catalogue has none. Context is the optional msgctxt.
  const std::string* Find(std::string_view msgid, std::string_view context = {}) const;

  std::size_t Size() const { return FEntries.size(); }
  bool Empty() const { return FEntries.empty(); }
  // The catalogue's header entry (Project-Id-Version, Language, ...).
  const std::string& Header() const { return FHeader; }

 private:
  // Key: msgid, or msgctxt + '\x04' + msgid. An entry with plural forms
  // is kept under its singular msgid with its first form.
  std::unordered_map<std::string, std::string> FEntries;
  std::string FHeader;
};

}  // namespace trel
