/*
 * Exercises the install record and the check on the installed library file, mostly through the
 * revenue kind. The tests that touch the disk each make their own temporary folder, so they can
 * run in any order; within one test the steps share that folder and build on each other. The small
 * helpers assemble JSON by hand, so that malformed records can be fed in which the writer would
 * not produce. Results are reduced to their message, with the empty text standing for success, and
 * the refusal code is checked along the way.
 */
#include "library/installed_library.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "library/builtin_libraries.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::read_text;
using platform::testing::write_text;

// The tests read, write and verify in this kind's folder; cost of sales serves as the other kind,
// whose folder must stay untouched and whose library must be refused.
const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
const StatementKindDescriptor cost_of_sales = statement_kind_descriptor(StatementKind::cost_of_sales);

// One sentence covers every kind of malformed record. A record that is well formed but carries
// another schema gets the sentence about a newer version instead, so the two must be kept apart.
constexpr std::string_view unreadable = "The record of the installed procedure library cannot be read.";

// `extra` goes in just before the closing brace, so it has to start with a comma. A member name
// already used here, such as `title`, makes a repeated member. The digest has the right length but
// names no file, which is enough because reading the record does not look for the library.
std::string record_text(std::string_view extra = "") {
  return std::string(R"({"origin": "file", "sha256": ")") + std::string(64, 'a') +
         R"(", "title": "Mine", "schemaVersion": 2)" + std::string(extra) + "}";
}

// `current` and `tail` are pasted in as raw JSON and nothing is escaped; `tail` needs its own
// leading comma.
std::string pointer_text(std::string_view schema, std::string_view current, std::string_view tail = "") {
  return "{\"schema\": \"" + std::string(schema) + "\", \"current\": " + std::string(current) + std::string(tail) +
         "}";
}

// The message of a refused read, or "" when it read.
std::string read_outcome(const fs::path& data) {
  // The result is also true when nothing is installed, so "" means "not refused" and does not by
  // itself show that a record was found.
  auto pointer = read_install_record(data, revenue);
  if (pointer) return "";
  EXPECT_EQ(pointer.error().code, "PROCEDURE_LIBRARY_REFUSED");
  return pointer.error().message;
}

TEST(InstalledLibraryRecord, FoldersAreTheKindsOwn) {
  const fs::path data = "/data";
  EXPECT_EQ(procedure_library_folder(data, cost_of_sales), "/data/procedure-libraries/costOfSales");
  EXPECT_EQ(installed_record_path(data, revenue), "/data/procedure-libraries/revenue/installed.json");
  EXPECT_EQ(installed_library_path(data, statement_kind_descriptor(StatementKind::ppe), "ab"),
            "/data/procedure-libraries/ppe/ab.json");
}

TEST(InstalledLibraryRecord, Reading) {
  TempFolder data;
  const fs::path path = installed_record_path(data.path(), revenue);
  // A missing file is a success that holds none. The outer check is for refusal, the inner one for
  // presence.
  auto none = read_install_record(data.path(), revenue);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  const std::string schema(installed_pointer_schema);
  struct Case {
    std::string name;
    std::string text;
    std::string message;  // "" reads
  };
  // Unknown members are ignored at both levels, while a repeated member is refused at both. The
  // schema is compared exactly: a difference in one letter's case is enough to count as another
  // version.
  const Case cases[] = {
      {"extra members", pointer_text(schema, record_text(R"(, "signedBy": "x")"), R"(, "later": [1, {}])"), ""},
      {"previous null", pointer_text(schema, record_text(), R"(, "previous": null)"), ""},
      {"white space around", "\n  " + pointer_text(schema, record_text()) + "\n\n", ""},
      {"repeated member", pointer_text(schema, record_text(R"(, "title": "Again")")), std::string(unreadable)},
      {"repeated top member", pointer_text(schema, record_text(), R"(, "schema": ")" + schema + "\""),
       std::string(unreadable)},
      {"no schemaVersion",
       pointer_text(schema, R"({"origin": "file", "sha256": "x", "title": "Mine"})"), std::string(unreadable)},
      {"unknown origin", pointer_text(schema, R"({"origin": "web", "sha256": "x", "title": "t", "schemaVersion": 1})"),
       std::string(unreadable)},
      {"schemaVersion too large", pointer_text(schema, record_text(R"(, "schemaVersion": 4294967296)")),
       std::string(unreadable)},
      {"no current", "{\"schema\": \"" + schema + "\"}", std::string(unreadable)},
      {"text after the value", pointer_text(schema, record_text()) + " {}", std::string(unreadable)},
      {"not JSON", "installed", std::string(unreadable)},
      {"newer schema", pointer_text("ledvik.installedProcedureLibrary.v2", record_text()),
       "The record of the installed procedure library is from a newer version of Ledvik."},
      {"schema in other case", pointer_text("ledvik.InstalledProcedureLibrary.v1", record_text()),
       "The record of the installed procedure library is from a newer version of Ledvik."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the text of the one before at the same path, so the outcome depends on
    // this text alone.
    write_text(path, c.text);
    EXPECT_EQ(read_outcome(data.path()), c.message);
  }

  // An optional member given as null reads the same as one left out, and a missing `installedOn`
  // reads as the empty text, as the second write below shows.
  write_text(path, pointer_text(schema, record_text(R"(, "installedOn": "2026-10-01", "packageId": null)")));
  auto pointer = read_install_record(data.path(), revenue);
  ASSERT_TRUE(pointer && *pointer);
  EXPECT_EQ((*pointer)->current.installed_on, "2026-10-01");
  EXPECT_FALSE((*pointer)->current.package_id);
  EXPECT_FALSE((*pointer)->previous);
  write_text(path, pointer_text(schema, record_text()));
  EXPECT_EQ((*read_install_record(data.path(), revenue))->current.installed_on, "");

  // Not a file at all.
  fs::remove(path);
  fs::create_directories(path);
  // A folder in the file's place is a refusal, not "nothing installed"; otherwise a damaged data
  // folder would quietly look like a fresh one.
  EXPECT_EQ(read_outcome(data.path()), unreadable);
}

TEST(InstalledLibraryRecord, WritingSortsTheKeysAndWritesNullForNoPrevious) {
  TempFolder data;
  const ValidatedLibrary library = *load_builtin_procedure_library(revenue);
  InstallRecord current =
      install_record_from_library(library, LibraryOrigin::File, std::string("firm.json"), "2026-10-01");
  ASSERT_TRUE(write_install_record(data.path(), revenue, {std::string(installed_pointer_schema), current, std::nullopt}));
  // The comparison is byte for byte: two-space indent, no newline at the end, and keys in byte
  // order, so `schemaVersion` comes before `sha256` because c sorts before h. The digest is taken
  // from the library, but title, package and version are literals and have to follow the built-in
  // revenue library when it changes.
  const std::string expected = "{\n  \"current\": {\n    \"declaredPublisher\": \"Ledvik (built into this app)\",\n"
                               "    \"declaredStatus\": \"proposed\",\n    \"fileName\": \"firm.json\",\n"
                               "    \"installedOn\": \"2026-10-01\",\n    \"origin\": \"file\",\n"
                               "    \"packageId\": \"ledvik-revenue-procedures\",\n    \"packageVersion\": \"2026.9.2\",\n"
                               "    \"schemaVersion\": 2,\n    \"sha256\": \"" +
                               library.sha256 +
                               "\",\n    \"title\": \"Revenue occurrence work program\"\n  },\n  \"previous\": null,\n"
                               "  \"schema\": \"ledvik.installedProcedureLibrary.v1\"\n}";
  EXPECT_EQ(read_text(installed_record_path(data.path(), revenue)), expected);

  const InstallRecord builtin = builtin_library_summary(revenue);
  // The two records differ in origin, file name and date, so the comparison after reading back
  // would notice if current and previous were swapped.
  const ProcedureLibraryPointer both{std::string(installed_pointer_schema), current, builtin};
  ASSERT_TRUE(write_install_record(data.path(), revenue, both));
  auto back = read_install_record(data.path(), revenue);
  ASSERT_TRUE(back && *back);
  EXPECT_EQ(**back, both);
  // The other kinds' folders are not touched.
  EXPECT_FALSE(fs::exists(procedure_library_folder(data.path(), cost_of_sales)));
}

TEST(InstalledLibraryRecord, AFailedWriteKeepsWhatWasThere) {
  TempFolder data;
  const fs::path path = installed_record_path(data.path(), revenue);
  // A folder that is not empty stands where `installed.json` belongs, so a file cannot be moved
  // over it and the write has to fail. Its content surviving shows that nothing was cleared away
  // first.
  fs::create_directories(path / "kept");
  auto written = write_install_record(
      data.path(), revenue, {std::string(installed_pointer_schema), builtin_library_summary(revenue), std::nullopt});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "PROCEDURE_LIBRARY_REFUSED");
  EXPECT_EQ(written.error().message,
            "The library could not be installed. The previously installed library is still in use.");
  EXPECT_TRUE(fs::is_directory(path / "kept"));
}

TEST(InstalledLibraryRecord, RecordsOfLibraries) {
  const ValidatedLibrary modern = *load_builtin_procedure_library(cost_of_sales);
  const InstallRecord file = install_record_from_library(modern, LibraryOrigin::Paper, std::nullopt, "2026-11-02");
  EXPECT_EQ(file.origin, LibraryOrigin::Paper);
  EXPECT_EQ(file.sha256, modern.sha256);
  EXPECT_EQ(file.title, "Cost of sales work program");
  EXPECT_EQ(file.schema_version, 2U);
  EXPECT_EQ(file.package_id, "ledvik-cost-of-sales-procedures");
  EXPECT_EQ(file.package_version, "2026.10.1");
  EXPECT_EQ(file.declared_publisher, "Ledvik (built into this app)");
  EXPECT_EQ(file.declared_status, DeclaredStatus::Proposed);
  EXPECT_FALSE(file.file_name);
  EXPECT_EQ(file.installed_on, "2026-11-02");

  // This built-in library is in the older schema 1, which brings no package details; the record
  // leaves them empty rather than filling in substitutes.
  const StatementKindDescriptor finance = statement_kind_descriptor(StatementKind::finance_cost);
  const InstallRecord legacy = builtin_library_summary(finance);
  EXPECT_EQ(legacy.origin, LibraryOrigin::BuiltIn);
  // The digest is taken over the library's text as it stands, not over a parsed or rewritten form.
  EXPECT_EQ(legacy.sha256, *core::source_sha256_hex(builtin_procedure_library_text(finance)));
  EXPECT_EQ(legacy.schema_version, 1U);
  EXPECT_FALSE(legacy.package_id || legacy.package_version || legacy.declared_publisher || legacy.declared_status ||
               legacy.file_name);
  EXPECT_EQ(legacy.installed_on, "");
}

TEST(InstalledLibraryRecord, VerifyingTheLibraryFile) {
  TempFolder data;
  const std::string bytes(builtin_procedure_library_text(revenue));
  const std::string sha = *core::source_sha256_hex(bytes);
  InstallRecord record = builtin_library_summary(revenue);

  // The built-in library needs no file.
  auto builtin = verify_installed_library_file(data.path(), revenue, record);
  ASSERT_TRUE(builtin);
  EXPECT_EQ(builtin->sha256, sha);

  // Only the origin changes, the digest stays right. That alone makes the check look for a file,
  // and the folder is still empty.
  record.origin = LibraryOrigin::File;
  const auto message = [&](const InstallRecord& r) {
    auto verified = verify_installed_library_file(data.path(), revenue, r);
    if (verified) return std::string();
    EXPECT_EQ(verified.error().code, "PROCEDURE_LIBRARY_REFUSED");
    return verified.error().message;
  };
  const std::string missing = "The installed procedure library file is missing.";
  const std::string changed = "The installed procedure library file has changed on disk since it was installed.";
  EXPECT_EQ(message(record), missing);

  const fs::path file = installed_library_path(data.path(), revenue, sha);
  write_text(file, bytes);
  EXPECT_EQ(message(record), "");

  std::string altered = bytes;
  // Flipping one bit keeps the length the same, so a check on size would not notice; the digest
  // does.
  altered[altered.size() / 2] ^= 0x01;
  write_text(file, altered);
  EXPECT_EQ(message(record), changed);

  // White space at the end leaves the JSON value as it was, yet the bytes are no longer the
  // installed ones, so this too counts as changed.
  write_text(file, bytes + std::string(600'000, ' '));
  EXPECT_EQ(message(record), changed);

  // A file whose digest is right but that no longer validates in this window.
  const std::string other(builtin_procedure_library_text(cost_of_sales));
  // A copy, so that `record` still names the revenue library in the steps below. Only the digest
  // is replaced; the refusal comes from what the file contains, not from the record's title.
  InstallRecord other_record = record;
  other_record.sha256 = *core::source_sha256_hex(other);
  write_text(installed_library_path(data.path(), revenue, other_record.sha256), other);
  EXPECT_EQ(message(other_record),
            "That is a library for cost of sales papers. This window is the revenue paper, so nothing was installed.");

  // The digest is compared exactly, and never used as a path unless it is one.
  write_text(file, bytes);
  // The file is even present under the upper-case name, but a digest in capitals is not accepted
  // as a file name, so the answer is "missing" and not "changed".
  InstallRecord upper = record;
  for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  write_text(installed_library_path(data.path(), revenue, upper.sha256), bytes);
  EXPECT_EQ(message(upper), missing);
  InstallRecord escaping = record;
  // Joined to procedure-libraries/revenue, this would climb two folders and land on `outside.json`
  // in the data folder. That file is written next with valid bytes, so "missing" shows that the
  // path was not followed.
  escaping.sha256 = "../../outside";
  write_text(data.path() / "outside.json", bytes);
  EXPECT_EQ(message(escaping), missing);

  // The same record verified earlier; with the file gone it is refused again, so an earlier
  // success is not remembered.
  fs::remove(file);
  EXPECT_EQ(message(record), missing);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
