#include "app/core/SystemShell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
  // On a desktop xdg-open hands the file over and ends at once, with a
  // failure status when nothing can open it. Without a known desktop it
  // runs the viewer itself and ends only when the viewer is closed: after a
  // while take it as started, and reap it in the background so that the
  // user interface does not wait for the viewer.
  const auto deadline = std::chrono::steady_clock::now() + kOpenDocumentWait;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0) return false;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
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
