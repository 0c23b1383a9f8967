/*
 * Keeps one process-wide translator whose catalogue the user-interface texts are looked up in.
 * Select checks a language code, loads its catalogue and hands it to Use, which swaps a shared,
 * read-only catalogue in under the write lock. Translate and TranslateInContext copy that pointer
 * under the read lock and search it outside the lock, falling back to the English text.
 * FormatMessage then fills the "%s" of the result.
 */
#include "app/i18n/Translator.h"

#include <cctype>
#include <mutex>

#include "app/core/Common.h"

namespace trel {

// A function-local static, so it is built on the first call, once, even when several threads make
// that call together.
TTranslator& TTranslator::Global() {
  static TTranslator translator;
  return translator;
}

std::filesystem::path TTranslator::CataloguePath(const std::filesystem::path& localeDir,
                                                 const std::string& domain,
                                                 const std::string& code) {
  // For example "locale", "Trelapp" and "pl" give locale/pl/LC_MESSAGES/Trelapp.mo.
  return localeDir / code / "LC_MESSAGES" / (domain + ".mo");
}

std::optional<std::string> TTranslator::KnownLanguage(std::string_view code) {
  std::string lower(code);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127; only ASCII letters
  // change case.
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& language : TCommon::Languages())
    if (lower == language.Code || lower == language.SystemCode) return std::string(language.Code);
  return std::nullopt;
}

std::string TTranslator::Select(const std::filesystem::path& localeDir, const std::string& domain,
                                const std::string& code) {
  std::string problem;
  TMoCatalog catalog;
  // Only the program's own lower-case code equals what KnownLanguage returns: "PL" gives "pl" and
  // "el" gives "gr", which differ from the code passed, and an unknown code gives nullopt, so all
  // three are refused.
  if (KnownLanguage(code) != code) {
    problem = "Unknown language code \"" + code + "\"";
  } else {
    try {
      catalog = TMoCatalog::LoadFromFile(CataloguePath(localeDir, domain, code));
    } catch (const EMoCatalogError& e) {
      problem = e.what();
    }
  }
  // A refused or unloadable language still becomes the current one, with an empty catalogue, so
  // every text is shown in English.
  Use(code, std::move(catalog));
  std::unique_lock lock(FLock);
  FProblem = problem;
  return problem;
}

std::string TTranslator::Problem() const {
  std::shared_lock lock(FLock);
  return FProblem;
}

void TTranslator::Use(const std::string& code, TMoCatalog catalog) {
  // The catalogue is moved into shared storage before the lock is taken, so the allocation does
  // not hold up readers.
  auto shared = std::make_shared<const TMoCatalog>(std::move(catalog));
  std::unique_lock lock(FLock);
  FLanguage = code;
  FCatalog = std::move(shared);
}

std::string TTranslator::Translate(std::string_view text) const {
  return TranslateInContext({}, text);
}

std::string TTranslator::TranslateInContext(std::string_view context, std::string_view text) const {
  // The pointer is copied under the read lock and used after it is released; a concurrent Use
  // replaces FCatalog, but this copy keeps the old catalogue alive until the lookup ends.
  std::shared_ptr<const TMoCatalog> catalog;
  {
    std::shared_lock lock(FLock);
    catalog = FCatalog;
  }
  const std::string* found = catalog->Find(text, context);
  return found ? *found : std::string(text);
}

std::string TTranslator::Language() const {
  std::shared_lock lock(FLock);
  return FLanguage;
}

std::string FormatMessage(std::string_view format, const std::vector<std::string>& args) {
  std::string text;
  text.reserve(format.size());
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // For example "%s of %s%%" with {"3", "5"} gives "3 of 5%"; a "%" that ends the text or
    // precedes any other character is copied as it is.
    if (format[i] == '%' && i + 1 < format.size() &&
        (format[i + 1] == 's' || format[i + 1] == '%')) {
      // The index moves past the second character here, so the continue skips both characters of
      // the pair; arguments beyond the count of "%s" are ignored.
      if (format[++i] == '%')
        text += '%';
      else if (next != args.end())
        text += *next++;
      continue;
    }
    text += format[i];
  }
  return text;
}

}  // namespace trel
