/*
 * Checks the folder routines against real files in a temporary folder. The fixture tests build a
 * tree under a company folder with write_text or sized_file, call a routine directly, and compare
 * its returned value or its exact error text. Where a refusal must leave the folder alone, they
 * look at the files again afterwards. googletest builds a new fixture for each test, so no files
 * carry over from one test to the next. The last test needs no folder and passes in bare paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "storage/company_folders.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::read_text;
using platform::testing::write_text;

// A file of `size` bytes without holding them (a sparse file).
void sized_file(const fs::path& path, std::uint64_t size) {
  fs::create_directories(path.parent_path());
  // resize_file needs an existing file, so the stream creates it first. The temporary stream is
  // closed at the end of this statement, before the resize.
  std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
  fs::resize_file(path, size);
}

std::string sha_of(std::string_view bytes) { return core::source_sha256_hex(bytes).value(); }

class CompanyFolder : public ::testing::Test {
 protected:
  [[nodiscard]] fs::path data() const { return temp.path() / "data"; }
  [[nodiscard]] fs::path company() const { return data() / "entities" / "ent-1"; }
  // Every path below the company folder with its bytes.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> tree() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(company())) {
      // is_regular_file follows links, so the is_symlink test keeps a linked file's bytes out.
      // Folders and links are recorded with empty text, and the iterator does not descend into
      // linked folders by default.
      out.emplace_back(e.path().string(), e.is_regular_file() && !e.is_symlink() ? read_text(e.path()) : "");
    }
    return out;
  }
  // Gives "listed" on success, so a listing that should have been refused shows up as a plain text
  // mismatch instead of a read of an error that is not there.
  static std::string error_of(const Result<std::vector<RetainedFile>>& r) { return r ? "listed" : r.error(); }

  TempFolder temp;
};

TEST_F(CompanyFolder, OnlyTheDocumentIsAnEmptyInventory) {
  write_text(company() / "document.json", "{}");
  EXPECT_EQ(collect_retained_files(company()).value(), std::vector<RetainedFile>{});
}

TEST_F(CompanyFolder, InventoryEntries) {
  write_text(company() / "document.json", "{}");
  write_text(company() / "document.json.bak", "[]");
  write_text(company() / "evidence" / "Returned-Sheet.PDF", "%PDF");
  write_text(company() / "evidence" / "photo.jpg", "jpg");
  write_text(company() / "evidence" / "document.json", "nested");
  write_text(company() / "notes", "n");
  write_text(company() / ".hidden", "h");
  // The order is by byte value: '.' sorts before the letters, and the capital R of
  // Returned-Sheet.PDF before the small d of document.json. The root document.json is absent while
  // the nested one is listed, .PDF matches whatever its case, the .bak copy still counts as JSON,
  // and .jpg falls back to the general type.
  const std::vector<RetainedFile> expected = {
      {".hidden", "application/octet-stream", sha_of("h"), 1},
      {"document.json.bak", "application/json", sha_of("[]"), 2},
      {"evidence/Returned-Sheet.PDF", "application/pdf", sha_of("%PDF"), 4},
      {"evidence/document.json", "application/json", sha_of("nested"), 6},
      {"evidence/photo.jpg", "application/octet-stream", sha_of("jpg"), 3},
      {"notes", "application/octet-stream", sha_of("n"), 1},
  };
  EXPECT_EQ(collect_retained_files(company()).value(), expected);
}

TEST_F(CompanyFolder, SizeLimits) {
  const std::string sixty = "Company files exceed the 60 MiB Excel-retention limit. The company was not removed.";
  // Exactly 60 * 1024 * 1024 = 62,914,560 bytes still passes, so the limit is inclusive; one byte
  // more is refused below.
  sized_file(company() / "evidence" / "a.pdf", max_retained_bytes);
  auto listed = collect_retained_files(company());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->at(0).size_bytes, 62'914'560u);
  sized_file(company() / "evidence" / "a.pdf", max_retained_bytes + 1);
  EXPECT_EQ(error_of(collect_retained_files(company())), sixty);
  fs::remove(company() / "evidence" / "a.pdf");
  sized_file(company() / "evidence" / "a.pdf", 40u << 20);
  EXPECT_TRUE(collect_retained_files(company()));
  // One file of 40 MiB fits, but two make 80 MiB. Neither is too large alone, so this refusal
  // shows that the limit applies to the sum.
  sized_file(company() / "evidence" / "b.pdf", 40u << 20);
  EXPECT_EQ(error_of(collect_retained_files(company())), sixty);
}

TEST_F(CompanyFolder, FileCountLimit) {
  // The files are empty, so the size limit plays no part and the count alone decides: 10,000 pass
  // and the next one is refused.
  for (int i = 0; i < 10'000; ++i) write_text(company() / "evidence" / ("f" + std::to_string(i)), "");
  auto listed = collect_retained_files(company());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 10'000u);
  write_text(company() / "evidence" / "one-more", "");
  EXPECT_EQ(error_of(collect_retained_files(company())),
            "The company contains too many files for one safe Excel backup.");
}

TEST_F(CompanyFolder, NestingLimit) {
  fs::path deep = company();
  // Builds d1/d2/.../d8, so f.pdf lies in a folder at level 8, the deepest allowed. Adding d9
  // below it makes level 9, which both walks refuse.
  for (int level = 1; level <= 8; ++level) deep /= "d" + std::to_string(level);
  write_text(deep / "f.pdf", "x");
  auto listed = collect_retained_files(company());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->at(0).relative_path, "d1/d2/d3/d4/d5/d6/d7/d8/f.pdf");
  write_text(deep / "d9" / "g.pdf", "y");
  EXPECT_EQ(error_of(collect_retained_files(company())),
            "The company folder is nested too deeply for a safe Excel backup.");
  EXPECT_EQ(strip_stored_files(company()).error(), "The company folder is nested too deeply to strip safely.");
  // f.pdf is within the limit and could have been deleted, so its survival shows that the strip
  // checks the whole tree before it removes anything.
  EXPECT_TRUE(fs::exists(deep / "f.pdf"));
}

TEST_F(CompanyFolder, LinksStopEverythingAndChangeNothing) {
  write_text(company() / "evidence" / "a.pdf", "a");
  write_text(temp.path() / "outside" / "x.pdf", "x");
  // One link sits beside a.pdf in the evidence folder and the other in the company folder itself.
  // Comparing the tree before and after shows that a.pdf is still there, whichever entry the strip
  // meets first.
  for (const fs::path& link : {company() / "evidence" / "z-link", company() / "a-link"}) {
    fs::create_directory_symlink(temp.path() / "outside", link);
    const auto before = tree();
    EXPECT_EQ(error_of(collect_retained_files(company())),
              "A company archive entry is a symbolic link; the company was not removed.");
    EXPECT_EQ(strip_stored_files(company()).error(), "A company archive entry is a symbolic link; no files were deleted.");
    EXPECT_EQ(tree(), before);
    // Removes the link itself, not its target, so the second round meets just its own link.
    fs::remove(link);
  }
  EXPECT_EQ(read_text(temp.path() / "outside" / "x.pdf"), "x");
}

TEST_F(CompanyFolder, StripKeepsDocumentsAndDeletesEvidence) {
  write_text(company() / "document.json", "{}");
  write_text(company() / "document.json.bak", "{}");
  write_text(company() / "document.json.corrupt", "{x");
  write_text(company() / "sub" / "document.json", "{}");
  write_text(company() / "export.JSON", "{}");
  write_text(company() / "evidence" / "w1.pdf", "12345");
  write_text(company() / "evidence" / "w1.jpg", "123");
  write_text(company() / "evidence" / "w2.PNG", "12");
  // This replaces all the permission bits, leaving the file readable by its owner and writable by
  // nobody. The strip must still delete it and count its 2 bytes.
  fs::permissions(company() / "evidence" / "w2.PNG", fs::perms::owner_read);
  auto summary = strip_stored_files(company());
  ASSERT_TRUE(summary) << summary.error();
  // Three files go: w1.pdf with 5 bytes, w1.jpg with 3 and w2.PNG with 2, which makes 10.
  EXPECT_EQ(*summary, (StoredFileCleanupSummary{3, 10}));
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(company())) {
    left.push_back(e.path().lexically_relative(company()).string());
  }
  // Directory iteration has no set order, so the names are sorted before the comparison. The
  // emptied evidence folder stays, and export.JSON is kept because its extension matches in any
  // case.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"document.json", "document.json.bak", "document.json.corrupt", "evidence",
                                            "export.JSON", "sub", "sub/document.json"}));
}

TEST_F(CompanyFolder, ResolvingTheFolder) {
  fs::create_directories(data() / "entities");
  auto missing = resolve_company_folder(data(), "ent-9");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Cannot inspect the company folder: No such file or directory");
  write_text(data() / "entities" / "ent-2", "file");
  EXPECT_EQ(resolve_company_folder(data(), "ent-2").error(),
            "The company folder is not a regular directory; no company data was changed.");
  fs::create_directories(company());
  EXPECT_EQ(resolve_company_folder(data(), "ent-1").value(), company());
  fs::remove_all(data() / "entities");
  fs::create_directories(temp.path() / "other");
  // The link leads to a real directory, yet it is refused for being a link. No ent-1 exists behind
  // it, so the error about the entities folder also shows that this folder is checked before the
  // company's own.
  fs::create_directory_symlink(temp.path() / "other", data() / "entities");
  EXPECT_EQ(resolve_company_folder(data(), "ent-1").error(),
            "The Diesel entities folder is not a regular directory; no company data was changed.");
}

TEST(RetainedPaths, PortableOrRefused) {
  EXPECT_EQ(portable_relative_path("evidence/a.pdf").value(), "evidence/a.pdf");
  EXPECT_EQ(portable_relative_path("a/../b").error(), "A company archive filename is not safely portable.");
  EXPECT_EQ(portable_relative_path("/etc/passwd").error(), "A company archive filename is not safely portable.");
  EXPECT_EQ(portable_relative_path("a\\b").error(), "A company archive filename is not safely portable.");
  // A lone E9 byte opens a three-byte UTF-8 sequence that never follows, so the name is not valid
  // UTF-8.
  EXPECT_EQ(portable_relative_path("caf\xE9").error(), "A company archive filename is not valid UTF-8.");
  EXPECT_EQ(retained_file_mime_type("page.HTML"), "text/html");
  // std::filesystem treats a name that is just a leading dot and text as having no extension, so
  // .json gets the general type.
  EXPECT_EQ(retained_file_mime_type(".json"), "application/octet-stream");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
