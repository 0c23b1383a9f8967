#pragma once

// Run-time translation of user-visible texts by their English source text.
// Mark every such text with Tr("...") (translated where it is used) or
// TrNoop("...") (only collected for the catalogue template, translated later
// with Tr on a variable); scripts/update-pot.sh collects both.

#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/i18n/MoCatalog.h"
#include "model/Translator.h"

namespace trel {

// The text domain of the program's catalogues (<domain>.mo).
inline constexpr const char* kTextDomain = "Trelapp";

class TTranslator {
 public:
  // The translator every Tr call uses.
  static TTranslator& Global();

  // The program's code of a language the program offers (TCommon::
  // Languages): its own code ("pl", "gr"), or the system's code of it ("el",
  // "cs", "uk"), in any case. Anything else, a path part above all, is not a
  // language: nullopt.
  static std::optional<std::string> KnownLanguage(std::string_view code);

  // Selects the catalogue of a language: <localeDir>/<code>/LC_MESSAGES/
  // <domain>.mo. Without a usable catalogue the English texts are used and
  // the reason is returned (empty on success), also by Problem() until the
  // next selection. A code that is not a known language is refused without
  // looking at any file.
  std::string Select(const std::filesystem::path& localeDir, const std::string& domain,
                     const std::string& code);
  std::string Problem() const;
  void Use(const std::string& code, TMoCatalog catalog);

  std::string Translate(std::string_view text) const;
  std::string TranslateInContext(std::string_view context, std::string_view text) const;
  std::string Language() const;

  static std::filesystem::path CataloguePath(const std::filesystem::path& localeDir,
                                             const std::string& domain, const std::string& code);

 private:
  mutable std::shared_mutex FLock;
  std::string FLanguage;
  std::string FProblem;
  std::shared_ptr<const TMoCatalog> FCatalog = std::make_shared<TMoCatalog>();
};

inline std::string Tr(std::string_view text) { return TTranslator::Global().Translate(text); }
inline std::string TrContext(std::string_view context, std::string_view text) {
  return TTranslator::Global().TranslateInContext(context, text);
}

// Fills the "%s" of a (translated) message with the arguments in order; "%%"
// gives "%". A translation with fewer or more "%s" than the original never
// reads past the arguments: missing ones are left empty.
std::string FormatMessage(std::string_view format, const std::vector<std::string>& args);

}  // namespace trel
