/*
 * Tests which library is in use and what the status says, against real files in a temporary
 * folder. The helpers build an installation in two steps: write_installed_library puts a library
 * file in place, then point_at writes the record that makes it current. Tests then damage or
 * remove one of those files and compare both public functions with the built-in library or the
 * installed one. The last test pins the exact JSON of the status, so a change to a problem
 * sentence, a member name or the member order shows up here.
 */
#include "library/library_status.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "library/builtin_libraries.hpp"
#include "library/catalogue_writer.hpp"
#include "library/installed_library.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::write_text;

const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);

// The two endings differ because rolling back needs a readable record. This one follows a failed
// check of the library file, the next one a failed reading of the record itself.
constexpr std::string_view roll_back_or_install =
    " New papers use the built-in library until you roll back or install a library again.";
constexpr std::string_view install_again = " New papers use the built-in library until you install a library again.";

// What a test needs to check an installation and to damage it: the expected library, its record,
// and the path of the file on disk.
struct Installed {
  ValidatedLibrary library;
  InstallRecord record;
  fs::path file;
};

// A small library of the revenue kind, its file written where the install keeps it.
Installed write_installed_library(const fs::path& data, std::string_view wording) {
  // The wording is the one part that differs between calls. Two wordings give two texts with their
  // own digests, and since the path is derived from the digest, an earlier and a current library
  // can lie side by side in one folder.
  CatalogueProcedure procedure;
  procedure.id = "agree-tb";
  procedure.number = "1";
  procedure.wording = std::string(wording);
  procedure.source = "ISA 500";
  auto text = write_procedure_catalogue_json({procedure}, "Firm library", std::string("firm-library"), "This firm",
                                             "2026-10-01", revenue);
  EXPECT_TRUE(text) << text.error().message;
  // The text goes through the same validation as a library from outside, so the digest in the
  // record belongs to exactly the bytes written below.
  auto library = validate_procedure_library(*text, revenue);
  EXPECT_TRUE(library);
  const fs::path file = installed_library_path(data, revenue, library->sha256);
  write_text(file, *text);
  // No install record is written here. Until point_at is called, the status still treats the
  // folder as having nothing installed.
  return {*library, install_record_from_library(*library, LibraryOrigin::File, "firm.json", "2026-10-01"), file};
}

// Makes `current` the library in use by writing the install record. It does not look for the
// library file, so tests can name a library whose file is removed later, or the built-in one,
// which has no file here.
void point_at(const fs::path& data, const InstallRecord& current, std::optional<InstallRecord> previous) {
  auto written =
      write_install_record(data, revenue, {std::string(installed_pointer_schema), current, std::move(previous)});
  ASSERT_TRUE(written) << written.error().message;
}

// Writes any text under the firm default's file name. The tests pass text that is no library,
// because the status asks only whether the bytes can be read.
void write_firm_default(const fs::path& data, const std::string& text) {
  write_text(data / std::string(revenue.firm_library_file), text);
}

TEST(LibraryInUse, NothingInstalledIsTheBuiltInLibrary) {
  TempFolder data;
  const ActiveProcedureLibrary in_use = active_procedure_library(data.path(), revenue);
  auto builtin = load_builtin_procedure_library(revenue);
  ASSERT_TRUE(builtin);
  // With no record at all, the result must equal the built-in library and carry no problem: having
  // nothing installed is a normal state, not a fallback that needs a reason.
  EXPECT_EQ(in_use.library, *builtin);
  EXPECT_EQ(in_use.record, builtin_library_summary(revenue));
  EXPECT_EQ(in_use.problem, std::nullopt);

  const ProcedureLibraryStatus status = procedure_library_state(data.path(), revenue);
  EXPECT_EQ(status.current, builtin_library_summary(revenue));
  EXPECT_EQ(status.current_trust, "Built into this app");
  EXPECT_EQ(status.previous, std::nullopt);
  EXPECT_EQ(status.problem, std::nullopt);
  EXPECT_FALSE(status.earlier_firm_default);
  // Checked after both functions have run, so neither may leave a file or a folder behind.
  EXPECT_TRUE(fs::is_empty(data.path())) << "the status writes nothing";
}

TEST(LibraryInUse, EarlierFirmDefaultCountsOnlyWithoutAReadableRecord) {
  struct Case {
    std::string name;
    bool firm_default;                    // a readable file that is not a library
    bool firm_default_folder;             // a folder under its name
    std::optional<std::string> record;    // the text of installed.json
    bool expected;
  };
  // The flag needs two things at once: no readable record, and a firm default that reads as a
  // file. The fourth case shows that a broken record counts as no record, and the fifth that a
  // broken record alone is not enough.
  const Case cases[] = {
      {"nothing at all", false, false, std::nullopt, false},
      {"a firm default that is not a library", true, false, std::nullopt, true},
      {"a folder by that name", false, true, std::nullopt, false},
      {"a firm default beside an unreadable record", true, false, std::string("{not json"), true},
      {"an unreadable record alone", false, false, std::string("{not json"), false},
  };
  for (const Case& c : cases) {
    // Each case gets its own folder, so a file from one case cannot change the result of the next.
    TempFolder data;
    if (c.firm_default) write_firm_default(data.path(), "these are not procedures");
    if (c.firm_default_folder) fs::create_directories(data.path() / std::string(revenue.firm_library_file));
    if (c.record) write_text(installed_record_path(data.path(), revenue), *c.record);
    EXPECT_EQ(procedure_library_state(data.path(), revenue).earlier_firm_default, c.expected) << c.name;
  }

  // With a record that reads, the firm default is not looked at.
  TempFolder data;
  // The same text gave true in the second case above. The readable record is what turns the answer
  // to false.
  write_firm_default(data.path(), "these are not procedures");
  const Installed installed = write_installed_library(data.path(), "Agree the lead schedule.");
  point_at(data.path(), installed.record, std::nullopt);
  EXPECT_FALSE(procedure_library_state(data.path(), revenue).earlier_firm_default);
}

TEST(LibraryInUse, IntactInstallIsUsed) {
  TempFolder data;
  const Installed installed = write_installed_library(data.path(), "Agree the lead schedule.");
  // The previous record differs from the current one, so a status that mixed up the two would fail
  // below.
  point_at(data.path(), installed.record, builtin_library_summary(revenue));

  const ActiveProcedureLibrary in_use = active_procedure_library(data.path(), revenue);
  EXPECT_EQ(in_use.library, installed.library);
  EXPECT_EQ(in_use.record, installed.record);
  EXPECT_EQ(in_use.problem, std::nullopt);

  const ProcedureLibraryStatus status = procedure_library_state(data.path(), revenue);
  EXPECT_EQ(status.current, installed.record);
  EXPECT_EQ(status.current_trust, "Unverified/local library");
  EXPECT_EQ(status.previous, builtin_library_summary(revenue));
  EXPECT_EQ(status.problem, std::nullopt);
  EXPECT_FALSE(status.earlier_firm_default);
}

TEST(LibraryInUse, FallsBackToTheBuiltInLibraryWithTheReason) {
  // `damage` selects one of the steps in the loop. Besides the three values listed beside it,
  // "schema" replaces the record with one that names a v2 schema.
  struct Case {
    std::string name;
    std::string damage;  // "deleted", "changed", "record"
    std::string problem;
    bool previous_reported;
  };
  const Case cases[] = {
      {"installed file deleted", "deleted",
       "The installed procedure library file is missing." + std::string(roll_back_or_install), true},
      {"installed file changed", "changed",
       "The installed procedure library file has changed on disk since it was installed." +
           std::string(roll_back_or_install),
       true},
      {"installed.json unparseable", "record",
       "The record of the installed procedure library cannot be read." + std::string(install_again), false},
      {"installed.json from a newer version", "schema",
       "The record of the installed procedure library is from a newer version of Ledvik." + std::string(install_again),
       false},
  };
  for (const Case& c : cases) {
    TempFolder data;
    // Every case starts from a complete installation with a previous library, so the one damaged
    // file is the only cause of the fallback.
    const Installed earlier = write_installed_library(data.path(), "The earlier wording.");
    const Installed installed = write_installed_library(data.path(), "Agree the lead schedule.");
    point_at(data.path(), installed.record, earlier.record);
    if (c.damage == "deleted") fs::remove(installed.file);
    // One added space leaves the JSON's meaning as it was but changes the bytes, so the file no
    // longer matches its recorded digest. This shows that a file which still parses is not enough.
    if (c.damage == "changed") write_text(installed.file, platform::testing::read_text(installed.file) + " ");
    // The text breaks off after the first key, so it is not complete JSON.
    if (c.damage == "record") write_text(installed_record_path(data.path(), revenue), "{\"schema\": ");
    if (c.damage == "schema") {
      write_text(installed_record_path(data.path(), revenue),
                 R"({"schema": "ledvik.installedProcedureLibrary.v2", "current": {"origin": "builtIn", "sha256": "x", )"
                 R"("title": "t", "schemaVersion": 2}})");
    }

    const ActiveProcedureLibrary in_use = active_procedure_library(data.path(), revenue);
    EXPECT_EQ(in_use.record, builtin_library_summary(revenue)) << c.name;
    EXPECT_EQ(in_use.library, *load_builtin_procedure_library(revenue)) << c.name;
    EXPECT_EQ(in_use.problem, c.problem) << c.name;

    const ProcedureLibraryStatus status = procedure_library_state(data.path(), revenue);
    EXPECT_EQ(status.current, builtin_library_summary(revenue)) << c.name;
    EXPECT_EQ(status.current_trust, "Built into this app") << c.name;
    EXPECT_EQ(status.problem, c.problem) << c.name;
    // The previous record is stored in installed.json. It survives damage to the library file, but
    // is lost when the record itself cannot be read.
    EXPECT_EQ(status.previous, c.previous_reported ? std::optional(earlier.record) : std::nullopt) << c.name;
    // No case writes a firm default, so the flag stays false even where the record is unreadable.
    EXPECT_FALSE(status.earlier_firm_default) << c.name;
  }
}

TEST(LibraryInUse, AfterARollBackToTheBuiltInLibraryNoFileIsRead) {
  TempFolder data;
  const Installed left = write_installed_library(data.path(), "Agree the lead schedule.");
  // This is the state after a roll back: the built-in record is current and the library that was
  // left is now the previous one.
  point_at(data.path(), builtin_library_summary(revenue), left.record);
  // The library left behind is gone; it is neither verified nor needed.
  fs::remove(left.file);
  const ProcedureLibraryStatus status = procedure_library_state(data.path(), revenue);
  EXPECT_EQ(status.current, builtin_library_summary(revenue));
  EXPECT_EQ(status.current_trust, "Built into this app");
  // The previous record is still reported although its file is gone, because the status copies it
  // from the record without checking that file.
  EXPECT_EQ(status.previous, left.record);
  EXPECT_EQ(status.problem, std::nullopt);
  EXPECT_EQ(active_procedure_library(data.path(), revenue).library, *load_builtin_procedure_library(revenue));
}

TEST(LibraryInUse, StatusJsonInMemberOrder) {
  TempFolder data;
  const Installed earlier = write_installed_library(data.path(), "The earlier wording.");
  const Installed installed = write_installed_library(data.path(), "Agree the lead schedule.");
  point_at(data.path(), installed.record, earlier.record);
  // Removing the current file brings in a problem text, and the record still holds a previous
  // library. Both optional members therefore appear in the JSON below.
  fs::remove(installed.file);
  const ProcedureLibraryStatus status = procedure_library_state(data.path(), revenue);
  auto text = records::to_compact_text(status);
  ASSERT_TRUE(text);
  const InstallRecord builtin = builtin_library_summary(revenue);
  // The built-in values are taken from its summary, so new built-in content does not break this
  // test. The member names, their order and the schema version are fixed here.
  const std::string builtin_text = "{\"origin\":\"builtIn\",\"sha256\":\"" + builtin.sha256 + "\",\"title\":\"" +
                                   builtin.title + "\",\"schemaVersion\":2,\"packageId\":\"" + *builtin.package_id +
                                   "\",\"packageVersion\":\"" + *builtin.package_version +
                                   "\",\"declaredPublisher\":\"" + *builtin.declared_publisher +
                                   "\",\"declaredStatus\":\"" +
                                   std::string(*builtin.declared_status == DeclaredStatus::Published ? "published"
                                               : *builtin.declared_status == DeclaredStatus::Proposed ? "proposed"
                                                                                                      : "local") +
                                   "\",\"installedOn\":\"\"}";
  // Apart from the digest, these are literal values that follow from write_installed_library, such
  // as the title "Firm library" and the file name "firm.json". Changing that helper means changing
  // this text too.
  const std::string file_text = "{\"origin\":\"file\",\"sha256\":\"" + earlier.record.sha256 +
                                "\",\"title\":\"Firm library\",\"schemaVersion\":2,\"packageId\":\"firm-library\","
                                "\"packageVersion\":\"2026.10.1\",\"declaredPublisher\":\"This firm\","
                                "\"declaredStatus\":\"local\",\"fileName\":\"firm.json\",\"installedOn\":\"2026-10-01\"}";
  EXPECT_EQ(*text, "{\"current\":" + builtin_text + ",\"currentTrust\":\"Built into this app\",\"previous\":" +
                       file_text + ",\"problem\":\"The installed procedure library file is missing." +
                       std::string(roll_back_or_install) + "\",\"earlierFirmDefault\":false}");

  // Nothing to report: `previous` and `problem` are left out.
  TempFolder empty;
  auto bare = records::to_compact_text(procedure_library_state(empty.path(), revenue));
  ASSERT_TRUE(bare);
  // The optional members are omitted altogether, not written as null, while the flag is written
  // even when false.
  EXPECT_EQ(*bare, "{\"current\":" + builtin_text + ",\"currentTrust\":\"Built into this app\",\"earlierFirmDefault\":false}");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
