#pragma once

// The whole program for a window test, in folders of its own (no real
// settings file is read or written): off-line, or on a simulated line.

#include <QString>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/Config.h"
#include "integration/SimRig.h"
#include "ui/window/Program.h"

namespace trel::ui::test {

// Not started yet: the test may prepare it, then calls Start().
inline std::unique_ptr<TProgram> MakeProgram(IUserInterface& UI, ISystemShell& Shell,
                                             const std::filesystem::path& Dir,
                                             const std::string& Link = {}) {
  TAppFolderRoots roots;
  roots.ProgramDir = Dir / "prog";
  roots.ProgramName = "trelmorlo";
  roots.ProgramFilesDir = Dir / "files";
  roots.ConfigHome = Dir / "config";
  roots.DocumentsDir = Dir / "documents";
  roots.StateDir = Dir / "state";
  TProgramRun run;
  run.Port = Link;
  auto program = std::make_unique<TProgram>(UI, Shell, roots, std::move(run));
  if (Link.empty())
    // No port is searched: the machine's own serial ports stay untouched.
    program->Config().FOfflineMode = true;
  else
    trel::test::ShortTimeouts(program->Manager());
  return program;
}

// A picture for a look at the window, when TREL_TEST_PICTURES names a
// folder; none is compared.
inline void SavePicture(QWidget& Widget, const std::string& Name) {
  const char* folder = std::getenv("TREL_TEST_PICTURES");
  if (!folder || !*folder) return;
  std::filesystem::create_directories(folder);
  Widget.grab().save(QString::fromStdString((std::filesystem::path(folder) / Name).string()));
}

}  // namespace trel::ui::test
