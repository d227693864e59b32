/*
 * Exercises the snapshot gate from whole sources down to single selection fields, by starting from
 * a fixture that passes and changing it slightly. Small wrappers fix role, audit status, provider
 * and date, so a test states just the change and the expected answer. Where a change would also
 * upset the total, the ids or a fingerprint, many tests bring these back in line, so that the
 * refusal comes from the rule under test. Later tests cover drafts, the choice of layout rules,
 * retained-zero evidence, the row limit and the binding text.
 */
#include "opening_balance/source/snapshot_validation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "opening_balance/source/validation_fixtures.hpp"
#include "opening_balance/retained_zero/retained_zero.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace f = fixtures;

// Equals the balance date written into the fixture selections, so the two must change together.
constexpr const char* kDate = "2024-02-29";

using f::caseware_source;
using f::client_source;
using f::client_account;
using f::draft_of;
using f::kClientSelection;

bool valid_client(const PriorSource& s) {
  return validate_source_snapshot(s, kDate, "clientOpeningComparative", "unaudited", "client", true);
}

// Strict recognition is on by default; turning it off is what lets a misdated prior closing
// through further down.
bool valid_prior(const PriorSource& s, bool strict = true) {
  return validate_source_snapshot(s, kDate, "priorAuditedClosing", "audited", "caseware", strict);
}

bool valid_client_draft(const PriorReviewDraft& d) {
  return validate_review_draft(d, kDate, "clientOpeningComparative", "unaudited", "client", true);
}

TEST(SnapshotValidation, ConfirmedSourcesOfBothSides) {
  EXPECT_TRUE(valid_client(client_source()));
  EXPECT_TRUE(valid_prior(caseware_source()));
  // Each side is checked as its own role only.
  EXPECT_FALSE(valid_prior(client_source()));
  EXPECT_FALSE(valid_client(caseware_source()));
  EXPECT_TRUE(valid_client_draft(draft_of(client_source())));
}

// Runs a table of changes against a fresh client source whose rows of 100.5 and -50.5 add up to
// 50. Several cases that alter which rows count, or what they hold, move the accepted total along
// with them, so that the total stays in agreement and cannot be the cause of the refusal.
TEST(SnapshotValidation, EachStepRefusesItsFault) {
  const struct {
    std::string name;
    std::function<void(PriorSource&)> change;
    bool valid;
  } cases[] = {
      {"the last hundredth", [](PriorSource& s) { s.accepted_total = "50.01"; }, false},
      {"a total in another form", [](PriorSource& s) { s.accepted_total = "50.00"; }, true},
      {"upper-case .XLSX", [](PriorSource& s) { s.basename = "CLIENT.XLSX"; }, true},
      {".xls", [](PriorSource& s) { s.basename = "client.xls"; }, false},
      {"a folder separator", [](PriorSource& s) { s.basename = "tb/client.xlsx"; }, false},
      {"a back slash", [](PriorSource& s) { s.basename = "tb\\client.xlsx"; }, false},
      {"a short fingerprint", [](PriorSource& s) { s.byte_fingerprint.pop_back(); }, false},
      {"no revision", [](PriorSource& s) { s.source_revision = 0; }, false},
      {"an unknown scope", [](PriorSource& s) { s.scope = "complete"; }, false},
      {"an unknown closing basis", [](PriorSource& s) { s.closing_basis = "Closed"; }, false},
      {"precision version 2", [](PriorSource& s) { s.precision_version = 2; }, false},
      {"precision version 1 without context, client role",
       [](PriorSource& s) {
         // Twelve decimals are the most that parse_amount_text takes in its precise form, while
         // the standard form stops at two. With version 1 the total 50.000000000000 is read
         // precisely and equals the rows' 50.
         s.precision_version = 1;
         s.accepted_total = "50.000000000000";
       },
       true},
      {"a duplicate row id", [](PriorSource& s) { s.rows[1].id = s.rows[0].id; }, false},
      {"an unresolved row",
       [](PriorSource& s) {
         // Only the row of 100.5 is still accepted, so the total follows it. What remains wrong is
         // the disposition, which a confirmed source may not hold but a draft may.
         s.rows[1].disposition = "unresolved";
         s.accepted_total = "100.5";
       },
       false},
      {"all rows excluded",
       [](PriorSource& s) {
         // With both rows excluded nothing is left to add up, so a total of 0 agrees with them.
         for (SourceRow& row : s.rows) row.disposition = "excluded";
         s.accepted_total = "0";
       },
       false},
      {"a retained zero row without precision",
       [](PriorSource& s) {
         // The row has the ambiguous confidence, the zero amount and the issue code that
         // validate_source_row asks of a retained zero, but that disposition also needs the
         // precise form.
         s.rows.push_back(f::rows({f::row(4, {f::text("A4", "Spare")}, "null", "Spare", "0", "retainedZero",
                                          R"(["UNCLASSIFIED_ZERO_ROW"])", R"(,"confidence":"ambiguous")")})[0]);
       },
       false},
      {"measure evidence of other bytes",
       [](PriorSource& s) {
         s.selection.measure_evidence = MeasureSelectionEvidence{};
         s.selection.measure_evidence->source_fingerprint = std::string(64, 'c');
       },
       false},
      {"an empty name", [](PriorSource& s) { s.basename = ""; }, false},
      {"the extension alone", [](PriorSource& s) { s.basename = ".xlsx"; }, true},
      {"Trial Balance.XLSX", [](PriorSource& s) { s.basename = "Trial Balance.XLSX"; }, true},
      {"a fingerprint in capitals", [](PriorSource& s) { s.byte_fingerprint = std::string(64, 'A'); }, true},
      {"a fingerprint letter past f", [](PriorSource& s) { s.selection_fingerprint[10] = 'g'; }, false},
      {"a total of 1234.5 over amounts summing to 1234.50",
       [](PriorSource& s) {
         // 1284.50 less 50 is 1234.50, and the total says 1234.5. Both read as 123450 hundredths,
         // so amounts are compared and not their text.
         s.rows = f::rows({client_account(2, "1000", "Bank", "1284.50"), client_account(3, "2000", "Creditors", "-50")});
         s.accepted_total = "1234.5";
       },
       true},
      {"a total of three decimals without precision", [](PriorSource& s) { s.accepted_total = "50.000"; }, false},
      {"an amount of three decimals without precision",
       [](PriorSource& s) {
         // 100.505 and -50.505 add up to exactly 50, so the total gives no ground for refusal; the
         // third decimal does.
         s.rows = f::rows({client_account(2, "1000", "Bank", "100.505"), client_account(3, "2000", "Creditors", "-50.505")});
         s.accepted_total = "50";
       },
       false},
      {"a cell holding an array",
       [](PriorSource& s) { s.rows[0].cells[0].raw = json::Value(json::Array{}); }, false},
      {"a precision version on a client without context", [](PriorSource& s) { s.precision_version = 1; }, true},
      {"no rows", [](PriorSource& s) { s.rows.clear(); }, false},
  };
  for (const auto& c : cases) {
    PriorSource s = client_source();
    c.change(s);
    EXPECT_EQ(valid_client(s), c.valid) << c.name;
  }
  // The precise total is compared to its last digit: 270.000000000001 is one unit of the twelfth
  // decimal away from the rows' 270.
  PriorSource precise = caseware_source();
  precise.accepted_total = "270.000000000001";
  EXPECT_FALSE(valid_prior(precise));
  PriorSource no_context = caseware_source();
  no_context.caseware_precision_context.reset();
  EXPECT_FALSE(valid_prior(no_context));
}

// The validity rules of a stored selection, one change each to a client
// selection headed on row 1 with code, name and a signed balance in A to C.
TEST(SnapshotValidation, TheSelectionRulesOneByOne) {
  // Edits are pairs of text to find and text to put in its place, applied in order to the JSON of
  // the stored selection. The cases mark limits from both sides: column 256 passes and 257 does
  // not; a header on row 4 with data from row 5 passes, a header on the first data row does not.
  // Some move several fields so that one rule decides: the 1899 case shifts report date, balance
  // date and expected date together, which leaves the year range of 1900 to 2100 to refuse it.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* expected_date;
    bool valid;
  } cases[] = {
      {"as stored", {}, kDate, true},
      {"column 256", {{R"("signedBalanceColumn":3)", R"("signedBalanceColumn":256)"}}, kDate, true},
      {"column 257", {{R"("signedBalanceColumn":3)", R"("signedBalanceColumn":257)"}}, kDate, false},
      {"column 0", {{R"("signedBalanceColumn":3)", R"("signedBalanceColumn":0)"}}, kDate, false},
      {"code column as the description column", {{R"("descriptionColumn":2)", R"("descriptionColumn":1)"}}, kDate,
       false},
      {"a combined column with the code column", {{R"("combinedColumn":null)", R"("combinedColumn":4)"}}, kDate,
       false},
      {"a combined column alone",
       {{R"("combinedColumn":null)", R"("combinedColumn":4)"},
        {R"("codeColumn":1)", R"("codeColumn":null)"},
        {R"("descriptionColumn":2)", R"("descriptionColumn":null)"}},
       kDate, true},
      {"a debit column without a credit column",
       {{R"("signedBalanceColumn":3)", R"("signedBalanceColumn":null)"}, {R"("debitColumn":null)", R"("debitColumn":3)"}},
       kDate, false},
      {"debit and credit columns",
       {{R"("signedBalanceColumn":3)", R"("signedBalanceColumn":null)"},
        {R"("debitColumn":null)", R"("debitColumn":3)"},
        {R"("creditColumn":null)", R"("creditColumn":4)"}},
       kDate, true},
      {"the header row on the first data row", {{R"("headerRow":1)", R"("headerRow":2)"}}, kDate, false},
      {"the header row one above",
       {{R"("headerRow":1)", R"("headerRow":4)"}, {R"("firstDataRow":2)", R"("firstDataRow":5)"}}, kDate, true},
      {"no header row", {{R"("headerRow":1)", R"("headerRow":null)"}}, kDate, true},
      {"the first data row 0", {{R"("headerRow":1)", R"("headerRow":null)"}, {R"("firstDataRow":2)", R"("firstDataRow":0)"}},
       kDate, false},
      {"a report date a day later", {{R"("reportDate":null)", R"("reportDate":"2024-03-01")"}}, kDate, true},
      {"a report date a day earlier", {{R"("reportDate":null)", R"("reportDate":"2024-02-28")"}}, kDate, false},
      {"29 February 2024", {{R"("reportDate":null)", R"("reportDate":"2024-02-29")"}}, kDate, true},
      {"29 February 2023",
       {{R"("reportDate":null)", R"("reportDate":"2023-02-29")"}, {R"("balanceDate":"2024-02-29")", R"("balanceDate":"2023-02-28")"}},
       "2023-02-28", false},
      {"1 March 2023",
       {{R"("reportDate":null)", R"("reportDate":"2023-03-01")"}, {R"("balanceDate":"2024-02-29")", R"("balanceDate":"2023-02-28")"}},
       "2023-02-28", true},
      {"a report date in 1899",
       {{R"("reportDate":null)", R"("reportDate":"1899-12-31")"}, {R"("balanceDate":"2024-02-29")", R"("balanceDate":"1899-12-31")"}},
       "1899-12-31", false},
      {"a report date in 2100", {{R"("reportDate":null)", R"("reportDate":"2100-12-31")"}}, kDate, true},
      {"a report date in 2101", {{R"("reportDate":null)", R"("reportDate":"2101-01-01")"}}, kDate, false},
      {"a report date without hyphens", {{R"("reportDate":null)", R"("reportDate":"20240301")"}}, kDate, false},
      {"another balance date", {}, "2024-02-28", false},
      {"not confirmed", {{R"("confirmed":true)", R"("confirmed":false)"}}, kDate, false},
      {"no sheet name", {{R"("sheetName":"TB")", R"("sheetName":"")"}}, kDate, false},
      {"the prior provider", {{R"("provider":"client")", R"("provider":"caseware")"}}, kDate, false},
  };
  for (const auto& c : cases) {
    std::string json = kClientSelection;
    for (const auto& [from, to] : c.edits) {
      const std::size_t at = json.find(from);
      // An edit that no longer matches the fixture's spelling would make replace throw without
      // saying which case it was; this names the case and the edit, and ends the test.
      ASSERT_NE(at, std::string::npos) << c.name << ": " << from;
      json.replace(at, from.size(), to);
    }
    EXPECT_EQ(validate_import_selection(f::selection(json), "clientOpeningComparative", "client", c.expected_date),
              c.valid)
        << c.name;
  }
}

// Covers the report date rules of a prior closing, and the tie between a selection's header row
// and the header cells. A prior closing dated after the balance date needs evidence from the
// sheet, whereas a client comparative with the same later date needs none.
TEST(SnapshotValidation, TheSelectionAndHeaderCells) {
  const auto prior = [](const std::string& change_from, const std::string& change_to) {
    std::string json = f::kCasewareSelection;
    // Two empty strings match at position 0 and replace nothing, which gives the selection as
    // stored. A search text that is not in the selection makes replace throw, which fails the
    // test.
    json.replace(json.find(change_from), change_from.size(), change_to);
    return f::selection(json);
  };
  const auto check = [](const ImportSelection& s, const std::string& role) {
    return validate_import_selection(s, role, role == "priorAuditedClosing" ? "caseware" : "client", kDate);
  };
  const std::string late = R"("reportDate":"2024-03-01")";
  const std::string evidenced =
      late + R"(,"reportDateEvidence":{"address":"A1","text":"Year end: 2024-03-01"})";
  EXPECT_TRUE(check(prior("", ""), "priorAuditedClosing"));
  EXPECT_FALSE(check(prior(R"("reportDate":"2024-02-29")", late), "priorAuditedClosing"));
  EXPECT_TRUE(check(prior(R"("reportDate":"2024-02-29")", evidenced), "priorAuditedClosing"));
  EXPECT_FALSE(check(prior(R"("reportDate":"2024-02-29")", R"("reportDate":"2024-02-28")"), "priorAuditedClosing"));
  EXPECT_FALSE(check(prior(R"("reportDate":"2024-02-29")", R"("reportDate":"2024-02-30")"), "priorAuditedClosing"));
  // Keeps the CaseWare columns and the later date without evidence and swaps only role and
  // provider, so the pass shows that the demand for evidence belongs to the prior side.
  ImportSelection client = prior(R"("reportDate":"2024-02-29")", late);
  client.role = "clientOpeningComparative";
  client.provider = "client";
  EXPECT_TRUE(check(client, "clientOpeningComparative"));
  // Evidence without a date stands only without a report date.
  const std::string undated = R"("reportDate":null,"reportDateEvidence":{"address":"A1","text":"Working trial balance"})";
  EXPECT_TRUE(check(prior(R"("reportDate":"2024-02-29")", undated), "priorAuditedClosing"));
  // Here the evidence text holds no date while the selection claims one, so the claim is
  // unsupported even though it equals the balance date.
  EXPECT_FALSE(check(prior(R"("reportDate":"2024-02-29")",
                           R"("reportDate":"2024-02-29","reportDateEvidence":{"address":"A1","text":"Working"})"),
                     "priorAuditedClosing"));
  EXPECT_FALSE(check(prior(R"("headerRow":3)", R"("headerRow":4)"), "priorAuditedClosing"));
  EXPECT_FALSE(check(prior(R"("codeColumn":null)", R"("codeColumn":2)"), "priorAuditedClosing"));
  EXPECT_FALSE(check(prior(R"("debitColumn":null)", R"("debitColumn":7)"), "priorAuditedClosing"));
  EXPECT_FALSE(check(prior(R"("signedBalanceColumn":5)", R"("signedBalanceColumn":1)"), "priorAuditedClosing"));
  EXPECT_FALSE(check(prior(R"("signedBalanceColumn":5)", R"("signedBalanceColumn":257)"), "priorAuditedClosing"));
  EXPECT_FALSE(check(prior(R"("confirmed":true)", R"("confirmed":false)"), "priorAuditedClosing"));

  // Header cells must lie on the selection's header row, here row 1, and have distinct addresses:
  // A2 is refused, and so is a second A1.
  const ImportSelection headed = f::selection(kClientSelection);
  const std::vector<SourceCell> one = f::cells({f::text("A1", "Account")});
  EXPECT_TRUE(validate_header_cells(headed, one));
  EXPECT_FALSE(validate_header_cells(headed, {}));
  EXPECT_FALSE(validate_header_cells(headed, f::cells({f::text("A2", "Account")})));
  EXPECT_FALSE(validate_header_cells(headed, f::cells({f::text("A1", "Account"), f::text("A1", "Again")})));
  ImportSelection headless = headed;
  // Without a header row the rule turns round: the empty list passes and the same cell A1 is
  // refused.
  headless.header_row.reset();
  EXPECT_FALSE(validate_header_cells(headless, one));
  EXPECT_TRUE(validate_header_cells(headless, {}));
}

// A draft may hold rows that are still undecided. Its corrections must carry rising revisions that
// do not pass the draft's own revision; duplicate ids and an .xls name are refused as they are for
// a source.
TEST(SnapshotValidation, ADraftKeepsUnresolvedRowsWithinItsRevision) {
  PriorSource unresolved = client_source();
  unresolved.rows[1].disposition = "unresolved";
  EXPECT_TRUE(valid_client_draft(draft_of(unresolved)));
  const auto corrected = [](std::uint64_t first, std::uint64_t second) {
    PriorSource s = client_source();
    // Excludes the row and then brings it back, so the second correction starts where the first
    // ended and ends in the row's present state. That satisfies the chain check of
    // validate_source_row and leaves the two revision numbers as the variable part.
    RowState state = current_state(s.rows[0]);
    RowState excluded = state;
    excluded.disposition = "excluded";
    s.rows[0].corrections = {{first, "Misposted", state, excluded}, {second, "Back", excluded, state}};
    return s;
  };
  EXPECT_TRUE(valid_client_draft(draft_of(corrected(2, 3), 3)));
  EXPECT_FALSE(valid_client_draft(draft_of(corrected(3, 3), 3)));
  // Revision 4 rises properly from 2, but the draft itself stands at 3.
  EXPECT_FALSE(valid_client_draft(draft_of(corrected(2, 4), 3)));
  PriorReviewDraft twice = draft_of(client_source());
  twice.rows[1].id = twice.rows[0].id;
  EXPECT_FALSE(valid_client_draft(twice));
  PriorReviewDraft xls = draft_of(client_source());
  xls.basename = "client.xls";
  EXPECT_FALSE(valid_client_draft(xls));
}

TEST(SnapshotValidation, StrictRecognitionOnlyDecidesAPriorClosingWithoutEvidence) {
  // The signed column states another year: column recognition refuses it.
  PriorSource misdated = caseware_source();
  misdated.precision_version.reset();
  misdated.caseware_precision_context.reset();
  misdated.accepted_total = "270";
  misdated.header_cells[4].formatted = "Balance 2023-02-28";
  misdated.header_cells[4].raw = json::Value(std::string("Balance 2023-02-28"));
  EXPECT_FALSE(valid_prior(misdated, true));
  // Passing here also shows that validation leaves the generic layout rules aside:
  // check_source_layout refuses CaseWare rows stripped of version and context, as the end of
  // TheLayoutDispatcher shows.
  EXPECT_TRUE(valid_prior(misdated, false));
}

// Which layout rules the dispatcher runs for each combination.
TEST(SnapshotValidation, TheLayoutDispatcher) {
  // No precision, no context: the generic rules (at save); an excluded row
  // with an amount that nothing explains fails them but not validation.
  PriorSource loose = client_source();
  // An excluded amount does not count towards the total, so the source still adds up to 50.
  loose.rows.push_back(f::rows({client_account(4, "9999", "Suspense", "5", "excluded")})[0]);
  EXPECT_TRUE(valid_client(loose));
  EXPECT_FALSE(check_source_layout(layout_snapshot(loose)));
  EXPECT_TRUE(check_source_layout(layout_snapshot(client_source())));

  // Precision 1 without context: the precise client rules, at validation too.
  PriorSource precise = client_source();
  precise.precision_version = 1;
  EXPECT_TRUE(check_source_layout(layout_snapshot(precise)));
  // The stored amount goes to 100.51 while the cell still holds 100.5, and the total moves along:
  // 100.51 less 50.5 is 50.01. The record agrees with itself, so it takes a new reading of the
  // cell to find the difference.
  precise.rows[0].amount = "100.51";
  precise.accepted_total = "50.01";
  EXPECT_FALSE(check_source_layout(layout_snapshot(precise)));
  EXPECT_FALSE(valid_client(precise));

  // Context and precision 1: the CaseWare rules, with the retained-zero check first.
  PriorSource caseware = caseware_source();
  EXPECT_TRUE(check_source_layout(layout_snapshot(caseware)));
  caseware.rows[2].account_code = "1000 Bank";
  EXPECT_FALSE(check_source_layout(layout_snapshot(caseware)));
  EXPECT_FALSE(valid_prior(caseware));
  PriorSource stray = caseware_source();
  // Attaches an empty evidence record without setting a retained-zero version; the evidence does
  // not stand without its version.
  stray.caseware_precision_context->retained_zero_evidence = RetainedZeroEvidence{};
  EXPECT_FALSE(valid_prior(stray));

  // A context without precision fails, at validation and at save.
  PriorSource half = caseware_source();
  half.precision_version.reset();
  EXPECT_FALSE(check_source_layout(layout_snapshot(half)));
  EXPECT_FALSE(valid_prior(half));

  // Bold group lines pass only as a CaseWare source with its context.
  PriorSource bare = caseware_source();
  bare.precision_version.reset();
  bare.caseware_precision_context.reset();
  EXPECT_FALSE(check_source_layout(layout_snapshot(bare)));
  EXPECT_FALSE(check_source_layout(layout_snapshot(draft_of(bare))));
}

// Builds a prior closing with a retained zero row and the evidence such a row needs, checks it as
// a source and as a draft, and then breaks the evidence in one place after another. The order of
// the setup matters: rows first, then the fingerprints of their cells, then the fingerprint of the
// selection with its finished context.
TEST(SnapshotValidation, ARetainedCasewareSourceIsCheckedWhole) {
  PriorSource s = caseware_source();
  // A depth-1 zero line after group 2 that nothing proves as a control.
  f::Caseware tb;
  tb.lines[15] = f::row(15,
                        {f::bold_text("A15", "3 Other reserves"), f::text("B15", "0"), f::text("C15", "0"),
                         f::text("D15", "0"), f::number("E15", "0", "0.00"), f::number("F15", "0", "0.00")},
                        "null", "3 Other reserves", "0", "retainedZero",
                        R"(["CASEWARE_GROUP_ZERO","UNCLASSIFIED_ZERO_ROW"])", R"(,"confidence":"ambiguous")");
  s.rows = tb.read();
  CasewarePrecisionContext& context = *s.caseware_precision_context;
  context.retained_zero_version = 1;
  RetainedZeroEvidence evidence{*cells_fingerprint(s.header_cells), {}};
  for (const SourceRow& row : s.rows) {
    evidence.rows.push_back({row.id, row.source_row_number, *cells_fingerprint(row.cells)});
  }
  context.retained_zero_evidence = evidence;
  // Taken once version and evidence are in the context, because the context goes into the digest.
  // Retained zeros make this value count: the plain CaseWare fixture passes with 64 letters B
  // here, while a well-formed but wrong fingerprint is refused below.
  s.selection_fingerprint = *record_fingerprint(caseware_fingerprint_input(s.selection, context));
  EXPECT_TRUE(valid_prior(s));
  EXPECT_TRUE(validate_review_draft(draft_of(s), kDate, "priorAuditedClosing", "audited", "caseware", true));
  s.selection_fingerprint = std::string(64, 'b');
  EXPECT_FALSE(valid_prior(s));

  // The evidence must follow the rows one for one, in order.
  const auto with = [&](const std::function<void(PriorSource&)>& change) {
    PriorSource changed = s;
    // The check above left s with the wrong fingerprint, so the copy gets the right one back
    // before the change is made; without this even the unchanged copy would be refused.
    changed.selection_fingerprint = *record_fingerprint(caseware_fingerprint_input(changed.selection, context));
    change(changed);
    return valid_prior(changed);
  };
  EXPECT_TRUE(with([](PriorSource&) {}));
  EXPECT_FALSE(with([](PriorSource& p) {
    auto& rows = p.caseware_precision_context->retained_zero_evidence->rows;
    // Each entry still matches some row, but no longer the one at its own position.
    std::swap(rows[1], rows[2]);
  }));
  EXPECT_FALSE(with([](PriorSource& p) { p.caseware_precision_context->retained_zero_evidence->rows.pop_back(); }));
  // The version without its evidence, and a retained row without the version.
  EXPECT_FALSE(with([](PriorSource& p) { p.caseware_precision_context->retained_zero_evidence.reset(); }));
  // With version and evidence both gone, the rows still include one marked retainedZero, which has
  // nothing left to support it.
  EXPECT_FALSE(with([](PriorSource& p) {
    p.caseware_precision_context->retained_zero_version.reset();
    p.caseware_precision_context->retained_zero_evidence.reset();
  }));
}

// Sets the limit at 100,000 rows: a source of that size passes and one more row fails. The padding
// rows are excluded and hold 0, so the total of 50 is untouched.
TEST(SnapshotValidation, TheRowCountLimit) {
  PriorSource s = client_source();
  const SourceRow spare = f::rows({client_account(4, "9000", "Note", "0", "excluded")})[0];
  while (s.rows.size() < 100'000) {
    SourceRow row = spare;
    row.source_row_number = static_cast<std::uint32_t>(s.rows.size() + 2);
    row.id = s.byte_fingerprint + ":TB:" + std::to_string(row.source_row_number);
    // The cells must carry the same number as their row, or validate_source_row would refuse the
    // row itself.
    for (SourceCell& cell : row.cells) cell.row_number = row.source_row_number;
    s.rows.push_back(row);
  }
  EXPECT_TRUE(valid_client(s));
  SourceRow last = s.rows.back();
  // Takes the next free sheet row with its own id, so that the size of the list is refused and not
  // a duplicate.
  last.source_row_number += 1;
  last.id = s.byte_fingerprint + ":TB:" + std::to_string(last.source_row_number);
  for (SourceCell& cell : last.cells) cell.row_number = last.source_row_number;
  s.rows.push_back(last);
  EXPECT_FALSE(valid_client(s));
}

// Pins the text form: role, byte fingerprint, selection fingerprint and revision, joined by
// colons.
TEST(SnapshotValidation, TheBindingOfAPriorSnapshot) {
  PriorSource s = caseware_source();
  s.byte_fingerprint = std::string(64, 'c');
  s.selection_fingerprint = std::string(64, 'd');
  s.source_revision = 3;
  EXPECT_EQ(source_binding(s), "priorAuditedClosing:" + std::string(64, 'c') + ":" + std::string(64, 'd') + ":3");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
