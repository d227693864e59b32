// The statement reader's page tests read real text layers: VATSA statements
// drawn by reportlab at the table's column places, read here by the PDF text
// reader, and kept as ui/src/statements/testing/drawn-statements.json. The
// test fails when the file and the reader's reading differ, and writes the
// file anew when run with LEDVIK_WRITE_GENERATED=1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/pdf_text/pdf_text.hpp"

namespace ledvik::vat_desk {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

std::vector<std::uint8_t> drawn(const fs::path& folder, const std::string& kind) {
  const fs::path out = folder / (kind + ".pdf");
  const std::string command = std::string(LEDVIK_PYTHON) + " " + LEDVIK_SOURCE_DIR +
                              "/apps/vat-desk/testing/draw_statements.py " + kind + " " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DrawnStatements, TheKeptReadingsAreTheReadersOwn) {
  const fs::path folder = fs::temp_directory_path() / ("ledvik-drawn-statements-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::string expected = "{\n";
  const std::vector<std::string> kinds = {"complex", "scanned", "short"};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i]);
    const std::vector<std::uint8_t> bytes = drawn(folder, kinds[i]);
    ASSERT_FALSE(bytes.empty());
    auto read = pdf_text::read_pdf_text(bytes);
    ASSERT_TRUE(read) << read.error();
    auto text = json::to_compact_text(pdf_text::pdf_text_value(*read));
    ASSERT_TRUE(text) << text.error();
    expected += "  \"" + kinds[i] + "\": " + *text + (i + 1 < kinds.size() ? ",\n" : "\n");
  }
  expected += "}\n";
  fs::remove_all(folder);

  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / "apps/vat-desk/ui/src/statements/testing/drawn-statements.json";
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), expected) << file;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::vat_desk
