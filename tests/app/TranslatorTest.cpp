/*
 * Exercises translation from compiled gettext catalogues. Each test compiles a small .po file with
 * the system's msgfmt into a temporary locale folder and reads the result through TMoCatalog,
 * TTranslator or TCommon. LanguageSwitchTest builds a TCommon over a temporary program folder and
 * starts it in English. Its destructor resets the global translator to English with an empty
 * catalogue, so no test leaks its language. The tests cover switching under the C locale,
 * retranslating registered components in order, reading during switches, variable texts, byte
 * orders, damaged files, refused codes, message formatting and the catalogues the build ships.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "TempDir.h"
#include "app/core/Common.h"
#include "app/i18n/Translator.h"
#include "app/i18n/VariableTexts.h"
#include "model/GlobalUIState.h"
#include "model/ScaledConversion.h"
#include "model/Translator.h"

namespace trel {
namespace {

using test::ReadText;
using test::TTempDir;
using test::WriteText;

// The catalogue holds an empty translation, the same msgid with and without a context, and a
// three-form plural, so lookups must tell all of these apart.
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
void Compile(const std::filesystem::path& localeDir, const std::string& code, const std::string& po,
             const std::string& extra = "") {
  // The files go where CataloguePath looks for this code. The option --check makes msgfmt verify
  // the entries, the single quotes keep paths with spaces as one argument, and extra passes
  // options such as the byte order.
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
    // The failing label throws only when it is asked for Polish, so registering it under English
    // succeeds.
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
  // The catalogue is compiled before InitGnuGetText runs. The roots make tmp the program folder,
  // and the later switches find the catalogue under its locale folder.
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
  // The assertion guards the test's premise: on a machine whose message locale is not C, this test
  // would prove nothing.
  ASSERT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
  int changes = 0;
  common.OnLanguageChange = [&] { ++changes; };
  const char* text = "Settings have been changed. Write to device?";
  EXPECT_EQ(Tr(text), text);

  // The first switch counts one change. The empty translation gives back the English text, the
  // context entry and the plain entry differ, and the plural msgid gives its first form.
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
  // Switching to a language without a catalogue still counts as a change.
  EXPECT_EQ(changes, 2);
}

TEST_F(LanguageSwitchTest, RegisteredComponentsFollowInOrder) {
  std::vector<std::string> log;
  // "gone" is removed before the switch and "first" is registered twice, yet the log shows each
  // remaining label once, in registration order.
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
    // The message gives the component's index in registration order ([1] is the second), its
    // class, and the type and text of the exception.
    EXPECT_STREQ(e.what(),
                 "Unable to translate component [1] - TLabel. Cause: (std::runtime_error) no font");
  }
}

TEST_F(LanguageSwitchTest, TranslatingWhileTheLanguageChanges) {
  std::atomic<bool> stop{false};
  std::atomic<long> wrong{0};
  const std::string english = "Settings have been changed. Write to device?";
  const std::string polish = "Ustawienia zostały zmienione. Zapisać do urządzenia?";
  std::vector<std::thread> readers;
  // Two reader threads translate in a loop while the main thread switches 200 times. Any text that
  // is neither the whole English nor the whole Polish is counted as wrong.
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

constexpr const char* kVariablesPo = R"(msgid ""
msgstr ""
"Language: pl\n"
"Content-Type: text/plain; charset=UTF-8\n"

msgid "Injection time"
msgstr "Czas wtrysku"

msgid "How long the gas injectors stay open."
msgstr "Jak długo wtryskiwacze gazu są otwarte."

msgid "Disabled"
msgstr "Wyłączony"

msgid "Engine speed"
msgstr "Obroty silnika"

msgid "r/min"
msgstr "obr/min"

msgid "Zoom"
msgstr "Powiększenie"
)";

// A module's two states aligned as the program aligns them: a parameter whose
// all-ones value is shown as a word, a reading, and a local value of the
// user-interface side. The texts are written in English, as modules do.
class VariableTextsTest : public LanguageSwitchTest {
 protected:
  VariableTextsTest() {
    // This overwrites the base fixture's Polish catalogue with the texts of the variables.
    Compile(tmp / "locale", "pl", kVariablesPo);
    // The same variables are created in both states. Only the device copy of Time gets the scaled
    // conversion and a formatter that shows 65535 as the translated "Disabled".
    for (TBaseDevState* state : {&dev, &ui}) {
      auto* time = TDoubleVariable::CreateParam(state, "AppBasic:Time", 3.0, "ms", 2);
      time->SetVarDesc("Injection time");
      time->SetVarHint("How long the gas injectors stay open.");
      if (state == &dev) {
        TScaledConversion{2, false, 187.0, true}.Install(*time);
        time->SetOnValueToString([](TVariable& V, std::string& Formatted) {
          if (V.DoubleValue() == 65535.0) Formatted = TranslateText("Disabled");
        });
      }
      TWordVariable::Create(state, "AppReadings:Rpm", "r/min")->SetVarDesc("Engine speed");
    }
    // Zoom exists only on the user-interface side, as a local variable.
    TByteVariable::CreateLocal(&ui, "Local:Zoom", "");
    globalUI.MergeDevStates();
    globalUI.SyncEvents(globalDev);
  }
  TVariable& UI(const char* Name) { return *globalUI.VariableByName(Name); }
  // What a page shows of the variables.
  std::vector<std::string> Shown() {
    // Rpm's unit is read twice because both VarUnit and DblUnit must follow the language.
    return {UI("Time").VarDesc(), UI("Time").VarHint(), UI("Time").Formatted(), UI("Rpm").VarDesc(),
            UI("Rpm").VarUnit(),  UI("Rpm").DblUnit(),  UI("Zoom").VarDesc()};
  }

  TAtomicSection manager{"manager", TAtomicSection::RankManager};
  TGlobalDevState globalDev;
  TGlobalUIState globalUI{manager};
  TBaseDevState dev{&globalDev};
  TBaseDevState ui{&globalUI, &dev};
};

// The program switches to the configured language before the modules exist;
// the variables' texts then follow every switch, always from their English
// texts, and switching is no change of the settings.
TEST_F(VariableTextsTest, FollowTheLanguageBothWays) {
  const std::vector<std::string> english{"Injection time",
                                         "How long the gas injectors stay open.",
                                         "Disabled",
                                         "Engine speed",
                                         "r/min",
                                         "r/min",
                                         "Zoom"};
  const std::vector<std::string> polish{"Czas wtrysku", "Jak długo wtryskiwacze gazu są otwarte.",
                                        "Wyłączony",    "Obroty silnika",
                                        "obr/min",      "obr/min",
                                        "Powiększenie"};
  // The all-ones raw bytes are copied to the UI state, which makes Time show "Disabled".
  globalDev.VariableByName("Time")->SetRawData(TRawData{0xFF, 0xFF}, true);
  globalUI.CopyFromDevState(vcopyWriteOnly);
  common.SetLanguage("pl");
  ASSERT_EQ(Shown(), english);  // nothing follows the language yet
  {
    // While texts exists, every switch retranslates the variables from their English texts, so pl,
    // en, de and back to pl all come out right.
    TVariableTexts texts(common, globalUI);
    EXPECT_EQ(Shown(), polish);
    common.SetLanguage("en");
    EXPECT_EQ(Shown(), english);
    common.SetLanguage("pl");
    EXPECT_EQ(Shown(), polish);
    common.SetLanguage("de");  // no catalogue: English
    EXPECT_EQ(Shown(), english);
    common.SetLanguage("pl");
    EXPECT_EQ(Shown(), polish);
  }
  common.SetLanguage("en");  // gone: the switch no longer reaches the variables
  // Once texts is destroyed, the variables keep the language they last had.
  EXPECT_EQ(Shown(), polish);
  // The new texts do not mark the state as modified, and "ms", which has no entry in the
  // catalogue, stays as written.
  EXPECT_FALSE(globalUI.Modified());
  EXPECT_EQ(UI("Time").VarUnit(), "ms");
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

// Words of a catalogue as msgfmt writes them on this machine (little-endian).
std::uint32_t WordAt(const std::string& bytes, std::size_t at) {
  // This assembles a little-endian 32-bit word. In the catalogue header, offset 12 holds the
  // position of the originals table and offset 16 the position of the translations table. Each
  // table entry is a length followed by an offset.
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return v;
}

TEST(MoCatalogTest, MalformedFilesAreRefusedWithTheirReason) {
  TTempDir tmp;
  Compile(tmp.Path(), "pl", kPolishPo);
  const std::string good = ReadText(TTranslator::CataloguePath(tmp.Path(), "Trelapp", "pl"));
  // patchedAt writes a little-endian word into a copy of the bytes, leaving the good copy
  // untouched.
  auto patchedAt = [](std::string bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  auto patched = [&](std::size_t at, std::uint32_t value) { return patchedAt(good, at, value); };
  const auto size = static_cast<std::uint32_t>(good.size());
  // originals + 4 is the offset of the first original, translations + 12 the offset of the second
  // translation, and translations + 8 that translation's length.
  const std::uint32_t originals = WordAt(good, 12);
  const std::uint32_t translations = WordAt(good, 16);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "truncated file"},
      {"short header", good.substr(0, 20), "truncated file"},
      {"not a catalogue", patched(0, 0x12345678), "not a message catalogue"},
      {"unsupported revision", patched(4, 0x00020000), "unsupported revision"},
      {"other byte order than its tables", patched(0, 0xde120495), "too many entries"},
      {"table outside the file", patched(12, 0x7FFFFFF0), "truncated file"},
      {"translation table outside the file", patched(16, size + 8), "truncated file"},
      {"table running past the end", patched(12, size - 4), "truncated file"},
      {"huge entry count", patched(8, 0x10000000), "too many entries"},
      {"cut in the middle", good.substr(0, good.size() / 2), "outside the file"},
      {"original string past the end", patched(originals + 4, size + 1), "outside the file"},
      {"original string too long", patched(originals, size), "outside the file"},
      {"translation string past the end", patched(translations + 12, 0xFFFFFFFF),
       "outside the file"},
      {"offset and length wrapping around",
       patchedAt(patched(translations + 12, 0xFFFFFFF0), translations + 8, 0x20),
       "outside the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Every case must throw EMoCatalogError whose message holds the expected reason and the
      // given file name. Writing the magic number swapped makes the reader use big-endian, so the
      // entry count becomes huge. In the wrapping case, an offset of 0xFFFFFFF0 plus a length of
      // 0x20 overflows 32 bits.
      TMoCatalog::LoadFromBytes(c.bytes, "test.mo");
      FAIL() << "accepted";
    } catch (const EMoCatalogError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("test.mo"), std::string::npos);
    }
  }
}

// Whatever byte of a catalogue is damaged, reading it either works or is
// refused with EMoCatalogError; it never reads outside the bytes (the
// sanitizers of the test build see to that) nor throws anything else.
TEST(MoCatalogTest, EveryDamagedByteIsReadSafely) {
  TTempDir tmp;
  Compile(tmp.Path(), "pl", kPolishPo);
  const std::string good = ReadText(TTranslator::CataloguePath(tmp.Path(), "Trelapp", "pl"));
  int refused = 0;
  // Each byte is set in turn to 0x00, 0x7F, 0x80 and 0xFF. Loading must succeed or throw
  // EMoCatalogError, since any other exception fails the test. refused above 0 shows that damage
  // is noticed at all.
  for (std::size_t at = 0; at < good.size(); ++at)
    for (const unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
      std::string bytes = good;
      bytes[at] = static_cast<char>(value);
      try {
        TMoCatalog::LoadFromBytes(bytes, "test.mo");
      } catch (const EMoCatalogError&) {
        ++refused;
      }
    }
  EXPECT_GT(refused, 0);
}

TEST(MoCatalogTest, CatalogueInAnotherCharsetIsRefused) {
  TTempDir tmp;
  std::string po = kPolishPo;
  // 13 is the length of "charset=UTF-8".
  po.replace(po.find("charset=UTF-8"), 13, "charset=ISO-8859-2");
  // Keep only the ASCII entries so that the file is valid in that charset.
  po = po.substr(0, po.find("msgctxt"));
  Compile(tmp.Path(), "pl", po);
  TTranslator translator;
  const std::string problem = translator.Select(tmp.Path(), "Trelapp", "pl");
  EXPECT_NE(problem.find("not in UTF-8"), std::string::npos) << problem;
  // The language is still recorded as pl, while the texts stay English.
  EXPECT_EQ(translator.Language(), "pl");
  EXPECT_EQ(translator.Translate("Untranslated"), "Untranslated");
}

// A catalogue that cannot be read leaves the English texts, says why, and
// never ends the program.
TEST(MoCatalogTest, CatalogueThatCannotBeReadGivesEnglish) {
  // Each case puts something that is not a readable catalogue at the catalogue's path. The problem
  // must name the reason and match Problem().
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
  } cases[] = {
      {"folder", [](const auto& p) { std::filesystem::create_directories(p); }, "Is a directory"},
      {"named pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "not a regular file"},
      {"empty file", [](const auto& p) { WriteText(p, ""); }, "truncated file"},
      {"text file", [](const auto& p) { WriteText(p, kPolishPo); }, "not a message catalogue"},
      {"missing", [](const auto&) {}, "No message catalogue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir tmp;
    const auto file = TTranslator::CataloguePath(tmp.Path(), "Trelapp", "pl");
    std::filesystem::create_directories(file.parent_path());
    c.make(file);
    TTranslator translator;
    const std::string problem = translator.Select(tmp.Path(), "Trelapp", "pl");
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    EXPECT_EQ(translator.Problem(), problem);
    EXPECT_EQ(translator.Language(), "pl");
    EXPECT_EQ(translator.Translate("Open"), "Open");
  }
}

TEST(TranslatorTest, OnlyTheProgramsLanguagesAreKnown) {
  // Each of the 16 languages is found both by its own code and by its system code.
  ASSERT_EQ(TCommon::Languages().size(), 16u);
  for (const auto& language : TCommon::Languages()) {
    EXPECT_EQ(TTranslator::KnownLanguage(language.Code), language.Code);
    EXPECT_EQ(TTranslator::KnownLanguage(language.SystemCode), language.Code);
  }
  // The system codes el, cs and uk map to gr, cz and ua, and letter case is folded. Paths, spaces,
  // region suffixes, single letters and unknown codes give nullopt.
  struct Case {
    const char* code;
    std::optional<std::string> known;
  } cases[] = {
      {"el", "gr"},
      {"cs", "cz"},
      {"uk", "ua"},
      {"PL", "pl"},
      {"De", "de"},
      {"", std::nullopt},
      {"../../x", std::nullopt},
      {"pl/../de", std::nullopt},
      {"/pl", std::nullopt},
      {"pl ", std::nullopt},
      {"pl_PL", std::nullopt},
      {"p", std::nullopt},
      {"xx", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TTranslator::KnownLanguage(c.code), c.known);
  }
}

// A language code is a folder name; a code that is none of the program's
// must not lead the translator to a catalogue elsewhere.
TEST(TranslatorTest, UnknownCodeIsRefusedWithoutLookingForAFile) {
  // A valid catalogue sits at elsewhere/evil, which "../" from the locale folder would reach, so a
  // translation there would show that a path was built from the code. Select takes only the exact
  // code, so it refuses PL, which KnownLanguage would map to pl.
  TTempDir tmp;
  Compile(tmp / "elsewhere", "evil", kPolishPo);
  Compile(tmp / "locale", "pl", kPolishPo);
  TTranslator translator;
  for (const char* code : {"../elsewhere/evil", "pl/../../elsewhere/evil", "PL", ""}) {
    SCOPED_TRACE(code);
    const std::string problem = translator.Select(tmp / "locale", "Trelapp", code);
    EXPECT_EQ(problem, std::string("Unknown language code \"") + code + "\"");
    EXPECT_EQ(translator.Translate("Open"), "Open");
  }
  // A known code afterwards loads the catalogue and clears the earlier problem.
  EXPECT_EQ(translator.Select(tmp / "locale", "Trelapp", "pl"), "");
  EXPECT_EQ(translator.Problem(), "");
  EXPECT_EQ(translator.Translate("Open"), "Otwarty");
}

// Each %s takes the next value and %% gives %. Other conversions and a trailing % stay as they
// are, a missing value gives nothing, and extra values are dropped.
TEST(TranslatorTest, FormatMessageFillsTheValuesInOrder) {
  struct Case {
    const char* format;
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {"Cannot read %s: %s.", {"a.ini", "Is a directory"}, "Cannot read a.ini: Is a directory."},
      {"%s %s", {"%s", "x"}, "%s x"},  // a value is never read as a format
      {"100%% of %s", {"it"}, "100% of it"},
      {"%s and %s", {"one"}, "one and "},  // a translation asking for more
      {"only %s", {"one", "two"}, "only one"},
      {"%d stays, so does a last %", {"x"}, "%d stays, so does a last %"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMessage(c.format, c.args), c.text) << c.format;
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
    // The test is skipped, not failed, when the build has made no catalogues.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "catalogues not built: " << file;
    const auto catalog = TMoCatalog::LoadFromFile(file);
    const std::string* text = catalog.Find("Changing settings may invalidate warranty.");
    ASSERT_NE(text, nullptr) << c.code;
    EXPECT_EQ(*text, c.expected);
  }
}

}  // namespace
}  // namespace trel
