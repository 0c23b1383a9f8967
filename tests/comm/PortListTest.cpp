/*
 * Checks port discovery against a fake sysfs and /dev tree built in a temp folder and handed to
 * ListCommPorts, CommPortNameExists and NaturalLess through TPortListRoots. The helpers Tty,
 * UsbTty and File lay out a tty the way sysfs shows it: a folder, an optional device symlink, USB
 * product and manufacturer files, and a type file. The tests then check which ttys count as ports,
 * how each is named and in what order they come.
 */
#include "comm/PortList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace trel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// A fake /sys and /dev: ttys as the kernel shows them, in a temp folder.
class PortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid keeps parallel test processes apart; removing first drops what an earlier run with
    // the same pid left. Dev needs no creation of its own, since serial/by-id lies below it.
    Root = fs::temp_directory_path() / ("trel_ports_" + std::to_string(::getpid()));
    fs::remove_all(Root);
    Roots = {Root / "sys/class/tty", Root / "dev/serial/by-id", Root / "dev"};
    fs::create_directories(Roots.SysClassTty);
    fs::create_directories(Roots.SerialById);
  }
  void TearDown() override { fs::remove_all(Root); }

  void File(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The text gets a trailing newline, so the code under test must cope with one.
    std::ofstream(path) << text << "\n";
  }
  // A tty whose device folder is DevicePath below the fake /sys/devices.
  void Tty(const std::string& name, const std::string& devicePath) {
    const fs::path dir = Roots.SysClassTty / name;
    fs::create_directories(dir);
    // An empty path gives a tty without a device link, as for virtual consoles and ttys whose
    // device is gone.
    if (devicePath.empty()) return;
    const fs::path device = Root / "sys/devices" / devicePath;
    fs::create_directories(device);
    fs::create_directory_symlink(device, dir / "device");
  }
  void UsbTty(const std::string& name, const std::string& usb, const std::string& maker,
              const std::string& product) {
    // The tty's device folder lies two levels below the USB device folder, which holds product and
    // manufacturer; an empty string leaves that file out.
    Tty(name, usb + "/" + usb + ":1.0/" + name);
    if (!product.empty()) File(Root / "sys/devices" / usb / "product", product);
    if (!maker.empty()) File(Root / "sys/devices" / usb / "manufacturer", maker);
  }

  fs::path Root;
  TPortListRoots Roots;
};

TEST_F(PortListTest, ListsRealPortsWithFriendlyNamesInNaturalOrder) {
  Tty("ttyS0", "pnp0/00:00");
  // Type 4 here against 0 on ttyS1: only ttyS0 is expected in the list.
  File(Roots.SysClassTty / "ttyS0/type", "4");
  Tty("ttyS1", "platform/serial8250");  // registered by the driver, no UART behind it
  File(Roots.SysClassTty / "ttyS1/type", "0");
  Tty("tty0", "");                      // virtual console
  Tty("ttyUSB7", "");                   // left over, device gone
  UsbTty("ttyUSB10", "1-2", "FTDI", "FT232R USB UART");
  UsbTty("ttyUSB2", "1-3", "Prolific Technology Inc.", "");
  UsbTty("ttyACM0", "1-4", "", "");
  // The by-id link name becomes ttyACM0's friendly name, with prefix and interface suffix dropped
  // and underscores read as spaces.
  fs::create_symlink("../../ttyACM0", Roots.SerialById / "usb-Trel_Gas_Link_0042-if00");
  Tty("rfcomm0", "");

  std::vector<std::string> paths, names;
  ListCommPorts(paths, &names, Roots);
  const std::string dev = Roots.Dev.string();
  // Natural order puts ttyUSB2 before ttyUSB10. rfcomm0 is listed without a device link, while
  // tty0 and ttyUSB7 are left out.
  EXPECT_THAT(paths, ElementsAre(dev + "/rfcomm0", dev + "/ttyACM0", dev + "/ttyS0",
                                 dev + "/ttyUSB2", dev + "/ttyUSB10"));
  EXPECT_THAT(names, ElementsAre("Bluetooth serial port (rfcomm0)", "Trel Gas Link 0042 (ttyACM0)",
                                 "Serial port (ttyS0)", "Prolific Technology Inc. (ttyUSB2)",
                                 "FTDI FT232R USB UART (ttyUSB10)"));

  // Only listed ports exist; a path outside Roots.Dev does not.
  EXPECT_TRUE(CommPortNameExists(dev + "/ttyUSB10", Roots));
  EXPECT_FALSE(CommPortNameExists(dev + "/ttyS1", Roots));
  EXPECT_FALSE(CommPortNameExists("/dev/pts/3", Roots));
}

TEST_F(PortListTest, MissingSysfsGivesAnEmptyList) {
  Roots.SysClassTty = Root / "nothing";
  // The stale entries show that both lists are replaced, not appended to.
  std::vector<std::string> paths{"stale"}, names{"stale"};
  ListCommPorts(paths, &names, Roots);
  EXPECT_TRUE(paths.empty());
  EXPECT_TRUE(names.empty());
}

TEST(NaturalOrderTest, DigitRunsCompareAsNumbers) {
  // Each pair is checked both ways: 02 and 10 compare as 2 and 10, a shorter prefix comes first,
  // and letters compare as text.
  const std::pair<const char*, const char*> lessPairs[] = {
      {"/dev/ttyUSB2", "/dev/ttyUSB10"}, {"/dev/ttyS9", "/dev/ttyS10"}, {"/dev/ttyACM0", "/dev/ttyS0"},
      {"ttyUSB02", "ttyUSB10"},          {"tty", "tty0"},               {"a1b2", "a1b10"},
  };
  for (const auto& [a, b] : lessPairs) {
    EXPECT_TRUE(NaturalLess(a, b)) << a << " < " << b;
    EXPECT_FALSE(NaturalLess(b, a)) << b << " < " << a;
  }
  // Equal names are not less, so the order stays strict for sorting.
  EXPECT_FALSE(NaturalLess("ttyS1", "ttyS1"));
}

}  // namespace
}  // namespace trel
