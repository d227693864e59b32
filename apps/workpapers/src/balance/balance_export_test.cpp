/*
 * Runs write_balance_export against real files in temporary folders, and export_file_name on plain
 * strings. The table test puts "previous" at the target before the call, so a refusal can be told
 * from a write by reading the file back. The later tests take the edges the table leaves out: a
 * proposed name too long in bytes, the exact size limit and a target that cannot be replaced.
 */
#include "balance/balance_export.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

const std::string xlsx = std::string("PK\x03\x04", 4) + "workbook";
const std::string pdf = "%PDF-1.7\n";

TEST(BalanceExport, ChecksTheNameAndBytesBeforeWritingAndLeavesTheTargetOnFailure) {
  struct Case {
    std::string name;
    std::string file;
    std::string format;
    std::string bytes;
    std::string message;  // empty: written
  };
  // The short byte strings each stop one byte before the signature ends: "%PDF" lacks the "-" and
  // "PK\x03" lacks the fourth byte. The long name is 230 + 5 = 235 bytes, which the file system
  // takes for "previous" but which the export refuses.
  const std::vector<Case> cases{
      {"a workbook", "Book.xlsx", "xlsx", xlsx, ""},
      {"the extension in capitals", "Book.XLSX", "xlsx", xlsx, ""},
      {"a PDF", "Letter.Pdf", "pdf", pdf, ""},
      {"an xls name for a workbook", "Book.xls", "xlsx", xlsx, std::string(export_extension_message)},
      {"no extension", "Book", "xlsx", xlsx, std::string(export_extension_message)},
      {"a dot file only", ".xlsx", "xlsx", xlsx, std::string(export_extension_message)},
      {"a PDF name for a workbook", "Book.pdf", "xlsx", xlsx, std::string(export_extension_message)},
      {"four bytes of %PDF", "Letter.pdf", "pdf", "%PDF", std::string(export_format_message)},
      {"workbook bytes that are no zip", "Book.xlsx", "xlsx", "PK\x03", std::string(export_format_message)},
      {"PDF bytes for a workbook", "Book.xlsx", "xlsx", pdf, std::string(export_format_message)},
      {"a name leaving no room for its temporary file", std::string(230, 'b') + ".xlsx", "xlsx", xlsx,
       std::string(papers::name_too_long_message)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path target = folder.path() / c.file;
    write_text(target, "previous");
    auto written = write_balance_export(target, c.format, c.bytes);
    if (c.message.empty()) {
      ASSERT_TRUE(written) << written.error();
      EXPECT_EQ(read_text(target), c.bytes);
    } else {
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error(), c.message);
      EXPECT_EQ(read_text(target), "previous");
    }
    // One entry means that no temporary file stays beside the target, after a write or after a
    // refusal.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
  }
}

TEST(BalanceExport, AProposedNameTooManyBytesForAFileIsRefusedInWords) {
  std::string euros;
  // 100 characters are within the 150 kept, so the stem is not cut and the refusal comes from its
  // bytes. The 150 one-byte letters below make 154 bytes with ".pdf" and pass.
  for (int i = 0; i < 100; ++i) euros += "\xE2\x82\xAC";  // 100 characters, 300 bytes
  auto refused = export_file_name(euros + ".xlsx", "Working paper");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), papers::name_too_long_message);
  auto kept = export_file_name(std::string(150, 'b') + ".pdf", "Working paper");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->file_name, std::string(150, 'b') + ".pdf");
}

TEST(BalanceExport, TheSizeLimitIsFiveHundredAndTwelveMebibytes) {
  TempFolder folder;
  std::string bytes(export_size_limit + 1, '\0');
  // With a zip signature in front, size is the one reason left to refuse these bytes.
  bytes.replace(0, 4, "PK\x03\x04", 4);
  const fs::path target = folder.path() / "Book.xlsx";
  auto over = write_balance_export(target, "xlsx", bytes);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), export_too_large_message);
  EXPECT_FALSE(fs::exists(target));
  // One byte less is exactly 536,870,912, which shows that the limit itself is allowed.
  bytes.pop_back();
  auto at_limit = write_balance_export(target, "xlsx", bytes);
  ASSERT_TRUE(at_limit) << at_limit.error();
  EXPECT_EQ(fs::file_size(target), export_size_limit);
}

TEST(BalanceExport, AFailedWriteLeavesTheTargetAsItWas) {
  TempFolder folder;
  const fs::path target = folder.path() / "Book.xlsx";
  // The system's wording may differ, so the test asks just for some error text.
  fs::create_directory(target);  // a folder where the file should go
  auto written = write_balance_export(target, "xlsx", xlsx);
  ASSERT_FALSE(written);
  EXPECT_FALSE(written.error().empty());
  EXPECT_TRUE(fs::is_directory(target));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
