// What the analog in/out unit offers the data recorder: the four input and
// two output voltages as chart channels, and the 12 V output's state, always
// recorded but not offered as a channel.

#include <string>

#include "devices/VariableRec.h"
#include "devices/aio/ModuleAIO.h"
#include "model/Translator.h"

namespace trel {

namespace {

struct TAIORecorderRow {
  TAIOStateVar Variable;
  TColor Color;
  bool Permanent;
  double Min, Max;
};

// clang-format off
constexpr TAIORecorderRow kAIORecorderRows[] = {
    {avRealAnalogInput1,  0xFF8010, false, 0, 5},
    {avRealAnalogInput2,  0xFF8020, false, 0, 5},
    {avRealAnalogInput3,  0xFF8030, false, 0, 5},
    {avRealAnalogInput4,  0xFF8040, false, 0, 5},
    {avRealAnalogOutput1, 0xFFC020, false, 0, 5},
    {avRealAnalogOutput2, 0xFFC040, false, 0, 5},
    {avOut12vPin,         0xFFC080, true,  0, 1},
};
// clang-format on

}  // namespace

void TModuleAIO::AddRecorderVariables(TVariableRecList& RecList) {
  if (!Enabled() || FAdapterOnly) return;
  RecList.SetCategory(TrNoop("In/Out"));
  for (const TAIORecorderRow& row : kAIORecorderRows)
    RecList.Add(&FUIState.Var(row.Variable), row.Min, row.Max, row.Color, true, !row.Permanent,
                row.Permanent);
}

void TModuleAIO::IsVariableRecordable(const TVariable& Variable, bool& Available) {
  const std::string& name = Variable.Name();
  if (name == kAIOStateVars[avRealAnalogOutput1].Name ||
      name == kAIOStateVars[avRealAnalogOutput2].Name)
    Available = false;
}

}  // namespace trel
