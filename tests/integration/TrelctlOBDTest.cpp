// trelctl obd against the simulated OBD client on each of its hosts: obd
// status in text and JSON, before and after the client connected to the
// car; the clear refusal where no client answers; obd watch with the shape
// of watch, the display rule's hidden readings without a number; and the
// usage errors refused before the port is opened.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "OBDClientRig.h"
#include "SimRig.h"
#include "TrelctlRun.h"
#include "devices/obd/ModuleOBD.h"

namespace trel::test {
namespace {

using json = nlohmann::ordered_json;

// One host of the OBD client, used as a test parameter.
struct THost {
  const char* Name;
  // Passed to StartLine as the devices the simulated line carries.
  const char* Devices;
  // Passed to StartLine to say whether the gas ECU runs its own OBD client.
  bool EcuObd;
  const char* Options;  // what trelctl needs to find the client
  const char* Key;      // "host" in JSON
  const char* Text;     // "Host:" in text
};

// Only the "adapter alone" host needs --adapter-only. Both adapter hosts report themselves as
// "adapter", and the gas ECU as "gas-ecu" or "gas ECU".
const THost kHosts[] = {
    {"adapter beside the gas ECU", "ecu,adapter", false, "", "adapter", "adapter"},
    {"adapter alone", "adapter", false, "--adapter-only", "adapter", "adapter"},
    {"gas ECU with its own client", "ecu", true, "", "gas-ecu", "gas ECU"},
};

// The PIDs the simulated car supports.
const std::vector<std::string> kCarPids = {"01", "03", "04", "05", "06", "07", "0B", "0C",
                                           "0D", "0E", "0F", "11", "13", "14", "15", "1C",
                                           "1F", "20", "21", "33", "40", "42", "46"};

// The PC's allow masks the client holds once connected: its own, with the
// coolant temperature (PID 05) added, which the program's standard masks
// leave out.
const std::vector<std::string> kAllowed = {"03", "05", "06", "07", "08", "09", "0B", "0C",
                                           "14", "15", "18", "19", "21", "34", "38"};

// The client connected to the car, with the coolant temperature allowed.
void ConnectClient(sim::TSimulator& Sim, bool AdapterOnly) {
  // Runs inside ConnectOBDClient. It ORs PID 05's bit into the client's 01–08 allow mask and
  // writes only the allow section back. The ASSERT ends only the lambda, so callers wrap
  // ConnectClient in ASSERT_NO_FATAL_FAILURE.
  ConnectOBDClient(Sim, AdapterOnly, [](TModuleOBD& OBD) {
    TVariable& first = OBD.UIStateOBD().Var(ovOBDAllows01to08);
    first.SetIntValue(first.IntValue() | OBDPidMask(0x05));
    ASSERT_TRUE(OBD.WriteConfig({snOBDAllows}));
  });
}

// Splits output at newlines. A trailing newline does not add an empty entry, so "a\nb\n" gives
// {"a", "b"}. That lets a size check count JSON lines.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class TrelctlOBDHost : public ::testing::TestWithParam<THost> {
 protected:
  // Each host starts on a fresh simulated line with release 'K'. The two other things come from
  // the parameter: which devices the line carries and whether the ECU hosts the client.
  void SetUp() override { Sim = StartLine(GetParam().Devices, 'K', GetParam().EcuObd); }
  TRun Obd(const std::string& Args) {
    // The host's Options go before "obd", so the adapter-only host adds --adapter-only to every
    // command.
    return Trelctl("--port " + Sim->PortPath() + " " + GetParam().Options + " obd " + Args);
  }
  std::unique_ptr<sim::TSimulator> Sim;
};

// The same status command is run first before and then after the client reaches the car. Only the
// connection fields and the PID lists should change.
TEST_P(TrelctlOBDHost, StatusBeforeAndAfterTheClientConnected) {
  const TRun idle = Obd("status --json");
  ASSERT_EQ(idle.Code, 0) << idle.Err;
  const json before = json::parse(idle.Out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : before.items()) keys.push_back(key);
  // ordered_json keeps keys in the order they were parsed. Comparing the key list therefore checks
  // the order trelctl prints them in, not only that they are present.
  EXPECT_EQ(keys, (std::vector<std::string>{"port", "host", "version", "status", "status_code",
                                            "status_text", "action", "protocol", "protocol_code",
                                            "controllers", "trouble_codes", "errors",
                                            "supported_pids", "allowed_pids"}));
  EXPECT_EQ(before["port"], Sim->PortPath());
  EXPECT_EQ(before["host"], GetParam().Key);
  // 0x31 is 49, the same version the text output prints as "Version: 49".
  EXPECT_EQ(before["version"], 0x31);
  EXPECT_EQ(before["status"], "disconnected");
  EXPECT_EQ(before["status_code"], 12);
  EXPECT_EQ(before["status_text"], "No connection with OBD");
  EXPECT_EQ(before["action"], "Idle");
  EXPECT_EQ(before["controllers"], 0);
  EXPECT_EQ(before["errors"], (json{{"init", 0}, {"send", 0}, {"receive", 0}}));
  EXPECT_EQ(before["supported_pids"], json::array()) << "known only once connected";

  // Whether to connect through the adapter alone is read back from the host's Options, not kept as
  // a field of its own.
  ASSERT_NO_FATAL_FAILURE(ConnectClient(*Sim, std::string(GetParam().Options) == "--adapter-only"));
  const TRun connected = Obd("status --json");
  ASSERT_EQ(connected.Code, 0) << connected.Err;
  const auto after = json::parse(connected.Out);
  EXPECT_EQ(after["status"], "connected");
  EXPECT_EQ(after["status_code"], 0);
  EXPECT_EQ(after["action"], "Connected (CAN_11_500k)");
  EXPECT_EQ(after["protocol"], "CAN_11_500k");
  EXPECT_EQ(after["protocol_code"], 4);
  EXPECT_EQ(after["controllers"], 1);
  EXPECT_EQ(after["trouble_codes"], 1) << "the car keeps P0171";
  EXPECT_EQ(after["supported_pids"], json(kCarPids));
  // The allowed list equals kAllowed, which includes PID 05 because ConnectClient added it.
  EXPECT_EQ(after["allowed_pids"], json(kAllowed)) << "the client's masks, not the program's";

  const TRun text = Obd("status");
  ASSERT_EQ(text.Code, 0) << text.Err;
  std::string pids;
  // Joins the car's PIDs with single spaces, giving "01 03 04 …", to match the text line.
  for (const std::string& pid : kCarPids) pids += (pids.empty() ? "" : " ") + pid;
  for (const std::string& line :
       {std::string("Host: ") + GetParam().Text, std::string("Version: 49"),
        std::string("Status: Connected (CAN_11_500k)"), std::string("Protocol: CAN_11_500k"),
        std::string("Controllers: 1"), std::string("Trouble codes: 1"),
        std::string("Init errors: 0"),
        std::string("Allowed PIDs: 03 05 06 07 08 09 0B 0C 14 15 18 19 21 34 38"),
        std::string("Receive errors: 0"), "Supported PIDs: " + pids})
    EXPECT_TRUE(Contains(text.Out, line + "\n")) << line << "\n" << text.Out;
  // Passes if stderr is empty or, where it has text, none of it carries the "trelctl:" prefix.
  EXPECT_TRUE(text.Err.empty() || !Contains(text.Err, "trelctl:")) << text.Err;
}

TEST_P(TrelctlOBDHost, WatchFollowsTheReadingsInTheShapeOfWatch) {
  // Before the client connected: every reading hidden by the display rule.
  const TRun idle = Obd("watch --json --count 2 --interval 10 OBDRPM");
  ASSERT_EQ(idle.Code, 0) << idle.Err;
  ASSERT_EQ(Lines(idle.Out).size(), 2u) << idle.Out;
  for (const std::string& line : Lines(idle.Out)) {
    const auto object = json::parse(line);
    // A hidden reading keeps its unit but has a null value and the text "-----".
    EXPECT_EQ(object["readings"]["OBDReadings:OBDRPM"],
              (json{{"value", nullptr}, {"text", "-----"}, {"unit", "r/min"}}))
        << line;
  }

  ASSERT_NO_FATAL_FAILURE(ConnectClient(*Sim, std::string(GetParam().Options) == "--adapter-only"));
  // Five names resolve to four readings. The names are written qualified, in lower case, bare and
  // under the extended section, and "OBDrpm" repeats "OBDReadings:OBDRPM". The stderr line says "4
  // shown", and the JSON keys use each reading's section and spelling.
  const TRun run =
      Obd("watch --json --count 3 --interval 10 OBDReadings:OBDRPM obdcoolanttemp "
          "OBDBarometricPressure OBDExtdReadings:OBDRunTimeSinceEngineStart OBDrpm");
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_TRUE(Contains(run.Err, "Watching the OBD readings on " + Sim->PortPath() + " (4 shown)"))
      << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 3u) << run.Out;
  for (const std::string& line : lines) {
    const auto object = json::parse(line);
    // Each line holds only "t" and "readings".
    ASSERT_EQ(object.size(), 2u) << line;
    EXPECT_TRUE(object["t"].is_number()) << line;
    std::vector<std::string> keys;
    for (const auto& [name, reading] : object["readings"].items()) keys.push_back(name);
    EXPECT_EQ(keys, (std::vector<std::string>{"OBDReadings:OBDRPM", "OBDReadings:OBDCoolantTemp",
                                              "OBDReadings:OBDBarometricPressure",
                                              "OBDExtdReadings:OBDRunTimeSinceEngineStart"}))
        << line;
    const auto& rpm = object["readings"]["OBDReadings:OBDRPM"];
    EXPECT_GT(rpm["value"].get<double>(), 0) << line;
    EXPECT_NE(rpm["text"], "-----") << line;
    // Shown only by the client's own masks.
    EXPECT_NE(object["readings"]["OBDReadings:OBDCoolantTemp"]["text"], "-----") << line;
    EXPECT_TRUE(object["readings"]["OBDReadings:OBDCoolantTemp"]["value"].is_number()) << line;
    // Supported by the car but not asked for by the PC: hidden, no number.
    for (const char* hidden :
         {"OBDReadings:OBDBarometricPressure", "OBDExtdReadings:OBDRunTimeSinceEngineStart"}) {
      // The barometric pressure and run time are supported by the car but not in kAllowed, so they
      // stay hidden even once the client is connected.
      EXPECT_EQ(object["readings"][hidden]["text"], "-----") << line;
      EXPECT_TRUE(object["readings"][hidden]["value"].is_null()) << line;
    }
  }

  // Plain lines without names: every reading the client sends, bare names.
  const TRun all = Obd("watch --count 1 --interval 10");
  ASSERT_EQ(all.Code, 0) << all.Err;
  ASSERT_EQ(Lines(all.Out).size(), 1u) << all.Out;
  const std::string line = Lines(all.Out)[0];
  // rfind with a start of 0 only matches at the beginning, so the line must start with "t=".
  EXPECT_EQ(line.rfind("t=", 0), 0u) << line;
  // Plain output uses bare names and still writes the unit after a hidden value, as in "-----
  // bar".
  for (const char* part : {" OBDRPM=", " OBDCoolantTemp=", " OBDversion=49",
                           " OBDRunTimeSinceEngineStart=", " OBDBarometricPressure=----- bar"})
    EXPECT_TRUE(Contains(line, part)) << part << "\n" << line;
  EXPECT_FALSE(Contains(line, "OBD_pid_")) << "the views only when named";
  EXPECT_FALSE(Contains(line, "OBDReadings:"));
}

// gtest needs a parameter name made only of letters, digits and underscores. Every other character
// becomes '_', so "adapter beside the gas ECU" becomes "adapter_beside_the_gas_ECU". The cast
// keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Hosts, TrelctlOBDHost, ::testing::ValuesIn(kHosts), [](const auto& Info) {
  std::string name = Info.param.Name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// StartSim('K') gives a gas ECU without an OBD client. Status, JSON status and watch each exit
// with 3 and print the same stderr line.
TEST(TrelctlOBD, AGasECUWithoutAClientIsRefusedClearly) {
  auto sim = StartSim('K');
  for (const char* args : {"obd status", "obd status --json", "obd watch --count 1"}) {
    SCOPED_TRACE(args);
    // --port comes after the obd words here, unlike in the fixture, so the option is accepted in
    // either place.
    const TRun run = Trelctl(std::string(args) + " --port " + sim->PortPath());
    EXPECT_EQ(run.Code, 3) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "trelctl: no OBD client answered on " + sim->PortPath()))
        << run.Err;
    // With --json the refusal also goes to stdout, carrying its reason and exit code. In text mode
    // stdout stays empty.
    if (Contains(args, "--json")) {
      const auto object = json::parse(run.Out);
      EXPECT_EQ(object["reason"], "no-obd-client");
      EXPECT_EQ(object["exit"], 3);
    } else {
      EXPECT_TRUE(run.Out.empty()) << run.Out;
    }
  }
}

// Refused before the port is opened: a port that cannot be opened would
// end them with 4 otherwise.
TEST(TrelctlOBD, UsageErrorsExitWith2) {
  struct TCase {
    const char* Args;
    const char* Says;
  };
  // Every message is checked as a substring. That is why a case like "--count takes a whole number
  // from 1 to" can leave out the end of the line.
  const TCase cases[] = {
      {"obd", "obd needs what to do: status, watch, codes, clear or autoclear"},
      {"obd connect", "unknown obd command 'connect' (status, watch, codes, clear, autoclear)"},
      {"obd status OBDRPM", "obd status takes no names"},
      {"obd status --count 3", "obd status does not take --count or --interval"},
      {"obd watch rpm", "unknown reading 'rpm' (readings are named like OBDReadings:OBDRPM"},
      // The gas ECU's readings are not the client's, nor a reading under
      // another section.
      {"obd watch RealRPM", "unknown reading 'RealRPM'"},
      {"obd watch AppReadings:OBDRPM", "unknown reading 'AppReadings:OBDRPM'"},
      {"obd watch OBDExtdReadings:OBDRPM", "unknown reading 'OBDExtdReadings:OBDRPM'"},
      {"obd watch --count 0 OBDRPM", "--count takes a whole number from 1 to"},
      {"obd watch --count x", "--count takes a whole number from 1 to"},
      {"obd watch --interval 60001", "--interval takes a whole number from 0 to 60000"},
      {"obd status --sections AppBasic", "obd does not take --sections"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Trelctl(std::string(c.Args) + " --port /nonexistent/ttyOBD");
    EXPECT_EQ(run.Code, 2) << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Says)) << run.Err;
  }
  // With neither --port nor --search, status also exits with 2.
  const TRun noPort = Trelctl("obd status");
  EXPECT_EQ(noPort.Code, 2);
  EXPECT_TRUE(Contains(noPort.Err, "obd status needs either --port PATH or --search"))
      << noPort.Err;
}

}  // namespace
}  // namespace trel::test
