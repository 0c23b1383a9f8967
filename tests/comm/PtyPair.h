#pragma once

// A pseudo-terminal pair for the tests: the program opens the slave by its
// path like any serial port; the test plays the device on the master side.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "comm/ComMultiPort.h"

namespace trel::test {

using Bytes = std::vector<std::uint8_t>;

class TPtyPair {
 public:
  TPtyPair() {
    char name[128] = {};
    if (::openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    termios tio{};
    ::tcgetattr(FSlave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(FSlave, TCSANOW, &tio);
    FPath = name;
  }
  ~TPtyPair() {
    CloseMaster();
    if (FSlave >= 0) ::close(FSlave);
  }
  TPtyPair(const TPtyPair&) = delete;
  TPtyPair& operator=(const TPtyPair&) = delete;

  const std::string& Path() const { return FPath; }
  int Slave() const { return FSlave; }
  void CloseMaster() {
    if (FMaster >= 0) ::close(FMaster);
    FMaster = -1;
  }

  // The device sends.
  void Write(const Bytes& data) const {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(FMaster, data.data() + done, data.size() - done);
      if (n <= 0) throw std::runtime_error("pty write failed");
      done += static_cast<std::size_t>(n);
    }
  }

  // The device receives Count bytes, or what came within the time limit.
  Bytes Read(std::size_t Count, std::chrono::milliseconds Limit = std::chrono::seconds(10)) const {
    Bytes data;
    const auto until = std::chrono::steady_clock::now() + Limit;
    while (data.size() < Count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{FMaster, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      std::uint8_t buffer[512];
      const ssize_t n = ::read(FMaster, buffer, std::min(sizeof buffer, Count - data.size()));
      if (n <= 0) break;
      data.insert(data.end(), buffer, buffer + n);
    }
    return data;
  }

  // One length-byte request frame (preamble, length, rest), as a device reads it.
  Bytes ReadRequest(std::chrono::milliseconds Limit = std::chrono::seconds(10)) const {
    Bytes head = Read(2, Limit);
    if (head.size() < 2) return head;
    Bytes rest = Read(head[1] > 2 ? head[1] - 2u : 0u, Limit);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  }

 private:
  int FMaster = -1;
  int FSlave = -1;
  std::string FPath;
};

// Opens the program's side of a pair the way the program opens a device:
// 9600 bit/s, locked from request to answer, with a read time-out generous
// enough that a busy machine never turns an answer into a time-out.
inline void OpenProgramPort(TComMultiPort& Port, const std::string& Path) {
  Port.SetComDevice(Path);
  Port.SetBaudRate(comBR9600);
  Port.SetThreadSafe(true);
  Port.SetLockingStrategy(lsReadDataWithControl);
  Port.Timeouts().SetReadConstant(3000);
  Port.Open();
}

}  // namespace trel::test
