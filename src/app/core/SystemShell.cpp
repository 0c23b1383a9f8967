#include "app/core/SystemShell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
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

int TXdgSystemShell::StartHelper(const std::vector<std::string>& argv) {
  const int pid = Spawn(argv);
  if (pid < 0) return -1;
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
    if (done < 0) return 0;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return 1;
}

bool TXdgSystemShell::OpenDocument(const std::filesystem::path& path) {
  return StartHelper({"xdg-open", path.string()}) == 1;
}

bool TXdgSystemShell::ComposeMail(const TMailRequest& Mail) {
  std::vector<std::string> argv = {"xdg-email", "--subject", Mail.Subject, "--body", Mail.Body};
  if (!Mail.Attachment.empty()) argv.insert(argv.end(), {"--attach", Mail.Attachment.string()});
  argv.push_back(Mail.To);
  const int sent = StartHelper(argv);
  if (sent >= 0) return sent == 1;
  std::string body = Mail.Body;
  if (!Mail.Attachment.empty()) {
    std::ifstream in(Mail.Attachment, std::ios::binary);
    body += "\n\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }
  return StartHelper({"xdg-open", MailtoUrl(Mail.To, Mail.Subject, body)}) == 1;
}

std::string MailtoUrl(const std::string& To, const std::string& Subject, const std::string& Body) {
  const auto encode = [](const std::string& Text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : Text) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
      }
    }
    return out;
  };
  // The address keeps its "@"; everything else of it is encoded too.
  std::string to = encode(To);
  for (std::size_t at = to.find("%40"); at != std::string::npos; at = to.find("%40"))
    to.replace(at, 3, "@");
  return "mailto:" + to + "?subject=" + encode(Subject) + "&body=" + encode(Body);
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
