#include "app/files/OBDCodeTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>

#include "app/core/Common.h"
#include "devices/TextFormat.h"
#include "model/Formatting.h"
#include "model/Utf8.h"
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

// A lone surrogate or a trailing odd byte becomes U+FFFD rather than
// corrupting the rest of the text.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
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
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacementCharacter : u);
  }
  if (i < bytes.size()) AppendUtf8(out, kReplacementCharacter);
  return out;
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

// The lines of one scrambled file replace Lines; false (and Lines empty)
// when the file is missing or cannot be read.
bool LoadCodeFile(const std::filesystem::path& File, std::vector<std::string>& Lines) {
  Lines.clear();
  TWholeFile content = ReadWholeFile(File, kMaxCodeFileBytes);
  if (!content.Ok()) return false;
  auto* first = reinterpret_cast<std::uint8_t*>(content.Bytes.data());
  TCommon::CryptStream(std::span<std::uint8_t>(first, content.Bytes.size()));
  const std::string text = DecodeText(content.Bytes);
  for (const std::string_view line : SplitTextLines(text)) Lines.emplace_back(line);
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
