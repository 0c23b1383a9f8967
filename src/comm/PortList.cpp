/*
 * Builds the port list from the tty class folder. An entry is kept when its name is a known prefix
 * followed by a digit, unless its kind needs hardware and it has either no device link or a
 * phantom UART behind it. The caption comes from the USB descriptors above the device, else from a
 * by-id link pointing at the tty, else from the kind's generic caption. The list is sorted with
 * NaturalLess. CommPortNameExists rescans on every call and compares paths both literally and
 * after resolving links.
 */
#include "comm/PortList.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <numeric>
#include <regex>
#include <system_error>

namespace trel {

namespace fs = std::filesystem;

namespace {

struct TPort {
  std::string Path;
  std::string Name;
};

// How a kind of tty reads in the port list when nothing better is known.
struct TTtyKind {
  std::string_view Prefix;
  std::string_view Caption;
  bool NeedsDevice;  // phantom entries without hardware are left out
};

constexpr TTtyKind kTtyKinds[] = {
    {"rfcomm", "Bluetooth serial port", false},  // bound before it connects
    {"ttyUSB", "USB serial port", true},
    {"ttyACM", "USB serial port", true},
    {"ttyS", "Serial port", true},
    {"ttyAMA", "Serial port", true},
    {"ttyO", "Serial port", true},
    {"ttymxc", "Serial port", true},
    {"ttyTHS", "Serial port", true},
};

// USB devices keep their descriptors this many folders above the tty.
constexpr int kUsbSearchDepth = 5;

// The first matching kind wins. The digit check keeps, for example, ttySAC0 from matching the ttyS
// prefix.
const TTtyKind* KindOf(std::string_view name) {
  for (const auto& kind : kTtyKinds)
    if (name.starts_with(kind.Prefix) && name.size() > kind.Prefix.size() &&
        std::isdigit(static_cast<unsigned char>(name[kind.Prefix.size()])))
      return &kind;
  return nullptr;
}

// Returns only the first line with trailing whitespace removed; a file that cannot be read gives
// an empty string.
std::string ReadLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

// The 8250 driver registers ttyS0..ttyS31 whether or not a UART is there;
// those without one report port type 0.
bool IsPhantomUart(const fs::path& ttyDir) {
  std::error_code ec;
  // Without a type file the port is taken as real.
  if (!fs::exists(ttyDir / "type", ec)) return false;
  return ReadLine(ttyDir / "type") == "0";
}

// "Manufacturer Product" from the USB device above the tty, if any.
std::string UsbName(const fs::path& device) {
  std::error_code ec;
  fs::path dir = fs::canonical(device, ec);
  if (ec) return {};
  // Walks up from the resolved device folder at most kUsbSearchDepth levels, stopping at the root.
  // The first folder that has a product or manufacturer file gives the name.
  for (int level = 0; level < kUsbSearchDepth && dir.has_relative_path(); ++level) {
    if (fs::exists(dir / "product", ec) || fs::exists(dir / "manufacturer", ec)) {
      const std::string product = ReadLine(dir / "product");
      const std::string maker = ReadLine(dir / "manufacturer");
      // The maker is dropped when the product already contains it, ignoring case: maker "FTDI"
      // with product "FTDI FT232R" gives "FTDI FT232R".
      if (maker.empty() || ContainsNoCase(product, maker)) return product;
      return product.empty() ? maker : maker + " " + product;
    }
    dir = dir.parent_path();
  }
  return {};
}

// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" -> "FTDI FT232R USB UART A50285BI".
std::string ByIdName(std::string link) {
  static const std::regex kBus("^[a-z]+-");
  static const std::regex kInterface("-if[0-9]+(-port[0-9]+)?$");
  // Strips the bus prefix up to the first hyphen and the interface suffix, as in the example
  // above.
  link = std::regex_replace(link, kBus, "");
  link = std::regex_replace(link, kInterface, "");
  std::replace(link.begin(), link.end(), '_', ' ');
  return link;
}

// Device name (ttyUSB0) -> friendly name taken from /dev/serial/by-id.
std::map<std::string, std::string> ByIdNames(const fs::path& root) {
  std::map<std::string, std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    // Entries that are not links are skipped. The key is the target's last component, so
    // "../../ttyUSB0" gives ttyUSB0, and emplace keeps the first name when two links point at the
    // same tty.
    const fs::path target = fs::read_symlink(it->path(), ec);
    if (ec) {
      ec.clear();
      continue;
    }
    names.emplace(target.filename().string(), ByIdName(it->path().filename().string()));
  }
  return names;
}

std::vector<TPort> ScanPorts(const TPortListRoots& roots) {
  std::vector<TPort> ports;
  const auto byId = ByIdNames(roots.SerialById);
  std::error_code ec;
  // An error while opening or advancing the folder ends the scan with the ports found so far.
  for (fs::directory_iterator it(roots.SysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const TTtyKind* kind = KindOf(name);
    if (!kind) continue;
    const fs::path device = it->path() / "device";
    std::error_code exists;
    // A separate error code keeps a failed existence check from ending the loop, which tests ec.
    const bool hasDevice = fs::exists(device, exists);
    if (kind->NeedsDevice && (!hasDevice || IsPhantomUart(it->path()))) continue;

    std::string caption = hasDevice ? UsbName(device) : std::string();
    if (caption.empty())
      if (const auto found = byId.find(name); found != byId.end()) caption = found->second;
    if (caption.empty()) caption = kind->Caption;
    // The path is built from the Dev root and the tty name, not from the sysfs entry.
    ports.push_back({(roots.Dev / name).string(), caption + " (" + name + ")"});
  }
  std::sort(ports.begin(), ports.end(),
            [](const TPort& a, const TPort& b) { return NaturalLess(a.Path, b.Path); });
  return ports;
}

}  // namespace

// Example: for "ttyUSB2" against "ttyUSB10", the digit runs "2" and "10" differ in length, 1 < 2,
// so the result is true.
bool NaturalLess(std::string_view A, std::string_view B) {
  std::size_t i = 0, j = 0;
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < A.size() && j < B.size()) {
    if (digit(A[i]) && digit(B[j])) {
      std::size_t ei = i, ej = j;
      while (ei < A.size() && digit(A[ei])) ++ei;
      while (ej < B.size() && digit(B[ej])) ++ej;
      // Compare the numbers without converting them: strip leading zeros,
      // then the longer run is the larger number.
      std::string_view na = A.substr(i, ei - i), nb = B.substr(j, ej - j);
      na.remove_prefix(std::min(na.find_first_not_of('0'), na.size()));
      nb.remove_prefix(std::min(nb.find_first_not_of('0'), nb.size()));
      // Since leading zeros are stripped, "007" and "7" are equal here and the scan moves past
      // both runs.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
    } else {
      if (A[i] != B[j]) return A[i] < B[j];
      ++i;
      ++j;
    }
  }
  // When one side runs out, the shorter remainder sorts first. Equal remainders give false, so
  // "a007" and "a7" compare equal in both directions.
  return A.size() - i < B.size() - j;
}

void ListCommPorts(std::vector<std::string>& CommPaths, std::vector<std::string>* CommNames,
                   const TPortListRoots& Roots) {
  // Both outputs are cleared first, so an empty scan leaves them empty.
  CommPaths.clear();
  if (CommNames) CommNames->clear();
  for (auto& port : ScanPorts(Roots)) {
    CommPaths.push_back(std::move(port.Path));
    if (CommNames) CommNames->push_back(std::move(port.Name));
  }
}

bool CommPortNameExists(const std::string& PortName, const TPortListRoots& Roots) {
  std::vector<std::string> paths;
  ListCommPorts(paths, nullptr, Roots);
  std::error_code ec;
  // weakly_canonical resolves links, so a link to /dev/ttyUSB0 matches that entry. If PortName
  // cannot be resolved, only literal equality is used.
  const fs::path resolved = fs::weakly_canonical(PortName, ec);
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
    // ec is shared across the calls: once one listed path fails to resolve, the paths after it are
    // compared only literally.
    return path == PortName || (!ec && fs::weakly_canonical(path, ec) == resolved);
  });
}

}  // namespace trel
