/*
 * Keeps one process-wide translator holding a language code and a shared, read-only message
 * catalogue. Select builds the catalogue's path, loads it and installs it through Use; a missing
 * or unreadable file installs an empty catalogue and returns the reason as text, while success
 * returns an empty text. Lookups copy the shared pointer under a shared lock and search outside
 * it, so a catalogue replaced meanwhile stays alive until the reader is done.
 */
#include "app/Translator.h"

#include <mutex>

namespace trel {

TTranslator& TTranslator::Global() {
  static TTranslator translator;
  return translator;
}

std::filesystem::path TTranslator::CataloguePath(const std::filesystem::path& localeDir,
                                                 const std::string& domain,
                                                 const std::string& code) {
  // For localeDir locale, domain app and code de this gives locale/de/LC_MESSAGES/app.mo.
  return localeDir / code / "LC_MESSAGES" / (domain + ".mo");
}

std::string TTranslator::Select(const std::filesystem::path& localeDir, const std::string& domain,
                                const std::string& code) {
  const auto file = CataloguePath(localeDir, domain, code);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    Use(code, TMoCatalog{});
    return "No message catalogue " + file.string();
  }
  try {
    Use(code, TMoCatalog::LoadFromFile(file));
    return {};
  } catch (const EMoCatalogError& e) {
    Use(code, TMoCatalog{});
    return e.what();
  }
}

void TTranslator::Use(const std::string& code, TMoCatalog catalog) {
  // The catalogue moves into shared ownership before the lock is taken, so the exclusive lock is
  // held for just two assignments.
  auto shared = std::make_shared<const TMoCatalog>(std::move(catalog));
  std::unique_lock lock(FLock);
  FLanguage = code;
  FCatalog = std::move(shared);
}

std::string TTranslator::Translate(std::string_view text) const {
  return TranslateInContext({}, text);
}

std::string TTranslator::TranslateInContext(std::string_view context,
                                            std::string_view text) const {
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

}  // namespace trel
