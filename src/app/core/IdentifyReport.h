#pragma once

// What a connection found, in a form a front end can print or serialise:
// the port, the mode (application, bootloader or off-line) and, for every
// module, whether it answered and the identity it reported.

#include <map>
#include <string>
#include <vector>

namespace trel {

class TModuleSet;

struct TModuleIdentity {
  std::string Name;
  bool Compatible = false;
  std::string Firmware;    // full application version ("4.4K r3"), empty when unknown
  std::string Bootloader;  // full bootloader version ("1.2 r3")
  std::string Serial;      // full serial number ("34567-01-0319")
  // Identity variables by suffix ("AppMainVersion") with their shown values.
  std::map<std::string, std::string> Info;
  // The device's own description of itself (product, hardware, options) for
  // the gas ECU and its bootloader; empty for the others.
  std::string FullInfo;
  // The module answered, but its identity record holds nothing: the device
  // refused or garbled its information. Versions, serial and Info stay empty.
  bool IdentityUnknown = false;
};

struct TIdentifyReport {
  std::string Port;
  std::string Mode;  // "application", "bootloader" or "offline"
  std::vector<TModuleIdentity> Modules;
  // The communication errors of the connection that found this.
  std::vector<std::string> SessionErrors;

  // A module answered whose identity could not be read.
  bool IdentityUnknown() const;
  // Why, in one line: the first session error (with a count of the others),
  // or empty when the session kept none.
  std::string IdentityProblem() const;
};

// Reads the manager's state and the modules' identity records; call it with
// the poll worker stopped.
TIdentifyReport BuildIdentifyReport(TModuleSet& Set);

// What a fitter reads of one module (translated): "Trel: answered, firmware
// 4.0K r5, bootloader 1.2 r3, serial 34567-01-0319", and on a second line
// its full information when there is one. The identity variables' own names
// are left to the command line's detail.
std::string IdentitySummary(const TModuleIdentity& Module);

}  // namespace trel
