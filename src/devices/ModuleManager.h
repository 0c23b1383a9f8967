#pragma once

// What a device module needs of the connection manager. The manager
// implements it; the modules stay free of the application layer, and tests
// give them a small stand-in.

#include <string>

#include "comm/ComChannel.h"
#include "comm/ComMultiPort.h"
#include "devices/ThreadOptions.h"

namespace trel {

class TBaseModule;
class TGlobalDevState;
class TAtomicSection;

class IModuleManager {
 public:
  virtual ~IModuleManager() = default;

  // Every module registers itself once, from its constructor, and leaves the
  // list when it is destroyed. The list keeps registration order, which is
  // also the order of the poll.
  virtual void AddModule(TBaseModule& Module) = 0;
  virtual void RemoveModule(TBaseModule& Module) = 0;

  // An application device (not a bootloader) is connected. Setting it false
  // makes the manager clear every top-level module that allows it.
  virtual bool DeviceCompatible() const = 0;
  virtual void SetDeviceCompatible(bool Value) = 0;
  virtual bool OffLineMode() const = 0;
  // Only the bootloader answers: every other module keeps silent.
  virtual bool BootloaderMode() const = 0;
  virtual void SetBootloaderMode(bool Value) = 0;

  // A malformed answer or request of the current connection session.
  virtual void RegisterSessionCommandError(const std::string& Text) = 0;

  // The serial port, so that a module can drop stale input after the device
  // was lost; null while there is none.
  virtual IComChannel* ComPort() = 0;
  // The global device state that parents every module's device state.
  virtual TGlobalDevState& InternalDevState() = 0;
  // The manager's section, taken before the variables' section by whoever
  // needs both.
  virtual TAtomicSection& AtomicSection() = 0;
  // The gas ECU's change history says no PC has configured it yet.
  virtual void SetEmptyDevice() = 0;
  // A lock or unlock action ran: the lock state is to be read again.
  virtual void SetRefreshHardwareLockRequired() = 0;
  // The first read after connecting stops after the identity.
  virtual bool TesterSkipExecute() const = 0;
  // The link speeds the program uses: the safe one every device starts at
  // and the fast one it switches to where the firmware allows.
  virtual TComBaudRate BaudRateSafeDefault() const = 0;
  virtual TComBaudRate BaudRateFastDefault() const = 0;
  // The speed the port runs at now.
  virtual TComBaudRate CurrentBaudRate() const = 0;

  // ---- The poll
  // What the shown pages want read besides the readings.
  virtual TThreadOptions ThreadOptions() const = 0;
  // The poll step is to end early (after the readings and the
  // configuration re-read), so that a user action gets the line soon.
  virtual bool TimerThreadShortExit() const = 0;
  // A re-read changed what pages show: redraw everything / update.
  virtual void SetForceRefreshUIRequired() = 0;
  virtual void SetUpdateUIRequired() = 0;
  // The program runs with the OBD adapter alone (no gas ECU of its own).
  virtual bool AdapterStandalone() const { return false; }
  // The program is ending: no new exchange starts, so that a connection
  // sequence in progress stops after the exchange it is in.
  virtual bool ShuttingDown() const { return false; }
};

}  // namespace trel
