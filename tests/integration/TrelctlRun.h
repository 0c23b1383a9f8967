#pragma once

// Runs the command-line tool of this build and keeps what it printed.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace trel::test {

struct TRun {
  int Code = -1;
  std::string Out;  // stdout
  std::string Err;  // stderr
};

// Runs a whole shell command line (e.g. with variables set before it).
inline TRun TrelctlCommand(const std::string& Line) {
  char errPath[] = "/tmp/trelctl-stderr-XXXXXX";
  const int errFile = ::mkstemp(errPath);
  if (errFile < 0) return {};
  ::close(errFile);
  const std::string command = Line + " 2>" + errPath;
  TRun run;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      run.Out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream err(errPath);
  run.Err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  std::filesystem::remove(errPath);
  return run;
}

inline TRun Trelctl(const std::string& Args) {
  return TrelctlCommand(std::string(TREL_RUNTIME_DIR) + "/trelctl " + Args);
}

inline bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

}  // namespace trel::test
