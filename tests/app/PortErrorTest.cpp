// Why a port could not be opened, as the fitter reads it: every errno the
// port's open reports, against what the path turned out to be.

#include <gtest/gtest.h>

#include <cerrno>

#include "app/core/PortError.h"

namespace trel {
namespace {

using std::filesystem::file_type;

TEST(PortError, EveryReasonKeepsItsKindAndNamesThePort) {
  struct TCase {
    int Errno;
    file_type Type;
    TPortErrorKind Kind;
    const char* Name;
    const char* Text;  // the whole line for port /dev/ttyUSB9
  };
  const std::string permission =
      "no permission to open /dev/ttyUSB9: add your user to the dialout group "
      "(sudo usermod -aG dialout $USER) and log in again";
  const TCase cases[] = {
      {ENOENT, file_type::not_found, TPortErrorKind::Missing, "port-missing",
       "no such port: /dev/ttyUSB9"},
      // What the path is could not be found out: the open's reason decides.
      {ENOENT, file_type::none, TPortErrorKind::Missing, "port-missing",
       "no such port: /dev/ttyUSB9"},
      {EACCES, file_type::character, TPortErrorKind::PermissionDenied, "permission-denied",
       permission.c_str()},
      {EPERM, file_type::character, TPortErrorKind::PermissionDenied, "permission-denied",
       permission.c_str()},
      // Forbidden is what the user can act on, even for a file that is no port.
      {EACCES, file_type::regular, TPortErrorKind::PermissionDenied, "permission-denied",
       permission.c_str()},
      {EBUSY, file_type::character, TPortErrorKind::InUse, "port-in-use",
       "/dev/ttyUSB9 is in use by another program"},
      {EWOULDBLOCK, file_type::character, TPortErrorKind::InUse, "port-in-use",
       "/dev/ttyUSB9 is in use by another program"},
      {ENOTTY, file_type::character, TPortErrorKind::NotTerminal, "not-a-terminal",
       "/dev/ttyUSB9 is not a serial port (not a terminal)"},
      {ENOTTY, file_type::regular, TPortErrorKind::NotTerminal, "not-a-terminal",
       "/dev/ttyUSB9 is not a serial port (not a terminal)"},
      {ENOTTY, file_type::fifo, TPortErrorKind::NotTerminal, "not-a-terminal",
       "/dev/ttyUSB9 is not a serial port (not a terminal)"},
      {EISDIR, file_type::directory, TPortErrorKind::NotTerminal, "not-a-terminal",
       "/dev/ttyUSB9 is not a serial port (not a terminal)"},
      // A socket cannot be opened at all; what it is says enough.
      {ENXIO, file_type::socket, TPortErrorKind::NotTerminal, "not-a-terminal",
       "/dev/ttyUSB9 is not a serial port (not a terminal)"},
      {EIO, file_type::character, TPortErrorKind::Other, "port-error",
       "cannot open port /dev/ttyUSB9: Input/output error"},
      {0, file_type::character, TPortErrorKind::Other, "port-error",
       "cannot open port /dev/ttyUSB9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "errno " << c.Errno << ", type " << static_cast<int>(c.Type));
    const TPortErrorKind kind = ClassifyPortError(c.Errno, c.Type);
    EXPECT_EQ(kind, c.Kind);
    EXPECT_STREQ(PortErrorName(kind), c.Name);
    EXPECT_EQ(PortErrorText(kind, "/dev/ttyUSB9", c.Errno), c.Text);
  }
}

TEST(PortError, DescribeLooksAtWhatThePathIs) {
  // What is there decides where the open's reason says little or nothing.
  EXPECT_EQ(DescribePortError("/", ENXIO).Text, "/ is not a serial port (not a terminal)");
  EXPECT_EQ(DescribePortError("/nonexistent/ttyUSB0", 0).Text,
            "no such port: /nonexistent/ttyUSB0");
}

}  // namespace
}  // namespace trel
