#pragma once

// Why a serial port could not be opened, in the terms a fitter can act on:
// the port is not there, it is not a serial port, the user may not open it,
// or another program holds it.

#include <filesystem>
#include <string>

namespace trel {

enum class TPortErrorKind { Missing, NotTerminal, PermissionDenied, InUse, Other };

struct TPortError {
  TPortErrorKind Kind = TPortErrorKind::Other;
  std::string Text;  // one translated line naming the port
};

// Errno is what the open failed with (0: unknown); Type what the path is
// (following links), not_found when nothing is there.
TPortErrorKind ClassifyPortError(int Errno, std::filesystem::file_type Type);

// The line for Kind; Errno gives the system's text for Other.
std::string PortErrorText(TPortErrorKind Kind, const std::string& Port, int Errno);

// A stable name of the kind for scripts: "port-missing", "not-a-terminal",
// "permission-denied", "port-in-use", "port-error".
const char* PortErrorName(TPortErrorKind Kind);

// Looks at Port and classifies Errno against what is there.
TPortError DescribePortError(const std::string& Port, int Errno);

}  // namespace trel
