/*
 * Checks read_payments_file against real files in a temporary folder: the bytes come back
 * unchanged, the cap is inclusive, and an oversized or absent file gives its own sentence.
 */
#include "trade/payments_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using platform::testing::TempFolder;

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(PaymentsFile, GivesTheNameAndEveryByteAndRefusesAFileOverFiftyMebibytes) {
  TempFolder temp;
  const auto csv = temp.path() / "payments.csv";
  // The length is given because a plain C string would stop before the zero byte: five for
  // "Date,", two for the accented letter, the newline and the zero make 9.
  write_bytes(csv, std::string("Date,\xC3\xA9\n\0", 9));
  auto read = read_payments_file(csv);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->name, "payments.csv");
  EXPECT_EQ(read->bytes, std::string("Date,\xC3\xA9\n\0", 9));

  const auto at_limit = temp.path() / "limit.csv";
  write_bytes(at_limit, std::string(payments_source_limit, 'a'));
  EXPECT_TRUE(read_payments_file(at_limit));
  const auto over = temp.path() / "over.csv";
  // One byte past the cap, 52,428,801, is the smallest size that must be refused.
  write_bytes(over, std::string(payments_source_limit + 1, 'a'));
  auto refused = read_payments_file(over);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), payments_too_large_message);

  auto missing = read_payments_file(temp.path() / "absent.csv");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "The file could not be opened.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
