#pragma once

// The journal of outputs switched for a workshop test: before the program
// switches the gas valve or the cylinder emulators (or starts the gas
// injectors test) it notes the output's rest state here, keyed by the ECU's
// serial number, and clears the note once the output is back. A program that
// was killed meanwhile cannot switch anything back; the next one that
// connects to that ECU finds the note and does it.
//
// The file is small text, one note a line, read afresh by every call so that
// the program and the command-line tool may share it. It is replaced whole
// (a temporary file renamed over it). A file that cannot be understood is
// moved aside and counts as empty; nothing here throws.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trel {

struct TAppFolderRoots;

enum class TOutputKind : std::uint8_t { Valve, Emulators, InjectorsTest };

// "valve", "emulators", "injectors-test".
const char* OutputKindName(TOutputKind Kind);
std::optional<TOutputKind> OutputKindByName(const std::string& Name);

struct TOutputEntry {
  std::string Ecu;  // the ECU's serial number
  TOutputKind Kind = TOutputKind::Valve;
  // The raw reading before the test: RealValvePin or RealEmulatorsOnOffMask
  // (0 for the injectors test).
  std::uint8_t Rest = 0;
  std::string Since;  // local time of the note, "2026-12-13 12:30:05"
  bool operator==(const TOutputEntry&) const = default;
};

class TOutputJournal {
 public:
  static constexpr const char* kFileName = "workshop-outputs.txt";

  // File empty: no journal is kept (the notes succeed and are forgotten).
  explicit TOutputJournal(std::filesystem::path File = {});
  // The journal in the user's state folder (none when it is unknown).
  static TOutputJournal InStateDir(const TAppFolderRoots& Roots);

  const std::filesystem::path& File() const { return FFile; }

  // The notes of one ECU, in the order they were made.
  std::vector<TOutputEntry> Entries(const std::string& Ecu);
  // Notes the rest state of Kind on Ecu; a note already there is kept (it
  // holds the state before the first change). False when the note could not
  // be written (see Problem()).
  bool Note(const std::string& Ecu, TOutputKind Kind, std::uint8_t Rest);
  // The output is back: its note goes.
  bool Settle(const std::string& Ecu, TOutputKind Kind);

  // What went wrong with the file last (read, set aside, write); empty if
  // nothing did.
  const std::string& Problem() const { return FProblem; }

 private:
  std::vector<TOutputEntry> Load();
  bool Store(const std::vector<TOutputEntry>& Entries);

  std::filesystem::path FFile;
  std::string FProblem;
};

}  // namespace trel
