/*
 * Lists the reports in one folder that have not been offered yet, newest first by the time in
 * their names. Take reads each one, renames it to its offered name, and keeps the newest report
 * that has text, counting the others. The remaining functions build the dialog's translated texts
 * and the support e-mail from that item. Pending runs again on every Take, so a report that was
 * renamed is not picked up a second time.
 */
#include "app/core/CrashReportOffer.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "app/core/CrashReport.h"
#include "app/i18n/Translator.h"

namespace trel {
namespace {

constexpr std::string_view kPrefix = "crash-";
constexpr std::string_view kPendingEnd = ".txt";
constexpr std::string_view kOfferedEnd = ".offered.txt";

bool EndsWith(std::string_view Text, std::string_view End) {
  return Text.size() >= End.size() && Text.substr(Text.size() - End.size()) == End;
}

// Marked reports also end in ".txt", so the ".offered.txt" test is what keeps them out of the
// list.
bool IsPendingName(std::string_view Name) {
  return Name.starts_with(kPrefix) && EndsWith(Name, kPendingEnd) && !EndsWith(Name, kOfferedEnd);
}

// "crash-YYYYMMDD-HHMMSS[-N].txt" by its time, then by N (a later report
// of the same second; the first has none).
std::pair<std::string, int> SortKey(std::string_view Name) {
  // For "crash-20261214-161503-2.txt" the key is {"crash-20261214-161503", 2}; without "-N" it is
  // {..., 1}. The digits have fixed width, so comparing the strings puts the times in order.
  Name.remove_suffix(kPendingEnd.size());
  constexpr std::size_t kTimeLength = std::string_view("crash-YYYYMMDD-HHMMSS").size();
  const std::string time(Name.substr(0, kTimeLength));
  const std::string_view rest = Name.substr(std::min(kTimeLength, Name.size()));
  return {time, rest.starts_with('-') ? std::atoi(std::string(rest.substr(1)).c_str()) : 1};
}

std::string ReadAll(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Marks a report; one that cannot be renamed (a read-only folder) keeps its
// name and would be offered again, which is better than never.
std::filesystem::path MarkOffered(const std::filesystem::path& Report) {
  const std::filesystem::path offered = TCrashReportOffer::OfferedName(Report);
  std::error_code ec;
  std::filesystem::rename(Report, offered, ec);
  return ec ? Report : offered;
}

}  // namespace

std::filesystem::path TCrashReportOffer::OfferedName(const std::filesystem::path& Report) {
  std::string name = Report.filename().string();
  // Expects a name ending in ".txt", as the names from Pending do.
  name.replace(name.size() - kPendingEnd.size(), kPendingEnd.size(), kOfferedEnd);
  return Report.parent_path() / name;
}

std::vector<std::filesystem::path> TCrashReportOffer::Pending() const {
  std::vector<std::filesystem::path> reports;
  std::error_code ec;
  // An error opening or stepping through the folder ends the scan with what was found so far; a
  // missing folder gives an empty list.
  for (std::filesystem::directory_iterator it(FFolder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_regular_file(ec) && IsPendingName(it->path().filename().string()))
      reports.push_back(it->path());
  }
  // ">" puts the newest first; within the same second a higher N comes first.
  std::sort(reports.begin(), reports.end(), [](const auto& A, const auto& B) {
    return SortKey(A.filename().string()) > SortKey(B.filename().string());
  });
  return reports;
}

std::optional<TCrashReportItem> TCrashReportOffer::Take() {
  std::optional<TCrashReportItem> item;
  for (const std::filesystem::path& report : Pending()) {
    // The text is read before the rename. An empty report is still marked but skipped, so the next
    // report with text becomes the item.
    std::string text = ReadAll(report);
    const std::filesystem::path marked = MarkOffered(report);
    if (text.empty()) continue;
    if (!item)
      item = TCrashReportItem{marked, std::move(text), 0};
    else
      ++item->EarlierCount;
  }
  return item;
}

std::string TCrashReportOffer::Title() { return Tr("The program ended unexpectedly"); }

std::string TCrashReportOffer::Message(const TCrashReportItem& Item) {
  std::string text = FormatMessage(
      Tr("Trel Workshop ended unexpectedly the last time it ran. A report of what happened "
         "was saved in %s.\n\nPlease send it to the support desk (%s): it helps to find the "
         "fault."),
      {Item.Path.string(), kSupportMailAddress});
  // This line is added only when other reports with text were marked along with this one.
  if (Item.EarlierCount > 0)
    text += "\n\n" + FormatMessage(Tr("Earlier reports in the same folder: %s"),
                                   {std::to_string(Item.EarlierCount)});
  return text;
}

TMailRequest TCrashReportOffer::SupportMail(const TCrashReportItem& Item) {
  TMailRequest mail;
  mail.To = kSupportMailAddress;
  mail.Subject =
      FormatMessage(Tr("Trel Workshop crash report %s"), {Item.Path.filename().string()});
  mail.Body = Tr("What were you doing when the program ended?") + "\n\n";
  mail.Attachment = Item.Path;
  return mail;
}

}  // namespace trel
