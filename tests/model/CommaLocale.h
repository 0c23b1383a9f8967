#pragma once

// A process locale whose numbers have a decimal comma, as Qt sets up at
// start-up for a German user. An installed German locale is used when there
// is one; otherwise one is compiled once into a temporary folder with
// localedef (about a second) and found through LOCPATH.

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace trel::testing {

inline constexpr const char* kCommaLocaleName = "de_DE.UTF-8";

// The folder holding the compiled locale (empty when none was needed or
// localedef failed); it goes when the test program ends.
class TCompiledCommaLocale {
 public:
  static const TCompiledCommaLocale& Get() {
    static const TCompiledCommaLocale compiled;
    return compiled;
  }
  const std::string& Folder() const { return FFolder; }

  TCompiledCommaLocale(const TCompiledCommaLocale&) = delete;
  TCompiledCommaLocale& operator=(const TCompiledCommaLocale&) = delete;
  ~TCompiledCommaLocale() {
    std::error_code ignored;
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ignored);
  }

 private:
  TCompiledCommaLocale() {
    if (std::getenv("LOCPATH") == nullptr && std::setlocale(LC_NUMERIC, kCommaLocaleName)) {
      std::setlocale(LC_NUMERIC, "C");
      return;  // installed
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("trel-locale-" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                (folder / kCommaLocaleName).string() + "' >/dev/null 2>&1";
    // localedef warns and still writes the locale; whether it is usable is
    // seen when it is set.
    (void)std::system(command.c_str());
    FFolder = folder.string();
  }
  std::string FFolder;
};

// Sets the comma locale for the whole process while it lives (LC_ALL and
// LOCPATH when the compiled one is used) and restores what was there.
class TScopedCommaLocale {
 public:
  TScopedCommaLocale() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    FPrevious = previous ? previous : "C";
    if (const char* path = std::getenv("LOCPATH")) FPreviousPath = path;
    FHadPath = std::getenv("LOCPATH") != nullptr;
    const std::string& folder = TCompiledCommaLocale::Get().Folder();
    if (!folder.empty()) ::setenv("LOCPATH", folder.c_str(), 1);
    FActive = std::setlocale(LC_ALL, kCommaLocaleName) != nullptr &&
              std::localeconv()->decimal_point[0] == ',';
  }
  ~TScopedCommaLocale() {
    std::setlocale(LC_ALL, FPrevious.c_str());
    if (FHadPath)
      ::setenv("LOCPATH", FPreviousPath.c_str(), 1);
    else
      ::unsetenv("LOCPATH");
  }
  TScopedCommaLocale(const TScopedCommaLocale&) = delete;
  TScopedCommaLocale& operator=(const TScopedCommaLocale&) = delete;

  // Whether the process now writes "1,50" for printf's "%.2f" of 1.5.
  bool Active() const { return FActive; }

 private:
  std::string FPrevious;
  std::string FPreviousPath;
  bool FHadPath = false;
  bool FActive = false;
};

}  // namespace trel::testing
