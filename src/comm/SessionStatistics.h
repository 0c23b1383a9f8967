#pragma once

// What the frame protocols report about a connection session. The connection
// manager counts and collects these; the protocols only need this interface.

#include <string>

namespace trel {

class ISessionStatistics {
 public:
  virtual ~ISessionStatistics() = default;
  // A failed exchange is about to be sent once more.
  virtual void RegisterSessionCommandRepeat() = 0;
  // An answer arrived whose checksum was wrong.
  virtual void RegisterSessionCommandCrcError() = 0;
  // The device answered with an error frame; Text shows its first bytes.
  virtual void RegisterSessionCommandError(const std::string& Text) = 0;
};

}  // namespace trel
