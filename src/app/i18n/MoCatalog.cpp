/*
 * Reads a compiled gettext message catalogue into a map. Each message id, prefixed by its context
 * and a 0x04 byte when it has one, maps to its first translated form. LoadFromBytes checks the
 * header and walks the paired descriptor tables of original and translated strings, with every
 * read bounds-checked. It keeps the empty-id entry as the header and rejects the whole catalogue
 * unless that header names an accepted charset. Find builds the same context key for a lookup and
 * returns null for an id the catalogue lacks.
 */
#include "app/i18n/MoCatalog.h"

#include <cctype>
#include <cstdint>

#include "model/WholeFile.h"

namespace trel {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;
constexpr std::size_t kHeaderSize = 28;  // seven 32-bit words
constexpr char kContextSeparator = '\x04';

struct TReader {
  std::string_view bytes;
  bool swapped = false;
  const std::string& origin;

  [[noreturn]] void Fail(const std::string& what) const {
    throw EMoCatalogError("Invalid message catalogue " + origin + ": " + what);
  }

  std::uint32_t Word(std::size_t offset) const {
    // Written as a subtraction so that offset plus four cannot overflow; a word that does not fit
    // throws.
    if (offset > bytes.size() || bytes.size() - offset < 4) Fail("truncated file");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const auto b = static_cast<unsigned char>(bytes[offset + i]);
      // Least significant byte first, unless the magic showed that the file was written in the
      // other byte order.
      v |= static_cast<std::uint32_t>(b) << (swapped ? 8 * (3 - i) : 8 * i);
    }
    return v;
  }

  // One (length, offset) descriptor of the string tables.
  std::string_view String(std::size_t descriptor) const {
    const std::uint32_t length = Word(descriptor);
    const std::uint32_t offset = Word(descriptor + 4);
    // The terminating zero that follows every string is not required.
    if (offset > bytes.size() || bytes.size() - offset < length) Fail("string outside the file");
    return bytes.substr(offset, length);
  }
};

std::string_view UpToZero(std::string_view s) {
  const auto zero = s.find('\0');
  return zero == std::string_view::npos ? s : s.substr(0, zero);
}

bool CharsetIsUtf8(const std::string& header) {
  const auto pos = header.find("charset=");
  // A header without a charset is accepted as plain ASCII.
  if (pos == std::string::npos) return true;  // plain ASCII catalogue
  std::string charset;
  for (auto i = pos + 8; i < header.size() &&
                         !std::isspace(static_cast<unsigned char>(header[i])) && header[i] != ';';
       ++i)
    charset += static_cast<char>(std::toupper(static_cast<unsigned char>(header[i])));
  return charset == "UTF-8" || charset == "UTF8" || charset == "ASCII" || charset == "US-ASCII" ||
         charset == "CHARSET";
}

}  // namespace

TMoCatalog TMoCatalog::LoadFromFile(const std::filesystem::path& file) {
  const TWholeFile content = ReadWholeFile(file, kMaxFileSize);
  if (content.Missing) throw EMoCatalogError("No message catalogue " + file.string());
  if (!content.Ok())
    throw EMoCatalogError("Cannot read message catalogue " + file.string() + ": " + content.Error);
  return LoadFromBytes(content.Bytes, file.string());
}

TMoCatalog TMoCatalog::LoadFromBytes(std::string_view bytes, const std::string& origin) {
  TReader r{bytes, false, origin};
  if (bytes.size() < kHeaderSize) r.Fail("truncated file");
  const std::uint32_t magic = r.Word(0);
  // The byte-reversed magic marks a file written in the other byte order, and every later word is
  // then read with swapped set.
  if (magic == kMagicSwapped)
    r.swapped = true;
  else if (magic != kMagic)
    r.Fail("not a message catalogue");
  // Only the upper half of the revision word is checked; a value above 1 is refused.
  if ((r.Word(4) >> 16) > 1) r.Fail("unsupported revision");
  const std::uint32_t count = r.Word(8);
  const std::uint32_t originals = r.Word(12);
  const std::uint32_t translations = r.Word(16);
  // Bounds the loop before any descriptor is read, since each entry needs at least eight bytes of
  // descriptor.
  if (count > bytes.size() / 8) r.Fail("too many entries");

  TMoCatalog catalog;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view original = r.String(originals + std::size_t{8} * i);
    const std::string_view translated = r.String(translations + std::size_t{8} * i);
    const std::string_view msgid = UpToZero(original);
    if (msgid.empty()) {
      catalog.FHeader = std::string(translated);
      continue;
    }
    // msgfmt leaves untranslated entries out; an empty form is untranslated.
    const std::string_view first = UpToZero(translated);
    // Only the first of several plural forms is kept.
    if (first.empty()) continue;
    // insert_or_assign makes a repeated id keep the last entry read.
    catalog.FEntries.insert_or_assign(std::string(msgid), std::string(first));
  }
  if (!CharsetIsUtf8(catalog.FHeader)) r.Fail("texts are not in UTF-8");
  return catalog;
}

const std::string* TMoCatalog::Find(std::string_view msgid, std::string_view context) const {
  std::string key;
  if (!context.empty()) {
    key.reserve(context.size() + 1 + msgid.size());
    key.append(context).push_back(kContextSeparator);
  }
  key.append(msgid);
  const auto it = FEntries.find(key);
  return it == FEntries.end() ? nullptr : &it->second;
}

}  // namespace trel
