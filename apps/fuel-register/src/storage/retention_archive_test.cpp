/*
 * Pins down how a saved retention workbook is turned back into a document and a file list, and the
 * exact text of the refusals on the way. One group of tests builds small workbooks from rows and
 * hands their bytes straight to read_backup_archives, so a case can spoil single cells. A fixture
 * then writes workbooks to a scratch folder and goes through verify_saved_company_backup, which
 * also wants the right path, size and digest. The last test reads a stored workbook and compares
 * it with a separately stored document.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "storage/backup_workbook_fixtures.hpp"
#include "storage/retention_archive.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace it = import::testing;

using testing_fixture::C;
using testing_fixture::n;
using testing_fixture::Rows;
using testing_fixture::workbook;

const std::vector<C> data_headers = {{"Chunk"}, {"Chunk count"}, {"JSON"}};
// The order counts for FileArchiveRefusals, which spoils cells by position: 3 is the MIME type, 4
// the digest, 5 the size and 7 the chunk count.
const std::vector<C> file_headers = {{"Stored path"}, {"Evidence ID"}, {"Original filename"},
                                     {"MIME type"},   {"SHA-256"},     {"Size bytes"},
                                     {"Chunk"},       {"Chunk count"}, {"Base64"}};

std::string sha(std::string_view bytes) { return *core::source_sha256_hex(bytes); }
std::string b64(std::string_view bytes) {
  return platform::encode_base64(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                               bytes.size()));
}

// A file row: path, MIME, digest, size, chunk, count and Base64.
std::vector<C> file_row(const std::string& path, const std::string& content, C chunk, C count,
                        const std::string& base64) {
  return {{path}, {"ev-1"}, {"w.pdf"}, {"application/pdf"}, {sha(content)}, n(std::to_string(content.size())),
          chunk,  count,    {base64}};
}

// An empty argument leaves the header row alone, which is a sheet without chunks; Rows{} has no
// header either and gets a different refusal.
Rows document_rows(const std::vector<std::vector<C>>& data) {
  Rows rows = {data_headers};
  rows.insert(rows.end(), data.begin(), data.end());
  return rows;
}

// The guide comes first and the document's sheet last, so a reader that took the first sheet for
// the document would fail here.
Result<BackupArchives> read(const Rows& data, const Rows& files) {
  const it::Bytes bytes = workbook({{"Archive Guide", {{{"Field"}, {"Value"}}}},
                                    {"Evidence File Archive", files},
                                    {"Full Data Archive", data}});
  return read_backup_archives(bytes);
}

const Rows no_files = {file_headers};

TEST(BackupArchives, ChunkCellsAndJoinedDocument) {
  struct Case {
    C first, second, third;
    bool valid;
  };
  // In the first case 3.0 counts as the whole number 3, but the text "1.0" in the last is refused,
  // since text may hold only digits after an optional plus. That also rules out "+-1", "-1" and
  // the empty cell.
  const std::vector<Case> cases = {
      {{"1"}, {"+2"}, n("3.0"), true},  {n("1"), n("2"), n("3"), true},   {n("-1"), n("2"), n("3"), false},
      {n("1.5"), n("2"), n("3"), false}, {{""}, n("2"), n("3"), false},    {{"x"}, n("2"), n("3"), false},
      {{"+-1"}, n("2"), n("3"), false}, {{"-1"}, n("2"), n("3"), false}, {{"1.0"}, n("2"), n("3"), false},
  };
  for (const Case& c : cases) {
    // The rows arrive as chunks 3, 1, 2. Joined by number they give {"a": then [1, then 3]}, which
    // is {"a":[1,3]}; joined in row order the text would not parse.
    auto got = read(document_rows({{c.third, n("3"), {"3]}"}}, {c.first, n("3"), {"{\"a\":"}}, {c.second, {"3"}, {"[1,"}}}),
                    no_files);
    if (c.valid) {
      ASSERT_TRUE(got) << c.first.value << " " << got.error();
      EXPECT_EQ(*json::to_compact_text(got->document), "{\"a\":[1,3]}");
      EXPECT_TRUE(got->files.empty());
    } else {
      ASSERT_FALSE(got) << c.first.value;
      EXPECT_EQ(got.error(), "A full-data archive row has an invalid chunk number.") << c.first.value;
    }
  }
}

TEST(BackupArchives, FullDataArchiveRefusals) {
  struct Case {
    Rows data;
    std::string expected;
  };
  // A count of 0 is a valid whole number, so it passes the cell check and fails as incomplete,
  // while 1.5 fails on the cell itself. One chunk that claims a count of 2 is incomplete too. The
  // repeated key "a" is refused instead of letting one value win.
  const std::vector<Case> cases = {
      {document_rows({}), "The Full Data Archive worksheet has no chunks."},
      {document_rows({{n("1"), n("2"), {"{}"}}}), "The Full Data Archive worksheet has incomplete chunks."},
      {document_rows({{n("1"), n("0"), {"{}"}}}), "The Full Data Archive worksheet has incomplete chunks."},
      {document_rows({{n("1"), n("1.5"), {"{}"}}}), "A full-data archive row has an invalid chunk count."},
      {document_rows({{n("1"), n("1")}}), "A full-data archive row is missing JSON."},
      {document_rows({{n("1"), n("1"), {"{\"a\":1,\"a\":2}"}}}),
       "The Full Data Archive worksheet contains invalid JSON: "},
      {Rows{{{"Chunk"}, {"JSON"}}, {n("1"), {"{}"}}}, "The Full Data Archive worksheet is missing 'Chunk count'."},
      {Rows{{{"Chunk"}, {"Chunk count"}, {"JSON"}, {"JSON"}}},
       "The Full Data Archive worksheet contains more than one 'JSON' column."},
      {Rows{}, "The Full Data Archive worksheet is empty."},
  };
  for (const Case& c : cases) {
    auto got = read(c.data, no_files);
    ASSERT_FALSE(got) << c.expected;
    // A trailing space marks a text that goes on with a more detailed reason. rfind from position
    // 0 can match only at the start, so just the fixed part is compared.
    if (c.expected.back() == ' ') {
      EXPECT_EQ(got.error().rfind(c.expected, 0), 0u) << got.error();
    } else {
      EXPECT_EQ(got.error(), c.expected);
    }
  }
  const it::Bytes without = workbook({{"Evidence File Archive", no_files}});
  auto got = read_backup_archives(without);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().rfind("Cannot read the Full Data Archive worksheet: ", 0), 0u) << got.error();
  const it::Bytes text = it::to_bytes("not a workbook at all");
  EXPECT_EQ(read_backup_archives(text).error().rfind("The saved company backup is not a readable XLSX workbook: ", 0),
            0u);
}

const Rows one_document = document_rows({{n("1"), n("1"), {"{}"}}});

TEST(BackupArchives, FileRowsOutOfOrderAreJoinedInChunkOrder) {
  const std::string content = "PDF bytes that span three Base64 chunks!";
  const std::string all = b64(content);
  // The 40 bytes become 56 Base64 characters, cut into 8, 8 and 40. Cuts at multiples of 4 keep
  // whole groups, 6 bytes in each of the first two parts.
  const std::string p1 = all.substr(0, 8), p2 = all.substr(8, 8), p3 = all.substr(16);
  // The chunks come as 3, 1, 2, and the count is given once as the text +3, which must agree with
  // the plain 3 in the other rows of that file.
  auto got = read(one_document, {file_headers, file_row("evidence/w.pdf", content, n("3"), n("3"), p3),
                                 file_row("evidence/w.pdf", content, {"1"}, n("3"), p1),
                                 file_row("evidence/w.pdf", content, n("2"), {"+3"}, p2),
                                 file_row("document.json.bak", "{}", n("1"), n("1"), b64("{}"))});
  ASSERT_TRUE(got) << got.error();
  // Four rows make two files, and they are not sorted: by name, document.json.bak would come
  // first.
  ASSERT_EQ(got->files.size(), 2u);
  EXPECT_EQ(got->files[0], (RetainedFile{"evidence/w.pdf", "application/pdf", sha(content), content.size()}));
  EXPECT_EQ(got->files[1].relative_path, "document.json.bak");
}

TEST(BackupArchives, FileArchiveRefusals) {
  const std::string content = "0123456789abcdef";
  const std::string all = b64(content);
  const std::string p1 = all.substr(0, 8), p2 = all.substr(8, 8), p3 = all.substr(16);
  // Claims a count of 3, so a row that carries the whole Base64 in one chunk must set its count
  // cell to 1 to reach the later checks.
  auto row = [&](C chunk, const std::string& part) { return file_row("evidence/w.pdf", content, chunk, n("3"), part); };
  // The content is 16 bytes against a claimed 99; the true digest stays, so size is the only
  // mismatch.
  std::vector<C> wrong_size = row(n("1"), all);
  wrong_size[5] = n("99");
  wrong_size[7] = n("1");
  std::vector<C> wrong_sha = row(n("1"), all);
  wrong_sha[4] = {sha("other")};
  wrong_sha[7] = n("1");
  // The count stays at 3 with a single row, yet the digest is what gets reported: the cells of a
  // row are checked before its chunks are joined.
  std::vector<C> upper_sha = row(n("1"), all);
  upper_sha[4] = {std::string(64, 'A')};
  // All three chunks are present in its case; the differing MIME type alone makes the set
  // inconsistent.
  std::vector<C> mixed = row(n("2"), p2);
  mixed[3] = {"text/plain"};
  std::vector<C> bad64 = row(n("1"), "!!!!");
  bad64[7] = n("1");
  struct Case {
    Rows files;
    std::string expected;
  };
  // An empty path and an unsafe one have separate refusals. In the last case Evidence ID and
  // Original filename are missing as well, but the refusal names SHA-256.
  const std::vector<Case> cases = {
      {{file_headers, row(n("1"), p1), row(n("3"), p3)},
       "The Evidence File Archive has incomplete or inconsistent chunks for 'evidence/w.pdf'."},
      {{file_headers, row(n("1"), p1), mixed, row(n("3"), p3)},
       "The Evidence File Archive has incomplete or inconsistent chunks for 'evidence/w.pdf'."},
      {{file_headers, wrong_size}, "The Evidence File Archive byte size does not match 'evidence/w.pdf'."},
      {{file_headers, wrong_sha}, "The Evidence File Archive SHA-256 does not match 'evidence/w.pdf'."},
      {{file_headers, upper_sha}, "An evidence-file archive row contains an invalid lowercase SHA-256."},
      {{file_headers, bad64}, "The Evidence File Archive contains invalid Base64 for 'evidence/w.pdf'."},
      {{file_headers, file_row("../x", content, n("1"), n("1"), all)},
       "The Evidence File Archive contains an unsafe or empty stored path."},
      {{file_headers, file_row("a//b", content, n("1"), n("1"), all)},
       "The Evidence File Archive contains an unsafe or empty stored path."},
      {{file_headers, file_row("", content, n("1"), n("1"), all)},
       "An evidence-file archive row is missing its stored path."},
      {{file_headers, file_row("a", content, n("1"), n("1"), "")}, "An evidence-file archive row is missing Base64 data."},
      {{file_headers, file_row("a", content, n("1.5"), n("1"), all)},
       "An evidence-file archive row contains an invalid chunk number."},
      {{{{"Stored path"}, {"MIME type"}}}, "The Evidence File Archive worksheet is missing 'SHA-256'."},
  };
  for (const Case& c : cases) {
    auto got = read(one_document, c.files);
    ASSERT_FALSE(got) << c.expected;
    EXPECT_EQ(got.error(), c.expected);
  }
}

// The saved file is checked before its archives are read.
class SavedBackup : public ::testing::Test {
 protected:
  SavedBackup() {
    fs::create_directories(data);
    fs::create_directories(outside);
    bytes = workbook({{"Evidence File Archive", no_files}, {"Full Data Archive", one_document}});
    text = std::string(bytes.begin(), bytes.end());
    digest = sha(text);
  }
  Result<BackupArchives> verify(const fs::path& path, std::uint64_t size, const std::string& sha256) const {
    return verify_saved_company_backup(data, path, size, sha256);
  }
  // Must stay ahead of data and outside: members are initialised in declaration order, and both of
  // those call temp.path().
  platform::testing::TempFolder temp;
  fs::path data = temp.path() / "data";
  fs::path outside = temp.path() / "backups";
  it::Bytes bytes;
  std::string text, digest;
};

TEST_F(SavedBackup, ACapitalisedExtensionIsAccepted) {
  platform::testing::write_text(outside / "Company.XLSX", text);
  auto got = verify(outside / "Company.XLSX", text.size(), digest);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*json::to_compact_text(got->document), "{}");
}

TEST_F(SavedBackup, Refusals) {
  platform::testing::write_text(outside / "b.xlsx", text);
  platform::testing::write_text(data / "inside.xlsx", text);
  // Points at a good workbook, so only the link itself can be the reason for the refusal.
  fs::create_symlink(outside / "b.xlsx", outside / "link.xlsx");
  // No writer ever opens this pipe. A plain blocking open for reading would wait for one, so a
  // check that opened it that way would hang here.
  ASSERT_EQ(::mkfifo((outside / "pipe.xlsx").c_str(), 0600), 0);
  fs::create_directories(outside / "folder.xlsx");
  platform::testing::write_text(outside / "text.xlsx", "not a zip");
  struct Case {
    fs::path path;
    std::uint64_t size;
    std::string sha, expected;
  };
  const std::uint64_t size = text.size();
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // b.xls is never created, so the extension is reported ahead of the missing file. The size
  // 104'857'601 is one byte over 100 MiB and is refused as invalid, not as a mismatch. inside.xlsx
  // has the right bytes and fails for its place alone; text.xlsx has the right size, 9, and the
  // right digest, and fails only as a package.
  const std::vector<Case> cases = {
      {"", size, digest, "A saved Excel backup path is required before removal."},
      {outside / "b.xls", size, digest, "The company backup must be a saved .xlsx workbook."},
      {outside / "b.xlsx", 0, digest, "The saved company backup has an invalid size."},
      {outside / "b.xlsx", 104'857'601, digest, "The saved company backup has an invalid size."},
      {outside / "b.xlsx", size, "abc", "The saved company backup SHA-256 is invalid."},
      {outside / "link.xlsx", size, digest, "The saved company backup must be a regular workbook file."},
      {outside / "folder.xlsx", size, digest, "The saved company backup must be a regular workbook file."},
      {outside / "pipe.xlsx", size, digest, "The saved company backup size does not match the completed export."},
      {outside / "b.xlsx", size + 1, digest, "The saved company backup size does not match the completed export."},
      {outside / "b.xlsx", size, sha("other"), "The saved company backup SHA-256 does not match the completed export."},
      {data / "inside.xlsx", size, digest, "Save the company backup outside Ledvik's application-data folder."},
      {outside / "text.xlsx", 9, sha("not a zip"), "Workbook export is not a valid XLSX package."},
      {outside / "none.xlsx", size, digest, "Cannot verify the saved company backup: "},
  };
  for (const Case& c : cases) {
    auto got = verify(c.path, c.size, c.sha);
    ASSERT_FALSE(got) << c.path;
    if (c.expected.back() == ' ') {
      EXPECT_EQ(got.error().rfind(c.expected, 0), 0u) << got.error();
    } else {
      EXPECT_EQ(got.error(), c.expected) << c.path;
    }
  }
  // Unlike the digest cell of an archive row, where capitals are refused, the digest passed in by
  // the caller may be in either case.
  EXPECT_TRUE(verify(outside / "b.xlsx", size, upper)) << "a digest in capitals is folded";
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

// A workbook the page wrote (its document's JSON text runs over two chunks
// and ends in a surrogate pair; one 40,000-byte file over two Base64
// chunks): the native reader gives back exactly what went in.
TEST(BackupArchives, ReadsWhatThePageWrote) {
  const std::filesystem::path folder = std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/fuel-register/src/storage/testdata";
  const std::string bytes = platform::testing::read_text(folder / "retention-workbook.xlsx");
  auto got = read_backup_archives(import::testing::as_bytes(bytes));
  ASSERT_TRUE(got) << got.error();
  auto expected = json::read_strict_json_value(platform::testing::read_text(folder / "retention-workbook-document.json"));
  ASSERT_TRUE(expected);
  EXPECT_TRUE(got->document == *expected);
  ASSERT_EQ(got->files.size(), 1u);
  // 40,000 bytes take 53,336 Base64 characters. The digest is written out here instead of
  // computed, so a wrong decode cannot agree with itself.
  EXPECT_EQ(got->files[0], (RetainedFile{"evidence/w01.pdf", "application/pdf", "c5e89f8fa01e2c824a619722924b775047773a3911f53f7ac5d0665c6c260e57", 40'000}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
