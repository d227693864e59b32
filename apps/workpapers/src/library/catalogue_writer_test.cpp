/*
 * Checks the catalogue writer from both ends: the exact text it produces, and whether the library
 * validator accepts that text again. Most tests start from one small valid procedure and change a
 * single field, so a refusal can be traced to that change. The last list test sends the built-in
 * libraries through the writer and back, which covers far more forms than the handmade cases.
 */
#include "library/catalogue_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "library/builtin_libraries.hpp"
#include "library/procedure_library.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
const StatementKindDescriptor ppe = statement_kind_descriptor(StatementKind::ppe);

// The smallest procedure the validator accepts, with no optional part set. Its wording holds a
// line break and a long dash on purpose, to show that the first is escaped in the output and the
// second is written as it is.
CatalogueProcedure plain_procedure() {
  CatalogueProcedure p;
  p.id = "agree-tb";
  p.number = "1";
  p.wording = "Agree the lead schedule\nto the trial balance \u2014 every account.";
  p.source = "ISA 500.6";
  p.destination = ProcedureArea::Recon;
  p.answer_mode = EvidenceLevel::Checkbox;
  p.default_applicable = true;
  p.completeness = false;
  return p;
}

// Compares the full text, so key order, indentation and the absence of a final line break are all
// fixed. A change in the core writer's layout shows here first.
TEST(ProcedureCatalogueWriter, WritesTheWholeDocumentInItsLayout) {
  CatalogueProcedure dated = plain_procedure();
  dated.id = "from-2027";
  dated.number = "2";
  // Three empty lists and a window with a start but no end, given by position. None of the empty
  // parts may appear in the output: applicability is written with effective alone, and effective
  // with basis and from alone.
  dated.applicability = Applicability{{}, {}, {}, EffectiveWindow{PeriodPoint::PeriodBegin, "2027-01-01", std::nullopt}};
  dated.content_status = SingleValueStatus::Proposed;
  auto text = write_procedure_catalogue_json({plain_procedure(), dated}, "Exported list \u2014 Property, Plant and Equipment Work Programme",
                                             std::string("local-export-ppe"), "Local export (not published)",
                                             "2026-09-01", ppe);
  ASSERT_TRUE(text) << text.error().message;
  // A procedure without applicability or content status leaves those keys out altogether; they are
  // not written as null.
  const std::string procedure_1 =
      "    {\n"
      "      \"id\": \"agree-tb\",\n"
      "      \"number\": \"1\",\n"
      "      \"wording\": \"Agree the lead schedule\\nto the trial balance \u2014 every account.\",\n"
      "      \"source\": \"ISA 500.6\",\n"
      "      \"destination\": \"recon\",\n"
      "      \"answerMode\": \"checkbox\",\n"
      "      \"defaultApplicable\": true,\n"
      "      \"completeness\": false\n"
      "    }";
  // The optional keys follow the eight fixed ones, applicability before contentStatus.
  const std::string procedure_2 =
      "    {\n"
      "      \"id\": \"from-2027\",\n"
      "      \"number\": \"2\",\n"
      "      \"wording\": \"Agree the lead schedule\\nto the trial balance \u2014 every account.\",\n"
      "      \"source\": \"ISA 500.6\",\n"
      "      \"destination\": \"recon\",\n"
      "      \"answerMode\": \"checkbox\",\n"
      "      \"defaultApplicable\": true,\n"
      "      \"completeness\": false,\n"
      "      \"applicability\": {\n"
      "        \"effective\": {\n"
      "          \"basis\": \"periodBegin\",\n"
      "          \"from\": \"2027-01-01\"\n"
      "        }\n"
      "      },\n"
      "      \"contentStatus\": \"proposed\"\n"
      "    }";
  const std::string expected =
      "{\n"
      "  \"schema\": \"ledvik.ppeProcedures.v1\",\n"
      "  \"schemaVersion\": 2,\n"
      "  \"written\": \"2026-09-01\",\n"
      "  \"title\": \"Exported list \u2014 Property, Plant and Equipment Work Programme\",\n"
      "  \"package\": {\n"
      "    \"id\": \"local-export-ppe\",\n"
      "    \"version\": \"2026.9.1\",\n"
      "    \"module\": \"statementWorkingPaper\",\n"
      "    \"kind\": \"ppe\",\n"
      "    \"publisher\": \"Local export (not published)\",\n"
      "    \"status\": \"local\",\n"
      "    \"published\": \"2026-09-01\"\n"
      "  },\n"
      "  \"procedures\": [\n" +
      procedure_1 + ",\n" + procedure_2 +
      "\n"
      "  ]\n"
      "}";
  EXPECT_EQ(*text, expected);
}

// Uses the unchecked function first, because the checked one returns no text for this document and
// its shape could not be looked at.
TEST(ProcedureCatalogueWriter, WithoutAPackageIdThereIsNoPackage) {
  auto text = procedure_catalogue_text({plain_procedure()}, "Firm list", std::nullopt, "This firm", "2026-10-05", revenue);
  ASSERT_TRUE(text) << text.error().message;
  auto value = json::read_strict_json_value(*text);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->find("package"), nullptr);
  const json::Object* top = value->as_object();
  ASSERT_NE(top, nullptr);
  // The five keys are schema, schemaVersion, written, title and procedures. A package written as
  // null would make six.
  EXPECT_EQ(top->size(), 5U);
  const json::Value* procedures_value = value->find("procedures");
  ASSERT_NE(procedures_value, nullptr);
  const json::Array* procedures = procedures_value->as_array();
  ASSERT_TRUE(procedures != nullptr && procedures->size() == 1);
  const json::Object* procedure = procedures->front().as_object();
  ASSERT_NE(procedure, nullptr);
  // The eight required keys, from id to completeness, with neither optional key present.
  EXPECT_EQ(procedure->size(), 8U);
  // Such a document is format 2 without its package, which is not installable.
  auto checked =
      write_procedure_catalogue_json({plain_procedure()}, "Firm list", std::nullopt, "This firm", "2026-10-05", revenue);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message,
            "A format 2 library must describe its package (id, version, publisher and status). Nothing was installed.");
}

TEST(ProcedureCatalogueWriter, ThePackageVersionComesFromTheDate) {
  struct Case {
    std::string_view date;
    std::string_view version;
  };
  // 2026-02-30 has the right form but is no real day, and 26-9-1 has the wrong form; both fall
  // back to 2026.1.1. Only the first entry names Case, which is enough to settle the list's type
  // for the others.
  for (const Case& c : {Case{"2026-09-01", "2026.9.1"}, {"2026-12-31", "2026.12.31"}, {"2027-01-05", "2027.1.5"},
                        {"2026-02-30", "2026.1.1"}, {"", "2026.1.1"}, {"26-9-1", "2026.1.1"}}) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(catalogue_package_version(c.date), c.version);
  }
  // An unreal date is also written as the publication date, which the check refuses.
  auto text = write_procedure_catalogue_json({plain_procedure()}, "T", std::string("firm-default-revenue"), "This firm",
                                             "2026-02-30", revenue);
  // The version has already fallen back to the well-formed 2026.1.1, so it is the publication
  // date, copied as given, that is refused.
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message,
            "The package publication date must be a real date written YYYY-MM-DD. Nothing was installed.");
}

// Each case breaks one rule of the validator and expects its exact sentence, which shows that the
// writer passes the refusal on instead of wording its own.
TEST(ProcedureCatalogueWriter, RefusesWhatCouldNotBeInstalled) {
  struct Case {
    std::string_view name;
    std::vector<CatalogueProcedure> procedures;
    std::string_view message;
  };
  CatalogueProcedure custom = plain_procedure();
  custom.id = "custom-1700000000";
  CatalogueProcedure never = plain_procedure();
  // Contradicts itself: the only framework is full IFRS, while the edition belongs to IFRS for
  // SMEs, so no paper could match both.
  never.applicability = Applicability{{ReportingFramework::Ifrs}, {SmeEdition::Edition2025}, {}, std::nullopt};
  CatalogueProcedure unnumbered = plain_procedure();
  // A single space, not an empty text: the validator treats a blank number as empty.
  unnumbered.number = " ";
  const Case cases[] = {
      {"empty", {}, "That library has no procedures. Nothing was installed."},
      {"custom",
       {plain_procedure(), custom},
       "Procedure id \u201ccustom-1700000000\u201d starts with \u201ccustom-\u201d, which is kept for procedures a "
       "clerk adds on a paper. Nothing was installed."},
      {"never applies",
       {never},
       "Procedure agree-tb names IFRS for SMEs editions but does not apply to IFRS for SMEs, so it could never "
       "apply. Nothing was installed."},
      {"twice", {plain_procedure(), plain_procedure()},
       "Procedure id \u201cagree-tb\u201d appears more than once. Each procedure needs its own id. Nothing was installed."},
      {"blank number", {unnumbered}, "The number of agree-tb is empty. Nothing was installed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = write_procedure_catalogue_json(c.procedures, "Firm default \u2014 Revenue Work Programme",
                                               std::string("firm-default-revenue"), "This firm (saved from a paper)",
                                               "2026-10-05", revenue);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().code, "PROCEDURE_LIBRARY_REFUSED");
    EXPECT_EQ(text.error().message, c.message);
  }
  // A text that is not UTF-8 cannot be written at all.
  CatalogueProcedure broken = plain_procedure();
  // The first byte of a two-byte UTF-8 character with the second one missing. Printing fails
  // before the validator runs, so the message is the writer's own and the absent package id is
  // never reported.
  broken.wording = "\xC3";
  auto text = write_procedure_catalogue_json({broken}, "T", std::nullopt, "P", "2026-10-05", revenue);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, "The library could not be built.");
}

// A round trip for each kind. The procedures must come back equal in every compared field and in
// the same order, with applicability and content status intact.
TEST(ProcedureCatalogueWriter, EveryBuiltInListIsWrittenAndReadBackTheSame) {
  for (const StatementKindRow& row : statement_kinds()) {
    const StatementKindDescriptor kind = statement_kind_descriptor(row.kind);
    SCOPED_TRACE(kind.destination);
    const ValidatedLibrary builtin = *load_builtin_procedure_library(kind);
    // The same package id serves each kind, since the kind is taken from the descriptor and not
    // from the id.
    auto text = write_procedure_catalogue_json(builtin.catalogue.procedures, "Exported list", std::string("local-export-x"),
                                               "Local export (not published)", "2026-11-30", kind);
    ASSERT_TRUE(text) << text.error().message;
    auto again = validate_procedure_library(*text, kind);
    ASSERT_TRUE(again);
    // Holds for the four format 1 libraries too: exporting one raises it to format 2.
    EXPECT_FALSE(again->legacy);
    EXPECT_EQ(again->catalogue.procedures, builtin.catalogue.procedures);
    EXPECT_EQ(again->catalogue.package->kind, statement_kind_id(row.kind));
    EXPECT_EQ(again->catalogue.package->status, DeclaredStatus::Local);
    // The writer sets no required features, so the one a built-in package declares is not carried
    // over. The text is still accepted when its procedures have applicability.
    EXPECT_TRUE(again->catalogue.package->required_features.empty());
  }
}

// The sentence promises that the paper was not wiped, so it is true only where the backup is
// written before anything is cleared.
TEST(ProcedureCatalogueWriter, TheBackupError) {
  const errors::CommandError error = backup_write_error();
  EXPECT_EQ(error.code, "BACKUP_WRITE_FAILED");
  EXPECT_EQ(error.message, "The backup could not be written. This paper was not wiped.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
