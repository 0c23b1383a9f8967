// The documentation the build puts beside the program (docs/ into bin/Docs):
// what Documentation > Manuals and Schemas open has to be there for every
// language the manual is written in, with every sheet and picture a page
// names, or the fitter gets a warning or a page without its pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace trel::test {
namespace {

const std::filesystem::path kDocs = std::filesystem::path(TREL_RUNTIME_DIR) / "Docs";
const char* const kLanguages[] = {"en", "de", "pl"};

std::string ReadWhole(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShippedDocsTest, EachManualPageFindsWhatItNames) {
  // Links within the page (#...) and to the web (scheme:...) are left out.
  const std::regex reference(R"re((?:src|href)="([^"#:]+)")re");
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    const std::filesystem::path page = kDocs / "manual" / language / "index.html";
    const std::string html = ReadWhole(page);
    ASSERT_FALSE(html.empty()) << page;
    int pictures = 0;
    for (std::sregex_iterator it(html.begin(), html.end(), reference), end; it != end; ++it) {
      const std::string target = (*it)[1];
      EXPECT_TRUE(std::filesystem::is_regular_file(page.parent_path() / target)) << target;
      if (target.ends_with(".png")) ++pictures;
    }
    EXPECT_GT(pictures, 0) << "the pages show the window";
  }
}

TEST(ShippedDocsTest, EachLanguageHasBothSchemasAsWholePdfFiles) {
  for (const char* language : kLanguages) {
    for (const char* kind : {"_schema.pdf", "_schemaAdapter.pdf"}) {
      const std::string name = std::string("_") + language + kind;
      const std::string pdf = ReadWhole(kDocs / name);
      ASSERT_FALSE(pdf.empty()) << name;
      EXPECT_TRUE(pdf.starts_with("%PDF-")) << name;
      EXPECT_TRUE(pdf.ends_with("%%EOF\n")) << name;
    }
  }
}

}  // namespace
}  // namespace trel::test
