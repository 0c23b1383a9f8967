#pragma once

// The identity of this PC that the device modules stamp into a device as
// "last changed by": a stable 32-bit number, shown as "%.4X-%.4X".

#include <cstdint>
#include <filesystem>
#include <string>

namespace trel {

class TMachineIdentity {
 public:
  // Fixed mask of the identity; the same in every build and tool.
  static constexpr std::uint32_t kMask = 0x5A3C96E1;

  explicit TMachineIdentity(std::filesystem::path machineIdFile = "/etc/machine-id",
                            std::filesystem::path rootFolder = "/");

  // The raw 32-bit number of the system: derived from the machine id,
  // else from the root file system's id, else 0.
  std::uint32_t RawId() const;
  // The raw number rotated right by 3 bits and combined with kMask.
  std::uint32_t Identity() const;

  static std::uint32_t Transform(std::uint32_t raw);
  static std::string Format(std::uint32_t value);  // "%.4X-%.4X"
  // Folds a machine-id text (32 hexadecimal digits) into 32 bits; 0 when the
  // text is not such an id.
  static std::uint32_t FoldMachineId(const std::string& text);

 private:
  std::filesystem::path FMachineIdFile;
  std::filesystem::path FRootFolder;
};

}  // namespace trel
