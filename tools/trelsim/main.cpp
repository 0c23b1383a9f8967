// trelsim: a simulated gas ECU (and its bootloader), with or without an OBD
// adapter beside it, on a pseudo-terminal.
//
//   trelsim --link /tmp/ecu [--release A..K] [--baud N] [--faults LIST --seed S]
//           [--control SOCKET] [--replay FILE.rec [--loop] [--speed X]]
//           [--devices ecu,adapter|adapter|ecu,adapterv1] [--adapter-release A..K]
//           [--ecu-obd] [--ecu-aio] [--adapter-aio]
//
//   trelsim --write-update FILE --firmware "4.0K r4" [--size BYTES|--blocks N]
//           [--bootloader N] [--device 99|98]
//
// Prints the path the program should open, serves until SIGTERM or SIGINT,
// then removes the link. With --write-update it writes an update file whose
// image the simulated bootloader knows, and exits.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <optional>
#include <string>

#include "core/Simulator.h"
#include "core/UpdateImage.h"

namespace {

struct TUpdateRequest {
  std::string Path, Firmware;
  std::optional<size_t> Size, Blocks;
  unsigned Bootloader = 9, Device = 99;
};

// Built now, as a compiler would stamp it (English month names).
void StampBuildTime(trel::sim::TUpdateFileOptions& options) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char time[16], date[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  std::snprintf(date, sizeof date, "%s %2d %04d", months[local.tm_mon], local.tm_mday,
                local.tm_year + 1900);
  options.Time = time;
  options.Date = date;
}

int WriteUpdate(const TUpdateRequest& request) {
  trel::sim::TUpdateFileOptions options;
  if (!trel::sim::ParseFirmwareText(request.Firmware, options)) {
    std::fprintf(stderr, "trelsim: --firmware takes a version such as \"4.0K r4\"\n");
    return 1;
  }
  options.Bootloader = static_cast<uint8_t>(request.Bootloader);
  options.Device = static_cast<uint8_t>(request.Device);
  // A size is rounded up to whole blocks; the default is a small image. No
  // blocks at all gives a file with the info section only.
  constexpr size_t block = trel::sim::UpdateBlockSize;
  options.Blocks = request.Blocks ? *request.Blocks
                   : request.Size ? (*request.Size + block - 1) / block
                                  : 64;
  StampBuildTime(options);
  const auto bytes = trel::sim::BuildUpdateFile(options);
  std::ofstream out(request.Path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "trelsim: cannot write %s\n", request.Path.c_str());
    return 1;
  }
  std::printf("%s\n", request.Path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Simulated gas ECU on a pseudo-terminal"};
  trel::sim::TSimOptions options;
  std::string release = "K";
  app.add_option("--link", options.LinkPath, "symbolic link to create for the port");
  std::string mode = "app";
  app.add_option("--mode", mode, "start in the application or in the bootloader")
      ->check(CLI::IsMember({"app", "boot"}));
  TUpdateRequest update;
  auto* writeUpdate =
      app.add_option("--write-update", update.Path, "write a firmware update file and exit");
  app.add_option("--firmware", update.Firmware, "with --write-update: version, e.g. \"4.0K r4\"")
      ->needs(writeUpdate);
  size_t size = 0, blocks = 0;
  auto* sizeOption =
      app.add_option("--size", size, "with --write-update: data bytes (whole blocks)")
          ->needs(writeUpdate);
  auto* blocksOption =
      app.add_option("--blocks", blocks, "with --write-update: 36-byte data blocks")
          ->needs(writeUpdate)
          ->excludes(sizeOption);
  app.add_option("--bootloader", update.Bootloader, "with --write-update: bootloader main version")
      ->needs(writeUpdate)
      ->check(CLI::Range(0, 255));
  app.add_option("--device", update.Device, "with --write-update: 99 gas ECU, 98 OBD adapter")
      ->needs(writeUpdate)
      ->check(CLI::IsMember({99, 98}));
  app.add_option("--release", release, "firmware release letter A..K")
      ->check(CLI::IsMember({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"}));
  app.add_option("--baud", options.Baud, "pace answers at this wire rate (bit/s)");
  app.add_option("--faults", options.Faults, "faults: KIND[=ARG][:RATE][@CC[#N]],...");
  app.add_option("--seed", options.Seed, "seed for faults and engine noise");
  app.add_option("--control", options.ControlPath, "Unix socket of the control channel");
  app.add_option("--replay", options.ReplayPath,
                 "report the readings of a recorder file (*.rec) as the live readings");
  app.add_flag("--loop", options.ReplayLoop, "with --replay: start over at the end");
  app.add_option("--speed", options.ReplaySpeed, "with --replay: play this many times faster");
  bool quiet = false;
  app.add_flag("--no-revs", quiet, "keep the engine at idle unless told otherwise");
  std::string devices = "ecu";
  app.add_option("--devices", devices,
                 "devices on the line, comma-separated: ecu, adapter (OBD adapter), adapterv1 "
                 "(first-generation adapter)");
  std::string adapterRelease(1, trel::sim::TAdapter::DefaultRelease);
  app.add_option("--adapter-release", adapterRelease, "the OBD adapter's release letter A..K")
      ->check(CLI::IsMember({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"}));
  app.add_flag("--ecu-obd", options.EcuObd,
               "the gas ECU carries the OBD client itself (release C or later, alone on the line)");
  app.add_flag("--ecu-aio", options.EcuAio,
               "the gas ECU carries analog in/out (release C or later; with --ecu-obd both)");
  app.add_flag("--adapter-aio", options.AdapterAio,
               "the OBD adapter carries analog in/out (needs --devices ...,adapter)");
  CLI11_PARSE(app, argc, argv);
  if (sizeOption->count()) update.Size = size;
  if (blocksOption->count()) update.Blocks = blocks;
  if (!update.Path.empty()) return WriteUpdate(update);
  if (options.LinkPath.empty()) {
    std::fprintf(stderr, "trelsim: --link is required\n");
    return 1;
  }
  std::string error;
  if (!trel::sim::ParseDevices(devices, options.Devices, error)) {
    std::fprintf(stderr, "trelsim: --devices: %s\n", error.c_str());
    return 1;
  }
  options.AdapterRelease = adapterRelease[0];
  options.StartInBootloader = mode == "boot";
  options.Release = release[0];
  options.DemoRevs = !quiet;

  // Wait for the stop signals synchronously instead of in a handler.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    trel::sim::TSimulator simulator(options);
    simulator.Start();
    std::printf("%s\n", simulator.PortPath().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    simulator.Stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "trelsim: %s\n", e.what());
    return 1;
  }
  return 0;
}
