#pragma once

// Where the program finds its own files and keeps the user's. Every root is
// a plain value so that tests and tools can point them at temporary folders;
// TAppFolderRoots::FromSystem() fills them from the running system.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace trel {

struct TAppFolderRoots {
  // Folder of the executable and its file name without folder.
  std::filesystem::path ProgramDir;
  std::string ProgramName;
  // Folder of the program's own read-only files ("Data", "Icons",
  // "Resource", "Docs", "locale"): the program folder in a build, the
  // install prefix's share folder when installed.
  std::filesystem::path ProgramFilesDir;
  // Per-user configuration root ($XDG_CONFIG_HOME, else ~/.config); empty
  // when unknown (then the settings file sits beside the program).
  std::filesystem::path ConfigHome;
  // The user's documents folder (XDG "DOCUMENTS"); empty when unknown.
  std::filesystem::path DocumentsDir;
  // The program's own state that must outlive a crash (the journal of
  // outputs switched for a workshop test): $TREL_STATE_DIR when set, else
  // $XDG_STATE_HOME/trel-workshop, else ~/.local/state/trel-workshop; empty
  // when unknown.
  std::filesystem::path StateDir;

  // Environment lookup used by FromSystem; returns nullopt for unset names.
  using TEnvironment = std::function<std::optional<std::string>(const std::string&)>;

  static TAppFolderRoots FromSystem();
  static TAppFolderRoots FromEnvironment(const std::filesystem::path& executable,
                                         const TEnvironment& env);
};

// Name of the folder under <prefix>/share that holds the installed files.
inline constexpr const char* kInstalledShareFolder = "trel-workshop";

// The documents folder from $XDG_CONFIG_HOME/user-dirs.dirs
// (XDG_DOCUMENTS_DIR="$HOME/..."), else ~/Documents when that exists.
std::filesystem::path XdgDocumentsDir(const std::filesystem::path& home,
                                      const std::filesystem::path& configHome);

}  // namespace trel
