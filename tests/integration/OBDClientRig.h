#pragma once

// The simulated OBD client connected to its car in a session of the
// program's own, ended before the test goes on: the client stays connected,
// as after a fitter's session, for a tool that has no command to connect it.

#include <gtest/gtest.h>

#include <functional>

#include "SimRig.h"
#include "devices/obd/ModuleOBD.h"

namespace trel::test {

// Prepare may change the client's settings before the search starts.
inline void ConnectOBDClient(sim::TSimulator& Sim, bool AdapterOnly,
                             const std::function<void(TModuleOBD&)>& Prepare = {}) {
  TRig rig;
  if (AdapterOnly) rig.Set.SetAdapterStandalone(true);
  rig.Manager.InitPort(Sim.PortPath(), true, true);
  TModuleOBD& obd = rig.Set.ModuleOBD();
  ASSERT_TRUE(obd.ModuleCompatible());
  if (Prepare) Prepare(obd);
  ASSERT_TRUE(obd.DoAction(doACT_OBD_DETECT_PROTOCOL));
  ASSERT_EQ(Sim.Control("advance 3"), "OK\n");
  ASSERT_TRUE(obd.GetReadings());
  ASSERT_TRUE(obd.DoAction(doACT_OBD_CONNECT));
  ASSERT_EQ(Sim.Control("advance 3"), "OK\n");
  ASSERT_TRUE(obd.GetReadings());
  ASSERT_TRUE(obd.UIStateOBD().SystemConnected());
  rig.Manager.Shutdown();
}

}  // namespace trel::test
