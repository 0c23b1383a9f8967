#pragma once
// What a new gas ECU holds when it leaves the factory: its identity, the
// standard settings and tables, a few collected map points and one old
// error, so that every screen of the program has something to show.

#include <cstdint>

#include "core/ByteStore.h"
#include "core/Layouts.h"

namespace trel::sim {

class TFactory {
 public:
  TFactory(TByteStore& store, TRelease release, uint8_t bootMain, uint8_t bootRelease)
      : FStore(store), FRelease(release), FBootMain(bootMain), FBootRelease(bootRelease) {}

  // Everything, readings included.
  void Load();
  // The identity blocks only (test and information answers).
  void LoadIdentity();

 private:
  void LoadTables();
  void LoadModel();
  void LoadMaps();
  void LoadCorrections();
  void LoadDiagnostics();
  void LoadHistoryAndPanel();

  TByteStore& FStore;
  TRelease FRelease;
  uint8_t FBootMain, FBootRelease;
};

}  // namespace trel::sim
