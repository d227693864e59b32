/*
 * Drives each kind of library source through read_library_source against real temporary folders
 * and checks the bytes, recorded name and origin, or the refusal's code and sentence. File and
 * earlier-default sources are read as raw bytes, so their content needs no valid library. Paper
 * sources produce JSON, which the tests pass to validate_procedure_library and compare as
 * procedures. Where a paper has to be merged with an installed library, install_library must run
 * first, because the source looks up the library in use in the data folder. The last test checks
 * the id rule on its own, without files.
 */
#include "library/library_sources.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/platform/testing/test_support.hpp"
#include "library/builtin_libraries.hpp"
#include "library/catalogue_writer.hpp"
#include "library/installed_library.hpp"
#include "library/procedure_catalogue.hpp"
#include "library/procedure_fixtures.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::fixture_procedure;
using testing::procedure_ids;
namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::write_text;

// Tests on other_income never install a library, so their paper sources meet the built-in one;
// revenue is the kind that install_library sets up.
const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
const StatementKindDescriptor other_income = statement_kind_descriptor(StatementKind::other_income);

// Two separate checks must give this same sentence: the size check when a picked file is opened,
// and validation of an earlier firm default cut off at 524,289 bytes.
constexpr std::string_view too_large =
    "That file is larger than 512 KB, which is far more than a procedure library needs. Nothing was installed.";

// The refusal's message, or "" when the source read.
std::string refusal(const Result<LibrarySourceBytes, errors::CommandError>& read,
                    std::string_view code = "PROCEDURE_LIBRARY_REFUSED") {
  // A source that read gives "", which differs from every expected sentence, so an unexpected
  // success fails the caller's comparison instead of reaching for an error that is not there.
  if (read) return "";
  EXPECT_EQ(read.error().code, code);
  return read.error().message;
}

// The data folder may be a path that does not exist because a file source is dispatched with its
// own path alone.
Result<LibrarySourceBytes, errors::CommandError> read_file(const fs::path& path) {
  return read_library_source("/nowhere", revenue, LibrarySource{LibraryFileSource{path.string()}});
}

TEST(LibrarySources, FileSourceRefusals) {
  TempFolder folder;
  // Nothing ever opens the other end of this pipe, so an ordinary blocking open for reading would
  // hang the test instead of failing it.
  const fs::path fifo = folder.path() / "pipe.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  write_text(folder.path() / "real.json", "{}");
  // The target is a readable regular file, so the refusal can only come from the link itself.
  fs::create_symlink(folder.path() / "real.json", folder.path() / "link.json");
  fs::create_directories(folder.path() / "library.json");
  struct Case {
    std::string name;
    fs::path path;
    std::string message;
  };
  // Both missing paths expect the general "could not be opened" sentence, while folder, FIFO and
  // link all come back as NotRegular. The names end in .json throughout, so the extension cannot
  // be what decides.
  const Case cases[] = {
      {"missing", folder.path() / "gone.json", "That file could not be opened. Nothing was installed."},
      {"under a missing folder", folder.path() / "gone" / "x.json",
       "That file could not be opened. Nothing was installed."},
      {"a folder", folder.path() / "library.json", "That is not a file. Nothing was installed."},
      {"a FIFO, refused without waiting for a writer", fifo, "That is not a file. Nothing was installed."},
      {"a link at the name", folder.path() / "link.json", "That is not a file. Nothing was installed."},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(read_file(c.path)), c.message) << c.name;
}

TEST(LibrarySources, FileSizeLimitIsExactlyHalfAMebibyte) {
  TempFolder folder;
  const fs::path limit = folder.path() / "limit.json";
  const fs::path over = folder.path() / "over.json";
  // The limit is inclusive: 512 * 1024 = 524,288 bytes still reads, and one more is refused.
  write_text(limit, std::string(524'288, ' '));
  write_text(over, std::string(524'289, ' '));
  auto read = read_file(limit);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->bytes.size(), 524'288u);
  EXPECT_EQ(refusal(read_file(over)), too_large);

  // Refused on the stated size alone: a sparse file of 4 GiB answers at once.
  const fs::path huge = folder.path() / "huge.json";
  write_text(huge, "");
  // 4 << 30 overflows a 32-bit int, hence the wide type. The size is exactly 2^32, which would
  // become 0 if cut to 32 bits and so slip under the limit.
  fs::resize_file(huge, std::uintmax_t{4} << 30);
  EXPECT_EQ(refusal(read_file(huge)), too_large);
}

TEST(LibrarySources, FileSourceGivesItsBytesNameAndOrigin) {
  TempFolder folder;
  struct Case {
    std::string file;
    std::optional<std::string> recorded;
  };
  // ".json" is 5 characters, so 115 + 5 = 120 just fits and is recorded whole. With 116 the name
  // has 121: the first 120 are kept, ending in ".jso", and the ellipsis follows them.
  const std::string name_120 = std::string(115, 'n') + ".json";
  const std::string name_121 = std::string(116, 'n') + ".json";
  const Case cases[] = {
      {"firm library.json", std::string("firm library.json")},
      {name_120, name_120},
      {name_121, std::string(116, 'n') + ".jso\u2026"},
      {"caf\xC3\xA9-\xFF.json", std::string("caf\u00e9-\uFFFD.json")},
  };
  for (const Case& c : cases) {
    write_text(folder.path() / c.file, "bytes of " + c.file);
    auto read = read_file(folder.path() / c.file);
    ASSERT_TRUE(read) << read.error().message;
    // Only the recorded name is repaired and shortened. The content comes back byte for byte,
    // including the 0xFF that is invalid UTF-8 and turns into U+FFFD in the name.
    EXPECT_EQ(read->bytes, "bytes of " + c.file);
    EXPECT_EQ(read->file_name, c.recorded) << c.file;
    EXPECT_EQ(read->origin, LibraryOrigin::File);
  }
}

TEST(LibrarySources, EarlierFirmDefault) {
  TempFolder data;
  const LibrarySource source{EarlierFirmDefaultSource{}};
  EXPECT_EQ(refusal(read_library_source(data.path(), revenue, source)), "No earlier firm default was found.");
  // A folder at the expected name fails to open as a regular file, and every read failure of this
  // source gives the same sentence as a missing file.
  fs::create_directories(data.path() / "firm-revenue-procedures.json");
  EXPECT_EQ(refusal(read_library_source(data.path(), revenue, source)), "No earlier firm default was found.");
  fs::remove(data.path() / "firm-revenue-procedures.json");

  // Returned as it is, library or not; validation decides later.
  write_text(data.path() / "firm-revenue-procedures.json", "not a library");
  auto read = read_library_source(data.path(), revenue, source);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, (LibrarySourceBytes{"not a library", std::nullopt, LibraryOrigin::EarlierFirmDefault}));
  EXPECT_EQ(refusal(read_library_source(data.path(), other_income, source)), "No earlier firm default was found.")
      << "each kind has its own file";

  // A longer file yields its first 524,289 bytes, which validation refuses
  // as it would the whole file.
  write_text(data.path() / "firm-revenue-procedures.json", std::string(600'000, ' '));
  // The read loop asks for at most 65,536 bytes at a time. With full reads, eight of them give
  // 524,288 and the ninth has room for 1, which is the byte that takes the text over validation's
  // limit.
  auto long_read = read_library_source(data.path(), revenue, source);
  ASSERT_TRUE(long_read) << long_read.error().message;
  EXPECT_EQ(long_read->bytes.size(), 524'289u);
  auto validated = validate_procedure_library(long_read->bytes, revenue);
  ASSERT_FALSE(validated);
  EXPECT_EQ(validated.error().message, too_large);
}


// Installs `procedures` as the revenue library in use.
void install_library(const fs::path& data, const std::vector<CatalogueProcedure>& procedures) {
  // The order matters: the text is written, validation supplies its SHA-256, the file is stored
  // under that digest, and the pointer then names it with no previous library. A failed ASSERT
  // here leaves only this helper, so the calling test records the failure and carries on.
  auto text = write_procedure_catalogue_json(procedures, "Firm library", std::string("firm-library"), "This firm",
                                             "2026-10-01", revenue);
  ASSERT_TRUE(text) << text.error().message;
  auto library = validate_procedure_library(*text, revenue);
  ASSERT_TRUE(library);
  write_text(installed_library_path(data, revenue, library->sha256), *text);
  const InstallRecord record = install_record_from_library(*library, LibraryOrigin::File, "firm.json", "2026-10-01");
  ASSERT_TRUE(write_install_record(data, revenue, {std::string(installed_pointer_schema), record, std::nullopt}));
}

// The period start is left unset on purpose. A window counted from PeriodBegin then stays
// undecided, even though the year end is well past 2027-01-01.
BasisRequest full_ifrs_ias1_without_start() {
  BasisRequest basis;
  basis.framework = ReportingFramework::Ifrs;
  basis.year_end = "2027-12-31";
  basis.presentation = PresentationStandard::Ias1;
  return basis;
}


// The installed library is in a different order from the paper and overlaps it, so the result
// shows which copy wins as well as which procedures are present.
TEST(LibrarySources, PaperSourceKeepsThePaperThenWhatOtherBasesNeed) {
  using F = ReportingFramework;
  TempFolder data;
  const CatalogueProcedure from_2027 = fixture_procedure(
      "lib-from-2027", Applicability{{}, {}, {}, EffectiveWindow{PeriodPoint::PeriodBegin, "2027-01-01", std::nullopt}});
  const CatalogueProcedure sme_2015 =
      fixture_procedure("lib-sme2015", Applicability{{F::IfrsForSmes}, {SmeEdition::Edition2015}, {}, std::nullopt});
  const CatalogueProcedure sme_2025 =
      fixture_procedure("lib-sme2025", Applicability{{F::IfrsForSmes}, {SmeEdition::Edition2025}, {}, std::nullopt});
  install_library(data.path(), {
                                   fixture_procedure("lib-every"),  // applies, taken off the paper
                                   sme_2025,                // another framework and edition: kept
                                   fixture_procedure("lib-ias1", Applicability{{F::Ifrs}, {}, {PresentationStandard::Ias1}, std::nullopt}),
                                   from_2027,               // undecided without a period start: kept
                                   sme_2015,                // on the paper already: not added again
                               });

  CatalogueProcedure own = fixture_procedure("paper-own");
  own.wording = "The paper's own procedure.";
  // Built without the Ias1 applicability the library's copy has, and given another wording and
  // number, so the later comparison shows that no field is taken from the library.
  CatalogueProcedure ias1 = fixture_procedure("lib-ias1");
  ias1.wording = "Reworded on the paper.";
  ias1.number = "9";
  // This one does not apply to an IFRS paper, so applicability alone would bring the library's
  // copy back; only the check for ids already listed prevents a duplicate.
  CatalogueProcedure sme_2015_on_paper = sme_2015;
  sme_2015_on_paper.wording = "The paper's wording of the 2015 procedure.";
  const std::vector<CatalogueProcedure> paper{own, ias1, sme_2015_on_paper};

  // Counted after the installation, so the stored library and its pointer are included. The empty
  // braces stand for the end iterator.
  const std::size_t files_before = std::distance(fs::recursive_directory_iterator(data.path()), {});
  auto read = read_library_source(data.path(), revenue,
                                  LibrarySource{LibraryPaperSource{paper, full_ifrs_ias1_without_start()}});
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->origin, LibraryOrigin::Paper);
  EXPECT_EQ(read->file_name, std::nullopt);
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(data.path()), {}), files_before) << "nothing written";

  auto library = validate_procedure_library(read->bytes, revenue);
  ASSERT_TRUE(library) << library.error().message;
  const ProcedureCatalogue& catalogue = library->catalogue;
  // The paper's three come first in paper order. Walking the library then skips lib-every and
  // lib-ias1 as applicable, adds lib-sme2025 and lib-from-2027, and passes over lib-sme2015 as
  // listed.
  EXPECT_EQ(procedure_ids(catalogue.procedures),
            (std::vector<std::string>{"paper-own", "lib-ias1", "lib-sme2015", "lib-sme2025", "lib-from-2027"}));
  EXPECT_EQ(catalogue.procedures[0], own);
  EXPECT_EQ(catalogue.procedures[1], ias1);
  EXPECT_EQ(catalogue.procedures[2], sme_2015_on_paper);
  EXPECT_EQ(catalogue.procedures[3], sme_2025);
  EXPECT_EQ(catalogue.procedures[4], from_2027);
  EXPECT_EQ(catalogue.title, "Firm default \u2014 Revenue Work Programme");
  EXPECT_EQ(catalogue.written, today_utc_date());
  ASSERT_TRUE(catalogue.package);
  EXPECT_EQ(catalogue.package->id, "firm-default-revenue");
  EXPECT_EQ(catalogue.package->publisher, "This firm (saved from a paper)");
  EXPECT_EQ(catalogue.package->published, today_utc_date());
}

TEST(LibrarySources, PaperSourceOfAnotherKindOnTheBuiltInLibrary) {
  TempFolder data;
  BasisRequest basis;
  basis.framework = ReportingFramework::IfrsForSmes;
  basis.year_end = "2026-12-31";
  const std::vector<CatalogueProcedure> paper{fixture_procedure("paper-own")};
  auto read = read_library_source(data.path(), other_income, LibrarySource{LibraryPaperSource{paper, basis}});
  ASSERT_TRUE(read) << read.error().message;
  auto library = validate_procedure_library(read->bytes, other_income);
  ASSERT_TRUE(library) << library.error().message;
  // Every built-in other-income procedure applies everywhere: none comes back.
  EXPECT_EQ(procedure_ids(library->catalogue.procedures), std::vector<std::string>{"paper-own"});
  EXPECT_EQ(library->catalogue.title, "Firm default \u2014 Other Income Work Programme");
  // The package id takes the kind's id in lower-case ASCII, so no capital or separator appears in
  // "otherincome".
  EXPECT_EQ(library->catalogue.package->id, "firm-default-otherincome");
}

TEST(LibrarySources, PaperSourceGivesClerkProceduresLibraryIds) {
  TempFolder data;
  CatalogueProcedure added = fixture_procedure("custom-1");
  added.wording = "Added by the clerk.";
  CatalogueProcedure second = fixture_procedure("custom-2");
  // The paper already holds the id the first would take.
  auto read = read_library_source(
      data.path(), other_income,
      LibrarySource{LibraryPaperSource{{fixture_procedure("paper-own"), added, fixture_procedure("firm-1"), second},
                                       full_ifrs_ias1_without_start()}});
  ASSERT_TRUE(read) << read.error().message;
  auto library = validate_procedure_library(read->bytes, other_income);
  ASSERT_TRUE(library) << library.error().message;
  // All ids are collected before any is renamed, so "firm-1" counts as taken although it stands
  // after "custom-1". That one therefore becomes "firm-1-2", "custom-2" finds "firm-2" free, and
  // positions do not change.
  EXPECT_EQ(procedure_ids(library->catalogue.procedures),
            (std::vector<std::string>{"paper-own", "firm-1-2", "firm-1", "firm-2"}));
  EXPECT_EQ(library->catalogue.procedures[1].wording, "Added by the clerk.");
}

TEST(LibrarySources, PaperSourceRefusalsWriteNothing) {
  TempFolder data;
  BasisRequest refused = full_ifrs_ias1_without_start();
  // The basis is validated before the library is looked up or any text written, so its own code
  // comes back instead of the library refusal.
  refused.presentation_early = true;
  auto read = read_library_source(data.path(), revenue,
                                  LibrarySource{LibraryPaperSource{{fixture_procedure("paper-own")}, refused}});
  EXPECT_EQ(refusal(read, "PROCEDURE_BASIS_REFUSED"), "Early application applies to IFRS 18, not to IAS 1.");

  // No procedures at all on the paper and none kept from the library.
  read = read_library_source(data.path(), other_income, LibrarySource{LibraryPaperSource{{}, full_ifrs_ias1_without_start()}});
  // The refusal comes from read_library_source itself: with nothing to write, the source yields no
  // bytes for a caller to validate.
  EXPECT_EQ(refusal(read), "That library has no procedures. Nothing was installed.");
  EXPECT_TRUE(fs::is_empty(data.path()));
}

TEST(LibrarySources, TheLibraryIdsGivenToAClerksProcedure) {
  struct Case {
    const char* clerk;
    const char* library;
    bool given;
  };
  // The suffix must be a hyphen and digits without a leading zero: "firm-12" lacks the hyphen,
  // "firm-1-" has no digits, and "firm-1-02" starts with 0. The part after "custom-" may be any
  // text, as "custom-ab" shows, but an id without that prefix is given nothing.
  const Case cases[] = {
      {"custom-1", "firm-1", true},     {"custom-1", "firm-1-2", true},   {"custom-1", "firm-1-12", true},
      {"custom-1", "firm-12", false},   {"custom-1", "firm-1-", false},   {"custom-1", "firm-1-02", false},
      {"custom-1", "firm-1-x", false},  {"custom-1", "custom-1", false},  {"paper-own", "firm-own", false},
      {"custom-ab", "firm-ab", true},   {"custom-1", "firm-2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(library_id_given_to(c.clerk, c.library), c.given) << c.clerk << " " << c.library;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
