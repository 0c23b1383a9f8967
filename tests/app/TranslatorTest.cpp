#include "app/Translator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <thread>

#include "TempDir.h"
#include "app/Common.h"

namespace trel {
namespace {

using test::ReadText;
using test::TTempDir;
using test::WriteText;

constexpr const char* kPolishPo = R"(msgid ""
msgstr ""
"Language: pl\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"

msgid "Settings have been changed. Write to device?"
msgstr "Ustawienia zostały zmienione. Zapisać do urządzenia?"

msgid "Untranslated"
msgstr ""

msgctxt "button"
msgid "Open"
msgstr "Otwórz"

msgid "Open"
msgstr "Otwarty"

msgid "%d file"
msgid_plural "%d files"
msgstr[0] "%d plik"
msgstr[1] "%d pliki"
msgstr[2] "%d plików"
)";

// Compiles a catalogue with the real msgfmt into <locale>/<code>/LC_MESSAGES.
void Compile(const std::filesystem::path& localeDir, const std::string& code,
             const std::string& po, const std::string& extra = "") {
  const auto dir = localeDir / code / "LC_MESSAGES";
  std::filesystem::create_directories(dir);
  WriteText(dir / "Trelapp.po", po);
  const std::string cmd = "msgfmt --check " + extra + " -o '" + (dir / "Trelapp.mo").string() +
                          "' '" + (dir / "Trelapp.po").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Something on screen that records each time its texts are set.
class TLabel : public ITranslatable {
 public:
  TLabel(std::vector<std::string>& log, std::string name, bool fails = false)
      : FLog(log), FName(std::move(name)), FFails(fails) {}
  std::string ClassName() const override { return "TLabel"; }
  void Retranslate() override {
    if (FFails && TTranslator::Global().Language() == "pl") throw std::runtime_error("no font");
    FLog.push_back(FName + ":" + Tr("Settings have been changed. Write to device?"));
  }

 private:
  std::vector<std::string>& FLog;
  std::string FName;
  bool FFails;
};

class LanguageSwitchTest : public ::testing::Test {
 protected:
  LanguageSwitchTest() : common(ui, shell, Roots()) {
    Compile(tmp / "locale", "pl", kPolishPo);
    common.InitGnuGetText("Trelapp", "en");
  }
  ~LanguageSwitchTest() override { TTranslator::Global().Use("en", TMoCatalog{}); }

  TAppFolderRoots Roots() const {
    TAppFolderRoots roots;
    roots.ProgramDir = roots.ProgramFilesDir = tmp.Path();
    roots.ProgramName = "trelmorlo";
    return roots;
  }

  TTempDir tmp;
  TPolicyUserInterface ui;
  TNullSystemShell shell;
  TCommon common;
};

// The machines that build and test the program may have no locale but C;
// the language switch must not depend on one.
TEST_F(LanguageSwitchTest, SwitchesUnderTheCLocale) {
  ASSERT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
  int changes = 0;
  common.OnLanguageChange = [&] { ++changes; };
  const char* text = "Settings have been changed. Write to device?";
  EXPECT_EQ(Tr(text), text);

  common.SetLanguage("pl");
  EXPECT_EQ(common.GetLanguage(), "pl");
  EXPECT_EQ(Tr(text), "Ustawienia zostały zmienione. Zapisać do urządzenia?");
  EXPECT_EQ(Tr("Untranslated"), "Untranslated");
  EXPECT_EQ(TrContext("button", "Open"), "Otwórz");
  EXPECT_EQ(Tr("Open"), "Otwarty");
  EXPECT_EQ(Tr("%d file"), "%d plik");
  EXPECT_EQ(changes, 1);

  common.SetLanguage("pl");  // unchanged: nothing happens
  EXPECT_EQ(changes, 1);

  common.SetLanguage("de");  // no catalogue: English texts
  EXPECT_EQ(common.GetLanguage(), "de");
  EXPECT_EQ(Tr(text), text);
  EXPECT_EQ(changes, 2);
}

TEST_F(LanguageSwitchTest, RegisteredComponentsFollowInOrder) {
  std::vector<std::string> log;
  TLabel first(log, "first"), second(log, "second"), gone(log, "gone");
  common.Translate(first);
  common.Translate(second);
  common.Translate(first);  // registered once only
  common.Translate(gone);
  common.UnTranslate(gone);
  log.clear();
  common.SetLanguage("pl");
  EXPECT_EQ(log, (std::vector<std::string>{
                     "first:Ustawienia zostały zmienione. Zapisać do urządzenia?",
                     "second:Ustawienia zostały zmienione. Zapisać do urządzenia?"}));
}

TEST_F(LanguageSwitchTest, ComponentThatCannotBeTranslatedIsNamed) {
  std::vector<std::string> log;
  TLabel good(log, "good"), bad(log, "bad", true);
  common.Translate(good);
  common.Translate(bad);
  try {
    common.SetLanguage("pl");
    FAIL();
  } catch (const ECommonError& e) {
    EXPECT_STREQ(e.what(), "Unable to translate component [1] - TLabel. Cause: (std::runtime_error) no font");
  }
}

TEST_F(LanguageSwitchTest, TranslatingWhileTheLanguageChanges) {
  std::atomic<bool> stop{false};
  std::atomic<long> wrong{0};
  const std::string english = "Settings have been changed. Write to device?";
  const std::string polish = "Ustawienia zostały zmienione. Zapisać do urządzenia?";
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i)
    readers.emplace_back([&] {
      while (!stop) {
        const std::string t = Tr(english);
        if (t != english && t != polish) ++wrong;
      }
    });
  for (int i = 0; i < 200; ++i) common.SetLanguage(i % 2 ? "en" : "pl");
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST(MoCatalogTest, ReadsBothByteOrders) {
  TTempDir tmp;
  Compile(tmp.Path(), "little", kPolishPo, "--endianness=little");
  Compile(tmp.Path(), "big", kPolishPo, "--endianness=big");
  for (const char* order : {"little", "big"}) {
    const auto catalog =
        TMoCatalog::LoadFromFile(TTranslator::CataloguePath(tmp.Path(), "Trelapp", order));
    ASSERT_NE(catalog.Find("Open"), nullptr) << order;
    EXPECT_EQ(*catalog.Find("Open"), "Otwarty");
    EXPECT_EQ(*catalog.Find("Open", "button"), "Otwórz");
    EXPECT_EQ(catalog.Find("Untranslated"), nullptr);
    EXPECT_NE(catalog.Header().find("Language: pl"), std::string::npos);
  }
}

TEST(MoCatalogTest, MalformedFilesAreRefusedWithTheirReason) {
  TTempDir tmp;
  Compile(tmp.Path(), "pl", kPolishPo);
  const std::string good = ReadText(TTranslator::CataloguePath(tmp.Path(), "Trelapp", "pl"));
  auto patched = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "truncated file"},
      {"short header", good.substr(0, 20), "truncated file"},
      {"not a catalogue", patched(0, 0x12345678), "not a message catalogue"},
      {"table outside the file", patched(12, 0x7FFFFFF0), "truncated file"},
      {"huge entry count", patched(8, 0x10000000), "too many entries"},
      {"cut in the middle", good.substr(0, good.size() / 2), "outside the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      TMoCatalog::LoadFromBytes(c.bytes, "test.mo");
      FAIL() << "accepted";
    } catch (const EMoCatalogError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("test.mo"), std::string::npos);
    }
  }
}

TEST(MoCatalogTest, CatalogueInAnotherCharsetIsRefused) {
  TTempDir tmp;
  std::string po = kPolishPo;
  po.replace(po.find("charset=UTF-8"), 13, "charset=ISO-8859-2");
  // Keep only the ASCII entries so that the file is valid in that charset.
  po = po.substr(0, po.find("msgctxt"));
  Compile(tmp.Path(), "pl", po);
  TTranslator translator;
  const std::string problem = translator.Select(tmp.Path(), "Trelapp", "pl");
  EXPECT_NE(problem.find("not in UTF-8"), std::string::npos) << problem;
  EXPECT_EQ(translator.Language(), "pl");
  EXPECT_EQ(translator.Translate("Untranslated"), "Untranslated");
}

// The catalogues the build makes from locale/po.
TEST(ShippedCataloguesTest, PolishAndGermanTranslateTheWarranty) {
  const std::filesystem::path locale = std::filesystem::path(TREL_RUNTIME_DIR) / "locale";
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {{"pl", "Zmiana ustawień może spowodować utratę gwarancji."},
               {"de", "Das Ändern der Einstellungen kann zum Verlust der Garantie führen."}};
  for (const auto& c : cases) {
    const auto file = TTranslator::CataloguePath(locale, "Trelapp", c.code);
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "catalogues not built: " << file;
    const auto catalog = TMoCatalog::LoadFromFile(file);
    const std::string* text = catalog.Find("Changing settings may invalidate warranty.");
    ASSERT_NE(text, nullptr) << c.code;
    EXPECT_EQ(*text, c.expected);
  }
}

}  // namespace
}  // namespace trel
