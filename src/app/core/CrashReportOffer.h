#pragma once

// What the next start does with the reports crashes left: the newest report
// not yet offered is offered to the fitter (show it, copy it, send it to the
// support desk), and from then on every report that was waiting counts as
// offered: it is renamed "crash-....offered.txt" and stays on disk for the
// support desk to ask for. An empty file (the crash ended the program
// before a word was written) has nothing to offer and is only marked;
// anything else is offered as it reads, however broken.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/SystemShell.h"

namespace trel {

struct TCrashReportItem {
  std::filesystem::path Path;  // where it is now (already marked)
  std::string Text;
  // Further reports marked with it, older ones.
  int EarlierCount = 0;
};

class TCrashReportOffer {
 public:
  explicit TCrashReportOffer(std::filesystem::path Folder) : FFolder(std::move(Folder)) {}

  // The reports not offered yet, newest first (their names hold the time).
  std::vector<std::filesystem::path> Pending() const;
  // The newest pending report with text, after marking every pending one;
  // nullopt when there is none.
  std::optional<TCrashReportItem> Take();

  // The dialog's texts, translated.
  static std::string Title();
  static std::string Message(const TCrashReportItem& Item);
  // The e-mail to the support desk with the report attached.
  static TMailRequest SupportMail(const TCrashReportItem& Item);

  // A report's name when offered: "crash-X.txt" -> "crash-X.offered.txt".
  static std::filesystem::path OfferedName(const std::filesystem::path& Report);

 private:
  std::filesystem::path FFolder;
};

}  // namespace trel
