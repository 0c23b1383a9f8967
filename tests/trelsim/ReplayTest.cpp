// Replaying a recorder file: the samples' values as raw readings at their
// time, held or looped past the end, and the ECU reporting them as its
// readings over the line.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "core/Replay.h"
#include "core/SimLink.h"

namespace trel::sim {
namespace {

// Two sets as the program writes them (comma separator, CR LF), the
// second without the recording-time column.
const char* kFile =
    "RECDATA\r\n"
    "DecimalSeparator;\",\"\r\n"
    "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;RealRPM|rpm|0,0000|10000,0000|1;"
    "RealPcol|bar|0,0000|3,0000|*\r\n"
    "RECBLOCK\r\n"
    "2026-12-13 14:05:00.000;0,000;800;0,35\r\n"
    "2026-12-13 14:05:01.000;1,000;900;0,4\r\n"
    "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RealRPM|rpm|0,0000|10000,0000|1;"
    "RealTred|C.deg|-30,0000|120,0000|*\r\n"
    "RECBLOCK\r\n"
    "2026-12-13 14:05:02.500;1000;-5,5\r\n";

std::string WriteFile(const std::string& Text) {
  char path[] = "/tmp/trelsim-replay-XXXXXX";
  const int fd = ::mkstemp(path);
  ::close(fd);
  std::ofstream(path, std::ios::binary) << Text;
  return path;
}

std::map<std::string, uint32_t> AsMap(const std::vector<std::pair<std::string, uint32_t>>& V) {
  return {V.begin(), V.end()};
}

TEST(Replay, SamplesComeAtTheirTime) {
  const std::string path = WriteFile(kFile);
  std::string error;
  const std::optional<TReplay> replay = TReplay::Load(path, error);
  std::remove(path.c_str());
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->Samples(), 3u);
  EXPECT_DOUBLE_EQ(replay->Duration(), 2.5);
  struct TCase {
    double Seconds;
    bool Loop;
    std::map<std::string, uint32_t> Readings;
  };
  const TCase cases[] = {
      {0, false, {{"RealRPM", 800}, {"RealPcol", 35}}},
      {1.5, false, {{"RealRPM", 900}, {"RealPcol", 40}}},
      // The second set: -5.5 C.deg as the 16-bit field carries it.
      {9, false, {{"RealRPM", 1000}, {"RealTred", 0xFFFF & static_cast<uint32_t>(-550)}}},
      {3.3, true, {{"RealRPM", 800}, {"RealPcol", 35}}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(AsMap(replay->At(c.Seconds, c.Loop)), c.Readings) << c.Seconds << " " << c.Loop;
  EXPECT_EQ(TReplay::Raw(2.5, "ms"), static_cast<uint32_t>(std::lround(2.5 * TicksPerMs)));
}

TEST(Replay, AFileWithoutSamplesIsRefused) {
  std::string error;
  EXPECT_FALSE(TReplay::Load("/nonexistent/car.rec", error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
  const std::string path = WriteFile("RECDATA\r\nDecimalSeparator;\".\"\r\n");
  EXPECT_FALSE(TReplay::Load(path, error));
  std::remove(path.c_str());
  EXPECT_NE(error.find("no samples"), std::string::npos);
}

TEST(Replay, TheEcuReportsTheRecordedReadings) {
  const std::string path = WriteFile(kFile);
  TSimOptions options = TSimLink::Quiet('K');
  options.ReplayPath = path;
  TSimLink link(options);
  const std::vector<uint8_t> data = link.App(0x06, std::vector<uint8_t>(8, 0)).Data();
  std::remove(path.c_str());
  // RealRPM is the readings' word at 32, RealPcol at 4 hundredths of a bar.
  ASSERT_GT(data.size(), 34u);
  EXPECT_EQ(data[32] << 8 | data[33], 800);
}

}  // namespace
}  // namespace trel::sim
