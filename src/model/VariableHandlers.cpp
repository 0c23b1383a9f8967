/*
 * Issues handler identities from one atomic counter; 0 stays for empty handlers.
 */
#include "model/VariableHandlers.h"

#include <atomic>

namespace trel {

std::uint64_t NextHandlerId() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace trel
