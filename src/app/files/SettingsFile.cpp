/*
 * Defines the fixed section sets and the three stages of a settings file. Parse splits text into
 * sections and key lines, recording each rejected line as a numbered problem. ComposeSettingsFile
 * writes the Info header and the selected persistable variables with CR LF ends, and
 * ApplySettingsFile feeds parsed values into the variables. Find and Value look up sections and
 * keys without regard to case, the same rule Parse uses to merge repeated sections and catch
 * repeated keys. SettableFromFile gates both ways: compose writes only variables it accepts, and
 * apply reports any key it refuses as unrecognized.
 */
#include "app/files/SettingsFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>

#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Formatting.h"
#include "model/Variable.h"
#include "model/VariableList.h"

namespace trel {

namespace {

// clang-format off
constexpr TSectionName kAIOSettings[] = {snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation,
                                         snAIOLam1EmuRect, snAIOLam2EmuRect};
constexpr TSectionName kPetrolMaps[] = {snAppMapPetrol, snAppMapPetrol2000, snAppMapPetrol3000,
                                        snAppMapPetrol4000, snAppMapPetrol5000, snAppMapPetrol6000};
constexpr TSectionName kIdentity[] = {snDevInfo, snAppTest, snAppInfo, snAdapterTest,
                                      snAdapterInfo};
constexpr TSectionName kIdentityReadOnly[] = {snAppTest, snAppInfo, snAdapterTest, snAdapterInfo};
// Sections a full load leaves untouched: FullLoadResetSections starts from every section name and
// removes these.
constexpr TSectionName kNotResetByFullLoad[] = {snUnknown, snDevInfo, snBootInfo, snAppTest,
                                                snAppInfo, snAppSession, snAdapterTest,
                                                snAdapterInfo};
// clang-format on

TSectionNames SetOf(std::span<const TSectionName> Members) {
  TSectionNames set;
  for (const TSectionName s : Members) set.Include(s);
  return set;
}

bool SameName(std::string_view A, std::string_view B) {
  // Case is folded byte by byte, so names of different byte lengths never match.
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// Only blanks and tabs are trimmed; any other whitespace stays part of the text.
std::string_view Trim(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  return Text;
}

bool HasControlCharacter(std::string_view Text) {
  return std::any_of(Text.begin(), Text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Tabs pass, and so do bytes from 0x7F up, which lets UTF-8 text through.
    return u < 0x20 && c != '\t';
  });
}

// A header value on one line: line breaks of a translated text become blanks.
std::string OneLine(std::string Text) {
  // A value "a\r\nb" becomes "a  b", so a translated header text cannot start a new key or section
  // line.
  std::replace_if(
      Text.begin(), Text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return Text;
}

}  // namespace

TSectionNames TrelSettingsSections() { return TModuleTrel::FileSections(); }
TSectionNames OBDSettingsSections() { return {snOBDSettings}; }
TSectionNames AIOSettingsSections() { return SetOf(kAIOSettings); }
TSectionNames ModelSections() { return {snAppCalibrModel, snAppModel}; }
TSectionNames PetrolMapSections() { return SetOf(kPetrolMaps); }
TSectionNames IdentitySections() { return SetOf(kIdentity); }
TSectionNames IdentityReadOnlySections() { return SetOf(kIdentityReadOnly); }

TSectionNames FullLoadResetSections() {
  TSectionNames sections;
  // Relies on section names numbering 0 to kSectionNameCount - 1 without gaps.
  for (std::size_t i = 0; i < kSectionNameCount; ++i)
    sections.Include(static_cast<TSectionName>(i));
  for (const TSectionName kept : kNotResetByFullLoad) sections.Exclude(kept);
  return sections;
}

// --- Reading.

TSettingsFileText TSettingsFileText::Parse(std::string_view Text) {
  TSettingsFileText file;
  const auto problem = [&file](int Line, const std::string& What) {
    file.FProblems.push_back(FormatPlain("%s %d: %s", Tr("line"), Line, What));
  };
  // Keys seen per section, so that a repeated key is reported, not taken.
  std::vector<std::set<std::string>> seen;
  TSettingsFileSection* current = nullptr;
  int number = 0;
  while (!Text.empty()) {
    ++number;
    const std::size_t end = Text.find('\n');
    std::string_view line = Text.substr(0, end);
    // Without a further line break the whole rest is taken, and the loop ends after this line.
    Text.remove_prefix(end == std::string_view::npos ? Text.size() : end + 1);
    // Stripping a trailing CR lets CR LF and LF-only files read alike.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The UTF-8 mark is removed only from the first line.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // UTF-8 mark
    // An overlong line is reported and skipped before it is checked for being cut short.
    if (line.size() > kMaxLineLength) {
      problem(number, Tr("the line is too long"));
      continue;
    }
    // Every line a save writes ends with its line break: a last line without
    // one was cut, and "=4" may be what is left of "=400".
    if (end == std::string_view::npos && !Trim(line).empty()) {
      problem(number, Tr("the file ends inside this line: it was cut short"));
      continue;
    }
    if (HasControlCharacter(line)) {
      problem(number, Tr("the line holds control characters"));
      continue;
    }
    const std::string_view trimmed = Trim(line);
    // Comments count only at the start of a trimmed line; a ';' after a value stays part of the
    // value.
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') continue;
    if (trimmed.front() == '[') {
      // At least one character must stand between the brackets; "[]" is refused and clears
      // current, so the keys that follow are reported as standing before any section.
      if (trimmed.back() != ']' || trimmed.size() < 3) {
        problem(number, Tr("the section line is not closed"));
        current = nullptr;
        continue;
      }
      const std::string name(Trim(trimmed.substr(1, trimmed.size() - 2)));
      // A section repeated later continues the first one.
      const auto found = std::find_if(file.FSections.begin(), file.FSections.end(),
                                      [&](const auto& s) { return SameName(s.Name, name); });
      if (found != file.FSections.end()) {
        current = &*found;
      } else {
        file.FSections.push_back({name, {}});
        // seen grows exactly when FSections does, keeping the two index-aligned for the lookup
        // below.
        seen.emplace_back();
        // The pointer is taken only after push_back, since growing FSections may move the sections
        // stored before it.
        current = &file.FSections.back();
      }
      continue;
    }
    const std::size_t equals = trimmed.find('=');
    // The first '=' splits key from value, so "A=b=c" gives key A and value "b=c"; "=5" has no
    // key.
    if (equals == std::string_view::npos || equals == 0) {
      problem(number, Tr("the line is neither a section nor a key with a value"));
      continue;
    }
    if (!current) {
      problem(number, Tr("the key stands before any section"));
      continue;
    }
    // Both sides are trimmed: "Gain = 5" gives key "Gain" and value "5", and "Gain=" gives an
    // empty value.
    std::string key(Trim(trimmed.substr(0, equals)));
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Because a repeated section reuses its set, a key already seen in an earlier block of the
    // same section is reported as repeated.
    auto& keys = seen[static_cast<std::size_t>(current - file.FSections.data())];
    if (!keys.insert(lower).second) {
      problem(number, FormatMessage(Tr("the key %s is repeated; the first one counts"), {key}));
      continue;
    }
    current->Lines.push_back(
        {std::move(key), std::string(Trim(trimmed.substr(equals + 1))), number});
  }
  return file;
}

TSettingsFileText TSettingsFileText::Load(const std::filesystem::path& File) {
  std::error_code error;
  // Any file_size error, not only a missing file, is reported as not found.
  const auto size = std::filesystem::file_size(File, error);
  if (error) throw ESettingsFileError(FormatMessage(Tr("%s - file not found!"), {File.string()}));
  // Directories, other non-regular entries and files over 4 MiB are turned away before any
  // reading.
  if (!std::filesystem::is_regular_file(File) || size > kMaxFileSize)
    throw ESettingsFileError(FormatMessage(Tr("%s is not a settings file."), {File.string()}));
  std::ifstream in(File, std::ios::binary);
  // The file is read whole in binary, so CR bytes reach Parse, which strips them.
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(size)))
    throw ESettingsFileError(FormatMessage(Tr("%s cannot be read."), {File.string()}));
  return Parse(text);
}

// Parse merges repeated sections, so at most one section matches a name.
const TSettingsFileSection* TSettingsFileText::Find(std::string_view Section) const {
  for (const TSettingsFileSection& s : FSections)
    if (SameName(s.Name, Section)) return &s;
  return nullptr;
}

std::optional<std::string> TSettingsFileText::Value(std::string_view Section,
                                                    std::string_view Key) const {
  const TSettingsFileSection* section = Find(Section);
  if (!section) return std::nullopt;
  // Parse keeps only the first of a repeated key; an empty value comes back as an empty string,
  // not nullopt.
  for (const TSettingsFileLine& line : section->Lines)
    if (SameName(line.Key, Key)) return line.Value;
  return std::nullopt;
}

std::vector<std::string> TSettingsFileText::InfoStrings() const {
  std::vector<std::string> lines;
  // The parts are rebuilt from trimmed text, so "A = b" in the file comes back as "A=b".
  if (const TSettingsFileSection* info = Find(kSettingsInfoSection))
    for (const TSettingsFileLine& line : info->Lines) lines.push_back(line.Key + "=" + line.Value);
  return lines;
}

// --- Writing.

std::string ComposeSettingsFile(const TSettingsHeader& Header, const TVariableList& State,
                                const TSectionNames& Sections,
                                const std::function<bool(const TVariable&)>& Skip) {
  // The header always comes first, ahead of any variable section, with CR LF line ends.
  std::string text = std::string("[") + kSettingsInfoSection + "]\r\n";
  for (const auto& [key, value] : Header) text += key + "=" + OneLine(value) + "\r\n";
  // Sections in the order their first variable comes.
  std::vector<std::pair<std::string, std::string>> sections;
  for (const TVariable* variable : State) {
    // Local-section variables are passed over before the section checks, so they never cause an
    // error.
    if (!variable->Persistable() || variable->Section() == SectionName(snLocal)) continue;
    if (variable->Section().empty())
      throw ESettingsFileError(
          FormatPlain("Found variable %s with empty section while saving", variable->Name()));
    const std::optional<TSectionName> section = SectionFromName(variable->Section());
    if (!section)
      throw ESettingsFileError(
          FormatPlain("Found variable %s with unrecognized section %s while saving",
                      variable->Name(), variable->Section()));
    // Only what a load takes back: no readings, constants or program-side values.
    if (!SettableFromFile(*variable) || !Sections.Contains(*section) || (Skip && Skip(*variable)))
      continue;
    const std::string line = variable->Name() + "=" + SettingsValueText(*variable) + "\r\n";
    // The linear search gathers a section's variables into one block even when other sections'
    // variables come between them in State.
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [&](const auto& s) { return s.first == variable->Section(); });
    if (found == sections.end())
      sections.emplace_back(variable->Section(), line);
    else
      found->second += line;
  }
  // Section blocks follow the header in the order each section's first written variable came.
  for (const auto& [name, lines] : sections) text += "[" + name + "]\r\n" + lines;
  return text;
}

// --- Taking values.

bool SettableFromFile(const TVariable& Variable) {
  // A variable without a section or in the local section is refused, on top of the type and
  // local-variable checks.
  const TVariableType type = Variable.VariableType();
  return Variable.Persistable() && !Variable.LocalVariable() && type != vtypeReadOnly &&
         type != vtypeIntConst && type != vtypeDoubleConst &&
         Variable.Section() != SectionName(snLocal) && !Variable.Section().empty();
}

TSettingsLoadReport ApplySettingsFile(const TSettingsFileText& File, TVariableList& State,
                                      const TSectionNames& Sections) {
  TSettingsLoadReport report;
  Sections.ForEach([&](TSectionName Section) {
    const TSettingsFileSection* section = File.Find(SectionName(Section));
    // The unknown section is never applied, and a selected section the file lacks is passed over
    // silently.
    if (!section || Section == snUnknown) return;
    for (const TSettingsFileLine& line : section->Lines) {
      TVariable* variable = State.VariableByName(line.Key);
      const std::optional<TSectionName> own =
          variable ? SectionFromName(variable->Section()) : std::nullopt;
      // A key whose variable belongs to an unselected section counts as unrecognized even when it
      // stands under a selected section of the file.
      if (!variable || !SettableFromFile(*variable) || !own || !Sections.Contains(*own)) {
        report.Unrecognized.push_back(line.Key);
        continue;
      }
      // Only Taken marks the variable loaded; both failures list the line with its reason and
      // record the variable as refused.
      switch (ReadSettingsValue(*variable, line.Value)) {
        case TSettingsValueRead::Taken:
          variable->SetLoaded(true);
          report.Loaded.push_back(variable);
          break;
        case TSettingsValueRead::NotANumber:
          report.Invalid.push_back(line.Key + "=" + line.Value + " (" + Tr("not a value") + ")");
          report.Refused.push_back(variable);
          break;
        case TSettingsValueRead::OutOfRange:
          report.Invalid.push_back(line.Key + "=" + line.Value + " (" + Tr("out of range") + ")");
          report.Refused.push_back(variable);
          break;
      }
    }
  });
  return report;
}

}  // namespace trel
