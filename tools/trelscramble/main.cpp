// trelscramble IN OUT: scrambles a code-list file the way the program reads
// it (OBD-Codes-<language>.txt into OBD-Codes-<language>.lng), or
// unscrambles it: the operation is its own inverse. The build runs it for
// every code file; by hand it shows what a shipped file holds.
//
// OUT is written under a temporary name beside it and renamed over OUT only
// once every byte is on disk, so an interrupted build never leaves a
// truncated file that a later build would take as up to date. IN and OUT may
// be the same file. Exit status: 0 done, 1 failed, 2 wrong arguments.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "model/Scramble.h"
#include "model/WholeFile.h"

namespace {

namespace fs = std::filesystem;

// Code lists are a few hundred kilobytes; anything far larger is a wrong
// argument, not a file to load into memory.
constexpr std::size_t kMaxFileBytes = 64u << 20;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: trelscramble IN OUT\n"
      "Scrambles IN into OUT, or unscrambles it: the same operation.\n",
      to);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "trelscramble: %s\n", message.c_str());
  return kExitFailed;
}

// Writes and flushes the bytes; false with the reason in `error`.
bool WriteFile(const fs::path& file, const std::string& bytes, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = std::strerror(errno);
    return false;
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    error = "write failed";
    return false;
  }
  return true;
}

int Scramble(const fs::path& in, const fs::path& out) {
  auto file = trel::ReadWholeFile(in, kMaxFileBytes);
  if (file.Missing) return Fail(in.string() + ": no such file");
  if (!file.Ok()) return Fail(in.string() + ": " + file.Error);

  auto* first = reinterpret_cast<std::uint8_t*>(file.Bytes.data());
  trel::ScrambleCodeFile(std::span<std::uint8_t>(first, file.Bytes.size()));

  fs::path temp = out;
  temp += ".tmp" + std::to_string(::getpid());
  std::string error;
  if (!WriteFile(temp, file.Bytes, error)) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return Fail(out.string() + ": " + error);
  }
  std::error_code ec;
  fs::rename(temp, out, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return Fail(out.string() + ": " + ec.message());
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help")) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (argc != 3 || std::string_view(argv[1]).empty() || std::string_view(argv[2]).empty()) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  return Scramble(argv[1], argv[2]);
}
