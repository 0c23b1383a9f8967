/*
 * Opens a pseudo-terminal pair for the simulator and reports on it. The master side is opened
 * non-blocking. The device side is also held open and set to raw mode at 9600 baud, so its speed
 * can be read back and its input queue watched. Symlinks to the device path are created and
 * removed separately.
 */
#include "core/Pty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <system_error>

namespace trel::sim {

namespace {
struct TSpeed {
  speed_t Code;
  unsigned Baud;
};
// Maps termios speed codes back to baud rates; any speed not listed here reports as 0.
constexpr TSpeed Speeds[] = {{B1200, 1200},   {B2400, 2400},   {B4800, 4800},
                             {B9600, 9600},   {B19200, 19200}, {B38400, 38400},
                             {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}
}  // namespace

void TPseudoTerminal::Open() {
  // Closing first lets Open be called again without leaking the previous pair.
  Close();
  FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (FMaster < 0) Fail("posix_openpt");
  if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) Fail("unlockpt");
  char name[128];
  if (ptsname_r(FMaster, name, sizeof name) != 0) Fail("ptsname");
  FPath = name;
  // Holding the device side open lets this code set raw mode and speed, and lets WaitDrained and
  // TerminalBaud query it.
  FKeepOpen = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FKeepOpen < 0) Fail("open " + FPath);
  termios tio{};
  if (tcgetattr(FKeepOpen, &tio) != 0) Fail("tcgetattr");
  cfmakeraw(&tio);
  cfsetspeed(&tio, B9600);
  if (tcsetattr(FKeepOpen, TCSANOW, &tio) != 0) Fail("tcsetattr");
}

bool TPseudoTerminal::WaitDrained(int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Bytes written to the device side reach the terminal's queue a little
  // later: give them time to arrive before watching the queue empty.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  while (true) {
    int waiting = 0;
    // A closed terminal or a failing ioctl counts as drained, the same as an empty queue.
    if (FKeepOpen < 0 || ::ioctl(FKeepOpen, FIONREAD, &waiting) != 0 || waiting == 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

unsigned TPseudoTerminal::TerminalBaud() const {
  termios tio{};
  if (FKeepOpen < 0 || tcgetattr(FKeepOpen, &tio) != 0) return 0;
  const speed_t code = cfgetospeed(&tio);
  for (const auto& s : Speeds)
    if (s.Code == code) return s.Baud;
  return 0;
}

void TPseudoTerminal::Close() {
  if (FKeepOpen >= 0) ::close(FKeepOpen);
  if (FMaster >= 0) ::close(FMaster);
  // Resetting to -1 makes a repeated Close, or the one inside Open, skip both closes.
  FKeepOpen = FMaster = -1;
  FPath.clear();
}

void MakeLink(const std::string& target, const std::string& path) {
  struct stat st{};
  // Only an existing symlink is replaced; anything else at the path fails with EEXIST and is left
  // untouched.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      errno = EEXIST;
      Fail(path + " exists and is not a link");
    }
    ::unlink(path.c_str());
  }
  if (::symlink(target.c_str(), path.c_str()) != 0) Fail("symlink " + path);
}

void RemoveLink(const std::string& path) {
  struct stat st{};
  // Unlinks only a symlink; an empty path, a missing path or any other file type is left alone.
  if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(path.c_str());
}

}  // namespace trel::sim
