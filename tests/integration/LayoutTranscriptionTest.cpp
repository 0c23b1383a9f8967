// The program's block layouts against the simulator's, which were written
// down separately: a field at another offset, of another width or from
// another release in either of them is a shifted transcription.

#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const sim::TCommandInfo* command = sim::FindCommand(c.Command);
    ASSERT_NE(command, nullptr);
    for (const TLayoutRow& row : c.Layout.Rows) {
      const std::string_view name = c.Rows[row.Variable].Name;
      SCOPED_TRACE(std::string(name));
      const sim::TField* field = sim::FindField(c.Fields, name);
      ASSERT_NE(field, nullptr) << "the simulator does not know it";
      EXPECT_EQ(row.Offset, field->Offset);
      EXPECT_EQ(row.WireWidth, field->Length);
      EXPECT_EQ(row.MinRelease, ReleaseOfOffset(command->Answer, row.Offset));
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
