/*
 * Finds update files in a folder, checks them through the injected checker and keeps the ones it
 * accepts, next to the files picked by hand, and turns both lists into display rows.
 * FindUpdateFiles gives ReloadFileInfo its paths, newest name first. ReloadFileInfo empties both
 * lists, keeps each found file the checker passes with Refresh, then calls RefreshFileInfo. Rows
 * puts the hand-picked files first, so AddExtraFile's index is also a row index. Each row points
 * into one of the two vectors, so a reload or an added file can leave earlier rows dangling.
 */
#include "devices/bootloader/UpdateFileList.h"

#include <algorithm>
#include <filesystem>

#include "devices/TextFormat.h"
#include "devices/Versions.h"

namespace trel {

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// The digit run at the front of Text, consumed, without its leading zeros.
std::string_view TakeDigits(std::string_view& Text) {
  std::size_t length = 0;
  while (length < Text.size() && IsDigit(Text[length])) ++length;
  // Example: "007abc" gives "7" and leaves "abc" in Text.
  std::string_view digits = Text.substr(0, length);
  Text.remove_prefix(length);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// Numbers of any length compare by their digits: no overflow.
int CompareNumbers(std::string_view A, std::string_view B) {
  // Without leading zeros, a longer run is the larger number: "10" against "9" gives 1. Runs of
  // equal length compare digit by digit.
  if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
  const int order = A.compare(B);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool EndsWithNoCase(std::string_view Text, std::string_view Suffix) {
  if (Text.size() < Suffix.size()) return false;
  return std::equal(Suffix.begin(), Suffix.end(),
                    Text.end() - static_cast<std::ptrdiff_t>(Suffix.size()),
                    [](char A, char B) { return Lower(A) == Lower(B); });
}

// "*.up4" matches any name ending in ".up4"; the patterns of update files
// never hold more than that leading star.
bool MatchesPattern(std::string_view Name, std::string_view Pattern) {
  if (Pattern.starts_with("*")) return EndsWithNoCase(Name, Pattern.substr(1));
  // A pattern without a star must match the whole name, case ignored.
  return Name.size() == Pattern.size() && EndsWithNoCase(Name, Pattern);
}

std::string Information(const TUpdateFile& File, bool HandPicked) {
  // Hand-picked rows start with "* ". Missing or invalid files get an extra space before their
  // message.
  std::string text = HandPicked ? "* " : "";
  if (!File.Exists) return text + " " + Translate("file not found!");
  if (File.Valid) return text + File.Info;
  return text + " " + Translate("invalid file!");
}

TUpdateFileRow RowOf(const TUpdateFile& File, bool HandPicked) {
  // The row keeps the address of File, so it is only good while that list element stays in place.
  return {GetProductFamilyString(static_cast<int>(File.Device)), File.ReleaseDate, File.Firmware,
          Information(File, HandPicked), &File};
}

}  // namespace

int CompareNatural(std::string_view A, std::string_view B) {
  const std::string_view wholeA = A, wholeB = B;
  while (!A.empty() && !B.empty()) {
    if (IsDigit(A.front()) && IsDigit(B.front())) {
      // Both sides are at a digit, so the whole runs compare as numbers, and equal numbers go on
      // with the rest. Example: "fw9" against "fw10" reaches "9" and "10" and gives -1.
      if (const int order = CompareNumbers(TakeDigits(A), TakeDigits(B))) return order;
      continue;
    }
    const char a = Lower(A.front()), b = Lower(B.front());
    // The comparison is unsigned, so bytes above 127 sort after plain ASCII.
    if (a != b) return static_cast<unsigned char>(a) < static_cast<unsigned char>(b) ? -1 : 1;
    A.remove_prefix(1);
    B.remove_prefix(1);
  }
  // One name ran out first. It is a prefix of the other and comes first: "fw" before "fw1".
  if (A.size() != B.size()) return A.empty() ? -1 : 1;
  // Equal but for case or leading zeros: still one fixed order.
  const int order = wholeA.compare(wholeB);
  // Example: "FW1" against "fw01" gets here, and 'F' sorts before 'f', giving -1.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::vector<std::string> FindUpdateFiles(const std::string& Folder, std::string_view Pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error opening or advancing the folder just ends the loop, so an unreadable folder yields no
  // paths.
  for (std::filesystem::directory_iterator it(Folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeError;
    const std::string name = it->path().filename().string();
    // With the error_code overload, a failed type query counts as not a regular file and drops
    // only that entry.
    if (it->is_regular_file(typeError) && MatchesPattern(name, Pattern)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& A, const std::string& B) { return CompareNatural(A, B) > 0; });
  std::vector<std::string> paths;
  for (const std::string& name : names)
    paths.push_back((std::filesystem::path(Folder) / name).string());
  return paths;
}

void TUpdateFileList::ReloadFileInfo(const std::string& Folder, std::string_view Pattern) {
  FUpdateFiles.clear();
  FExtraFiles.clear();
  for (const std::string& path : FindUpdateFiles(Folder, Pattern)) {
    TUpdateFile file(path);
    std::string error;
    // The checker's message is discarded, and a refused file is simply not listed.
    if (FChecker(file, error, true)) FUpdateFiles.push_back(std::move(file));
  }
  RefreshFileInfo(true);
}

void TUpdateFileList::RefreshFileInfo(bool CheckAllFiles) {
  if (!CheckAllFiles) return;
  std::string error;
  // Return values and messages are ignored. The checker updates each record in place.
  for (TUpdateFile& file : FExtraFiles) FChecker(file, error, false);
  for (TUpdateFile& file : FUpdateFiles) FChecker(file, error, false);
}

std::size_t TUpdateFileList::AddExtraFile(TUpdateFile File) {
  // Paths are matched as exact strings.
  const auto same =
      std::find_if(FExtraFiles.begin(), FExtraFiles.end(),
                   [&](const TUpdateFile& Listed) { return Listed.FullPath == File.FullPath; });
  if (same != FExtraFiles.end()) {
    *same = std::move(File);
    return static_cast<std::size_t>(same - FExtraFiles.begin());
  }
  // A new file goes to the front and moves the other hand-picked files down by one.
  FExtraFiles.insert(FExtraFiles.begin(), std::move(File));
  return 0;
}

std::vector<TUpdateFileRow> TUpdateFileList::Rows() const {
  std::vector<TUpdateFileRow> rows;
  for (const TUpdateFile& file : FExtraFiles) rows.push_back(RowOf(file, true));
  for (const TUpdateFile& file : FUpdateFiles)
    if (file.Exists) rows.push_back(RowOf(file, false));
  return rows;
}

}  // namespace trel
