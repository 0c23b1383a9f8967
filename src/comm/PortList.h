#pragma once

// The serial ports of this machine, for the port choice and the port search.
// A port is named by its device path (/dev/ttyUSB0); any other path, such as
// a pseudo-terminal's link, can still be opened directly.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace trel {

// Where the system describes its ttys; tests point these at a fake tree.
struct TPortListRoots {
  std::filesystem::path SysClassTty = "/sys/class/tty";
  std::filesystem::path SerialById = "/dev/serial/by-id";
  std::filesystem::path Dev = "/dev";
};

// Fills CommPaths with the device paths of the ports that have a device
// behind them (physical, USB-serial, Bluetooth rfcomm), naturally sorted
// (ttyUSB2 before ttyUSB10), and CommNames, when given, with their friendly
// names in the same order, such as "FTDI FT232R USB UART (ttyUSB0)".
void ListCommPorts(std::vector<std::string>& CommPaths, std::vector<std::string>* CommNames = nullptr,
                   const TPortListRoots& Roots = {});

// True when PortName, or the device a link of that name points to, is listed.
bool CommPortNameExists(const std::string& PortName, const TPortListRoots& Roots = {});

// Text order in which runs of digits compare by their number.
bool NaturalLess(std::string_view A, std::string_view B);

}  // namespace trel
