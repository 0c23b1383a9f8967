/*
 * Tests for TConfig, which places the settings file and data folders from the given roots, reads
 * the INI file into its public fields by per-key rules, and writes them back. Each test builds a
 * fresh TCommon and TConfig through MakeConfig, because Init must run before any load or save.
 * LoadIniFile puts fields back to their defaults before reading and keeps read failures as text in
 * LoadProblems rather than showing boxes. SaveIniFile reports its failures through the interface.
 * Further tests cover the atomic writer, the check on the stored language, which port gets stored,
 * and where the window first appears.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TempDir.h"
#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/files/IniFile.h"
#include "app/i18n/Translator.h"

namespace trel {
namespace {

using test::ReadText;
using test::TTempDir;
using test::WriteText;

class ConfigTest : public ::testing::Test {
 protected:
  // Each folder root points inside the temporary folder, and the program files folder is the
  // program folder itself.
  ConfigTest() {
    roots.ProgramDir = tmp / "prog";
    roots.ProgramName = "trelmorlo";
    roots.ProgramFilesDir = roots.ProgramDir;
    roots.ConfigHome = tmp / "config";
    roots.DocumentsDir = tmp / "docs";
  }

  // A config as the program makes it at start-up.
  std::unique_ptr<TConfig> MakeConfig() {
    // A new TCommon is made on each call, so each config starts from fresh message and language
    // state.
    common = std::make_unique<TCommon>(ui, shell, roots);
    auto config = std::make_unique<TConfig>(*common, roots);
    // Init with this name decides the settings and data folders and creates the ones the tests
    // expect to exist.
    config->Init("VESK_S1");
    return config;
  }

  // The settings file sits in a folder named after the Init name under the config home and is
  // named after the program.
  std::filesystem::path IniPath() const { return tmp / "config" / "VESK_S1" / "trelmorlo.ini"; }

  TTempDir tmp;
  TAppFolderRoots roots;
  TPolicyUserInterface ui;
  TNullSystemShell shell;
  std::unique_ptr<TCommon> common;
};

TEST_F(ConfigTest, InitPlacesSettingsAndDataInTheUsersFolders) {
  auto config = MakeConfig();
  EXPECT_EQ(config->IniFile(), IniPath());
  EXPECT_EQ(config->DefaultIniPath(), tmp / "config" / "VESK_S1");
  // User data goes into a folder under documents, while the default data, resources and icons stay
  // beside the program.
  EXPECT_EQ(config->DataDir(), tmp / "docs" / "VESK_S1 Data");
  EXPECT_EQ(config->DefaultDataDir(), tmp / "prog" / "Data");
  EXPECT_EQ(config->DefaultResourceDir(), tmp / "prog" / "Resource");
  EXPECT_EQ(config->DefaultCarIconsPath(), tmp / "prog" / "Icons");
  // Init creates these three folders, and the database folder lies inside the data folder.
  for (const auto& dir :
       {config->DefaultIniPath(), config->DatabaseDir(), config->LocalCarIconsPath()})
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
  EXPECT_EQ(config->DatabaseDir(), config->DataDir() / "Database");
}

TEST_F(ConfigTest, WithoutUserFoldersEverythingStaysBesideTheProgram) {
  // With no config home and no documents folder, both settings and data fall back to the program
  // folder.
  roots.ConfigHome.clear();
  roots.DocumentsDir.clear();
  auto config = MakeConfig();
  EXPECT_EQ(config->IniFile(), tmp / "prog" / "trelmorlo.ini");
  EXPECT_EQ(config->DataDir(), tmp / "prog" / "Data");
}

TEST_F(ConfigTest, MissingFileGivesDefaults) {
  auto config = MakeConfig();
  config->FOfflineMode = true;  // must be overwritten by the default
  config->LoadIniFile();
  EXPECT_FALSE(config->FOfflineMode);
  // The language default comes from the system, through TCommon.
  EXPECT_EQ(config->FComPort, TConfig::kDefaultComPort);
  EXPECT_TRUE(config->FAutoSave);
  EXPECT_TRUE(config->FCheckVersionUpdate);
  EXPECT_TRUE(config->FPosCenter);
  EXPECT_FALSE(config->FMaximized);
  EXPECT_EQ(config->FReadingsPanelLayout, READPNL_LAYOUT_RIGHT);
  EXPECT_EQ(config->FConfigPageLayout, CFGPAGE_LAYOUT_SIMPLE);
  EXPECT_TRUE(config->FShowExtraHints);
  EXPECT_TRUE(config->FSwitchToDiagnosticCodesAfterConnect);
  EXPECT_EQ(config->FLanguage, common->InitialLanguage());
}

TEST_F(ConfigTest, LanguageKeyDefaultsToTheSystemLanguage) {
  // LANGUAGE is saved and restored, so later tests see the original environment.
  const char* saved = std::getenv("LANGUAGE");
  const std::string savedText = saved ? saved : "";
  // The system language decides the default. "uk_UA" and the C locale give English, and for
  // "de_AT:de" the region of the first entry is dropped.
  struct Case {
    const char* system;
    const char* language;
  } cases[] = {{"cs_CZ", "cz"}, {"uk_UA", "en"}, {"de_AT:de", "de"}, {"C", "en"}};
  for (const auto& c : cases) {
    ::setenv("LANGUAGE", c.system, 1);
    auto config = MakeConfig();
    config->LoadIniFile();
    EXPECT_EQ(config->FLanguage, c.language) << c.system;
    // Loading sets FLanguage alone; the language TCommon uses is still English.
    EXPECT_EQ(common->GetLanguage(), "en") << "the stored language is applied later";
  }
  if (saved)
    ::setenv("LANGUAGE", savedText.c_str(), 1);
  else
    ::unsetenv("LANGUAGE");
}

TEST_F(ConfigTest, OddStoredValuesAreReadByTheirRules) {
  // Numeric ports, as old files held, and empty ports fall back to kDefaultComPort. Any non-zero
  // integer is true, and an unparsable boolean keeps its default. CRLF, a byte-order mark and the
  // case of names are tolerated. Unknown layouts and speeds no device takes give the defaults.
  // Keys in another section, or after a broken section line, are ignored.
  struct Case {
    const char* file;
    std::function<bool(const TConfig&)> holds;
    const char* what;
  } cases[] = {
      {"[Settings]\nComMultiPort=0\n",
       [](auto& c) { return c.FComPort == TConfig::kDefaultComPort; }, "port below 2"},
      {"[Settings]\nComMultiPort=1\n",
       [](auto& c) { return c.FComPort == TConfig::kDefaultComPort; }, "port 1"},
      {"[Settings]\nComMultiPort=7\n",
       [](auto& c) { return c.FComPort == TConfig::kDefaultComPort; }, "COM number of an old file"},
      {"[Settings]\nComMultiPort=\n",
       [](auto& c) { return c.FComPort == TConfig::kDefaultComPort; }, "empty port"},
      {"[Settings]\nComMultiPort=/dev/ttyUSB1\n",
       [](auto& c) { return c.FComPort == "/dev/ttyUSB1"; }, "device path"},
      {"[Settings]\nOfflineMode=2\n", [](auto& c) { return c.FOfflineMode; }, "non-zero is true"},
      {"[Settings]\r\nMaximized=1\r\nPosLeft=12\r\n",
       [](auto& c) { return c.FMaximized && c.FPosLeft == 12; }, "Windows line ends"},
      {"[Settings]\nAutoSave=yes\n", [](auto& c) { return c.FAutoSave; }, "malformed boolean"},
      {"\xEF\xBB\xBF[Settings]\nOfflineMode=1\n", [](auto& c) { return c.FOfflineMode; },
       "UTF-8 byte-order mark"},
      {"[settings]\nofflinemode=1\n", [](auto& c) { return c.FOfflineMode; }, "names ignore case"},
      {"[Settings]\nPosTop=-20\nPosLeft= 35 \n",
       [](auto& c) { return c.FPosTop == -20 && c.FPosLeft == 35; }, "negative and blanks"},
      {"[Settings]\nPosTop=99999999999\n", [](auto& c) { return c.FPosTop == 0; }, "out of range"},
      {"[Preferences]\nConfigPageLayout=7\nReadingsPanelLayout=-1\n",
       [](auto& c) {
         // Unknown layout numbers fall back to the simple and right layouts.
         return c.FConfigPageLayout == CFGPAGE_LAYOUT_SIMPLE &&
                c.FReadingsPanelLayout == READPNL_LAYOUT_RIGHT;
       },
       "unknown layouts"},
      {"[Preferences]\nConfigPageLayout=1\nReadingsPanelLayout=0\n",
       [](auto& c) {
         // 1 and 0 are the stored numbers of the compact and left layouts.
         return c.FConfigPageLayout == CFGPAGE_LAYOUT_COMPACT &&
                c.FReadingsPanelLayout == READPNL_LAYOUT_LEFT;
       },
       "both layouts switched"},
      {"[Preferences]\nFastBaudRate=115200\nFastUpdateBaudRate=19200\n",
       [](auto& c) { return c.FFastBaudRate == 115200 && c.FFastUpdateBaudRate == 19200; },
       "fast speeds chosen"},
      // Only a speed the devices can be told to switch to reaches them.
      {"[Preferences]\nFastBaudRate=9600\nFastUpdateBaudRate=14400\n",
       [](auto& c) { return c.FFastBaudRate == 38400 && c.FFastUpdateBaudRate == 38400; },
       "speeds no device takes"},
      {"[Settings]\nConfigPageLayout=1\n",
       [](auto& c) { return c.FConfigPageLayout == CFGPAGE_LAYOUT_SIMPLE; },
       "key in wrong section"},
      {"[Preferences]\nReadingsPanelLayout=0\n",
       [](auto& c) { return c.FAutoSave && c.FCheckVersionUpdate && !c.FOfflineMode; },
       "missing Settings section"},
      {"[Settings]\nLanguage=\n", [&](auto& c) { return c.FLanguage == common->InitialLanguage(); },
       "empty language"},
      {"[Settings]\nLanguage=pl\n", [](auto& c) { return c.FLanguage == "pl"; }, "language"},
      {"garbage without sections\n=\n[Settings\nMaximized=1\n",
       [](auto& c) { return !c.FMaximized; }, "broken section line"},
  };
  // The file is written before MakeConfig, so each config loads only this case's file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(IniPath(), c.file);
    auto config = MakeConfig();
    config->LoadIniFile();
    EXPECT_TRUE(c.holds(*config));
  }
}

TEST_F(ConfigTest, NewFileHoldsEveryKeyInOrder) {
  auto config = MakeConfig();
  config->LoadIniFile();
  config->FLanguage = "de";
  // Saving with no existing file writes both sections in this fixed order, with booleans as 0 or
  // 1.
  ASSERT_TRUE(config->SaveIniFile());
  EXPECT_EQ(ReadText(IniPath()),
            "[Settings]\n"
            "ComMultiPort=/dev/ttyS0\n"
            "OfflineMode=0\n"
            "Language=de\n"
            "AutoSave=1\n"
            "AutoSaveOverride=0\n"
            "CheckVersionUpdate=1\n"
            "MultiplierOnModel=1\n"
            "ModelOnMultMap=0\n"
            "PosCenter=1\n"
            "PosTop=0\n"
            "PosLeft=0\n"
            "Maximized=0\n"
            "ShowExtraHints=1\n"
            "SelectAllLevelLeds=0\n"
            "DCodesAfterConnect=1\n"
            "AdapterOnly=0\n"
            "[Preferences]\n"
            "ConfigPageLayout=0\n"
            "ReadingsPanelLayout=1\n"
            "FastBaudRate=38400\n"
            "FastUpdateBaudRate=38400\n");
}

TEST_F(ConfigTest, RoundTripKeepsValuesAndForeignContent) {
  // The hand-written comment, the unknown key and the foreign section must all survive the
  // rewrite.
  WriteText(IniPath(),
            "; written by hand\n[Settings]\nOfflineMode=0\nFutureKey=abc\n\n[Other]\nX=1\n");
  {
    auto config = MakeConfig();
    config->LoadIniFile();
    config->FComPort = "/tmp/trelsim-link";
    config->FOfflineMode = true;
    config->FLanguage = "pl";
    config->FAutoSaveOverride = true;
    config->FPosCenter = false;
    config->FPosTop = -8;
    config->FPosLeft = 1920;
    config->FMaximized = true;
    config->FConfigPageLayout = CFGPAGE_LAYOUT_COMPACT;
    config->FReadingsPanelLayout = READPNL_LAYOUT_LEFT;
    config->FSelectAllLevelLeds = true;
    config->FSwitchToDiagnosticCodesAfterConnect = false;
    ASSERT_TRUE(config->SaveIniFile());
  }
  // The second config reads the saved file from scratch, so each value checked has come through
  // the file.
  auto config = MakeConfig();
  config->LoadIniFile();
  EXPECT_EQ(config->FComPort, "/tmp/trelsim-link");
  EXPECT_TRUE(config->FOfflineMode);
  EXPECT_EQ(config->FLanguage, "pl");
  EXPECT_TRUE(config->FAutoSaveOverride);
  EXPECT_FALSE(config->FPosCenter);
  EXPECT_EQ(config->FPosTop, -8);
  EXPECT_EQ(config->FPosLeft, 1920);
  EXPECT_TRUE(config->FMaximized);
  EXPECT_EQ(config->FConfigPageLayout, CFGPAGE_LAYOUT_COMPACT);
  EXPECT_EQ(config->FReadingsPanelLayout, READPNL_LAYOUT_LEFT);
  EXPECT_TRUE(config->FSelectAllLevelLeds);
  EXPECT_FALSE(config->FSwitchToDiagnosticCodesAfterConnect);

  const auto ini = TIniFile::LoadFromFile(IniPath());
  EXPECT_EQ(ini.ReadString("Settings", "FutureKey", ""), "abc");
  EXPECT_EQ(ini.ReadString("Other", "X", ""), "1");
  // rfind from position 0 checks that the file still begins with the comment.
  EXPECT_EQ(ReadText(IniPath()).rfind("; written by hand\n", 0), 0u);
}

// A value with a line break must not smuggle keys or sections into the file.
TEST_F(ConfigTest, LineBreakInAValueWritesOnlyItsFirstLine) {
  // Three kinds of line end, LF, CRLF and a lone CR, each followed by text shaped like a key or a
  // section.
  for (const char* port : {"/dev/ttyUSB0\n[Settings]\nOfflineMode=1",
                           "/dev/ttyUSB0\r\nOfflineMode=1", "/dev/ttyUSB0\rOfflineMode=1"}) {
    SCOPED_TRACE(port);
    // Removing the file makes each case start from the defaults.
    std::filesystem::remove(IniPath());
    {
      auto config = MakeConfig();
      config->LoadIniFile();
      config->FComPort = port;
      ASSERT_TRUE(config->SaveIniFile());
    }
    auto config = MakeConfig();
    config->LoadIniFile();
    // Only the text before the first line break is written and read back.
    EXPECT_EQ(config->FComPort, "/dev/ttyUSB0");
    EXPECT_FALSE(config->FOfflineMode);
    // The injected text must appear nowhere in the file.
    EXPECT_EQ(ReadText(IniPath()).find("OfflineMode=1"), std::string::npos);
  }
}

// Users who keep their settings files elsewhere link them into place.
TEST_F(ConfigTest, LinkedFileStaysLinked) {
  const auto kept = tmp / "dotfiles" / "trelmorlo.ini";
  WriteText(kept, "[Settings]\nOfflineMode=0\n");
  std::filesystem::create_directories(IniPath().parent_path());
  // The settings path is a symbolic link to the kept file.
  std::filesystem::create_symlink(kept, IniPath());
  auto config = MakeConfig();
  config->LoadIniFile();
  config->FOfflineMode = true;
  ASSERT_TRUE(config->SaveIniFile());
  // The save writes through the link: the link remains, and its target receives the new value.
  EXPECT_TRUE(std::filesystem::is_symlink(IniPath()));
  EXPECT_NE(ReadText(kept).find("OfflineMode=1"), std::string::npos);
}

TEST_F(ConfigTest, ReadOnlyFileIsReportedAndLeftAlone) {
  const std::string old = "[Settings]\nOfflineMode=1\n";
  WriteText(IniPath(), old);
  ::chmod(IniPath().c_str(), 0444);
  auto config = MakeConfig();
  config->LoadIniFile();
  config->FOfflineMode = false;
  EXPECT_FALSE(config->SaveIniFile());
  ASSERT_EQ(ui.Shown().size(), 1u);
  // The failure is shown as one error box with the "Error!" caption.
  EXPECT_EQ(ui.Shown()[0].Text, "INI file is read only");
  EXPECT_EQ(ui.Shown()[0].Caption, "Error!");
  EXPECT_EQ(ui.Shown()[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(ReadText(IniPath()), old);
}

TEST_F(ConfigTest, FolderThatCannotBeMadeIsReported) {
  // A plain file sits where the config home folder should be, so the settings folder cannot be
  // created.
  WriteText(tmp / "config", "a file where the folder should be");
  auto config = MakeConfig();
  config->LoadIniFile();
  EXPECT_FALSE(config->SaveIniFile());
  ASSERT_EQ(ui.Shown().size(), 1u);
  EXPECT_EQ(ui.Shown()[0].Text, "Cannot create INI file");
}

// The file is rewritten again and again by a child process that is killed
// at a random moment; whatever moment that is, the file holds one complete
// version and never a mixture or a truncated one.
TEST_F(ConfigTest, CrashWhileWritingLeavesACompleteFile) {
  auto config = MakeConfig();
  const std::string padding(20000, 'x');  // long enough to need several writes
  // Each version holds the long padding plus its own number in PosTop; only that number differs
  // between versions.
  const auto versionText = [&](int v) {
    TIniFile ini;
    ini.WriteString("Settings", "Padding", padding);
    ini.WriteInteger("Settings", "PosTop", v);
    return ini;
  };
  // Version 0 is written first, so a complete file exists before any writer is killed.
  versionText(0).SaveToFile(IniPath());
  for (int round = 0; round < 15; ++round) {
    // The child writes versions 1, 2 and so on until it is killed. A write that throws ends it
    // with _exit, which skips the exit handlers it inherited from the test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int v = 1;; ++v) {
        try {
          versionText(v).SaveToFile(IniPath());
        } catch (...) {
          ::_exit(2);
        }
      }
    }
    // The kill moment moves 3 milliseconds later each round, from 5 to 47, to hit different points
    // of a write.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A normal exit would mean a write threw, so only death by signal counts.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed by itself";
    const auto ini = TIniFile::LoadFromFile(IniPath());
    // An intact padding and a PosTop of at least 0, where a missing key gives -1, show the file is
    // one whole version.
    EXPECT_EQ(ini.ReadString("Settings", "Padding", ""), padding);
    EXPECT_GE(ini.ReadInteger("Settings", "PosTop", -1), 0);
  }
  config->LoadIniFile();  // still readable through the config
  // No Maximized key is ever written, so the default remains.
  EXPECT_FALSE(config->FMaximized);
}

// Whatever sits at the settings file's place, the program starts with the
// defaults and says why, and saving at the end neither crashes nor replaces
// what it could not read.
TEST_F(ConfigTest, UnreadableFileGivesDefaultsAndIsLeftAlone) {
  // Each case makes something at the settings path that cannot be read as a file. It also gives
  // the text the error must contain and says whether the case needs a user other than root.
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
    bool needsNonRoot;
  } cases[] = {
      {"folder",
       [](const auto& p) {
         std::filesystem::create_directories(p);
         WriteText(p / "kept.txt", "kept");
       },
       "Is a directory", false},
      {"named pipe", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "not a regular file", false},
      {"far too large",
       [](const auto& p) {
         // kMaxFileSize semicolons after the real lines push the file past the size the reader
         // accepts.
         WriteText(p, "[Settings]\nOfflineMode=1\n" + std::string(TIniFile::kMaxFileSize, ';'));
       },
       "larger than", false},
      {"no read permission",
       [](const auto& p) {
         WriteText(p, "[Settings]\nOfflineMode=1\n");
         ::chmod(p.c_str(), 0200);
       },
       "Permission denied", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsNonRoot && ::geteuid() == 0) continue;  // root reads any file
    // Clearing and recreating the folder removes the object left by the previous case.
    std::filesystem::remove_all(IniPath().parent_path());
    std::filesystem::create_directories(IniPath().parent_path());
    c.make(IniPath());
    // The type is kept to prove that saving leaves the object as it found it.
    const auto before = std::filesystem::status(IniPath()).type();
    auto config = MakeConfig();
    // Values set before loading must be replaced by defaults, even though the file cannot be read.
    config->FOfflineMode = true;
    config->FLanguage = "xx";
    config->LoadIniFile();
    EXPECT_FALSE(config->FOfflineMode);
    EXPECT_EQ(config->FLanguage, common->InitialLanguage());
    // The reason is kept as text that starts with the path and includes a note that defaults are
    // used.
    const std::string problems = config->LoadProblems();
    EXPECT_EQ(problems.rfind("Cannot read the settings file " + IniPath().string() + ": ", 0), 0u)
        << problems;
    EXPECT_NE(problems.find(c.reason), std::string::npos) << problems;
    EXPECT_NE(problems.find("The default settings are used."), std::string::npos);
    EXPECT_TRUE(ui.Shown().empty()) << "told later by the window";

    // Saving refuses to replace the unreadable object and gives the same reason in one error box.
    EXPECT_FALSE(config->SaveIniFile());
    ASSERT_EQ(ui.Shown().size(), 1u);
    EXPECT_EQ(ui.Shown()[0].Text.rfind("Cannot write the settings file " + IniPath().string(), 0),
              0u)
        << ui.Shown()[0].Text;
    EXPECT_NE(ui.Shown()[0].Text.find(c.reason), std::string::npos);
    EXPECT_NE(ui.Shown()[0].Text.find("The settings of this session are not saved."),
              std::string::npos);
    EXPECT_EQ(ui.Shown()[0].Type, TMsgDlgType::mtError);
    // The object at the path keeps its type, and a folder keeps its content.
    EXPECT_EQ(std::filesystem::status(IniPath()).type(), before);
    if (before == std::filesystem::file_type::directory) {
      EXPECT_EQ(ReadText(IniPath() / "kept.txt"), "kept");
    }
    // Cleared so that the next case counts only its own boxes.
    ui.ClearShown();
  }
}

// A file cut short (a full disk, an editor crash) or filled with rubbish
// keeps what can still be read; the rest takes the defaults, and the next
// save writes a usable file.
TEST_F(ConfigTest, DamagedContentKeepsWhatCanBeRead) {
  // Each case gives a damaged file plus the OfflineMode and Maximized values that can still be
  // read from it. The rubbish case builds its string with an explicit length, so the zero bytes
  // inside do not end it.
  struct Case {
    const char* what;
    std::string file;
    bool offline;    // expected OfflineMode
    bool maximized;  // expected Maximized
  } cases[] = {
      {"cut inside a key", "[Settings]\nOfflineMode=1\nMaxim", true, false},
      {"cut inside a value", "[Settings]\nMaximized=1\nPosTop=1", false, true},
      {"cut inside a section line", "[Settings]\nOfflineMode=1\n[Sett", true, false},
      {"zero bytes of a lost write", std::string(4096, '\0'), false, false},
      {"binary rubbish", std::string("\xff\xfe[\0=\x01\n\x80]]==\n\0\0Maximized=1\n", 24), false,
       false},
      {"rubbish around good lines", "\x01\x02\n[Settings]\nMaximized=1\n\xff\xff\n", false, true},
      // Lone CRs end lines too: one line would leave every setting at its
      // default.
      {"lone CRs", "[Settings]\rOfflineMode=1\rMaximized=1\r", true, true},
      // The keys under an empty section name stay there when rewritten,
      // never joining the section before.
      {"an empty section name", "[Settings]\nMaximized=1\n[]\nOfflineMode=1\n", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(IniPath(), c.file);
    {
      auto config = MakeConfig();
      config->LoadIniFile();
      EXPECT_EQ(config->FOfflineMode, c.offline);
      EXPECT_EQ(config->FMaximized, c.maximized);
      // A key that is never reached keeps its default.
      EXPECT_TRUE(config->FCheckVersionUpdate);
      // Damaged content is not reported in LoadProblems.
      EXPECT_EQ(config->LoadProblems(), "");
      // A value changed after loading must reach the next file, which proves the save wrote a
      // readable file.
      config->FPosLeft = 77;
      ASSERT_TRUE(config->SaveIniFile());
    }
    auto config = MakeConfig();
    config->LoadIniFile();
    EXPECT_EQ(config->FPosLeft, 77);
    // The OfflineMode read from the damaged file survives the rewrite. For the empty section name,
    // this shows that its keys did not move into Settings.
    EXPECT_EQ(config->FOfflineMode, c.offline);
  }
}

// A writer killed before its rename leaves its hidden temporary file: the
// next write of the same file removes what is old, and nothing else.
TEST_F(ConfigTest, AWriteRemovesTheLeftoversOfAKilledWriter) {
  const std::filesystem::path folder = IniPath().parent_path();
  std::filesystem::create_directories(folder);
  const std::string name = IniPath().filename().string();
  // One hour back counts as old. A fresh leftover may belong to a write that is still running.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  struct TLeftover {
    std::string Name;
    bool Old, Gone;
  };
  // Only the leftover that is old and named dot, this file's name, dot and a suffix shaped like
  // the writer's own is expected to go.
  const TLeftover leftovers[] = {
      {"." + name + ".a1B2c3", true, true},    // a killed write of this file
      {"." + name + ".d4E5f6", false, false},  // perhaps a write at work
      {"." + name + ".x", true, false},        // not one of its temporaries
      {".other.ini.a1B2c3", true, false},      // another file's
  };
  for (const TLeftover& l : leftovers) {
    WriteText(folder / l.Name, "partial");
    // The time is set back after writing, because writing sets it to now.
    if (l.Old) std::filesystem::last_write_time(folder / l.Name, old);
  }
  WriteFileAtomically(IniPath(), "[Settings]\n");
  for (const TLeftover& l : leftovers)
    EXPECT_EQ(std::filesystem::exists(folder / l.Name), !l.Gone) << l.Name;
  // The file holds the new content.
  EXPECT_EQ(ReadText(IniPath()), "[Settings]\n");
}

// The stored language names a folder of catalogues: only the program's own
// codes pass, in any case and by their system names too; anything else
// gives English and is told.
TEST_F(ConfigTest, StoredLanguageMustBeOneOfTheProgramsCodes) {
  // Each code the program lists loads unchanged and without a problem.
  for (const auto& language : TCommon::Languages()) {
    WriteText(IniPath(), std::string("[Settings]\nLanguage=") + language.Code + "\n");
    auto config = MakeConfig();
    config->LoadIniFile();
    EXPECT_EQ(config->FLanguage, language.Code);
    EXPECT_EQ(config->LoadProblems(), "");
  }
  // Codes match in any case, and system names map to program codes. Empty text falls back silently
  // to the system language, while paths, region forms and unknown codes become English with a
  // message quoting the stored text.
  struct Case {
    const char* stored;
    const char* language;  // nullptr: the system's language
    bool told;
  } cases[] = {
      {"PL", "pl", false},      {"el", "gr", false},  {"cs", "cz", false},
      {"uk", "ua", false},      {"", nullptr, false}, {"../../x", "en", true},
      {"pl/../de", "en", true}, {"/etc", "en", true}, {"pl_PL", "en", true},
      {"xx", "en", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteText(IniPath(), std::string("[Settings]\nLanguage=") + c.stored + "\n");
    auto config = MakeConfig();
    config->LoadIniFile();
    EXPECT_EQ(config->FLanguage, c.language ? c.language : common->InitialLanguage());
    EXPECT_EQ(config->LoadProblems(), c.told ? std::string("The language code \"") + c.stored +
                                                   "\" is not known. English texts are used."
                                             : "");
  }
}

TEST_F(ConfigTest, ProblemsAreForgottenByTheNextReading) {
  // "../x" is refused and told, and a later load of a good file must clear that message.
  WriteText(IniPath(), "[Settings]\nLanguage=../x\n");
  auto config = MakeConfig();
  config->LoadIniFile();
  EXPECT_NE(config->LoadProblems(), "");
  WriteText(IniPath(), "[Settings]\nLanguage=pl\n");
  config->LoadIniFile();
  EXPECT_EQ(config->LoadProblems(), "");
  EXPECT_EQ(config->FLanguage, "pl");
}

// Every connection attempt's port becomes the stored one, except the port
// given on the command line for one run.
TEST_F(ConfigTest, PortUsedIsStoredUnlessGivenForOneRun) {
  // Each case gives the port set only for this run, the port of the last attempt, and the port the
  // file should then hold.
  struct Case {
    const char* runOnly;
    const char* used;
    const char* stored;
  } cases[] = {
      {"", "/dev/ttyUSB1", "/dev/ttyUSB1"},
      {"/tmp/sim-link", "/tmp/sim-link", "/dev/ttyS3"},
      {"/tmp/sim-link", "/dev/ttyUSB1", "/dev/ttyUSB1"},  // chosen later in the run
      {"", "", "/dev/ttyS3"},                             // no attempt (off-line start)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.used);
    WriteText(IniPath(), "[Settings]\nComMultiPort=/dev/ttyS3\n");
    {
      auto config = MakeConfig();
      config->LoadIniFile();
      // The run-only port is set first, so that an attempt made with it can be recognised.
      config->SetRunOnlyPort(c.runOnly);
      config->PortUsed(c.used);
      ASSERT_TRUE(config->SaveIniFile());
    }
    auto config = MakeConfig();
    config->LoadIniFile();
    // A port equal to the run-only port is not stored and any other port is, while an empty one
    // changes nothing.
    EXPECT_EQ(config->FComPort, c.stored);
  }
}

// The window is 1024 x 500 in every case.
TEST_F(ConfigTest, WindowStartPlacement) {
  const TScreenArea fullHd{0, 0, 1920, 1040};     // below a 40-pixel panel
  const TScreenArea right{1920, 24, 1280, 1000};  // a second screen
  // Each case gives the stored flags and place, the work area, the full screen height, and the
  // expected place and size.
  struct Case {
    const char* what;
    bool center;
    bool maximized;
    int left, top;
    TScreenArea area;
    int screenHeight;
    TWindowPlacement expected;
  } cases[] = {
      {"centred", true, false, 5, 5, fullHd, 1080, {448, 270, 1024, 500, false}},
      {"centred on a second screen", true, false, 0, 0, right, 1024, {2048, 274, 1024, 500, false}},
      {"600-pixel screen: top at 0",
       true,
       false,
       0,
       0,
       {0, 0, 1024, 576},
       600,
       {0, 0, 1024, 500, false}},
      {"601-pixel screen: centred",
       true,
       false,
       0,
       0,
       {0, 0, 1280, 601},
       601,
       {128, 50, 1024, 500, false}},
      {"short wide screen", true, false, 0, 0, {0, 0, 1366, 560}, 600, {171, 0, 1024, 500, false}},
      {"screen smaller than the window",
       true,
       false,
       0,
       0,
       {0, 0, 800, 480},
       480,
       {0, 0, 800, 480, false}},
      {"stored place", false, false, 100, 120, fullHd, 1080, {100, 120, 1024, 500, false}},
      {"stored place on the second screen",
       false,
       false,
       2000,
       100,
       right,
       1024,
       {2000, 100, 1024, 500, false}},
      {"left of and above every screen",
       false,
       false,
       -8,
       -8,
       fullHd,
       1080,
       {0, 0, 1024, 500, false}},
      {"beyond the right and bottom",
       false,
       false,
       1500,
       900,
       fullHd,
       1080,
       {896, 540, 1024, 500, false}},
      {"maximised and centred", true, true, 0, 0, fullHd, 1080, {448, 270, 1024, 500, true}},
      {"maximised at a stored place", false, true, 10, 20, fullHd, 1080, {10, 20, 1024, 500, true}},
      {"no screen known", true, false, 30, 40, {}, 0, {30, 40, 1024, 500, false}},
  };
  // One config serves all cases, with the four placement fields set anew for each.
  auto config = MakeConfig();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    config->FPosCenter = c.center;
    config->FMaximized = c.maximized;
    config->FPosLeft = c.left;
    config->FPosTop = c.top;
    // Centring on 1920x1040 gives left (1920-1024)/2=448 and top (1040-500)/2=270, offset by the
    // area's origin on the second screen. With a screen height of 600 or less the top is 0, and a
    // window bigger than the area shrinks to fit it. A stored place is pulled inside the area, so
    // 1500,900 becomes 1920-1024=896 and 1040-500=540. With no area known, the stored place is
    // used even when centring.
    const TWindowPlacement p = config->WindowStartPlacement(c.area, c.screenHeight, 1024, 500);
    EXPECT_EQ(p, c.expected) << p.Left << "," << p.Top << " " << p.Width << "x" << p.Height
                             << (p.Maximized ? " maximised" : "");
  }
}

// Closing the window fills the placement keys; the next start puts the
// window back where it was.
TEST_F(ConfigTest, ClosedWindowsPlaceIsStored) {
  // Each case gives the maximised flag and the PosCenter, PosTop and PosLeft values the file must
  // then hold.
  struct Case {
    bool maximized;
    int center, top, left;  // the keys written
  } cases[] = {
      {false, 0, 130, 210}, {true, 1, 7, 9},  // maximised: centred, the old place kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maximized);
    WriteText(IniPath(), "[Settings]\nPosTop=7\nPosLeft=9\n");
    {
      auto config = MakeConfig();
      config->LoadIniFile();
      // The arguments are the maximised flag, left and top. A maximised window sets centring and
      // keeps the place read from the file.
      config->StoreWindowPlacement(c.maximized, 210, 130);
      ASSERT_TRUE(config->SaveIniFile());
    }
    const auto ini = TIniFile::LoadFromFile(IniPath());
    EXPECT_EQ(ini.ReadInteger("Settings", "PosCenter", -1), c.center);
    EXPECT_EQ(ini.ReadInteger("Settings", "PosTop", -1), c.top);
    EXPECT_EQ(ini.ReadInteger("Settings", "PosLeft", -1), c.left);
    EXPECT_EQ(ini.ReadInteger("Settings", "Maximized", -1), c.maximized ? 1 : 0);
    auto config = MakeConfig();
    config->LoadIniFile();
    // The next start puts a normal window back at 210,130 and reopens a maximised one maximised.
    const auto p = config->WindowStartPlacement({0, 0, 1920, 1040}, 1080, 1024, 700);
    EXPECT_EQ(p.Maximized, c.maximized);
    if (!c.maximized) {
      EXPECT_EQ(std::make_pair(p.Left, p.Top), std::make_pair(210, 130));
    }
  }
}

TEST(ConfigPortTest, IntToPort) {
  // Numbers below 1 become 1, while 1 and 2 pass unchanged.
  EXPECT_EQ(TConfig::IntToPort(-3), 1);
  EXPECT_EQ(TConfig::IntToPort(1), 1);
  EXPECT_EQ(TConfig::IntToPort(2), 2);
}

}  // namespace
}  // namespace trel
