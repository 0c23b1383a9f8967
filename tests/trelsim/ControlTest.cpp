// The control channel over its socket, and the trelsim executable as a
// demo or a test would start it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/SimLink.h"

// The child gets the test's own environment through this declaration, which posix_spawn takes as
// its last argument.
extern char** environ;

namespace trel::sim {
namespace test {
namespace {

using TBytes = std::vector<uint8_t>;

// A client of the control socket: one command, the reply up to "OK" or "ERR".
class TControlClient {
 public:
  // Connected() keeps the result of connect; when it failed, the write in Ask fails and Ask
  // answers an empty string.
  explicit TControlClient(const std::string& path) {
    FFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    FConnected = ::connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~TControlClient() { ::close(FFd); }
  bool Connected() const { return FConnected; }

  // Ask sends one line and keeps reading until the reply's last line is "OK" or an "ERR " line. On
  // a two-second silence, end of stream or a read error it returns whatever arrived.
  std::string Ask(const std::string& line) {
    const std::string out = line + "\n";
    if (::write(FFd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return "";
    std::string reply;
    while (true) {
      // Searching from size minus 2 skips the reply's own final newline, so end lands on the
      // newline before the last line. For "x\nOK\n" (size 5) the search starts at 3, finds 1, and
      // last is "OK\n".
      const auto end = reply.rfind('\n', reply.size() >= 2 ? reply.size() - 2 : 0);
      const std::string last = reply.substr(end == std::string::npos ? 0 : end + 1);
      if (last == "OK\n" || (last.starts_with("ERR ") && last.ends_with("\n"))) return reply;
      pollfd p{FFd, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return reply;
      char buffer[4096];
      const ssize_t n = ::read(FFd, buffer, sizeof buffer);
      if (n <= 0) return reply;
      reply.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  int FFd = -1;
  bool FConnected = false;
};

// The process id keeps parallel runs apart, and what keeps the paths of one run apart.
std::string TempPath(const char* what) {
  return (std::filesystem::temp_directory_path() / (std::string("trelsim-") + what + "-" + std::to_string(::getpid())))
      .string();
}

TEST(ControlTest, CommandsOverTheSocket) {
  TSimOptions options = TSimLink::Quiet('J');
  // The path goes into the options before the link is built, since the client connects right
  // after.
  options.ControlPath = TempPath("ctl");
  TSimLink link(options);
  TControlClient control(options.ControlPath);
  ASSERT_TRUE(control.Connected());

  // Only the fixed prefix up to "baud " is compared.
  EXPECT_EQ(control.Ask("status").substr(0, 24), "mode app release J baud ");
  EXPECT_EQ(control.Ask("frobnicate"), "ERR unknown command frobnicate (try help)\n");
  EXPECT_NE(control.Ask("help").find("fault LIST"), std::string::npos);

  // A held reading reaches the program.
  EXPECT_EQ(control.Ask("reading RealRPM 2750"), "OK\n");
  // Command 0x06 with eight zero bytes is the readings request; bytes 32 and 33 hold the RPM high
  // byte first.
  const TBytes r = link.App(0x06, TBytes(8, 0)).Data();
  // The shift binds tighter than the or: 2750 is 0x0ABE, so bytes 0x0A and 0xBE.
  EXPECT_EQ(r.at(32) << 8 | r.at(33), 2750);
  EXPECT_NE(control.Ask("readings").find("RealRPM=2750\n"), std::string::npos);
  EXPECT_EQ(control.Ask("reading NoSuch 1"), "ERR unknown reading NoSuch\n");

  // A stored byte, and the block as the program reads it.
  EXPECT_EQ(control.Ask("store 0B 0 0 12 34"), "OK\n");
  EXPECT_EQ(link.App(0x0B).Data().at(0), 0x12);
  EXPECT_EQ(control.Ask("get 0B").substr(0, 6), "12 34 ");
  // The second number lies outside the block, so the store refuses the whole line.
  EXPECT_EQ(control.Ask("store 0B 0 67 00 00"), "ERR no such store range\n");

  // A scripted fault, then the request log shows it.
  EXPECT_EQ(control.Ask("fault silence@05"), "OK\n");
  EXPECT_EQ(control.Ask("fault silence@zz"), "ERR bad command code: \"silence@zz\"\n");
  EXPECT_TRUE(link.App(0x05).Ok);
  const std::string log = control.Ask("log");
  // C3 04 05 CC is header, length 4, command 05 and the checksum 0xC3+0x04+0x05 = 0xCC.
  EXPECT_NE(log.find("> C3 04 05 CC < (silence) [silence]"), std::string::npos);
  const std::string lastTwo = control.Ask("log 2");
  // Two log entries plus the closing "OK" line make three newlines.
  EXPECT_EQ(std::count(lastTwo.begin(), lastTwo.end(), '\n'), 3);
  EXPECT_NE(lastTwo.find("(silence) [silence]"), std::string::npos);

  // Bootloader mode: the application goes quiet.
  EXPECT_EQ(control.Ask("mode boot"), "OK\n");
  EXPECT_TRUE(link.Boot(0x01).Ok);
  EXPECT_EQ(control.Ask("mode app"), "OK\n");
  EXPECT_TRUE(link.App(0x01).Ok);

  EXPECT_NE(control.Ask("dump").find("07/0: 01 02 02 69"), std::string::npos);
}

// Sim().Control runs the same commands as the socket, with no client in between.
TEST(ControlTest, EngineIsDrivenFromTheChannel) {
  TSimLink link;
  auto reading = [&](size_t at) {
    const TBytes r = link.App(0x06, TBytes(8, 0)).Data();
    return r.at(at) << 8 | r.at(at + 1);
  };
  EXPECT_EQ(link.Sim().Control("advance 90"), "OK\n");
  // The readings' byte 55 is 5 once 90 simulated seconds have passed.
  EXPECT_EQ(link.App(0x06, TBytes(8, 0)).Data().at(55), 5);  // on gas
  EXPECT_EQ(link.Sim().Control("engine rev 3200"), "OK\n");
  link.Sim().Control("advance 2");
  EXPECT_GT(reading(32), 2500);
  link.Sim().Control("engine off");
  link.Sim().Control("advance 1");
  EXPECT_EQ(reading(32), 0);
  EXPECT_EQ(link.Sim().Control("engine sideways"),
            "ERR usage: engine on|off|petrol|gas|demo on|off|rev RPM [SECONDS]\n");
}

// The executable: prints the path, serves, and removes its link on SIGTERM.
TEST(ExecutableTest, ServesOnItsLinkUntilTerminated) {
  const std::string link = TempPath("exe");
  // TREL_RUNTIME_DIR is given at build time.
  const std::string program = std::string(TREL_RUNTIME_DIR) + "/trelsim";
  ASSERT_TRUE(std::filesystem::exists(program));
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end, and the child closes its copy of the read
  // end.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args{program, "--link", link, "--release", "E", "--no-revs"};
  std::vector<char*> argv;
  // The pointers point into args, which must outlive the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  std::string printed;
  char c;
  pollfd p{out[0], POLLIN, 0};
  while (::poll(&p, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') printed += c;
  ::close(out[0]);
  EXPECT_EQ(printed, link);
  EXPECT_TRUE(std::filesystem::is_symlink(link));

  {
    TComMultiPort port;
    port.SetComDevice(link);
    port.SetBaudRate(comBR9600);
    port.Open();
    TTrelProtocol protocol(&port, 0xC3, 0xD3, 0xEE, 6);
    TCommandArray request{0xC3, 4, 0x01, 0};
    TAnswerArray answer;
    size_t written = 0;
    bool error = false;
    EXPECT_TRUE(protocol.SendAndReceive(request, 4, written, answer, error));
    ASSERT_GE(answer.size(), 5u);
    // Byte 4 is the first data byte after the three-byte header, the release given as --release.
    EXPECT_EQ(answer[4], 'E');
  }

  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // symlink_status also sees a link whose target is gone, so only a removed link passes.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

}  // namespace
}  // namespace test
}  // namespace trel::sim
