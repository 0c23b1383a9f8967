#include "core/Pty.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace trel::sim {

namespace {
[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}
}  // namespace

void TPseudoTerminal::Open() {
  Close();
  FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (FMaster < 0) Fail("posix_openpt");
  if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) Fail("unlockpt");
  char name[128];
  if (ptsname_r(FMaster, name, sizeof name) != 0) Fail("ptsname");
  FPath = name;
  FKeepOpen = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FKeepOpen < 0) Fail("open " + FPath);
  termios tio{};
  if (tcgetattr(FKeepOpen, &tio) != 0) Fail("tcgetattr");
  cfmakeraw(&tio);
  cfsetspeed(&tio, B9600);
  if (tcsetattr(FKeepOpen, TCSANOW, &tio) != 0) Fail("tcsetattr");
}

void TPseudoTerminal::Close() {
  if (FKeepOpen >= 0) ::close(FKeepOpen);
  if (FMaster >= 0) ::close(FMaster);
  FKeepOpen = FMaster = -1;
  FPath.clear();
}

void MakeLink(const std::string& target, const std::string& path) {
  struct stat st{};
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
  if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(path.c_str());
}

}  // namespace trel::sim
