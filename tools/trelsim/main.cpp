// trelsim: a simulated gas ECU (and its bootloader) on a pseudo-terminal.
//
//   trelsim --link /tmp/ecu [--release A..K] [--baud N] [--faults LIST --seed S]
//           [--control SOCKET] [--replay FILE.rec [--loop] [--speed X]]
//
// Prints the path the program should open, serves until SIGTERM or SIGINT,
// then removes the link.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "core/Simulator.h"

int main(int argc, char** argv) {
  CLI::App app{"Simulated gas ECU on a pseudo-terminal"};
  trel::sim::TSimOptions options;
  std::string release = "K";
  app.add_option("--link", options.LinkPath, "symbolic link to create for the port")->required();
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
  CLI11_PARSE(app, argc, argv);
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
