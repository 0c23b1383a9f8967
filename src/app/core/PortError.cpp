/*
 * Turns a failed open of a serial port into a kind and a translated line: DescribePortError looks
 * at what the path is, ClassifyPortError weighs the errno against that type, and PortErrorText and
 * PortErrorName give the user's message and a fixed name for scripts.
 */
#include "app/core/PortError.h"

#include <cerrno>
#include <system_error>

#include "app/i18n/Translator.h"

namespace trel {

TPortErrorKind ClassifyPortError(int Errno, std::filesystem::file_type Type) {
  using std::filesystem::file_type;
  // What the user must change comes first: a locked or forbidden port says
  // so even when it would not have been a serial port either.
  if (Errno == EACCES || Errno == EPERM) return TPortErrorKind::PermissionDenied;
  if (Errno == EBUSY || Errno == EWOULDBLOCK) return TPortErrorKind::InUse;
  // A missing path counts as Missing even when Errno is 0, before any type test.
  if (Errno == ENOENT || Type == file_type::not_found) return TPortErrorKind::Missing;
  // Any type that was actually told apart from a character device, such as a regular file or a
  // directory, means NotTerminal; none and unknown say nothing, so they fall through. Example:
  // Errno 0 with a regular file gives NotTerminal.
  if (Type != file_type::none && Type != file_type::unknown && Type != file_type::character)
    return TPortErrorKind::NotTerminal;
  if (Errno == ENOTTY || Errno == EISDIR) return TPortErrorKind::NotTerminal;
  return TPortErrorKind::Other;
}

std::string PortErrorText(TPortErrorKind Kind, const std::string& Port, int Errno) {
  switch (Kind) {
    case TPortErrorKind::Missing:
      return FormatMessage(Tr("no such port: %s"), {Port});
    case TPortErrorKind::NotTerminal:
      return FormatMessage(Tr("%s is not a serial port (not a terminal)"), {Port});
    case TPortErrorKind::PermissionDenied:
      return FormatMessage(Tr("no permission to open %s: add your user to the dialout group "
                              "(sudo usermod -aG dialout $USER) and log in again"),
                           {Port});
    case TPortErrorKind::InUse:
      return FormatMessage(Tr("%s is in use by another program"), {Port});
    case TPortErrorKind::Other:
      break;
  }
  // Errno 0 stands for an unknown cause, so no system text is appended.
  if (Errno == 0) return FormatMessage(Tr("cannot open port %s"), {Port});
  return FormatMessage(Tr("cannot open port %s: %s"),
                       {Port, std::generic_category().message(Errno)});
}

const char* PortErrorName(TPortErrorKind Kind) {
  switch (Kind) {
    case TPortErrorKind::Missing:
      return "port-missing";
    case TPortErrorKind::NotTerminal:
      return "not-a-terminal";
    case TPortErrorKind::PermissionDenied:
      return "permission-denied";
    case TPortErrorKind::InUse:
      return "port-in-use";
    case TPortErrorKind::Other:
      break;
  }
  return "port-error";
}

TPortError DescribePortError(const std::string& Port, int Errno) {
  std::error_code error;
  // The error_code overload never throws: a missing path gives not_found, and other failures give
  // none, which the classifier then leaves to Errno.
  const std::filesystem::file_type type = std::filesystem::status(Port, error).type();
  const TPortErrorKind kind = ClassifyPortError(Errno, type);
  return {kind, PortErrorText(kind, Port, Errno)};
}

}  // namespace trel
