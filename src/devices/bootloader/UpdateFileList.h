#pragma once

// The update files on offer for one target device: those found in the data
// folder (only the valid ones are kept) and those the fitter picked by hand,
// with the rows a file list shows for them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/bootloader/UpdateFile.h"

namespace trel {

// Checks one file (the bootloader module's CheckUpdateFile, or a
// TUpdateFileCheck): AFile, Error, Refresh.
using TUpdateFileChecker = std::function<bool(TUpdateFile&, std::string&, bool)>;

// Name order as the file managers show it: letters without regard to case,
// runs of digits as numbers ("fw9" before "fw10"). -1, 0 or 1.
int CompareNatural(std::string_view A, std::string_view B);

// Regular files in Folder whose name matches Pattern ("*.up4": the extension
// in any case), as full paths in descending natural order of their names.
std::vector<std::string> FindUpdateFiles(const std::string& Folder, std::string_view Pattern);

// One line of the file list.
struct TUpdateFileRow {
  std::string Family;  // the device's family name
  std::string ReleaseDate;
  std::string Firmware;
  std::string Information;
  const TUpdateFile* File = nullptr;
};

class TUpdateFileList {
 public:
  explicit TUpdateFileList(TUpdateFileChecker Checker) : FChecker(std::move(Checker)) {}

  // Empties both lists, then checks every file of Folder that matches
  // Pattern, newest name first, and keeps the valid ones.
  void ReloadFileInfo(const std::string& Folder, std::string_view Pattern);
  // With CheckAllFiles every listed file is checked again without re-reading
  // it: only a file that disappeared (or came back) changes.
  void RefreshFileInfo(bool CheckAllFiles);
  // A file picked by hand, already checked and accepted by the caller:
  // replaces the hand-picked entry with the same full path where it stands,
  // or goes to the top. Its index among the hand-picked files (and rows).
  std::size_t AddExtraFile(TUpdateFile File);

  const std::vector<TUpdateFile>& UpdateFiles() const { return FUpdateFiles; }
  const std::vector<TUpdateFile>& ExtraFiles() const { return FExtraFiles; }

  // The hand-picked files first, then the found ones that still exist.
  std::vector<TUpdateFileRow> Rows() const;

 private:
  TUpdateFileChecker FChecker;
  std::vector<TUpdateFile> FUpdateFiles;
  std::vector<TUpdateFile> FExtraFiles;
};

}  // namespace trel
