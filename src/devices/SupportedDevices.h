#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace trel {

class TDeviceInfo;

// Catalogue of the identity records of every device this program can
// identify, in creation order. It does not own them: each record adds itself
// when created and removes itself when destroyed, so the catalogue never
// holds a record that no longer exists.
class TSupportedDevices {
 public:
  TSupportedDevices() = default;
  TSupportedDevices(const TSupportedDevices&) = delete;
  TSupportedDevices& operator=(const TSupportedDevices&) = delete;

  // The program-wide catalogue.
  static TSupportedDevices& Instance();

  // Adding a record twice keeps one entry.
  void Add(TDeviceInfo* info);
  void Remove(TDeviceInfo* info);

  std::size_t Count() const;
  // The records in creation order (a copy: records may come and go meanwhile).
  std::vector<TDeviceInfo*> Items() const;

 private:
  mutable std::mutex FLock;
  std::vector<TDeviceInfo*> FItems;
};

}  // namespace trel
