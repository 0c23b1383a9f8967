/*
 * Works out the program's folders from the executable's path and an environment lookup. FromSystem
 * reads /proc/self/exe and the process environment, then hands both to FromEnvironment, which
 * fills each root of TAppFolderRoots in turn. The documents folder comes from XdgDocumentsDir,
 * which scans user-dirs.dirs under the config root and otherwise uses ~/Documents. An environment
 * value is used only when it is an absolute path; a relative one falls through to the next choice.
 */
#include "app/core/AppFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace trel {

namespace fs = std::filesystem;

namespace {

// When the link cannot be read, the name is taken relative to the current folder; if that also
// fails, current_path yields an empty path and the result is the bare name.
fs::path RunningExecutable() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) / "trelworkshop" : exe;
}

// Strips the surrounding quotes of a user-dirs.dirs value and expands $HOME.
std::string ExpandUserDirValue(std::string value, const fs::path& home) {
  // Quotes come off only when both ends carry one; a lone quote stays in the value.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  // Only a leading $HOME is expanded, e.g. "$HOME/Docs" with home /home/u gives /home/u/Docs;
  // other variables stay as written.
  if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
  return value;
}

}  // namespace

fs::path XdgDocumentsDir(const fs::path& home, const fs::path& configHome) {
  std::ifstream in(configHome / "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    // Only lines that start exactly with the key count; if one is rejected below, later matching
    // lines are still tried.
    if (line.rfind(key, 0) != 0) continue;
    const fs::path dir = ExpandUserDirValue(line.substr(key.size()), home);
    // The XDG user-dirs rules say a folder equal to $HOME means
    // the feature is switched off.
    if (dir.is_absolute() && dir != home) return dir;
  }
  // Reached when the file is missing or holds no usable entry; without a home folder the result is
  // empty.
  std::error_code ec;
  if (!home.empty() && fs::is_directory(home / "Documents", ec)) return home / "Documents";
  return {};
}

TAppFolderRoots TAppFolderRoots::FromEnvironment(const fs::path& executable,
                                                 const TEnvironment& env) {
  TAppFolderRoots roots;
  roots.ProgramDir = executable.parent_path();
  roots.ProgramName = executable.filename().string();
  roots.ProgramFilesDir = roots.ProgramDir;
  // Installed as <prefix>/bin/<program>: the files are in <prefix>/share.
  std::error_code ec;
  // For an executable in /usr/bin this is /usr/share/trel-workshop; it is used only when it
  // exists, otherwise the files stay beside the program.
  const fs::path share = roots.ProgramDir.parent_path() / "share" / kInstalledShareFolder;
  if (roots.ProgramDir.filename() == "bin" && fs::is_directory(share, ec))
    roots.ProgramFilesDir = share;

  const fs::path home = env("HOME").value_or("");
  const auto xdgConfig = env("XDG_CONFIG_HOME");
  if (xdgConfig && fs::path(*xdgConfig).is_absolute())
    roots.ConfigHome = *xdgConfig;
  else if (!home.empty())
    roots.ConfigHome = home / ".config";
  if (!home.empty()) roots.DocumentsDir = XdgDocumentsDir(home, roots.ConfigHome);
  const auto stateDir = env("TREL_STATE_DIR");
  const auto xdgState = env("XDG_STATE_HOME");
  if (stateDir && fs::path(*stateDir).is_absolute())
    roots.StateDir = *stateDir;
  else if (xdgState && fs::path(*xdgState).is_absolute())
    roots.StateDir = fs::path(*xdgState) / kInstalledShareFolder;
  else if (!home.empty())
    roots.StateDir = home / ".local" / "state" / kInstalledShareFolder;
  return roots;
}

TAppFolderRoots TAppFolderRoots::FromSystem() {
  return FromEnvironment(RunningExecutable(), [](const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v && *v ? std::optional<std::string>(v) : std::nullopt;
  });
}

}  // namespace trel
