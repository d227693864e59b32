/*
 * Runs the path, read and digest checks against real files in a fresh temporary folder, and the
 * confirmation and caption rules on values built in memory. Path refusals and source refusals have
 * different errors, and the file tests lean on that: which error comes back shows whether the path
 * test or a later check stopped the call. The confirmation table starts from one plain source and
 * layout that need no confirmation, then changes them case by case.
 */
#include "publication/source_access.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using namespace ledvik::ledger_source;

namespace fs = std::filesystem;

class SourceAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and is
    // read back afterwards as the folder's name.
    char pattern[] = "/tmp/ledvik-source-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path put(std::string_view name, std::string_view bytes) {
    const fs::path p = folder_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path folder_;
};

TEST_F(SourceAccessTest, RefusesAParentComponentBeforeOpeningAnything) {
  // Either slash separates, even when mixed: the last path splits into an empty part, clients,
  // ".." and gl.csv. Were a path opened first, a missing file would give source_changed instead.
  for (std::string_view path : {"/clients/../ledger.xlsx", "..", "../ledger.csv", "/clients/..", "C:\\clients\\..\\gl.csv",
                                "/clients\\../gl.csv"}) {
    SCOPED_TRACE(path);
    auto r = read_permitted_source(path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), path_not_permitted());
  }
}

// The file calls would end the path at the NUL and open what stands before it.
TEST_F(SourceAccessTest, RefusesANulCharacterBeforeOpeningAnything) {
  const fs::path real = put("passwd", "root:x:0:0\n");
  // The explicit length 5 keeps the NUL and the four characters after it; a plain literal would
  // end at once. The NUL stands in the middle, at the end and at the front.
  for (const std::string& path : {real.string() + std::string("\0.csv", 5), real.string() + std::string(1, '\0'),
                                  std::string(1, '\0') + real.string()}) {
    SCOPED_TRACE(path);
    auto r = read_permitted_source(path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), path_not_permitted());
    // "00" could not match a digest either, so this error shows that the path is judged before the
    // digest.
    EXPECT_EQ(verify_source_digest(path, "00").error(), path_not_permitted());
  }
}

// Full stops inside a folder or file name make an ordinary path.
TEST_F(SourceAccessTest, DoubleFullStopsInsideANameAreAnOrdinaryPath) {
  fs::create_directory(folder_ / "Acme Pty.. Ltd");
  for (std::string_view name : {"Acme Pty.. Ltd/ledger..2024.csv", "ledger..csv", "...csv", "..ledger.csv"}) {
    SCOPED_TRACE(name);
    const fs::path p = put(name, "Date,Debit\n");
    auto read = read_permitted_source(p.string());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, "Date,Debit\n");
    auto digest = core::source_sha256_hex(*read);
    ASSERT_TRUE(digest);
    EXPECT_TRUE(verify_source_digest(p.string(), *digest));
  }
  // The dotted folder passes the path test, and the missing file is what refuses the call.
  EXPECT_EQ(read_permitted_source((folder_ / "Acme Pty.. Ltd" / "missing.csv").string()).error(), source_changed());
}

TEST_F(SourceAccessTest, ReadsUpToTheLimitAndNoMore) {
  // The limit is inclusive: 52428800 bytes are read whole, and one more byte is refused, not cut
  // off.
  const std::string at_limit(max_source_bytes, 'a');
  const fs::path exact = put("exact.csv", at_limit);
  auto read = read_permitted_source(exact.string());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), max_source_bytes);
  const fs::path over = put("over.csv", at_limit + "b");
  auto refused = read_permitted_source(over.string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), source_changed());
}

TEST_F(SourceAccessTest, EveryOtherTroubleReadsAsAChangedSource) {
  const fs::path fifo = folder_ / "pipe.csv";
  // Opening a FIFO that has no writer normally waits for one, so a reader that opened it plainly
  // would hang this test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder_ / "folder.csv");
  for (const fs::path& p : {folder_ / "missing.csv", fifo, folder_ / "folder.csv"}) {
    SCOPED_TRACE(p.string());
    auto r = read_permitted_source(p.string());  // a FIFO must not block
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), source_changed());
  }
}

TEST_F(SourceAccessTest, DigestMustMatchExactly) {
  const fs::path source = put("gl.csv", "Date,Amount\n");
  const std::string digest = *core::source_sha256_hex(std::string_view("Date,Amount\n"));
  EXPECT_TRUE(verify_source_digest(source.string(), digest));
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The comparison is on exact text: upper-case digits, 63 digits in place of 64, and no digits
  // must each fail.
  for (const std::string& wrong : {upper, digest.substr(1), std::string()}) {
    auto r = verify_source_digest(source.string(), wrong);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), source_changed());
  }
  put("gl.csv", "Date,Amount\n1,2\n");  // saved again after it was opened
  auto changed = verify_source_digest(source.string(), digest);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().code, "SOURCE_CHANGED");
  EXPECT_EQ(changed.error().message,
            "The source workbook changed or cannot be read. Reopen it and review the layout and row decisions "
            "before saving. Your prior outputs are untouched.");
}

TEST(SourceAccess, AmountCaptionIsExact) {
  EXPECT_TRUE(is_amount_caption(" Amount\t"));
  EXPECT_FALSE(is_amount_caption("amount"));
  EXPECT_FALSE(is_amount_caption("Amounts"));
}

SourceSheet sheet_of(std::string name, const std::vector<std::vector<std::string>>& rows) {
  SourceSheet sheet(std::move(name), SourceSheetVisibility::visible);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    sheet.begin_row(static_cast<std::uint32_t>(r + 1));
    for (const std::string& text : rows[r]) sheet.add_cell(text);
  }
  return sheet;
}

TEST(SourceAccess, NativeConfirmationIsNeededForSourcesAFreshReadingMustProve) {
  using R = AssignmentRole;
  OpenedSource plain;
  plain.sheets.push_back(sheet_of("GL", {{"Date", "Debit"}, {"2025-01-01", "1.00"}}));
  // This sheet is in the source of every case, yet matters just where the mapping names it; the
  // flat layout names GL.
  plain.sheets.push_back(sheet_of("Totals", {{"Account Code", "Account Name", "Reporting Period", "Debit Total",
                                              "Credit Total"},
                                             {"1000", "Bank", "2024-02", "100.00", "0.00"}}));
  OpenedSource flagged = plain;
  flagged.inspection_only = true;
  OpenedSource unproved = plain;
  // A default inspection holds no proof, which is the unproved case. The proved source starts as a
  // copy but then gets its own inspection, so the shared one here is left as it was.
  unproved.legacy_inspection = std::make_shared<LegacyInspection>();
  OpenedSource proved = unproved;
  auto with_proof = std::make_shared<LegacyInspection>();
  with_proof->proof.emplace();
  proved.legacy_inspection = with_proof;
  // Set to show that a proof outranks the mark.
  proved.inspection_only = true;

  LayoutMapping flat;
  flat.sheet_name = "GL";
  flat.columns = {{0, R::date}, {1, R::debit}};
  // Copies the flat layout and applies one change, so a case differs from the plain one in a
  // single point.
  auto with = [&](auto change) {
    LayoutMapping m = flat;
    change(m);
    return m;
  };
  struct Case {
    const char* name;
    const OpenedSource& source;
    LayoutMapping mapping;
    bool expected;
  };
  const Case cases[] = {
      {"a plain workbook and layout", plain, flat, false},
      {"inspection only, without an inspection", flagged, flat, true},
      {"a legacy inspection without a proof", unproved, flat, true},
      {"a proved legacy inspection, inspection mark aside", proved, flat, false},
      {"a signed amount column", plain, with([](LayoutMapping& m) { m.columns[1].role = R::signedAmount; }), true},
      {"a side indicator column", plain, with([](LayoutMapping& m) { m.columns.push_back({2, R::sideIndicator}); }),
       true},
      {"included sheets", plain, with([](LayoutMapping& m) { m.included_sheets.push_back({"More", 0, false}); }),
       true},
      {"a sheet of summary account totals", plain, with([](LayoutMapping& m) { m.sheet_name = "Totals"; }), true},
      {"a sheet the book lacks", plain, with([](LayoutMapping& m) { m.sheet_name = "Missing"; }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(needs_native_confirmation(c.source, c.mapping), c.expected);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
