#pragma once

// Feeds arbitrary bytes as a settings file to the settings-file reader and
// to the program's INI reader (the same grammar, kept apart because the INI
// file is rewritten in place), and checks what they promise whatever the
// file holds: no exception; sections and keys named once each (without
// regard to case), trimmed, without control characters, each line with the
// number of the line it came from; a lookup that finds the first line of a
// key; and an INI text that, rewritten and read again, gives every key of
// every section the value it had. Shared by the libFuzzer target and the
// replay test of saved inputs.
//
// Input layout: the file's bytes.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/files/IniFile.h"
#include "app/files/SettingsFile.h"

namespace trel::fuzz {

namespace settings_detail {

inline bool SameName(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

inline bool Clean(std::string_view Text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool control = std::any_of(Text.begin(), Text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\t';
  });
  return !control && (Text.empty() || (!blank(Text.front()) && !blank(Text.back())));
}

// The number of lines in a text: LF ends one (a CR before it goes with it;
// a lone CR is a control character inside a line).
inline int LineCount(std::string_view Text) {
  return 1 + static_cast<int>(std::count(Text.begin(), Text.end(), '\n'));
}

inline std::string CheckSections(const TSettingsFileText& File, int Lines) {
  const auto& sections = File.Sections();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const TSettingsFileSection& section = sections[s];
    if (!Clean(section.Name)) return "a section name is not trimmed or holds control characters";
    for (std::size_t o = 0; o < s; ++o)
      if (SameName(sections[o].Name, section.Name)) return "a section is listed twice";
    int previous = 0;
    for (std::size_t k = 0; k < section.Lines.size(); ++k) {
      const TSettingsFileLine& line = section.Lines[k];
      if (line.Key.empty() || !Clean(line.Key) || !Clean(line.Value))
        return "a key or value is empty, not trimmed or holds control characters";
      if (line.Key.find('=') != std::string::npos) return "a key holds '='";
      if (line.LineNumber <= previous || line.LineNumber > Lines)
        return "a line number is out of the file's order";
      previous = line.LineNumber;
      for (std::size_t o = 0; o < k; ++o)
        if (SameName(section.Lines[o].Key, line.Key)) return "a key is listed twice";
      if (File.Value(section.Name, line.Key) != line.Value)
        return "the lookup of a key does not find its line";
    }
  }
  return {};
}

// The keys the settings reader finds in a text, by section.
inline std::vector<std::pair<std::string, std::string>> Keys(std::string_view Text) {
  std::vector<std::pair<std::string, std::string>> keys;
  const TSettingsFileText file = TSettingsFileText::Parse(Text);
  for (const TSettingsFileSection& section : file.Sections())
    for (const TSettingsFileLine& line : section.Lines) keys.emplace_back(section.Name, line.Key);
  return keys;
}

inline std::string CheckIniRewrite(std::string_view Text) {
  const TIniFile read = TIniFile::Parse(Text);
  const std::string written = read.ToText();
  const TIniFile again = TIniFile::Parse(written);
  if (again.ToText() != written) return "an INI text changes each time it is rewritten";
  // Keys in either text: one that moved to another section on the rewrite
  // is missing in one and present in the other.
  auto keys = Keys(Text);
  const auto more = Keys(written);
  keys.insert(keys.end(), more.begin(), more.end());
  for (const auto& [section, key] : keys)
    if (read.Read(section, key) != again.Read(section, key))
      return "a rewritten INI text gives a key another value";
  return {};
}

}  // namespace settings_detail

// Empty when every promise held; otherwise what broke.
inline std::string RunSettingsFile(std::span<const std::uint8_t> Data) {
  const std::string_view text(reinterpret_cast<const char*>(Data.data()), Data.size());
  try {
    const TSettingsFileText file = TSettingsFileText::Parse(text);
    (void)file.InfoStrings();
    if (std::string fault = settings_detail::CheckSections(file, settings_detail::LineCount(text));
        !fault.empty())
      return fault;
    return settings_detail::CheckIniRewrite(text);
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  } catch (...) {
    return "an exception of no known type";
  }
}

}  // namespace trel::fuzz
