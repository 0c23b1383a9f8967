/*
 * Implements TCommon, the program's shared services: message boxes and questions funnelled through
 * MessageBoxPos to the user interface, text and number input boxes, language selection with
 * retranslation of registered components, version strings, port listing, timed waits, execution
 * history and resource paths. Boxes never stack: while one is open, further requests return
 * mrRefused at once. A language change selects a catalogue through the global translator, calls
 * Retranslate on every component registered with Translate, then fires OnLanguageChange. Resource
 * paths resolve under ProgramFilesDir of the folder roots given at construction.
 */
#include "app/core/Common.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <typeinfo>

#include "app/core/ExecutionHistory.h"
#include "app/i18n/Translator.h"
#include "model/Formatting.h"
#include "model/Translator.h"

namespace trel {

namespace {

// The language codes a system language may start the program in.
constexpr const char* kInitialLanguages[] = {"en", "pl", "de", "ru", "lt", "it", "cz", "gr",
                                             "hu", "es", "th", "bg", "fr", "ro", "tr"};

// The built-in version information of this build.
const TVersionInfo kBuiltInVersionInfo{
    .CompanyName = "",
    .FileDescription = "VESK_S1",
    .FileVersion = "0.1.0.0",
    .InternalName = "trelmorlo",
    .LegalCopyright = "",
    .OriginalFilename = "trelmorlo",
    .ProductName = "VESK_S1",
    .ProductVersion = "0.1.0",
    .Comments = "",
};

// The caption used when a message gives none; the second name applies while FAdapterOnly is set.
constexpr const char* kDefaultProductName = "VESK_S1";
constexpr const char* kAdapterOnlyProductName = "Rirudez ERAd2";

// Gives the exception's class name for the language error text, falling back to the raw typeid
// name when demangling fails.
std::string ClassNameOf(const std::exception& e) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : typeid(e).name();
  // The demangled buffer is allocated with malloc, so it is released with free; free of a null
  // pointer does nothing.
  std::free(name);
  return result;
}

std::string Lower(std::string s) {
  // The unsigned char cast keeps tolower defined for bytes above 127.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Raises the open-box count for as long as a box is shown.
class TBoxCounter {
 public:
  // Counts up on construction and down on destruction, so the count drops again even when showing
  // the box throws.
  explicit TBoxCounter(std::atomic<int>& count) : FCount(count) { ++FCount; }
  ~TBoxCounter() { --FCount; }
  TBoxCounter(const TBoxCounter&) = delete;
  TBoxCounter& operator=(const TBoxCounter&) = delete;

 private:
  std::atomic<int>& FCount;
};

class TBusyCursor {
 public:
  // Turns the busy cursor on for the object's lifetime only when asked, and off again when it
  // ends.
  TBusyCursor(IUserInterface& ui, bool on) : FUi(ui), FOn(on) {
    if (FOn) FUi.SetBusyCursor(true);
  }
  ~TBusyCursor() {
    if (FOn) FUi.SetBusyCursor(false);
  }

 private:
  IUserInterface& FUi;
  bool FOn;
};

}  // namespace

// Each entry pairs the program's code with the system locale code and a character set; "cz", "gr"
// and "ua" are the entries whose two codes differ.
const std::vector<TCommon::TLanguage>& TCommon::Languages() {
  // Character sets: 238 East European, 204 Cyrillic, 186 Baltic, 222 Thai,
  // 161 Greek, 162 Turkish, 0 default.
  static const std::vector<TLanguage> languages{
      {"en", "en", 0},   {"pl", "pl", 238}, {"de", "de", 0},   {"ru", "ru", 204},
      {"lt", "lt", 186}, {"it", "it", 0},   {"cz", "cs", 238}, {"gr", "el", 161},
      {"hu", "hu", 0},   {"es", "es", 0},   {"th", "th", 222}, {"bg", "bg", 0},
      {"fr", "fr", 0},   {"ro", "ro", 0},   {"tr", "tr", 162}, {"ua", "uk", 204},
  };
  return languages;
}

TCommon::TCommon(IUserInterface& ui, ISystemShell& shell, TAppFolderRoots roots,
                 TMachineIdentity identity)
    : FUi(ui), FShell(shell), FRoots(std::move(roots)), FIdentity(std::move(identity)) {
  ReadVersionInfo();
}

// ---------------------------------------------------------------- messages

TModalResult TCommon::MessageBoxPos(const std::string& text, const std::string& caption, int top,
                                    int left, int defaultButtonIndex, TMsgDlgButtons buttons,
                                    TMsgDlgType dialogType) {
  // A box requested while one is open is refused rather than stacked; the counter below keeps the
  // count raised until ShowMessageBox returns.
  if (FMessageCount > 0) return mrRefused;
  TBoxCounter counter(FMessageCount);
  TMessageBoxRequest request;
  request.Text = text;
  // Caption order: the given caption, else the product name, else the application title.
  request.Caption = !caption.empty() ? caption : DefaultProductName();
  if (request.Caption.empty()) request.Caption = FApplicationTitle;
  request.Type = dialogType;
  request.Buttons = buttons;
  const auto results = ButtonResults(buttons);
  // The index is clamped into the list from ButtonResults: a negative index picks the first
  // result, and index 5 with Yes/No picks the last.
  request.DefaultButton = results[std::clamp<std::size_t>(
      static_cast<std::size_t>(std::max(defaultButtonIndex, 0)), 0, results.size() - 1)];
  request.Top = top;
  request.Left = left;
  // The beep matches the box type and sounds before the box opens.
  PlayBeep(dialogType);
  return FUi.ShowMessageBox(request);
}

void TCommon::PlayBeep(TMsgDlgType dialogType) { FShell.Beep(dialogType); }

void TCommon::InformationMessage(const std::string& text, const std::string& caption) {
  MessageBoxPos(text, caption, -1, -1, 0, TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
}

void TCommon::WarningMessage(const std::string& text, const std::string& caption) {
  MessageBoxPos(text, caption, -1, -1, 0, TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
}

void TCommon::ErrorMessage(const std::string& text, const std::string& caption) {
  MessageBoxPos(text, caption, -1, -1, 0, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
}

TModalResult TCommon::Question(const std::string& text, const std::string& caption, bool warning,
                               bool defaultYes, TMsgDlgButtons buttons) {
  // The first button is OK, Yes or Retry; the second Cancel or No.
  return MessageBoxPos(text, caption, -1, -1, defaultYes ? 0 : 1, buttons,
                       warning ? TMsgDlgType::mtWarning : TMsgDlgType::mtConfirmation);
}

bool TCommon::YesNoQuestion(const std::string& text, const std::string& caption, bool warning,
                            bool defaultYes) {
  // Only Yes counts; No, a closed box and mrRefused all give false.
  return Question(text, caption, warning, defaultYes, TMsgDlgButtons::mbYesNo) == mrYes;
}

TModalResult TCommon::OkCancelQuestion(const std::string& text, const std::string& caption,
                                       bool warning, bool defaultYes) {
  return Question(text, caption, warning, defaultYes, TMsgDlgButtons::mbOKCancel);
}

TModalResult TCommon::RetryCancelQuestion(const std::string& text, const std::string& caption,
                                          bool warning, bool defaultYes) {
  return Question(text, caption, warning, defaultYes, TMsgDlgButtons::mbRetryCancel);
}

TModalResult TCommon::YesNoCancelQuestion(const std::string& text, const std::string& caption,
                                          bool warning, bool defaultYes) {
  return Question(text, caption, warning, defaultYes, TMsgDlgButtons::mbYesNoCancel);
}

std::string TCommon::WarrantyQuestionString(const std::string& text, bool& warning) const {
  // Once a change has been confirmed, the plain text, or a default question when it is empty, is
  // used.
  if (FWarrantyWarningShown)
    return text.empty() ? Tr("Settings have been changed. Write to device?") : text;
  // Until then the warranty sentence goes in front and the box is forced to a warning, whatever
  // the caller passed.
  warning = true;
  return Tr("Changing settings may invalidate warranty.") + "\n\n" +
         (text.empty() ? Tr("Continue and write changes to device?") : text);
}

bool TCommon::WarrantyYesNoQuestion(const std::string& text, const std::string& caption,
                                    bool warning, bool defaultYes) {
  const std::string question = WarrantyQuestionString(text, warning);
  const bool yes = YesNoQuestion(question, caption, warning, defaultYes);
  // Only Yes marks the warning as shown; No leaves it to appear again next time.
  if (yes) FWarrantyWarningShown = true;
  return yes;
}

TModalResult TCommon::WarrantyYesNoCancelQuestion(const std::string& text,
                                                  const std::string& caption, bool warning,
                                                  bool defaultYes) {
  const std::string question = WarrantyQuestionString(text, warning);
  const TModalResult result = YesNoCancelQuestion(question, caption, warning, defaultYes);
  if (result == mrYes) FWarrantyWarningShown = true;
  return result;
}

std::string TCommon::ButtonCaption(TModalResult button) {
  switch (button) {
    case mrOk:
      return Tr("OK");
    case mrCancel:
      return Tr("Cancel");
    case mrAbort:
      return Tr("&Abort");
    case mrRetry:
      return Tr("&Retry");
    case mrIgnore:
      return Tr("&Ignore");
    case mrYes:
      return Tr("&Yes");
    case mrNo:
      return Tr("&No");
    // These results have no button, so an empty caption comes back.
    case mrNone:
    case mrRefused:
      break;
  }
  return {};
}

// ---------------------------------------------------------------- input

bool TCommon::TextInputBox(const std::string& title, const TInputValidator& validator,
                           int maxLength, std::string& value, const std::string& prompt) {
  // The validator can veto by clearing accept; with no validator every text is accepted.
  TInputBoxRequest request{title, prompt, maxLength, value, [&](const std::string& text) {
                             bool accept = true;
                             if (validator) validator(text, accept);
                             return accept;
                           }};
  const auto answer = FUi.ShowInputBox(request);
  // No answer means the box was cancelled; value is left unchanged.
  if (!answer) return false;
  value = *answer;
  return true;
}

bool TCommon::NumInputBox(const std::string& title, const TInputValidator& validator, int maxLength,
                          int& value, int max, int min, const std::string& prompt) {
  // Base 10 only: empty text, trailing characters, leading white space and numbers beyond long
  // long are rejected, e.g. " 12" and "12a" fail while "-3" passes.
  auto parse = [](const std::string& text) -> std::optional<long long> {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || std::isspace(static_cast<unsigned char>(text[0])))
      return std::nullopt;
    return v;
  };
  TInputBoxRequest request{title, prompt, maxLength, std::to_string(value),
                           [&](const std::string& text) {
                             const auto number = parse(text);
                             // The range is checked before the caller's validator, so the
                             // validator sees only numbers within [min, max].
                             if (!number || *number < min || *number > max) return false;
                             bool accept = true;
                             if (validator) validator(text, accept);
                             return accept;
                           }};
  const auto answer = FUi.ShowInputBox(request);
  if (!answer) return false;
  const auto number = parse(*answer);
  // The front end enables OK only for acceptable texts; check once more so
  // that a faulty one cannot hand back an out-of-range number.
  if (!number || *number < min || *number > max) return false;
  // The cast cannot lose digits, because the number lies between two ints.
  value = static_cast<int>(*number);
  return true;
}

// ---------------------------------------------------------------- language

std::string TCommon::InitialLanguageFor(const std::string& systemCode,
                                        const std::string& defaultLanguage) {
  // Only the first two letters count, case folded: "cs_CZ" becomes "cz", while "uk" is not in the
  // initial list and gives the default.
  std::string code = Lower(systemCode.substr(0, 2));
  if (code == "cs") code = "cz";
  // Greek systems report "el"; the program's folder for Greek is "gr".
  if (code == "el") code = "gr";
  for (const char* known : kInitialLanguages)
    if (code == known) return code;
  return defaultLanguage;
}

std::string TCommon::SystemLanguageCode() {
  // The first variable holding a usable value decides; for LANGUAGE only the part before the first
  // colon counts, e.g. "de:en" gives "de".
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string text = value;
    text = text.substr(0, text.find(':'));
    // A C or POSIX locale means no language, so the search stops with an empty code instead of
    // trying later variables.
    if (text == "C" || text == "POSIX" || text.rfind("C.", 0) == 0) return {};
    // A value shorter than two letters, or not starting with two letters, is skipped and the next
    // variable tried.
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
        std::isalpha(static_cast<unsigned char>(text[1])))
      return Lower(text.substr(0, 2));
  }
  return {};
}

// Unknown codes come back unchanged, e.g. "gr" gives "el" but "xx" gives "xx".
std::string TCommon::SystemLocaleCode(const std::string& code) {
  for (const auto& l : Languages())
    if (code == l.Code) return l.SystemCode;
  return code;
}

int TCommon::LanguageCharset(const std::string& code) {
  // Only the part before "_" is matched, case folded: "ru_RU" gives 204; unknown languages get 0.
  const std::string prefix = Lower(code.substr(0, code.find('_')));
  for (const auto& l : Languages())
    if (prefix == l.Code) return l.Charset;
  return 0;
}

std::filesystem::path TCommon::LocaleDir() const { return FRoots.ProgramFilesDir / "locale"; }

void TCommon::InitGnuGetText(const std::string& domain, const std::string& defaultLanguage) {
  FDefaultGnuGetTextDomain = domain;
  // Variable texts (units, descriptions, hints) follow the same catalogue.
  SetTranslateFn([](std::string_view text) { return Tr(text); });
  // FInitialLanguage keeps the system's choice, while the catalogue selected now is the default
  // language's.
  FInitialLanguage = InitialLanguageFor(SystemLanguageCode(), defaultLanguage);
  FLanguage = defaultLanguage;
  const std::string problem =
      TTranslator::Global().Select(LocaleDir(), FDefaultGnuGetTextDomain, FLanguage);
  // A failed selection does not stop start-up; FLanguage stays set to the default either way.
  if (!problem.empty() && FLanguage != "en") LogCall("TCommon.InitGnuGetText", problem);
}

std::string TCommon::GetLanguageShort() const { return Lower(FLanguage.substr(0, 2)); }

void TCommon::SetLanguage(const std::string& code) {
  // Asking for the current code does nothing, so no retranslation runs.
  if (code == FLanguage) return;
  const std::string problem =
      TTranslator::Global().Select(LocaleDir(), FDefaultGnuGetTextDomain, code);
  if (!problem.empty() && code != "en") LogCall("TCommon.SetLanguage", problem);
  // FLanguage changes even when the selection failed, and the components below retranslate with
  // whatever catalogue is then active.
  FLanguage = code;
  for (std::size_t i = 0; i < FTranslated.size(); ++i) {
    // The first component that throws ends the loop: the error names its index and class, later
    // components keep their old texts, and OnLanguageChange is not fired.
    try {
      FTranslated[i]->Retranslate();
    } catch (const std::exception& e) {
      throw ECommonError(FormatPlain("Unable to translate component [%d] - %s. Cause: (%s) %s", i,
                                     FTranslated[i]->ClassName(), ClassNameOf(e), e.what()));
    }
  }
  if (OnLanguageChange) OnLanguageChange();
}

void TCommon::Translate(ITranslatable& component) {
  // A component is registered once however often it is passed, but it is retranslated on every
  // call.
  if (std::find(FTranslated.begin(), FTranslated.end(), &component) == FTranslated.end())
    FTranslated.push_back(&component);
  component.Retranslate();
}

// A registered component must be removed here before it is destroyed, because SetLanguage calls
// through the stored pointer.
void TCommon::UnTranslate(ITranslatable& component) { std::erase(FTranslated, &component); }

// ---------------------------------------------------------------- version

void TCommon::ReadVersionInfo() { FVerInfo = kBuiltInVersionInfo; }

const TVersionInfo& TCommon::BuiltInVersionInfo() { return kBuiltInVersionInfo; }

std::string TCommon::DefaultProductName() const {
  return FAdapterOnly ? kAdapterOnlyProductName : kDefaultProductName;
}

std::string TCommon::FormatProgramVersion(TProgramFormatOption option) const {
  switch (option) {
    case TProgramFormatOption::pfoFull:
      return DefaultProductName() + " - " + FVerInfo.FileVersion;
    case TProgramFormatOption::pfoAbout:
      return DefaultProductName() + " " + FVerInfo.ProductVersion;
    case TProgramFormatOption::pfoProduction:
      return FVerInfo.FileVersion;
  }
  return {};
}

// ---------------------------------------------------------------- ports

void TCommon::ListCommPorts(std::vector<std::string>& paths,
                            std::vector<std::string>* names) const {
  // The qualified name reaches the free function rather than this member, passing the roots to
  // search.
  trel::ListCommPorts(paths, names, FPortListRoots);
}

bool TCommon::CommPortNameExists(const std::string& path) const {
  return trel::CommPortNameExists(path, FPortListRoots);
}

// ---------------------------------------------------------------- waiting

void TCommon::Sleep(int milliseconds, int interval, bool changeCursor) {
  // The cursor comes back when the wait ends, also when ProcessMessages throws.
  TBusyCursor cursor(FUi, changeCursor);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The interval is at least 1 ms and the last sleep is cut to the time left, so 250 ms with
  // interval 100 sleeps 100, 100 and 50, processing messages after each.
  const auto step = std::chrono::milliseconds(std::max(interval, 1));
  for (auto now = std::chrono::steady_clock::now(); now < end;
       now = std::chrono::steady_clock::now()) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, end - now));
    FUi.ProcessMessages();
  }
}

void TCommon::Wait(int milliseconds, bool showWaitForm, bool showProgress) {
  if (showWaitForm) {
    // The wait is left to the wait window; no sleep follows here.
    FUi.ShowWaitWindow(milliseconds, showProgress, WaitProgressInterval(milliseconds));
    return;
  }
  // Without the wait window the thread blocks and no messages are processed; a negative time
  // sleeps zero.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
}

// ---------------------------------------------------------------- history

void TCommon::LogHistory(const std::string& text) { TExecutionHistory::Global().Log(text); }

// History lives in the process-wide TExecutionHistory, so every TCommon sees and clears the same
// record.
void TCommon::ClearExecutionHistory() { TExecutionHistory::Global().Clear(); }

void TCommon::AddHistoryToStrings(std::vector<std::string>& strings) const {
  TExecutionHistory::Global().AddHistoryToStrings(strings);
}

std::string TCommon::GetExecutionHistory() const { return TExecutionHistory::Global().Text(); }

// ---------------------------------------------------------------- resources

std::filesystem::path TCommon::AppRelativeResourcesDir() const {
  return FRoots.ProgramFilesDir / "Resource";
}

std::filesystem::path TCommon::AppRelativeResourcePath(const std::string& fileName) const {
  // Resource files carry a leading underscore, e.g. "logo.png" becomes Resource/_logo.png.
  return AppRelativeResourcesDir() / ("_" + fileName);
}

std::optional<std::filesystem::path> TCommon::LangImagePath(const std::string& languageCode,
                                                            const std::string& extension,
                                                            const std::string& namePart) const {
  // The name is _<language>_<part><extension>, e.g. "pl", ".png" and "start" give _pl_start.png;
  // the file is opened to test that it can be read, and nullopt comes back otherwise.
  const auto path = AppRelativeResourcesDir() / ("_" + languageCode + "_" + namePart + extension);
  std::ifstream probe(path, std::ios::binary);
  if (!probe) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> TCommon::ImagePath(const std::string& namePart,
                                                        const std::string& extension) const {
  // Uses the current language's two letters, so the image follows SetLanguage.
  return LangImagePath(GetLanguageShort(), extension, namePart);
}

std::optional<std::filesystem::path> TCommon::NeutralImagePath(const std::string& namePart,
                                                               const std::string& extension) const {
  // With no language the name starts with two underscores, e.g. __start.png.
  return LangImagePath("", extension, namePart);
}

}  // namespace trel
