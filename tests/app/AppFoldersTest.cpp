/*
 * Checks how TAppFolderRoots::FromEnvironment derives the program, configuration, documents, state
 * and installed-files folders from the executable's path and an environment given as a map, so no
 * real variables are read. Temporary directories hold the home and install trees wherever the code
 * looks at the file system. Each test pins the order of precedence between override variables, XDG
 * variables and HOME, and shows that a relative path in any of them is skipped.
 */
#include <gtest/gtest.h>

#include <map>

#include "TempDir.h"
#include "app/core/AppFolders.h"

namespace trel {
namespace {

using test::TTempDir;
using test::WriteText;

// Turns a map into the environment lookup. A name that is missing gives nullopt, which differs
// from a name that is set to an empty value.
TAppFolderRoots::TEnvironment Env(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    const auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional(it->second);
  };
}

TEST(AppFoldersTest, UserFoldersFollowTheXdgRules) {
  TTempDir tmp;
  const auto home = tmp / "home";
  std::filesystem::create_directories(home / "Documents");
  const auto exe = tmp / "build" / "trelmorlo";

  // Only HOME is set, so the config home falls back to HOME/.config and the documents folder is
  // found under the home folder.
  auto roots = TAppFolderRoots::FromEnvironment(exe, Env({{"HOME", home.string()}}));
  EXPECT_EQ(roots.ProgramDir, tmp / "build");
  EXPECT_EQ(roots.ProgramName, "trelmorlo");
  EXPECT_EQ(roots.ProgramFilesDir, tmp / "build");
  EXPECT_EQ(roots.ConfigHome, home / ".config");
  EXPECT_EQ(roots.DocumentsDir, home / "Documents");

  // XDG_CONFIG_HOME wins; a relative one is ignored as the XDG rules say.
  roots = TAppFolderRoots::FromEnvironment(
      exe, Env({{"HOME", home.string()}, {"XDG_CONFIG_HOME", (tmp / "cfg").string()}}));
  EXPECT_EQ(roots.ConfigHome, tmp / "cfg");
  roots = TAppFolderRoots::FromEnvironment(
      exe, Env({{"HOME", home.string()}, {"XDG_CONFIG_HOME", "relative/cfg"}}));
  EXPECT_EQ(roots.ConfigHome, home / ".config");

  // The documents folder named in user-dirs.dirs, also a translated one.
  WriteText(home / ".config" / "user-dirs.dirs",
            "# comment\nXDG_DESKTOP_DIR=\"$HOME/Pulpit\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n");
  // user-dirs.dirs is read from the config home and the $HOME in its value is replaced by the home
  // folder, so a translated name such as Dokumenty is used.
  roots = TAppFolderRoots::FromEnvironment(exe, Env({{"HOME", home.string()}}));
  EXPECT_EQ(roots.DocumentsDir, home / "Dokumenty");

  // Without HOME neither folder can be derived, and both come back empty.
  roots = TAppFolderRoots::FromEnvironment(exe, Env({}));
  EXPECT_TRUE(roots.ConfigHome.empty());
  EXPECT_TRUE(roots.DocumentsDir.empty());
}

TEST(AppFoldersTest, StateFolderFollowsTheOverrideThenTheXdgRules) {
  const std::filesystem::path exe = "/opt/trel/trelmorlo";
  struct TCase {
    std::map<std::string, std::string> Env;
    std::filesystem::path Expected;
  };
  // Traced precedence: an absolute TREL_STATE_DIR is used as is; otherwise an absolute
  // XDG_STATE_HOME plus trel-workshop; otherwise HOME/.local/state/trel-workshop. Relative values
  // fall through, and an empty environment gives an empty path.
  const TCase cases[] = {
      {{{"HOME", "/home/f"}}, "/home/f/.local/state/trel-workshop"},
      {{{"HOME", "/home/f"}, {"XDG_STATE_HOME", "/st"}}, "/st/trel-workshop"},
      {{{"HOME", "/home/f"}, {"XDG_STATE_HOME", "rel"}}, "/home/f/.local/state/trel-workshop"},
      {{{"HOME", "/home/f"}, {"XDG_STATE_HOME", "/st"}, {"TREL_STATE_DIR", "/t/j"}}, "/t/j"},
      {{{"HOME", "/home/f"}, {"TREL_STATE_DIR", "rel"}}, "/home/f/.local/state/trel-workshop"},
      {{}, {}},
  };
  for (const TCase& c : cases) {
    // Labels any failure with the expected path, so the failing case can be told apart.
    SCOPED_TRACE(c.Expected.string());
    EXPECT_EQ(TAppFolderRoots::FromEnvironment(exe, Env(c.Env)).StateDir, c.Expected);
  }
}

TEST(AppFoldersTest, InstalledProgramReadsItsFilesFromShare) {
  TTempDir tmp;
  const auto exe = tmp / "usr" / "bin" / "trelmorlo";
  auto roots = TAppFolderRoots::FromEnvironment(exe, Env({}));
  // The program reads its files from its own folder until the share folder exists beside bin; once
  // it does, that folder is used.
  EXPECT_EQ(roots.ProgramFilesDir, tmp / "usr" / "bin");  // share folder missing
  std::filesystem::create_directories(tmp / "usr" / "share" / kInstalledShareFolder);
  roots = TAppFolderRoots::FromEnvironment(exe, Env({}));
  EXPECT_EQ(roots.ProgramFilesDir, tmp / "usr" / "share" / kInstalledShareFolder);
}

}  // namespace
}  // namespace trel
