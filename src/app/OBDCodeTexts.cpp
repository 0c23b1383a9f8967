#include "app/OBDCodeTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>

#include "app/Common.h"
#include "devices/TextFormat.h"
#include "model/WholeFile.h"

namespace trel {

namespace {

// The largest description file is under 100 KB; a few MB leave room for
// more codes and UTF-16 while refusing a stray huge file at that name.
constexpr std::size_t kMaxCodeFileBytes = 8u << 20;
constexpr std::size_t kCodeLength = 5;
constexpr std::string_view kFilePrefix = "OBD-Codes-";
constexpr std::string_view kFileExtension = ".lng";
constexpr std::string_view kListFileName = "OBD-Codes-List.lng";
constexpr std::string_view kFallbackLanguage = "en";

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A lone surrogate or a trailing odd byte becomes U+FFFD rather than
// corrupting the rest of the text.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  constexpr std::uint32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) {
    const auto b0 = static_cast<std::uint8_t>(bytes[i]);
    const auto b1 = static_cast<std::uint8_t>(bytes[i + 1]);
    return static_cast<std::uint32_t>(bigEndian ? b0 << 8 | b1 : b1 << 8 | b0);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
  }
  if (i < bytes.size()) AppendUtf8(out, kReplacement);
  return out;
}

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF, so that a
// Latin-1 text is not mistaken for UTF-8 by a lucky byte pair.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0, min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<std::uint8_t>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) AppendUtf8(out, static_cast<std::uint8_t>(c));
  return out;
}

// The files were written on Windows, some with a byte-order mark. Without
// one, a text that is valid UTF-8 is taken as such; anything else was written
// in some 8-bit code page, and which one (that of the machine that wrote it)
// cannot be known here, so Latin-1 is assumed: it never fails, and the codes
// and most Western letters come out right.
std::string DecodeText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return Utf16ToUtf8(bytes.substr(2), true);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Latin1ToUtf8(bytes);
}

// Lines end in CR LF, LF or a lone CR; the end of the last line is optional.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    text.remove_prefix(next);
  }
  return lines;
}

// The lines of one scrambled file replace Lines; false (and Lines empty)
// when the file is missing or cannot be read.
bool LoadCodeFile(const std::filesystem::path& File, std::vector<std::string>& Lines) {
  Lines.clear();
  TWholeFile content = ReadWholeFile(File, kMaxCodeFileBytes);
  if (!content.Ok()) return false;
  auto* first = reinterpret_cast<std::uint8_t*>(content.Bytes.data());
  TCommon::CryptStream(std::span<std::uint8_t>(first, content.Bytes.size()));
  Lines = SplitLines(DecodeText(content.Bytes));
  return true;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The first file (by name) that starts with "OBD-Codes-<Language>" and ends
// in ".lng". The Auto-Clear list is never a language's descriptions, even
// for a language name that happens to start it.
std::string FirstFileOfLanguage(const std::filesystem::path& Dir, const std::string& Language) {
  const std::string prefix = std::string(kFilePrefix) + Language;
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(Dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() >= prefix.size() + kFileExtension.size() && name.starts_with(prefix) &&
        name.ends_with(kFileExtension) && name != kListFileName)
      names.push_back(name);
  }
  if (names.empty()) return {};
  return *std::min_element(names.begin(), names.end());
}

std::string DescriptionFileName(const std::filesystem::path& Dir, const std::string& Language) {
  const std::string two = LowerAscii(std::string_view(Language).substr(0, 2));
  std::string name = std::string(kFilePrefix) + two + std::string(kFileExtension);
  // An empty name would search every file; there is no language to search for.
  if (!Language.empty() && Language.find('_') == std::string::npos) {
    std::string found = FirstFileOfLanguage(Dir, Language);
    if (!found.empty()) name = std::move(found);
  }
  return name;
}

}  // namespace

void TOBDCodeTexts::LoadOBDErrorCodes(const std::filesystem::path& ResourcesDir,
                                      const std::string& Language) {
  const std::string name = DescriptionFileName(ResourcesDir, Language);
  if (!LoadCodeFile(ResourcesDir / name, FOBDErrorCodes)) {
    const std::string fallback =
        std::string(kFilePrefix) + std::string(kFallbackLanguage) + std::string(kFileExtension);
    LoadCodeFile(ResourcesDir / fallback, FOBDErrorCodes);
  }
  LoadCodeFile(ResourcesDir / std::string(kListFileName), FOBDErrorCodesList);
  for (std::string& code : FOBDErrorCodesList)
    if (code.size() > kCodeLength) code.resize(kCodeLength);
}

namespace {

// Lines whose second character is no first digit are never codes.
bool CodeShaped(const std::string& Code) {
  return Code.size() == kCodeLength && Code[1] >= '0' && Code[1] <= '3';
}

}  // namespace

std::string TOBDCodeTexts::Description(const std::string& Code) const {
  if (!CodeShaped(Code)) return {};
  const std::string code = UpperAscii(Code);
  // Compared in place: the dialogs explain a few hundred codes against
  // more than a thousand lines at a time.
  const auto sameCode = [&code](const std::string& l) {
    if (l.size() < kCodeLength) return false;
    for (std::size_t i = 0; i < kCodeLength; ++i)
      if (std::toupper(static_cast<unsigned char>(l[i])) != code[i]) return false;
    return true;
  };
  const auto line = std::find_if(FOBDErrorCodes.begin(), FOBDErrorCodes.end(), sameCode);
  if (line == FOBDErrorCodes.end() || line->size() <= kCodeLength + 1) return {};
  return line->substr(kCodeLength + 1);
}

std::string TOBDCodeTexts::ExplainOBDErrorCode(const std::string& Code, bool Formatted) const {
  if (!CodeShaped(Code)) return Code;
  const std::string code = UpperAscii(Code);
  const std::string description = Description(code);
  // A line that holds only the code has nothing to add; "P0133 ()" would
  // look like a description that failed to load.
  if (description.empty()) return code;
  return Formatted ? code + " (" + description + ")" : code + " " + description;
}

}  // namespace trel
