#pragma once

// The application logic with no device behind it, in a program folder of
// its own: what the page and dialog tests build on.

#include <memory>

#include "TempDir.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"

namespace trel::test {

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
  TNullSystemShell Shell;
  std::unique_ptr<TCommon> Common;
  TManager Manager;
  std::unique_ptr<TLogic> Logic;
};

}  // namespace trel::test
