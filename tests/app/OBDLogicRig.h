#pragma once

// The application logic with its OBD module and no device behind it: the
// client's answers are put straight into the user-interface state, the
// connection by the module's compatibility and the main action byte, the
// code descriptions by a scrambled file in the program's resources.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "LogicRig.h"
#include "devices/obd/ModuleOBD.h"
#include "model/Scramble.h"

namespace trel::test {

struct TOBDLogicRig : TLogicRig {
  TModuleOBD& OBD() { return Logic->Modules().ModuleOBD(); }
  TUIStateOBD& State() { return OBD().UIStateOBD(); }
  // In both states, as if the client had answered and the copy had run.
  void Set(TOBDStateVar Var, int Value) {
    OBD().DevStateOBD().Var(Var).SetIntValue(Value);
    State().Var(Var).SetIntValue(Value);
  }
  // Count words from First: the given ones, then zeros.
  void SetWords(TOBDStateVar First, std::initializer_list<int> Words, int Count = 7) {
    int i = 0;
    for (int word : Words) Set(static_cast<TOBDStateVar>(First + i++), word);
    for (; i < Count; ++i) Set(static_cast<TOBDStateVar>(First + i), 0);
  }
  // The client answers and is connected to the car, as the screens see it.
  // (Both states: texts made on either side look at the connection.)
  void Connect() {
    for (TDevStateOBD* state : {static_cast<TDevStateOBD*>(&State()), &OBD().DevStateOBD()}) {
      state->SetModuleCompatibleQuery([] { return true; });
      state->Var(ovOBDactionMain).SetIntValue(4);
    }
  }
  // A code file of the resources as the program ships it, the lists
  // loaded again.
  void WriteResource(const std::string& FileName, const std::string& Text) {
    const auto dir = Common->AppRelativeResourcesDir();
    std::filesystem::create_directories(dir);
    std::vector<std::uint8_t> bytes(Text.begin(), Text.end());
    ScrambleCodeFile(bytes);
    std::ofstream(dir / FileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    Logic->LoadOBDErrorCodes();
  }
  void WriteDescriptions(const std::string& Text) { WriteResource("OBD-Codes-en.lng", Text); }
};

}  // namespace trel::test
