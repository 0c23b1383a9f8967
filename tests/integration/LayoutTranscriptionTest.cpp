// The program's block layouts against the simulator's, which were written
// down separately: a field at another offset, of another width or from
// another release in either of them is a shifted transcription.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "core/Layouts.h"
#include "devices/BlockLayout.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/TrelLayouts.h"

namespace trel {
namespace {

// The release from which the simulator's answer carries the byte at Offset.
char ReleaseOfOffset(std::span<const sim::TReleaseGroup> Groups, std::uint16_t Offset) {
  for (const sim::TReleaseGroup& group : Groups) {
    if (Offset < group.End) return group.Release;
  }
  return '?';
}

TEST(LayoutTranscriptionTest, ProgramAndSimulatorPlaceEveryFieldAlike) {
  const struct {
    const char* Label;
    TBlockLayout Layout;
    std::span<const TVariableDescriptor> Rows;
    std::span<const sim::TField> Fields;
    std::uint8_t Command;
  } cases[] = {
      {"gas ECU test answer", kTrelTestLayout, kTrelStateVars, sim::TestFields(), sim::code::Test},
      {"gas ECU information answer", kTrelInfoLayout, kTrelStateVars, sim::InfoFields(),
       sim::code::Info},
      {"gas ECU readings", kTrelReadingsLayout, kTrelStateVars, sim::ReadingsFields(),
       sim::code::Readings},
      {"gas ECU configuration", kTrelConfigurationLayout, kTrelStateVars,
       sim::ConfigurationFields(), sim::code::Config},
      {"gas ECU calibration parameters", kTrelCalibrationLayout, kTrelStateVars,
       sim::CalibrationFields(), sim::code::Calibration},
      {"gas ECU gas-injector test", kTrelGasInjTestLayout, kTrelStateVars, sim::GasInjTestFields(),
       sim::code::GasInjTest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const sim::TCommandInfo* command = sim::FindCommand(c.Command);
    ASSERT_NE(command, nullptr);
    for (const TLayoutRow& row : c.Layout.Rows) {
      const std::string name = DescriptorBareName(c.Rows[row.Variable]);
      SCOPED_TRACE(name);
      const sim::TField* field = sim::FindField(c.Fields, name);
      // The simulator names single fields; arrays it lays out by rule.
      if (!field && c.Rows[row.Variable].Index >= 0) continue;
      ASSERT_NE(field, nullptr) << "the simulator does not know it";
      EXPECT_EQ(row.Offset, field->Offset);
      EXPECT_EQ(row.WireWidth, field->Length);
      // A command older firmware lacks carries nothing there either.
      EXPECT_EQ(std::max(row.MinRelease, command->MinRelease),
                std::max(ReleaseOfOffset(command->Answer, row.Offset), command->MinRelease));
    }
  }
}

TEST(LayoutTranscriptionTest, TheTestAnswerIsAsLongInBothPerRelease) {
  const sim::TCommandInfo* command = sim::FindCommand(sim::code::Test);
  ASSERT_NE(command, nullptr);
  for (char release = sim::FirstRelease; release <= sim::LastRelease; ++release) {
    SCOPED_TRACE(release);
    EXPECT_EQ(LayoutDataLength(kTrelTestLayout, static_cast<std::uint8_t>(release)),
              sim::LengthForRelease(command->Answer, release));
  }
}

}  // namespace
}  // namespace trel
