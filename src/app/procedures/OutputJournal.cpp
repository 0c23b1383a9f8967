/*
 * Keeps the journal as tab-separated text lines: serial, kind name, rest byte in decimal, local
 * time. Load reads the whole file afresh, and Store rewrites it whole after a header, or removes
 * it once no notes remain. Entries, Note and Settle each Load, filter or edit the list, then
 * Store, so every call works on what is on disk now. An empty path makes every call succeed
 * without touching any file.
 */
#include "app/procedures/OutputJournal.h"

#include <charconv>
#include <ctime>
#include <sstream>

#include "app/core/AppFolders.h"
#include "app/files/IniFile.h"
#include "app/i18n/Translator.h"
#include "model/WholeFile.h"

namespace trel {

namespace fs = std::filesystem;

namespace {

// The most bytes Load asks ReadWholeFile for (1 MiB).
constexpr std::size_t kMaxJournalBytes = 1 << 20;
constexpr const char* kHeader =
    "# Trel Workshop: outputs switched for a workshop test and not yet put back.\n"
    "# ECU serial<TAB>output<TAB>raw rest state<TAB>since\n";

struct TKindName {
  TOutputKind Kind;
  const char* Name;
};
// Both OutputKindName and OutputKindByName go through this one table, so each name Store writes
// parses back in ParseLine.
constexpr TKindName kKindNames[] = {{TOutputKind::Valve, "valve"},
                                    {TOutputKind::Emulators, "emulators"},
                                    {TOutputKind::InjectorsTest, "injectors-test"}};

std::string LocalTime(const char* Format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // strftime returns 0 when the text does not fit 32 bytes, which gives an empty string; "%Y-%m-%d
  // %H:%M:%S" takes 19 characters.
  return std::strftime(text, sizeof text, Format, &local) ? text : "";
}

// A serial number as one field of a line.
std::string Field(std::string Text) {
  // A tab or line break inside a serial would split its line into extra fields, so each becomes a
  // space: "AB\tC" is stored and compared as "AB C".
  for (char& c : Text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return Text;
}

// Each tab ends a field, so "a\t\tb" gives {"a", "", "b"}, a trailing tab gives an empty last
// field, and a line without tabs is one field.
std::vector<std::string> SplitTabs(const std::string& Line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = Line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(Line.substr(start, tab - start));
  fields.push_back(Line.substr(start));
  return fields;
}

std::optional<TOutputEntry> ParseLine(const std::string& Line) {
  const std::vector<std::string> fields = SplitTabs(Line);
  if (fields.size() != 4 || fields[0].empty()) return std::nullopt;
  const std::optional<TOutputKind> kind = OutputKindByName(fields[1]);
  unsigned rest = 0;
  const char* end = fields[2].data() + fields[2].size();
  const auto [at, error] = std::from_chars(fields[2].data(), end, rest);
  // The rest field must be decimal digits only, 0 to 255: "12x" fails because from_chars stops
  // before the end, and "256" fails the range check. The time field may be empty.
  if (!kind || fields[2].empty() || error != std::errc() || at != end || rest > 255)
    return std::nullopt;
  return TOutputEntry{fields[0], *kind, static_cast<std::uint8_t>(rest), fields[3]};
}

}  // namespace

const char* OutputKindName(TOutputKind Kind) {
  for (const TKindName& k : kKindNames)
    if (k.Kind == Kind) return k.Name;
  return "?";
}

std::optional<TOutputKind> OutputKindByName(const std::string& Name) {
  for (const TKindName& k : kKindNames)
    if (Name == k.Name) return k.Kind;
  return std::nullopt;
}

TOutputJournal::TOutputJournal(fs::path File) : FFile(std::move(File)) {}

TOutputJournal TOutputJournal::InStateDir(const TAppFolderRoots& Roots) {
  return TOutputJournal(Roots.StateDir.empty() ? fs::path() : Roots.StateDir / kFileName);
}

std::vector<TOutputEntry> TOutputJournal::Load() {
  if (FFile.empty()) return {};
  const TWholeFile file = ReadWholeFile(FFile, kMaxJournalBytes);
  if (file.Missing) return {};
  std::vector<TOutputEntry> entries;
  bool damaged = !file.Ok();
  if (!damaged) {
    std::istringstream in(file.Bytes);
    for (std::string line; std::getline(in, line);) {
      // Drops the '\r' of a line ending in CRLF, so it does not reach the time field.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      const std::optional<TOutputEntry> entry = ParseLine(line);
      // A single bad line marks the whole file damaged, and the notes parsed before it are dropped
      // too.
      if (!entry) {
        damaged = true;
        break;
      }
      entries.push_back(*entry);
    }
  }
  if (!damaged) return entries;
  // A journal that cannot be understood is kept for whoever wants to look
  // at it, out of the way of the next notes.
  const fs::path aside = FFile.string() + ".damaged-" + LocalTime("%Y%m%d-%H%M%S");
  std::error_code ec;
  fs::rename(FFile, aside, ec);
  // When the rename fails, the file is removed instead, so the next Load does not find the same
  // damaged file again.
  if (ec) fs::remove(FFile, ec);
  FProblem =
      FormatMessage(Tr("The journal of switched outputs %s could not be read (%s); it was "
                       "moved to %s."),
                    {FFile.string(), file.Ok() ? Tr("damaged") : file.Error, aside.string()});
  return {};
}

bool TOutputJournal::Store(const std::vector<TOutputEntry>& Entries) {
  if (FFile.empty()) return true;  // no journal is kept
  std::error_code ec;
  // With no notes left the file goes away; a file that is already missing counts as removed.
  if (Entries.empty()) {
    fs::remove(FFile, ec);
    if (!ec) return true;
    FProblem = FormatMessage(Tr("%s cannot be removed: %s"), {FFile.string(), ec.message()});
    return false;
  }
  std::string text = kHeader;
  for (const TOutputEntry& e : Entries)
    text += Field(e.Ecu) + "\t" + OutputKindName(e.Kind) + "\t" + std::to_string(e.Rest) + "\t" +
            Field(e.Since) + "\n";
  try {
    fs::create_directories(FFile.parent_path(), ec);
    WriteFileAtomically(FFile, text);
  } catch (const std::exception& e) {
    FProblem = e.what();
    return false;
  }
  return true;
}

std::vector<TOutputEntry> TOutputJournal::Entries(const std::string& Ecu) {
  std::vector<TOutputEntry> mine;
  for (TOutputEntry& e : Load())
    if (e.Ecu == Field(Ecu)) mine.push_back(std::move(e));
  return mine;
}

bool TOutputJournal::Note(const std::string& Ecu, TOutputKind Kind, std::uint8_t Rest) {
  std::vector<TOutputEntry> entries = Load();
  for (const TOutputEntry& e : entries)
    if (e.Ecu == Field(Ecu) && e.Kind == Kind) return true;
  entries.push_back({Field(Ecu), Kind, Rest, LocalTime("%Y-%m-%d %H:%M:%S")});
  return Store(entries);
}

bool TOutputJournal::Settle(const std::string& Ecu, TOutputKind Kind) {
  std::vector<TOutputEntry> entries = Load();
  const auto gone = std::erase_if(
      entries, [&](const TOutputEntry& e) { return e.Ecu == Field(Ecu) && e.Kind == Kind; });
  // When no note matched, nothing is written and the call succeeds.
  return gone == 0 || Store(entries);
}

}  // namespace trel
