/*
 * Tests for TCommon, which shows message boxes and questions through a user-interface object, and
 * for its static text, date, version, language and machine-identity routines. The fixture builds a
 * TCommon over a counting policy interface and a null shell rooted in a temporary folder. The
 * interface records each box it is asked to show, answers by its policy, and can run a callback
 * while a box is open, which is how the tests provoke nested boxes. The format, identity and
 * language tests call static members or standalone objects and need no fixture.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <bit>
#include <cstdlib>
#include <numeric>
#include <thread>

#include "TempDir.h"
#include "app/core/Common.h"

namespace trel {
namespace {

using test::TTempDir;
using test::WriteText;

// A user interface that counts the work it is asked to do during waits.
class TCountingUserInterface : public TPolicyUserInterface {
 public:
  // Counts each call, so a test can check that a wait keeps the interface serviced.
  void ProcessMessages() override { ++processed; }
  // Records each change in order, so a wait must show the busy cursor first and then restore it.
  void SetBusyCursor(bool busy) override { cursorChanges.push_back(busy); }
  int processed = 0;
  std::vector<bool> cursorChanges;
};

class CommonTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so tmp exists before Roots() reads it, and ui and
  // shell exist before common is given them.
  CommonTest() : common(ui, shell, Roots()) {}

  TAppFolderRoots Roots() const {
    TAppFolderRoots roots;
    // Both program folders point at tmp/prog, so any resource path built from either one lands
    // inside the temporary folder.
    roots.ProgramDir = roots.ProgramFilesDir = tmp / "prog";
    roots.ProgramName = "trelmorlo";
    return roots;
  }

  TTempDir tmp;
  TCountingUserInterface ui;
  TNullSystemShell shell;
  TCommon common;
};

// --------------------------------------------------------------- messages

TEST_F(CommonTest, SecondBoxWhileOneIsOpenIsRefused) {
  // Each entry asks for a second box while "outer" is open and gives the result a refused box must
  // yield: a warning returns nothing, yes/no gives false, and the others give mrRefused.
  struct Nested {
    const char* what;
    std::function<int(TCommon&)> ask;
    int expected;
    // clang-format off
  } nested[] = {
      {"warning", [](TCommon& c) { c.WarningMessage("w"); return 0; }, 0},
      {"yes/no", [](TCommon& c) { return c.YesNoQuestion("q") ? 1 : 0; }, 0},
      {"ok/cancel", [](TCommon& c) { return static_cast<int>(c.OkCancelQuestion("q")); }, mrRefused},
      {"retry", [](TCommon& c) { return static_cast<int>(c.RetryCancelQuestion("q")); }, mrRefused},
      {"yes/no/cancel", [](TCommon& c) { return static_cast<int>(c.YesNoCancelQuestion("q")); },
       mrRefused},
  };
  // clang-format on
  ui.SetPolicy(TPolicyUserInterface::TPolicy::Yes);
  for (const auto& n : nested) {
    SCOPED_TRACE(n.what);
    ui.ClearShown();
    int nestedResult = -1;
    // The callback runs while the outer box is on screen, so the nested call is made with the
    // open-box count at one.
    ui.OnMessageBox = [&](const TMessageBoxRequest& r) {
      if (r.Text == "outer") nestedResult = n.ask(common);
    };
    common.InformationMessage("outer");
    EXPECT_EQ(nestedResult, n.expected);
    // Only the outer box reaches the interface, because a refused box is never shown.
    ASSERT_EQ(ui.Shown().size(), 1u) << "the nested box was shown";
    // Once the outer box closes, the count is back at zero and ready for the next entry.
    EXPECT_EQ(common.MessageCount(), 0);
  }
}

TEST_F(CommonTest, BoxCountIsLoweredWhenTheBoxThrows) {
  // The box fails while it is open. The count must still drop, or every later box would be refused
  // as nested.
  ui.OnMessageBox = [](const TMessageBoxRequest&) { throw std::runtime_error("display lost"); };
  EXPECT_THROW(common.ErrorMessage("e"), std::runtime_error);
  ui.OnMessageBox = nullptr;
  EXPECT_EQ(common.MessageCount(), 0);
  // Showing a box after the throw proves that the count was restored.
  common.ErrorMessage("again");
  EXPECT_EQ(ui.Shown().back().Text, "again");
}

TEST_F(CommonTest, QuestionsChooseTypeDefaultButtonAndCaption) {
  // The third argument of each question picks the warning type. The fourth makes Yes or Retry the
  // default button instead of No or Cancel.
  struct Case {
    const char* what;
    std::function<void(TCommon&)> ask;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    TModalResult def;
    // clang-format off
  } cases[] = {
      {"yes/no default yes", [](TCommon& c) { c.YesNoQuestion("q", "", false, true); },
       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo, mrYes},
      {"yes/no default no", [](TCommon& c) { c.YesNoQuestion("q", "", true, false); },
       TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNo, mrNo},
      {"ok/cancel", [](TCommon& c) { c.OkCancelQuestion("q", "", false, false); },
       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbOKCancel, mrCancel},
      {"retry default", [](TCommon& c) { c.RetryCancelQuestion("q", "", false, true); },
       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbRetryCancel, mrRetry},
      {"retry cancel", [](TCommon& c) { c.RetryCancelQuestion("q", "", true, false); },
       TMsgDlgType::mtWarning, TMsgDlgButtons::mbRetryCancel, mrCancel},
      {"yes/no/cancel", [](TCommon& c) { c.YesNoCancelQuestion("q", "", false, false); },
       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNoCancel, mrNo},
      {"error", [](TCommon& c) { c.ErrorMessage("q"); }, TMsgDlgType::mtError,
       TMsgDlgButtons::mbOK, mrOk},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.ClearShown();
    c.ask(common);
    ASSERT_EQ(ui.Shown().size(), 1u);
    const auto& r = ui.Shown()[0];
    EXPECT_EQ(r.Type, c.type);
    EXPECT_EQ(r.Buttons, c.buttons);
    EXPECT_EQ(r.DefaultButton, c.def);
    // With adapter-only mode off, a box without its own caption gets this default caption.
    EXPECT_EQ(r.Caption, "VESK_S1");
  }
  // In adapter-only mode an empty caption is replaced by a different text, while a caption that is
  // passed in is kept.
  common.SetAdapterOnly(true);
  common.WarningMessage("w", "");
  EXPECT_EQ(ui.Shown().back().Caption, "Rirudez ERAd2");
  common.WarningMessage("w", "Mine");
  EXPECT_EQ(ui.Shown().back().Caption, "Mine");
}

TEST_F(CommonTest, WarrantyWarningUntilAcceptedOnce) {
  // Answering No leaves the warning unacknowledged. An empty question gets a stock sentence after
  // the warning text.
  ui.SetPolicy(TPolicyUserInterface::TPolicy::No);
  EXPECT_FALSE(common.WarrantyYesNoQuestion(""));
  EXPECT_EQ(ui.Shown().back().Text,
            "Changing settings may invalidate warranty.\n\nContinue and write changes to device?");
  EXPECT_EQ(ui.Shown().back().Type, TMsgDlgType::mtWarning);

  ui.SetPolicy(TPolicyUserInterface::TPolicy::Default);  // Cancel is not Yes
  // The Default policy answers with the default button, which is No here, so the warning still
  // counts as not shown.
  EXPECT_EQ(common.WarrantyYesNoCancelQuestion("Write?", "", false, false), mrNo);
  EXPECT_FALSE(common.WarrantyWarningShown());

  ui.SetPolicy(TPolicyUserInterface::TPolicy::Yes);
  // Only a Yes answer marks the warning as shown.
  EXPECT_TRUE(common.WarrantyYesNoQuestion("Write the map?"));
  EXPECT_EQ(ui.Shown().back().Text, "Changing settings may invalidate warranty.\n\nWrite the map?");
  EXPECT_TRUE(common.WarrantyWarningShown());

  // Once the warning is acknowledged, an empty question becomes a plain confirmation text. A given
  // question passes through unchanged and the warning flag stays false.
  EXPECT_TRUE(common.WarrantyYesNoQuestion(""));
  EXPECT_EQ(ui.Shown().back().Text, "Settings have been changed. Write to device?");
  EXPECT_EQ(ui.Shown().back().Type, TMsgDlgType::mtConfirmation);
  bool warning = false;
  EXPECT_EQ(common.WarrantyQuestionString("Go?", warning), "Go?");
  EXPECT_FALSE(warning);
}

// A device connected afresh hears the warning again; the connection may be
// made by the port search's own thread.
TEST_F(CommonTest, WarrantyWarningAgainAfterTheConnectionClearsIt) {
  ui.SetPolicy(TPolicyUserInterface::TPolicy::Yes);
  ASSERT_TRUE(common.WarrantyYesNoQuestion("Write?"));
  ASSERT_EQ(ui.Shown().back().Text, "Changing settings may invalidate warranty.\n\nWrite?");
  ASSERT_TRUE(common.WarrantyWarningShown());
  ASSERT_TRUE(common.WarrantyYesNoQuestion("Write?"));
  EXPECT_EQ(ui.Shown().back().Text, "Write?");

  // The flag is cleared on another thread. The join orders that write before the checks that
  // follow on this thread.
  std::thread([&] { common.ClearWarrantyWarningShown(); }).join();
  EXPECT_FALSE(common.WarrantyWarningShown());
  // With the flag cleared, the next question carries the warning again in a warning box and sets
  // the flag anew.
  EXPECT_TRUE(common.WarrantyYesNoQuestion("Write?"));
  EXPECT_EQ(ui.Shown().back().Text, "Changing settings may invalidate warranty.\n\nWrite?");
  EXPECT_EQ(ui.Shown().back().Type, TMsgDlgType::mtWarning);
  EXPECT_TRUE(common.WarrantyWarningShown());
}

TEST_F(CommonTest, InputBoxesHandBackOnlyAcceptableValues) {
  // Accepts only text whose last character is an even digit, so "201" is refused here even though
  // it is a number.
  const auto evenOnly = [](const std::string& text, bool& accept) {
    accept = !text.empty() && (text.back() - '0') % 2 == 0;
  };
  struct Case {
    const char* answer;
    bool ok;
    int value;
  } cases[] = {{"200", true, 200}, {"256", false, 5}, {"-1", false, 5},
               {"12x", false, 5},  {"", false, 5},    {"201", false, 5}};
  // Each answer is typed into the box. Only "200" is a number inside 0 to 255 that the check also
  // accepts, and each refusal leaves value at 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ui.SetInputAnswer(c.answer);
    int value = 5;
    EXPECT_EQ(common.NumInputBox("Title", evenOnly, 3, value, 255, 0, "Number"), c.ok);
    EXPECT_EQ(value, c.value);
  }
  ui.SetInputAnswer("car 1");
  std::string text = "old";
  // With no check function, any answer is accepted and copied into text.
  EXPECT_TRUE(common.TextInputBox("Title", nullptr, 20, text, "Name"));
  EXPECT_EQ(text, "car 1");
  // Answering No cancels the box and leaves text as it was.
  ui.SetPolicy(TPolicyUserInterface::TPolicy::No);
  text = "old";
  EXPECT_FALSE(common.TextInputBox("Title", nullptr, 20, text, "Name"));
  EXPECT_EQ(text, "old");
}

// --------------------------------------------------------------- formats

TEST(CommonFormatTest, SoftwareVersionCompare) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {{"4.0.10.4", "4.0.9.12", 1},
               {"4.0.9.12", "4.0.10.4", -1},
               {"1.2.3", "1.2.3", 0},
               {"007", "7", 0}};
  // Parts compare as numbers, not as text. In the third part 10 beats 9, although "1" sorts before
  // "9" as text, and "007" equals "7".
  for (const auto& c : cases)
    EXPECT_EQ(TCommon::SoftwareVersionCompare(c.a, c.b), c.expected) << c.a << " " << c.b;
  try {
    // Part counts must match. Three parts against four throws ECommonError, which quotes both
    // versions.
    TCommon::SoftwareVersionCompare("4.0.10", "4.0.10.4");
    FAIL();
  } catch (const ECommonError& e) {
    EXPECT_STREQ(e.what(), "Versions must have same number of parts: [\"4.0.10\", \"4.0.10.4\"]");
  }
  // A part that is not a number throws EConvertError instead.
  EXPECT_THROW(TCommon::SoftwareVersionCompare("4.a", "4.1"), EConvertError);
}

TEST(CommonFormatTest, NumberAndBooleanTexts) {
  // Results carry two decimals, and -0.004 rounds to zero without a minus sign.
  EXPECT_EQ(TCommon::DoubleAsString(1234.5), "1234.50");
  EXPECT_EQ(TCommon::DoubleAsString(-0.004), "0.00");
  EXPECT_EQ(TCommon::DoubleAsString(2.675), "2.67");  // the binary value is below 2.675
  EXPECT_EQ(TCommon::DoubleAsString(123456.789), "123456.79");
  EXPECT_EQ(TCommon::DoubleAsString(12345678.9), "12345679.00");  // eight significant digits

  // A leading blank is allowed but a trailing one is not. "$" and "0x" mark hexadecimal, so "$1F"
  // is 31. Text that overflows int or has a fraction gives 0.
  struct IntCase {
    const char* text;
    int value;
    // clang-format off
  } ints[] = {{"12", 12}, {"-7", -7},       {" 7", 7},  {"7 ", 0},         {"", 0},
              {"abc", 0}, {"$1F", 31},      {"0x10", 16}, {"99999999999", 0}, {"1.5", 0}};
  // clang-format on
  for (const auto& c : ints) EXPECT_EQ(TCommon::StringToInt(c.text), c.value) << c.text;

  // Only a point separates decimals, so "1,5" and empty text both give 0.
  EXPECT_DOUBLE_EQ(TCommon::StringAsDouble("1234.50"), 1234.5);
  EXPECT_DOUBLE_EQ(TCommon::StringAsDouble("-0.25"), -0.25);
  EXPECT_EQ(TCommon::StringAsDouble("1,5"), 0);
  EXPECT_EQ(TCommon::StringAsDouble(""), 0);
  EXPECT_DOUBLE_EQ(TCommon::StringToFloat("2.5"), 2.5);  // the C locale's separator
  // Trailing characters make the whole text fail, giving 0.
  EXPECT_EQ(TCommon::StringToFloat("2.5x"), 0);

  // Only the exact text "On" reads as true; a different case or "1" gives false.
  EXPECT_EQ(TCommon::BoolAsString(true), "On");
  EXPECT_EQ(TCommon::BoolAsString(false), "Off");
  EXPECT_TRUE(TCommon::StringAsBool("On"));
  EXPECT_FALSE(TCommon::StringAsBool("on"));
  EXPECT_FALSE(TCommon::StringAsBool("1"));
}

TEST(CommonFormatTest, StringSplitFollowsTheDelimitedListRule) {
  using V = std::vector<std::string>;
  // With '.', empty fields are kept, including a trailing one, and empty text gives no fields at
  // all. With ',', leading blanks are dropped, a blank also separates, and a quoted field keeps
  // its delimiters, with a doubled quote standing for one quote.
  struct Case {
    char delimiter;
    const char* text;
    V expected;
  } cases[] = {
      {'.', "4.0.10.4", {"4", "0", "10", "4"}},
      {'.', "4..1", {"4", "", "1"}},
      {'.', "4.", {"4", ""}},
      {'.', "", {}},
      {',', "  a , b", {"a", "b"}},
      {',', "a b,c", {"a", "b", "c"}},  // a blank separates too
      {',', "\"x, y\",z", {"x, y", "z"}},
      {',', "\"say \"\"hi\"\"\"", {"say \"hi\""}},
  };
  for (const auto& c : cases) {
    // out starts non-empty, so each case also checks that the split replaces old content.
    V out{"stale"};
    TCommon::StringSplit(c.delimiter, c.text, out);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(CommonFormatTest, DeviceDates) {
  // Device dates are written as month name, day, year, and decoding gives year-month-day order.
  // Text without the year decodes to an empty result.
  EXPECT_EQ(TCommon::DecodeShortDate("Mar 15 2016"), "2016-03-15");
  EXPECT_EQ(TCommon::EncodeShortDate("2016-03-15"), "Mar 15 2016");
  EXPECT_EQ(TCommon::DecodeShortDate("Mar 15"), "");

  const TTimeAndDate stamp{2016, 3, 15, 10, 42};
  const std::uint32_t packed = TCommon::EncodeTimeAndDate(stamp);
  // Minutes take bits 0 to 5, the hour bits 6 to 10, the day bits 11 to 15, the month bits 16 to
  // 19 and the year bits 20 to 31.
  EXPECT_EQ(packed, (2016u << 20) | (3u << 16) | (15u << 11) | (10u << 6) | 42u);
  EXPECT_EQ(TCommon::DecodeTimeAndDate(packed), stamp);
  EXPECT_EQ(TCommon::DecodeTimeAndDateStr(packed), "2016-03-15 10:42");
  const TTimeAndDate last{4095, 12, 31, 23, 59};
  // 4095 is the largest year that fits the 12 year bits, and the round trip must not lose it.
  EXPECT_EQ(TCommon::DecodeTimeAndDate(TCommon::EncodeTimeAndDate(last)), last);
}

TEST(CommonFormatTest, CryptStreamIsItsOwnInverse) {
  // Two full blocks plus a partial one, so both the restart at each block boundary and the short
  // tail are covered.
  std::vector<std::uint8_t> data(2 * TCommon::kCryptBlockSize + 300);
  // Bytes run 0, 1, 2 and so on, wrapping at 256, which gives varied content.
  std::iota(data.begin(), data.end(), 0);
  const auto original = data;
  TCommon::CryptStream(data);
  EXPECT_NE(data, original);
  // Every block starts its position count again.
  EXPECT_EQ(data[0] ^ original[0],
            data[TCommon::kCryptBlockSize] ^ original[TCommon::kCryptBlockSize]);
  // Positions are counted from 1, so byte 0 is combined with 1 modulo kCryptModulus and then with
  // kCryptByte.
  EXPECT_EQ(data[0] ^ original[0], (1 % TCommon::kCryptModulus) ^ TCommon::kCryptByte);
  // Each byte is XORed with a value that depends only on its position, so applying the transform
  // twice restores the data.
  TCommon::CryptStream(data);
  EXPECT_EQ(data, original);
}

// --------------------------------------------------------------- identity

TEST(MachineIdentityTest, DerivedFromTheMachineIdAndStable) {
  TTempDir tmp;
  // The file holds 32 hex digits whose value is 8, so the raw id is 8.
  WriteText(tmp / "machine-id", "00000000000000000000000000000008\n");
  TMachineIdentity identity(tmp / "machine-id", tmp.Path());
  EXPECT_EQ(identity.RawId(), 8u);
  // The identity rotates the raw id right by 3 bits and XORs it with the mask; 8 rotated right by
  // 3 is 1.
  EXPECT_EQ(identity.Identity(), std::rotr(8u, 3) ^ TMachineIdentity::kMask);
  // Format splits 32 bits into two groups of four uppercase hex digits joined by a hyphen.
  EXPECT_EQ(TMachineIdentity::Format(0x0001ABCD), "0001-ABCD");

  TPolicyUserInterface ui;
  TNullSystemShell shell;
  // TCommon is given the identity object. The serial text it reports is compared with a fixed
  // expected value, and repeated calls must agree.
  TCommon common(ui, shell, {}, identity);
  EXPECT_EQ(common.GetSystemVolumeSerialNumberStr(), TMachineIdentity::Format(0x5A3C96E0));
  EXPECT_EQ(common.GetSystemVolumeSerialNumber(), common.GetSystemVolumeSerialNumber());
}

TEST(MachineIdentityTest, FallsBackToTheRootFileSystem) {
  TTempDir tmp;
  struct statvfs fs {};
  ASSERT_EQ(::statvfs(tmp.Path().c_str(), &fs), 0);
  // The fallback folds the file system id into 32 bits by XORing its high half into its low half.
  const auto fsid = static_cast<unsigned long long>(fs.f_fsid);
  const auto expected = static_cast<std::uint32_t>(fsid ^ (fsid >> 32));
  // Empty, non-hex and badly formed contents each make the id file unusable, so the raw id comes
  // from the file system at the second path.
  for (const char* content : {"", "not a machine id", "0123456789abcdef0123456789abcdeZ"}) {
    WriteText(tmp / "machine-id", content);
    EXPECT_EQ(TMachineIdentity(tmp / "machine-id", tmp.Path()).RawId(), expected) << content;
  }
  // With neither the id file nor the fallback path present, the raw id is 0.
  EXPECT_EQ(TMachineIdentity(tmp / "missing", tmp / "missing").RawId(), 0u);
}

// --------------------------------------------------------------- language

TEST(CommonLanguageTest, InitialLanguageFromTheSystem) {
  struct Case {
    const char* system;
    const char* expected;
  } cases[] = {{"cs", "cz"}, {"cs_CZ", "cz"}, {"uk", "en"}, {"el", "gr"}, {"pl_PL", "pl"},
               {"DE", "de"}, {"", "en"},      {"ja", "en"}, {"ua", "en"}};
  // System codes may carry a region and any case. "cs" and "el" map to the program's "cz" and
  // "gr", while codes without a mapping, "uk" and "ua" among them, give the passed default "en".
  for (const auto& c : cases)
    EXPECT_EQ(TCommon::InitialLanguageFor(c.system, "en"), c.expected) << c.system;

  // LANGUAGE is saved here and restored at the end, so other tests see the environment unchanged.
  const char* saved = std::getenv("LANGUAGE");
  const std::string savedLanguage = saved ? saved : "";
  ::setenv("LANGUAGE", "cs_CZ:en", 1);
  // Only the first entry of the colon-separated list counts, and its region is cut off.
  EXPECT_EQ(TCommon::SystemLanguageCode(), "cs");
  ::setenv("LANGUAGE", "C.UTF-8", 1);
  // The C locale yields no language code.
  EXPECT_EQ(TCommon::SystemLanguageCode(), "");
  if (saved)
    ::setenv("LANGUAGE", savedLanguage.c_str(), 1);
  else
    ::unsetenv("LANGUAGE");
}

TEST(CommonLanguageTest, CharsetAndSystemCodeOfALanguage) {
  struct Case {
    const char* code;
    int charset;
  } cases[] = {{"pl", 238}, {"cz", 238}, {"ru", 204}, {"ua", 204}, {"lt", 186},    {"th", 222},
               {"gr", 161}, {"tr", 162}, {"en", 0},   {"hr", 0},   {"pl_PL", 238}, {"xx", 0}};
  // A region suffix is ignored, as "pl_PL" shows. Codes without an entry give 0.
  for (const auto& c : cases) EXPECT_EQ(TCommon::LanguageCharset(c.code), c.charset) << c.code;
  // The program's codes that differ from the system's are translated back to system codes; other
  // codes pass unchanged.
  EXPECT_EQ(TCommon::SystemLocaleCode("cz"), "cs");
  EXPECT_EQ(TCommon::SystemLocaleCode("gr"), "el");
  EXPECT_EQ(TCommon::SystemLocaleCode("ua"), "uk");
  EXPECT_EQ(TCommon::SystemLocaleCode("de"), "de");
}

// --------------------------------------------------------------- the rest

TEST_F(CommonTest, VersionTexts) {
  TVersionInfo info;
  info.FileVersion = "4.0.10.4";
  info.ProductVersion = "4.0";
  common.SetVersionInfo(info);
  // The full form joins the caption and the file version with a dash. The about form uses the
  // product version, and the production form is the file version alone.
  EXPECT_EQ(common.FormatProgramVersion(TProgramFormatOption::pfoFull), "VESK_S1 - 4.0.10.4");
  EXPECT_EQ(common.FormatProgramVersion(TProgramFormatOption::pfoAbout), "VESK_S1 4.0");
  EXPECT_EQ(common.FormatProgramVersion(TProgramFormatOption::pfoProduction), "4.0.10.4");
}

TEST_F(CommonTest, ResourcePaths) {
  // A resource name gets a leading underscore inside the Resource folder of the program directory.
  EXPECT_EQ(common.AppRelativeResourcePath("Default.xsf"),
            tmp / "prog" / "Resource" / "_Default.xsf");
  WriteText(tmp / "prog" / "Resource" / "_pl_Logo.png", "png");
  // A language image is named underscore, code, underscore, then name and extension. It is
  // returned only if the file exists.
  EXPECT_EQ(common.LangImagePath("pl", ".png", "Logo"), tmp / "prog" / "Resource" / "_pl_Logo.png");
  EXPECT_FALSE(common.LangImagePath("de", ".png", "Logo"));
  WriteText(tmp / "prog" / "Resource" / "__Logo.png", "png");
  // The neutral image has an empty language code, hence the two underscores.
  EXPECT_TRUE(common.NeutralImagePath("Logo", ".png"));
}

TEST_F(CommonTest, SleepKeepsTheUserInterfaceWorking) {
  // The wait services the interface again and again, at least three times for these arguments.
  // With the last argument true, it sets the busy cursor once and clears it at the end.
  common.Sleep(60, 10, true);
  EXPECT_GE(ui.processed, 3);
  EXPECT_EQ(ui.cursorChanges, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace trel
