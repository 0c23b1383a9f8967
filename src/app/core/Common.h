#pragma once

// The program-wide toolbox: message boxes and questions with their shared
// conventions, input boxes, the user-interface language, version texts, the
// program's fixed text formats, the packed dates the devices store, the PC
// identity, the serial-port list, waiting, the execution history, resource
// paths and the scrambling of code-list files.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/AppFolders.h"
#include "app/core/MachineIdentity.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "comm/PortList.h"
#include "model/Scramble.h"

namespace trel {

class ECommonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is not a number where one is required.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TProgramFormatOption { pfoFull, pfoAbout, pfoProduction };

// The program's version information (the standard entries).
struct TVersionInfo {
  std::string CompanyName;
  std::string FileDescription;
  std::string FileVersion;
  std::string InternalName;
  std::string LegalCopyright;
  std::string OriginalFilename;
  std::string ProductName;
  std::string ProductVersion;
  std::string Comments;
};

// Something on screen whose texts follow the language (a window, a page).
class ITranslatable {
 public:
  virtual ~ITranslatable() = default;
  virtual std::string ClassName() const = 0;
  // Sets every text again from its English source; may throw.
  virtual void Retranslate() = 0;
};

// A packed device time stamp, minutes resolution.
struct TTimeAndDate {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
  bool operator==(const TTimeAndDate&) const = default;
};

class TCommon {
 public:
  // Every language the program offers a catalogue for, with the locale
  // name the system knows it by and the font character set of its texts.
  struct TLanguage {
    const char* Code;        // the program's folder name under "locale"
    const char* SystemCode;  // ISO 639-1
    int Charset;
  };
  static const std::vector<TLanguage>& Languages();

  TCommon(IUserInterface& ui, ISystemShell& shell, TAppFolderRoots roots,
          TMachineIdentity identity = TMachineIdentity());

  // --- Messages. Only one box of this family is open at a time: while one
  // is open, messages are skipped, a Yes/No question answers No and the
  // other questions return mrRefused.
  void InformationMessage(const std::string& text, const std::string& caption = {});
  void WarningMessage(const std::string& text, const std::string& caption = {});
  void ErrorMessage(const std::string& text, const std::string& caption = {});
  bool YesNoQuestion(const std::string& text, const std::string& caption = {}, bool warning = false,
                     bool defaultYes = true);
  TModalResult OkCancelQuestion(const std::string& text, const std::string& caption = {},
                                bool warning = false, bool defaultYes = true);
  TModalResult RetryCancelQuestion(const std::string& text, const std::string& caption = {},
                                   bool warning = false, bool defaultYes = true);
  TModalResult YesNoCancelQuestion(const std::string& text, const std::string& caption = {},
                                   bool warning = false, bool defaultYes = true);
  // The question text of the first settings change of a run carries the
  // warranty warning (and makes the box a warning).
  std::string WarrantyQuestionString(const std::string& text, bool& warning) const;
  bool WarrantyYesNoQuestion(const std::string& text, const std::string& caption = {},
                             bool warning = false, bool defaultYes = true);
  TModalResult WarrantyYesNoCancelQuestion(const std::string& text, const std::string& caption = {},
                                           bool warning = false, bool defaultYes = true);
  bool WarrantyWarningShown() const { return FWarrantyWarningShown; }
  // The connection sequence calls this when a device is connected afresh:
  // the next settings change asks with the warranty warning again, since
  // the acceptance was given for the device connected before. Safe from
  // any thread (the port search runs on its own).
  void ClearWarrantyWarningShown() { FWarrantyWarningShown = false; }
  // Top/Left of 0 or more place the box there; otherwise it is centred.
  TModalResult MessageBoxPos(const std::string& text, const std::string& caption, int top, int left,
                             int defaultButtonIndex, TMsgDlgButtons buttons,
                             TMsgDlgType dialogType);
  void PlayBeep(TMsgDlgType dialogType);
  int MessageCount() const { return FMessageCount; }
  // Translated caption of a standard button ("OK", "&Yes", ...).
  static std::string ButtonCaption(TModalResult button);

  // --- Input boxes. The validator sees the current text and may clear
  // accept; OK is enabled only while the text is acceptable.
  using TInputValidator = std::function<void(const std::string& text, bool& accept)>;
  bool TextInputBox(const std::string& title, const TInputValidator& validator, int maxLength,
                    std::string& value, const std::string& prompt);
  bool NumInputBox(const std::string& title, const TInputValidator& validator, int maxLength,
                   int& value, int max, int min, const std::string& prompt);

  // --- Language.
  void InitGnuGetText(const std::string& domain, const std::string& defaultLanguage);
  void SetLanguage(const std::string& code);
  std::string GetLanguage() const { return FLanguage; }
  std::string GetLanguageShort() const;
  std::string InitialLanguage() const { return FInitialLanguage; }
  std::filesystem::path LocaleDir() const;
  // Registers a component (once) and translates it; UnTranslate forgets it.
  void Translate(ITranslatable& component);
  void UnTranslate(ITranslatable& component);
  std::function<void()> OnLanguageChange;
  // The language a system language code starts the program in.
  static std::string InitialLanguageFor(const std::string& systemCode,
                                        const std::string& defaultLanguage);
  // The two-letter language of the user's environment (LANGUAGE, LC_ALL,
  // LC_MESSAGES, LANG); empty under the C/POSIX locale.
  static std::string SystemLanguageCode();
  // ISO code for a program code ("cz" -> "cs"); the code itself if unknown.
  static std::string SystemLocaleCode(const std::string& code);
  // Font character set of a language ("pl_PL" -> 238); 0 by default.
  static int LanguageCharset(const std::string& code);

  // --- Version texts.
  void ReadVersionInfo();
  // This build's version information, as ReadVersionInfo takes it.
  static const TVersionInfo& BuiltInVersionInfo();
  const TVersionInfo& VerInfo() const { return FVerInfo; }
  void SetVersionInfo(TVersionInfo info) { FVerInfo = std::move(info); }
  std::string DefaultProductName() const;
  void SetAdapterOnly(bool adapterOnly) { FAdapterOnly = adapterOnly; }
  void SetApplicationTitle(std::string title) { FApplicationTitle = std::move(title); }
  std::string FormatProgramVersion(TProgramFormatOption option) const;
  // Part-wise numeric comparison of dotted versions: -1, 0 or 1. Throws
  // ECommonError for different numbers of parts, EConvertError for a part
  // that is not a number.
  static int SoftwareVersionCompare(const std::string& ver1, const std::string& ver2);

  // --- The program's fixed text formats.
  static int StringToInt(const std::string& text);        // 0 when invalid
  static double StringToFloat(const std::string& text);   // user's separator; 0 when invalid
  static double StringAsDouble(const std::string& text);  // "." separator; 0 when invalid
  static std::string DoubleAsString(double value);        // "1234.50"
  static std::string BoolAsString(bool value);            // "On" / "Off"
  static bool StringAsBool(const std::string& text);      // true only for "On"
  // Splits like a delimited list: blanks and control characters separate
  // items too, and an item in double quotes may hold delimiters and blanks.
  static void StringSplit(char delimiter, const std::string& text,
                          std::vector<std::string>& strings);

  // --- Device dates and the PC identity.
  static std::string DecodeShortDate(const std::string& text);  // "Mar 15 2016" -> "2016-03-15"
  static std::string EncodeShortDate(const std::string& text);  // the reverse
  static std::uint32_t EncodeTimeAndDate(const TTimeAndDate& value);
  static std::uint32_t EncodeTimeAndDate(std::time_t localTime);
  static TTimeAndDate DecodeTimeAndDate(std::uint32_t value);
  static std::string DecodeTimeAndDateStr(std::uint32_t value);  // "2016-03-15 10:42"
  std::uint32_t GetSystemVolumeSerialNumber() const;
  std::string GetSystemVolumeSerialNumberStr() const;

  // --- Serial ports: device paths and, when asked, friendly names, in
  // natural order (the serial layer's port list).
  void ListCommPorts(std::vector<std::string>& paths,
                     std::vector<std::string>* names = nullptr) const;
  bool CommPortNameExists(const std::string& path) const;
  void SetPortListRoots(TPortListRoots roots) { FPortListRoots = std::move(roots); }

  // --- Waiting.
  // Waits in steps of interval ms, letting the user interface work between
  // steps, with the busy cursor when asked.
  void Sleep(int milliseconds, int interval = 10, bool changeCursor = false);
  // A plain blocking wait, or the wait window for the time.
  void Wait(int milliseconds, bool showWaitForm = false, bool showProgress = false);
  // How often the wait window refreshes its progress for a wait of that length.
  static int WaitProgressInterval(int milliseconds) { return milliseconds >= 2000 ? 500 : 200; }

  // --- Execution history (the program-wide ring of LogCall).
  void LogHistory(const std::string& text);
  void ClearExecutionHistory();
  void AddHistoryToStrings(std::vector<std::string>& strings) const;
  std::string GetExecutionHistory() const;

  // --- Resources and the desktop.
  std::filesystem::path AppRelativeResourcesDir() const;
  std::filesystem::path AppRelativeResourcePath(const std::string& fileName) const;
  // "Resource/_<code>_<name part><extension>" when that file can be read.
  std::optional<std::filesystem::path> LangImagePath(const std::string& languageCode,
                                                     const std::string& extension,
                                                     const std::string& namePart) const;
  std::optional<std::filesystem::path> ImagePath(const std::string& namePart,
                                                 const std::string& extension) const;
  std::optional<std::filesystem::path> NeutralImagePath(const std::string& namePart,
                                                        const std::string& extension) const;
  void SetThreadExecutionState(bool keepAwake) { FShell.KeepAwake(keepAwake); }
  bool OpenDocument(const std::filesystem::path& path) { return FShell.OpenDocument(path); }

  // --- Scrambling of code-list files: its own inverse.
  static constexpr std::size_t kCryptBlockSize = kScrambleBlockSize;
  static constexpr std::uint8_t kCryptModulus = kScrambleModulus;
  static constexpr std::uint8_t kCryptByte = kScrambleByte;
  static void CryptStream(std::span<std::uint8_t> stream);

  const TAppFolderRoots& FolderRoots() const { return FRoots; }
  IUserInterface& UserInterface() { return FUi; }

 private:
  TModalResult Question(const std::string& text, const std::string& caption, bool warning,
                        bool defaultYes, TMsgDlgButtons buttons);

  IUserInterface& FUi;
  ISystemShell& FShell;
  TAppFolderRoots FRoots;
  TMachineIdentity FIdentity;
  TVersionInfo FVerInfo;
  std::string FApplicationTitle;
  bool FAdapterOnly = false;
  std::atomic<int> FMessageCount{0};
  std::atomic<bool> FWarrantyWarningShown{false};
  std::string FInitialLanguage;
  std::string FLanguage;
  std::string FDefaultGnuGetTextDomain = "Trelapp";  // kTextDomain
  std::vector<ITranslatable*> FTranslated;
  TPortListRoots FPortListRoots;
};

}  // namespace trel
