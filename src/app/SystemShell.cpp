#include "app/SystemShell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace trel {

int TXdgSystemShell::Spawn(const std::vector<std::string>& argv, int stdinFd) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

bool TXdgSystemShell::OpenDocument(const std::filesystem::path& path) {
  const int pid = Spawn({"xdg-open", path.string()});
  if (pid < 0) return false;
  // xdg-open hands the file over and ends; reap it so no zombie stays.
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void TXdgSystemShell::KeepAwake(bool on) {
  std::lock_guard lock(FLock);
  if (on) {
    if (FAwakeDepth++ > 0) return;
    // The inhibitor lasts as long as its "cat" reads our pipe, so it also
    // ends by itself when this program ends.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    FInhibitPid = Spawn({"systemd-inhibit", "--what=idle:sleep", "--who=Trel Workshop",
                         "--why=Device operation in progress", "--mode=block", "cat"},
                        fds[0]);
    ::close(fds[0]);
    FInhibitPipe = fds[1];
    return;
  }
  if (FAwakeDepth == 0 || --FAwakeDepth > 0) return;
  ReleaseInhibitor();
}

void TXdgSystemShell::ReleaseInhibitor() {
  if (FInhibitPipe >= 0) ::close(FInhibitPipe);
  if (FInhibitPid > 0) ::waitpid(FInhibitPid, nullptr, 0);
  FInhibitPipe = -1;
  FInhibitPid = -1;
}

TXdgSystemShell::~TXdgSystemShell() { ReleaseInhibitor(); }

}  // namespace trel
