// The marker proof over typed rows gives the answer of the walk over each
// row's value tree, for rows with and without source evidence.
#include "ledvik/sample_planning/import/unsigned_import_markers/unsigned_import_markers.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;
namespace interchange = core::interchange;

// The version is left at its default, which the plain amount basis case expects to pass, so a case
// that needs a marker has to set the version itself.
interchange::AmountBasis basis() {
  interchange::AmountBasis b;
  b.source_fingerprint.hex = std::string(64, 'b');
  b.source_sheet = "GL";
  b.header_row = 1;
  b.currency = "ZAR";
  return b;
}

// The word "schema" and a signed tag stand next to each other as two texts of one cell, not as an
// object key and its value, so the row must still be accepted.
core::AmountEvidence evidence() {
  core::AmountEvidence e;
  e.source_row = 3;
  e.cells = {core::AmountCell{5, "schema", "ledvik-gl-signed-amount-basis-v1"}};
  return e;
}

// Each case changes one row of an import that passes, then asks both the value tree walk and the
// typed check; the two must give the answer the case states.
TEST(UnsignedImportMarkers, TypedRowsGiveTheAnswerOfTheValueTree) {
  struct Case {
    std::string name;
    std::function<void(ImportedRow&)> change;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"no evidence", [](ImportedRow&) {}, false},
      {"plain amount basis", [](ImportedRow& r) { r.normalized.source_amount_basis = basis(); }, false},
      {"signed amount basis version",
       [](ImportedRow& r) {
         // Differs from the accepted basis in its version alone, so the refusal can come from
         // nothing else.
         interchange::AmountBasis b = basis();
         b.version = "ledvik-gl-signed-amount-basis-v2";
         r.normalized.source_amount_basis = b;
       },
       true},
      {"signed prefix in a reason, not a schema member",
       [](ImportedRow& r) {
         // The same text as the refused version, placed under another key: a marker depends on the
         // key as well as the value.
         interchange::AmountBasis b = basis();
         b.selection_reason = "ledvik-gl-signed-amount-basis-v2";
         r.normalized.source_amount_basis = b;
       },
       false},
      // Texts in an array of cells follow no key of their own.
      {"marker texts inside amount cells", [](ImportedRow& r) { r.normalized.source_amount_evidence = evidence(); },
       false},
      {"a signed occurrence",
       [](ImportedRow& r) { r.normalized.source_signed_occurrence = core::SignedOccurrence{}; }, true},
      {"a row identity",
       [](ImportedRow& r) {
         RowIdentity identity = r.identity;
         identity.csv_records = {core::CsvRecordSource{1, 2, 2, 10, 40}};
         r.normalized.source_row_identity = identity;
       },
       false},
      {"a signed risk column beside evidence",
       [](ImportedRow& r) {
         // With a basis present the row is scanned as a written record, so this covers risk
         // columns reached that way and not through the loop over custom_risk.
         r.normalized.source_amount_basis = basis();
         r.normalized.custom_risk.emplace("signedAmountBasis", "x");
       },
       true},
      {"a schema risk column with a signed value",
       [](ImportedRow& r) { r.normalized.custom_risk.emplace("version", "ledvik.statementPaper.v2-signed-a"); }, true},
      {"a schema risk column with a signed value beside evidence",
       [](ImportedRow& r) {
         // The unchanged identity is enough to send the row down the written-record path.
         r.normalized.source_row_identity = r.identity;
         r.normalized.custom_risk.emplace("interchangeVersion", "ledvik-gl-interchange-v4-signed-1");
       },
       true},
      {"a signed prefix in a plain risk column",
       [](ImportedRow& r) { r.normalized.custom_risk.emplace("Approver", "ledvik.auditSample.v2-signed-"); }, false},
      {"a signed prefix in the description beside evidence",
       [](ImportedRow& r) {
         r.normalized.source_amount_evidence = evidence();
         r.normalized.description = "ledvik.auditSample.v2-signed-1";
       },
       false},
  };
  // The unchanged import must pass first; otherwise a refusal below could come from something
  // other than the changed row.
  t::ExampleLedger ledger;
  const ImportResult plain = run_ledger_import(ledger.input).value();
  ASSERT_TRUE(refuse_unsigned_import_markers(plain).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy of the rows, so that one case's change does not reach the next. The ledger must yield
    // at least two rows, as the second is changed.
    std::vector<ImportedRow> rows = plain.rows.get();
    c.change(rows[1]);
    const bool tree_refuses = !core::refuse_signed_source_artifacts(records::record_to_value(rows[1])).has_value();
    EXPECT_EQ(tree_refuses, c.refused);
    // Everything but the row list stays as in the import that already passed.
    ImportResult import = plain;
    import.rows = SharedRows(std::move(rows));
    auto checked = refuse_unsigned_import_markers(import);
    EXPECT_EQ(!checked.has_value(), c.refused);
    // A refusal must also carry the shared message, not just fail.
    EXPECT_EQ(checked ? std::string() : checked.error(),
              c.refused ? std::string(core::signed_artifacts_message) : std::string());
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
