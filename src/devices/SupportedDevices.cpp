/*
 * Keeps one mutex-guarded list of device identity records for the whole program. Add skips null
 * and duplicates, Remove drops every equal entry, and Items hands out a copy.
 */
#include "devices/SupportedDevices.h"

#include <algorithm>

namespace trel {

TSupportedDevices& TSupportedDevices::Instance() {
  // A function-local static, so it is built on first use.
  static TSupportedDevices catalogue;
  return catalogue;
}

void TSupportedDevices::Add(TDeviceInfo* info) {
  if (!info) return;
  std::lock_guard lock(FLock);
  if (std::find(FItems.begin(), FItems.end(), info) == FItems.end()) FItems.push_back(info);
}

void TSupportedDevices::Remove(TDeviceInfo* info) {
  std::lock_guard lock(FLock);
  std::erase(FItems, info);
}

std::size_t TSupportedDevices::Count() const {
  std::lock_guard lock(FLock);
  return FItems.size();
}

std::vector<TDeviceInfo*> TSupportedDevices::Items() const {
  std::lock_guard lock(FLock);
  return FItems;
}

}  // namespace trel
