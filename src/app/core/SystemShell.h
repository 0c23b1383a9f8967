#pragma once

// The few desktop services the application core uses: the system sound of a
// message, keeping the system awake during long device work, opening a
// document or folder with the desktop's default program, and a new e-mail in
// the desktop's mail program.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/UserInterface.h"

namespace trel {

// An e-mail for the user to look over and send in the desktop's mail
// program.
struct TMailRequest {
  std::string To;
  std::string Subject;
  std::string Body;
  std::filesystem::path Attachment;  // a text file; empty: none
};

// "mailto:To?subject=...&body=..." with every byte outside the unreserved
// characters percent-encoded (RFC 6068).
std::string MailtoUrl(const std::string& To, const std::string& Subject, const std::string& Body);

class ISystemShell {
 public:
  virtual ~ISystemShell() = default;
  virtual void Beep(TMsgDlgType type) = 0;
  // Asked with true before a long operation and false after it; calls nest.
  virtual void KeepAwake(bool on) = 0;
  // Starts the desktop's handler of a file or folder; false when it could
  // not be started.
  virtual bool OpenDocument(const std::filesystem::path& path) = 0;
  // Opens a new e-mail in the desktop's mail program; false when none could
  // be opened.
  virtual bool ComposeMail(const TMailRequest& Mail) = 0;
};

// Does nothing: for tests and the command-line tool.
class TNullSystemShell : public ISystemShell {
 public:
  void Beep(TMsgDlgType) override {}
  void KeepAwake(bool) override {}
  bool OpenDocument(const std::filesystem::path&) override { return false; }
  bool ComposeMail(const TMailRequest&) override { return false; }
};

// The desktop implementation: opens documents with xdg-open (started
// directly, never through a shell, so a file name cannot run commands) and
// keeps the system awake with systemd-inhibit while long work runs, when
// those programs exist. The beep is left to the front end's toolkit.
class TXdgSystemShell : public ISystemShell {
 public:
  TXdgSystemShell() = default;
  ~TXdgSystemShell() override;
  // How long OpenDocument waits for xdg-open to report success or failure.
  static constexpr std::chrono::milliseconds kOpenDocumentWait{2000};
  void Beep(TMsgDlgType) override {}
  void KeepAwake(bool on) override;
  bool OpenDocument(const std::filesystem::path& path) override;
  // xdg-email with the attachment; without xdg-email a mailto: URL through
  // xdg-open, with the attached text appended to the body (a mailto: URL
  // cannot attach).
  bool ComposeMail(const TMailRequest& Mail) override;

  // Starts a program with arguments, without a shell and without waiting;
  // returns its process id or -1. stdinFd, when 0 or more, becomes the
  // program's standard input.
  static int Spawn(const std::vector<std::string>& argv, int stdinFd = -1);

 private:
  std::mutex FLock;
  int FAwakeDepth = 0;
  int FInhibitPid = -1;
  int FInhibitPipe = -1;  // closing it ends the inhibitor's "cat"
  void ReleaseInhibitor();
  // Starts a desktop helper and waits a while for its verdict: -1 when it
  // could not be started, else whether it succeeded (or is still running).
  static int StartHelper(const std::vector<std::string>& argv);
};

}  // namespace trel
