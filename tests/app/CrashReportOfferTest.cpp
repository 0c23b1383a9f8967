// What the next start offers of the reports crashes left: the newest first,
// each report once, empty files only marked, and the e-mail to support.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "app/core/CrashReport.h"
#include "app/core/CrashReportOffer.h"

namespace trel {
namespace {

using test::ReadText;
using test::TTempDir;
using test::WriteText;

// Each test gets its own temporary folder as the crash report folder.
class CrashReportOfferTest : public ::testing::Test {
 protected:
  // The default text is not empty, so a report written with it counts as pending until it is
  // marked.
  std::filesystem::path Report(const std::string& Name, const std::string& Text = "Cause: x\n") {
    WriteText(tmp / Name, Text);
    return tmp / Name;
  }
  std::vector<std::string> PendingNames() const {
    std::vector<std::string> names;
    // A new offer is built on every call, so the result reflects only what is on disk at that
    // moment.
    for (const auto& path : TCrashReportOffer(tmp.Path()).Pending())
      names.push_back(path.filename().string());
    return names;
  }

  TTempDir tmp;
};

TEST_F(CrashReportOfferTest, PendingAreTheUnofferedReportsNewestFirst) {
  Report("crash-20261214-161503.txt");
  Report("crash-20261215-080000.txt");
  Report("crash-20261215-080000-2.txt");
  Report("crash-20261215-080000-10.txt");
  Report("crash-20261101-100000.txt");
  // Not reports, or no longer waiting.
  Report("crash-20261216-000000.offered.txt");
  Report("crash-20261216-000001.txt.tmp");
  Report("notes.txt");
  std::filesystem::create_directories(tmp / "crash-20261217-000000.txt");
  // Names with the same stamp order by their suffix as a number: -10 comes before -2, and both
  // come before the unsuffixed name.
  EXPECT_EQ(PendingNames(),
            (std::vector<std::string>{"crash-20261215-080000-10.txt", "crash-20261215-080000-2.txt",
                                      "crash-20261215-080000.txt", "crash-20261214-161503.txt",
                                      "crash-20261101-100000.txt"}));
}

TEST_F(CrashReportOfferTest, TakeOffersTheNewestOnceAndMarksEveryOneKeepingThem) {
  Report("crash-20261214-161503.txt", "older");
  Report("crash-20261215-080000.txt", "newest");
  // An empty report is marked along with the others but never offered.
  Report("crash-20261215-070000.txt", "");  // the crash ended it before a word
  TCrashReportOffer offer(tmp.Path());
  const auto item = offer.Take();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Text, "newest");
  // The offered report is renamed to the .offered.txt form and keeps its contents.
  EXPECT_EQ(item->Path, tmp / "crash-20261215-080000.offered.txt");
  // EarlierCount is 1: of the three reports, only the older non-empty one counts, and the empty
  // one does not.
  EXPECT_EQ(item->EarlierCount, 1);
  EXPECT_EQ(ReadText(item->Path), "newest");
  EXPECT_TRUE(std::filesystem::exists(tmp / "crash-20261214-161503.offered.txt"));
  EXPECT_TRUE(std::filesystem::exists(tmp / "crash-20261215-070000.offered.txt"));
  // Every report is now marked, so a second Take has nothing left to offer.
  EXPECT_FALSE(offer.Take());
  EXPECT_TRUE(PendingNames().empty());
}

TEST_F(CrashReportOfferTest, BrokenReportIsOfferedAsItReadsEmptyOneOnlyMarked) {
  // The explicit length keeps the embedded zero byte and the bytes after it, which a plain C
  // string constructor would stop at.
  const std::string broken("Trel Workshop crash report\n\nTime: 2026-\0\xff\xfe", 36);
  Report("crash-20261214-161503.txt", broken);
  auto item = TCrashReportOffer(tmp.Path()).Take();
  ASSERT_TRUE(item);
  // The text is returned byte for byte, without any repair.
  EXPECT_EQ(item->Text, broken);

  Report("crash-20261215-000000.txt", "");
  // Only the empty report is pending: Take offers nothing but still marks that file.
  EXPECT_FALSE(TCrashReportOffer(tmp.Path()).Take());
  EXPECT_TRUE(std::filesystem::exists(tmp / "crash-20261215-000000.offered.txt"));
}

TEST_F(CrashReportOfferTest, MissingFolderHasNothingToOffer) {
  // A folder that does not exist yields no item instead of an error.
  EXPECT_FALSE(TCrashReportOffer(tmp / "Crash reports").Take());
}

TEST_F(CrashReportOfferTest, TextsNameTheReportAndTheSupportDesk) {
  // The fields are given in the order Path, Text and EarlierCount.
  const TCrashReportItem item{tmp / "crash-20261215-080000.offered.txt", "text", 2};
  const std::string message = TCrashReportOffer::Message(item);
  EXPECT_NE(message.find(item.Path.string()), std::string::npos) << message;
  EXPECT_NE(message.find(kSupportMailAddress), std::string::npos) << message;
  EXPECT_NE(message.find("Earlier reports in the same folder: 2"), std::string::npos) << message;
  // With no earlier reports, the message leaves out the earlier reports line.
  EXPECT_EQ(TCrashReportOffer::Message({item.Path, "text", 0}).find("Earlier"), std::string::npos);
  // The support mail attaches the report itself and names its file in the subject.
  const TMailRequest mail = TCrashReportOffer::SupportMail(item);
  EXPECT_EQ(mail.To, kSupportMailAddress);
  EXPECT_EQ(mail.Attachment, item.Path);
  EXPECT_NE(mail.Subject.find("crash-20261215-080000.offered.txt"), std::string::npos);
}

}  // namespace
}  // namespace trel
