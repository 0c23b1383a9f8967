#include "app/PortError.h"

#include <cerrno>
#include <system_error>

#include "app/Translator.h"

namespace trel {

namespace {

// The message with its "%s" replaced by Value, in order; a translation that
// drops a "%s" drops the value rather than reading past it.
std::string Fill(std::string Message, std::initializer_list<std::string> Values) {
  std::size_t from = 0;
  for (const std::string& value : Values) {
    const std::size_t at = Message.find("%s", from);
    if (at == std::string::npos) break;
    Message.replace(at, 2, value);
    from = at + value.size();
  }
  return Message;
}

}  // namespace

TPortErrorKind ClassifyPortError(int Errno, std::filesystem::file_type Type) {
  using std::filesystem::file_type;
  // What the user must change comes first: a locked or forbidden port says
  // so even when it would not have been a serial port either.
  if (Errno == EACCES || Errno == EPERM) return TPortErrorKind::PermissionDenied;
  if (Errno == EBUSY || Errno == EWOULDBLOCK) return TPortErrorKind::InUse;
  if (Errno == ENOENT || Type == file_type::not_found) return TPortErrorKind::Missing;
  if (Type != file_type::none && Type != file_type::unknown && Type != file_type::character)
    return TPortErrorKind::NotTerminal;
  if (Errno == ENOTTY || Errno == EISDIR) return TPortErrorKind::NotTerminal;
  return TPortErrorKind::Other;
}

std::string PortErrorText(TPortErrorKind Kind, const std::string& Port, int Errno) {
  switch (Kind) {
    case TPortErrorKind::Missing:
      return Fill(Tr("no such port: %s"), {Port});
    case TPortErrorKind::NotTerminal:
      return Fill(Tr("%s is not a serial port (not a terminal)"), {Port});
    case TPortErrorKind::PermissionDenied:
      return Fill(Tr("no permission to open %s: add your user to the dialout group "
                     "(sudo usermod -aG dialout $USER) and log in again"),
                  {Port});
    case TPortErrorKind::InUse:
      return Fill(Tr("%s is in use by another program"), {Port});
    case TPortErrorKind::Other:
      break;
  }
  if (Errno == 0) return Fill(Tr("cannot open port %s"), {Port});
  return Fill(Tr("cannot open port %s: %s"), {Port, std::generic_category().message(Errno)});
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
  const std::filesystem::file_type type = std::filesystem::status(Port, error).type();
  const TPortErrorKind kind = ClassifyPortError(Errno, type);
  return {kind, PortErrorText(kind, Port, Errno)};
}

}  // namespace trel
