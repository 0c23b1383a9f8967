#include "app/files/IniFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

#include "app/files/AtomicFileWriter.h"
#include "model/Formatting.h"
#include "model/WholeFile.h"

namespace trel {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

TIniFile TIniFile::LoadFromFile(const std::filesystem::path& file) {
  const TWholeFile content = ReadWholeFile(file, kMaxFileSize);
  if (content.Missing) return {};
  if (!content.Ok())
    throw EIniFileError("Cannot read " + file.string() + ": " + content.Error, content.Error);
  return Parse(content.Bytes);
}

TIniFile TIniFile::Parse(std::string_view text) {
  TIniFile ini;
  ini.FSections.push_back({});
  // Editors on Windows may start the file with a UTF-8 byte-order mark (one
  // that went through two of them with two); a mark left in place would hide
  // the first section, and once written back, move its keys on the next read.
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Any line end: a file saved with lone CRs is as many lines, not one.
  for (const std::string_view raw : SplitTextLines(text)) {
    const std::string_view line = Trim(raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      ini.FSections.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    TLine parsed{std::string(raw), {}, {}};
    const auto eq = line.find('=');
    if (!line.empty() && line.front() != ';' && line.front() != '#' &&
        eq != std::string_view::npos && eq > 0) {
      parsed.key = std::string(Trim(line.substr(0, eq)));
      parsed.value = std::string(Trim(line.substr(eq + 1)));
    }
    ini.FSections.back().lines.push_back(std::move(parsed));
  }
  return ini;
}

TIniFile::TSection* TIniFile::FindSection(std::string_view name) {
  for (auto& s : FSections)
    if (!s.name.empty() && SameName(s.name, name)) return &s;
  return nullptr;
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
  return const_cast<TIniFile*>(this)->FindSection(name);
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
  const TSection* s = FindSection(section);
  if (!s) return std::nullopt;
  for (const auto& line : s->lines)
    if (!line.key.empty() && SameName(line.key, key)) return line.value;
  return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 const std::string& def) const {
  return Read(section, key).value_or(def);
}

long long TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                long long def) const {
  const auto text = Read(section, key);
  if (!text || text->empty()) return def;
  const char* first = text->data();
  const char* last = first + text->size();
  if (*first == '+') ++first;
  long long value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc{} || end != last) return def;
  return value;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // A value is one line of the file: a line break inside it would end the
  // value there and make the rest read as keys or sections of their own.
  value = value.substr(0, value.find_first_of("\r\n"));
  TSection* s = FindSection(section);
  if (!s) {
    if (FSections.empty()) FSections.push_back({});
    FSections.push_back({std::string(section), {}});
    s = &FSections.back();
  }
  for (auto& line : s->lines)
    if (!line.key.empty() && SameName(line.key, key)) {
      line.value = std::string(value);
      line.text.clear();
      return;
    }
  // New keys go after the section's last key, before trailing blank lines.
  auto pos = s->lines.end();
  while (pos != s->lines.begin() && std::prev(pos)->key.empty() &&
         Trim(std::prev(pos)->text).empty())
    --pos;
  s->lines.insert(pos, TLine{{}, std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string TIniFile::ToText() const {
  std::string out;
  // Every section but the lines before the first has its header line, an
  // empty name ("[]") too: dropped, its keys would join the section before.
  for (const auto& s : FSections) {
    if (&s != &FSections.front()) out += "[" + s.name + "]\n";
    for (const auto& line : s.lines)
      out += line.key.empty() || !line.text.empty() ? line.text + "\n"
                                                    : line.key + "=" + line.value + "\n";
  }
  return out;
}

void TIniFile::SaveToFile(const std::filesystem::path& file) const {
  WriteFileAtomically(file, ToText());
}

void WriteFileAtomically(const std::filesystem::path& file, std::string_view content) {
  TAtomicFileWriter writer(file);
  writer.Write(content);
  writer.Commit();
}

}  // namespace trel
