#pragma once

// The descriptions of OBD trouble codes in the user's language and the list
// of codes the Auto-Clear option may clear by itself. Both ship as
// scrambled text files in the resources folder ("OBD-Codes-<language>.lng",
// "OBD-Codes-List.lng"); a missing file leaves its list empty and the codes
// are then shown bare. Nothing here throws for a missing or unreadable file.

#include <filesystem>
#include <string>
#include <vector>

namespace trel {

class TOBDCodeTexts {
 public:
  // Language is the catalogue's current language name ("pl", "pl_PL",
  // "de_DE"). The descriptions come from the file of its first two letters,
  // or for a name without a region from the first file that starts with the
  // whole name ("pt" finds "OBD-Codes-pt_BR.lng"); English when that file is
  // missing.
  void LoadOBDErrorCodes(const std::filesystem::path& ResourcesDir, const std::string& Language);

  // "P0133 (O2 sensor circuit slow response)" when Formatted, else without the
  // brackets; the code alone (upper-cased) when it has no description, and
  // the text unchanged when it is no code.
  std::string ExplainOBDErrorCode(const std::string& Code, bool Formatted) const;
  // The description of a code alone; empty when it has none (or is no code).
  std::string Description(const std::string& Code) const;

  // Description lines of the current language, "P0133 description".
  const std::vector<std::string>& OBDErrorCodes() const { return FOBDErrorCodes; }
  // The codes Auto-Clear may clear, five characters each.
  const std::vector<std::string>& OBDErrorCodesList() const { return FOBDErrorCodesList; }

 private:
  std::vector<std::string> FOBDErrorCodes;
  std::vector<std::string> FOBDErrorCodesList;
};

}  // namespace trel
