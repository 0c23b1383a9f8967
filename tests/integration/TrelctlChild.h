#pragma once

// The command-line tool of this build started in the background, for tests
// that signal or kill it while it runs.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../app/TempDir.h"

extern char** environ;

namespace trel::test {

// trelctl started in the background, stdin at its end, output in files.
class TChild {
 public:
  TChild(const TTempDir& Dir, const std::vector<std::string>& Args)
      : FOut(Dir / "child.out"), FErr(Dir / "child.err") {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, FOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, FErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string program = std::string(TREL_RUNTIME_DIR) + "/trelctl";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : Args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&FPid, program.c_str(), &files, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  ~TChild() {
    if (FPid > 0 && !FDone) {
      ::kill(FPid, SIGKILL);
      Wait();
    }
  }
  bool Started() const { return FPid > 0; }
  void Signal(int Number) const { ::kill(FPid, Number); }
  // The exit code, or -signal when a signal ended it.
  int Wait() {
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FDone = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  std::string Out() const { return ReadText(FOut); }
  std::string Err() const { return ReadText(FErr); }

 private:
  std::filesystem::path FOut, FErr;
  pid_t FPid = -1;
  bool FDone = false;
};

}  // namespace trel::test
