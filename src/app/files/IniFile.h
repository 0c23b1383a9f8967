#pragma once

// INI files as the program writes them: "[Section]" lines and "Key=Value"
// lines, names compared without regard to case, comments (";" or "#") and
// unknown keys kept in place. Saving writes a temporary file beside the
// target and renames it over the target, so a crash or a full disk never
// leaves a half-written file behind.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trel {

class EIniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // Reason: what went wrong, without the file name ("Is a directory").
  EIniFileError(const std::string& what, std::string reason)
      : std::runtime_error(what), FReason(std::move(reason)) {}
  std::string Reason() const { return FReason.empty() ? std::string(what()) : FReason; }

 private:
  std::string FReason;
};

class TIniFile {
 public:
  TIniFile() = default;

  // The largest settings file read; anything larger is not one.
  static constexpr std::size_t kMaxFileSize = 4 * 1024 * 1024;

  // A missing file gives an empty INI; one that cannot be read (a folder or
  // a pipe in its place, no permission, a read error, far too large) throws
  // EIniFileError, never anything else.
  static TIniFile LoadFromFile(const std::filesystem::path& file);
  static TIniFile Parse(std::string_view text);

  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         const std::string& def) const;
  // Decimal integer; a missing or malformed value gives the default.
  long long ReadInteger(std::string_view section, std::string_view key, long long def) const;
  // Any integer other than 0 is true; a missing or malformed value gives
  // the default.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Only the first line of a value is written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // 1 or 0

  bool SectionExists(std::string_view section) const;
  std::string ToText() const;
  // Throws EIniFileError when the file cannot be written.
  void SaveToFile(const std::filesystem::path& file) const;

 private:
  struct TLine {
    std::string text;  // the line as read, for comments and blank lines
    std::string key;   // empty for a comment or blank line
    std::string value;
  };
  struct TSection {
    std::string name;  // empty for lines before the first section
    std::vector<TLine> lines;
  };
  TSection* FindSection(std::string_view name);
  const TSection* FindSection(std::string_view name) const;

  std::vector<TSection> FSections;
};

// Replaces a file's content all at once: writes a temporary file in the
// same folder, flushes it to the disk and renames it over the target (an
// existing target keeps its permission bits; a symbolic link stays and the
// file it points to is replaced). Throws EIniFileError.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace trel
