// The code descriptions and the Auto-Clear list: which file a language name
// picks, what is left when files are missing, the text encodings and line
// ends the files were written with on Windows, and how a code is explained.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "TempDir.h"
#include "app/core/Common.h"
#include "app/files/OBDCodeTexts.h"

namespace trel {
namespace {

using test::TTempDir;
using TLines = std::vector<std::string>;

// The files ship scrambled; the fixtures are written the same way.
void WriteScrambled(const std::filesystem::path& File, std::string Bytes) {
  auto* first = reinterpret_cast<std::uint8_t*>(Bytes.data());
  TCommon::CryptStream(std::span<std::uint8_t>(first, Bytes.size()));
  test::WriteText(File, Bytes);
}

// Text as UTF-16 bytes; the byte-order mark is part of Text.
std::string Utf16(std::u16string_view Text, bool BigEndian) {
  std::string bytes;
  for (const char16_t u : Text) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += BigEndian ? high : low;
    bytes += BigEndian ? low : high;
  }
  return bytes;
}

void WriteCodes(const TTempDir& Dir, const std::string& Name, const std::string& Text) {
  WriteScrambled(Dir / ("OBD-Codes-" + Name + ".lng"), Text);
}

TEST(OBDCodeTextsTest, LanguagePicksItsFileOrFallsBack) {
  struct TCase {
    const char* Language;
    std::vector<const char*> Files;  // languages present
    TLines Codes;
  };
  const TCase cases[] = {
      {"pl", {"pl", "en"}, {"P0133 pl"}},
      {"pl_PL", {"pl", "en", "pl_PL"}, {"P0133 pl"}},  // region given: two letters only
      {"PL_pl", {"pl", "en"}, {"P0133 pl"}},
      {"de", {"pl", "en"}, {"P0133 en"}},
      {"de_DE", {"pl", "en"}, {"P0133 en"}},
      {"de", {"pl"}, {}},
      {"pt", {"pt_BR", "en"}, {"P0133 pt_BR"}},
      {"pt", {"pt_PT", "pt_BR", "en"}, {"P0133 pt_BR"}},  // first by name
      {"pl", {"pl", "pl_PL", "en"}, {"P0133 pl"}},
      // No language at all must not pick any file (nor the Auto-Clear list).
      {"", {"de", "en"}, {"P0133 en"}},
      {"L", {"en"}, {"P0133 en"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Language);
    TTempDir dir;
    for (const char* lang : c.Files) WriteCodes(dir, lang, std::string("P0133 ") + lang + "\n");
    WriteCodes(dir, "List", "P0420\n");
    TOBDCodeTexts texts;
    texts.LoadOBDErrorCodes(dir.Path(), c.Language);
    EXPECT_EQ(texts.OBDErrorCodes(), c.Codes);
  }
}

TEST(OBDCodeTextsTest, ReloadReplacesAndMissingFilesEmpty) {
  TTempDir dir;
  WriteCodes(dir, "pl", "P0133 pl\n");
  WriteCodes(dir, "List", "P0420 x\n");
  TOBDCodeTexts texts;
  texts.LoadOBDErrorCodes(dir.Path(), "pl");
  EXPECT_EQ(texts.OBDErrorCodes(), TLines{"P0133 pl"});
  EXPECT_EQ(texts.OBDErrorCodesList(), TLines{"P0420"});

  std::filesystem::remove(dir / "OBD-Codes-List.lng");
  texts.LoadOBDErrorCodes(dir.Path(), "de");
  EXPECT_TRUE(texts.OBDErrorCodes().empty());
  EXPECT_TRUE(texts.OBDErrorCodesList().empty());

  texts.LoadOBDErrorCodes(dir.Path() / "missing", "pl");
  EXPECT_TRUE(texts.OBDErrorCodes().empty());
}

TEST(OBDCodeTextsTest, UnreadableLanguageFileFallsBackToEnglish) {
  TTempDir dir;
  std::filesystem::create_directories(dir / "OBD-Codes-pl.lng");  // a folder at its place
  WriteCodes(dir, "en", "P0133 en\n");
  TOBDCodeTexts texts;
  texts.LoadOBDErrorCodes(dir.Path(), "pl_PL");
  EXPECT_EQ(texts.OBDErrorCodes(), TLines{"P0133 en"});
}

TEST(OBDCodeTextsTest, EncodingsAndLineEnds) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    TLines Lines;
  };
  const TLines polish = {"P0133 Sonda \xC5\x82",
                         "P0171 Uk\xC5\x82"
                         "ad"};
  const TCase cases[] = {
      {"UTF-8 LF",
       "P0133 Sonda \xC5\x82\nP0171 Uk\xC5\x82"
       "ad\n",
       polish},
      {"UTF-8 BOM",
       "\xEF\xBB\xBFP0133 Sonda \xC5\x82\r\nP0171 Uk\xC5\x82"
       "ad\r\n",
       polish},
      {"UTF-16 LE", Utf16(u"\uFEFFP0133 Sonda \u0142\r\nP0171 Uk\u0142ad", false), polish},
      {"UTF-16 BE", Utf16(u"\uFEFFP0133 Sonda \u0142\rP0171 Uk\u0142ad\r\n", true), polish},
      {"CR", "P0133 a\rP0171 b\r", {"P0133 a", "P0171 b"}},
      {"mixed, no end", "P0133 a\r\n\nP0171 b\rP0300 c", {"P0133 a", "", "P0171 b", "P0300 c"}},
      {"duplicates kept", "P0133 b\nP0133 a\n", {"P0133 b", "P0133 a"}},
      // Not UTF-8: an 8-bit code page, read as Latin-1.
      {"Latin-1", "P0133 Sonde \xE9\xFC\n", {"P0133 Sonde \xC3\xA9\xC3\xBC"}},
      {"UTF-16 surrogate pair", Utf16(u"\uFEFFA\U0001F600", false), {"A\xF0\x9F\x98\x80"}},
      {"UTF-16 lone surrogate",
       Utf16(u"\uFEFFA\xD83D"
             u"B",
             true),
       {"A\xEF\xBF\xBD"
        "B"}},
      {"UTF-16 odd end",
       std::string("\xFF\xFE"
                   "A\0\x42",
                   5),
       {"A\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    WriteCodes(dir, "en", c.Bytes);
    TOBDCodeTexts texts;
    texts.LoadOBDErrorCodes(dir.Path(), "en");
    EXPECT_EQ(texts.OBDErrorCodes(), c.Lines);
  }
}

TEST(OBDCodeTextsTest, ScrambledBeyondOneBlock) {
  // The scrambling restarts every block; a file longer than one must come
  // back whole at both sides of the seam.
  TTempDir dir;
  std::string text;
  TLines lines;
  for (int i = 0; i < 200; ++i) {
    lines.push_back("P0" + std::to_string(100 + i) + " description number " + std::to_string(i));
    text += lines.back() + "\n";
  }
  ASSERT_GT(text.size(), 2 * TCommon::kCryptBlockSize);
  WriteCodes(dir, "en", text);
  TOBDCodeTexts texts;
  texts.LoadOBDErrorCodes(dir.Path(), "en");
  EXPECT_EQ(texts.OBDErrorCodes(), lines);
}

TEST(OBDCodeTextsTest, AutoClearListKeepsTheCodeOnly) {
  TTempDir dir;
  WriteCodes(dir, "List", "P0420 Catalyst\r\nP0133\r\nU01\r\np0300 lower case kept\r\n");
  TOBDCodeTexts texts;
  texts.LoadOBDErrorCodes(dir.Path(), "en");
  EXPECT_EQ(texts.OBDErrorCodesList(), (TLines{"P0420", "P0133", "U01", "p0300"}));
  EXPECT_TRUE(texts.OBDErrorCodes().empty());
}

TEST(OBDCodeTextsTest, ExplainCode) {
  TTempDir dir;
  WriteCodes(dir, "en",
             "P0133 O2 sensor circuit slow response\n"
             "p0171 System too lean\n"
             "P0300\n"
             "P0301 \n"
             "P0133 second line never used\n"
             "U0100 Lost communication\n");
  TOBDCodeTexts texts;
  texts.LoadOBDErrorCodes(dir.Path(), "en");
  struct TCase {
    const char* Code;
    bool Formatted;
    const char* Text;
  };
  const TCase cases[] = {
      {"P0133", true, "P0133 (O2 sensor circuit slow response)"},
      {"P0133", false, "P0133 O2 sensor circuit slow response"},
      {"p0133", true, "P0133 (O2 sensor circuit slow response)"},
      {"P0171", false, "P0171 System too lean"},  // the line's code compared upper-cased
      {"u0100", false, "U0100 Lost communication"},
      {"P0300", true, "P0300"},  // a line with the code only
      {"P0301", true, "P0301"},
      {"P0420", true, "P0420"},  // no description
      {"p0420", false, "P0420"},
      {"P4133", true, "P4133"},  // no code: unchanged
      {"p4133", true, "p4133"},
      {"P013", true, "P013"},
      {"P01333", true, "P01333"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + (c.Formatted ? " formatted" : ""));
    EXPECT_EQ(texts.ExplainOBDErrorCode(c.Code, c.Formatted), c.Text);
  }
}

}  // namespace
}  // namespace trel
