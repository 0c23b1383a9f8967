#pragma once

// The application logic with no device behind it, in a program folder of
// its own: what the page and dialog tests build on.

#include <filesystem>
#include <memory>
#include <vector>

#include "TempDir.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"

namespace trel::test {

// The desktop as the null shell, but it remembers what it was asked to open
// and says whether the desktop took it.
struct TRecordingShell : TNullSystemShell {
  bool OpenDocument(const std::filesystem::path& path) override {
    Opened.push_back(path);
    return Opens;
  }
  std::vector<std::filesystem::path> Opened;
  bool Opens = false;
};

struct TLogicRig {
  TLogicRig() {
    TAppFolderRoots roots;
    roots.ProgramDir = roots.ProgramFilesDir = Dir.Path() / "prog";
    roots.ProgramName = "trelmorlo";
    Common = std::make_unique<TCommon>(UI, Shell, roots);
    Logic = std::make_unique<TLogic>(Manager, *Common);
  }

  TTempDir Dir;
  TPolicyUserInterface UI;
  TRecordingShell Shell;
  std::unique_ptr<TCommon> Common;
  TManager Manager;
  std::unique_ptr<TLogic> Logic;
};

}  // namespace trel::test
