/*
 * Exercises the signed amount checks, from single literals up to re-deriving a whole population
 * from CSV bytes. The larger tests are tables: a case starts from good evidence, applies a change
 * and states the exact refusal, which also pins the check that answers first. An empty or null
 * message marks a case that must be accepted. SCOPED_TRACE names the failing case, and the
 * assertion that a result has no value comes before its error is read. The later tests bind stored
 * rows to file bytes and then alter one or the other.
 */
#include "ledvik/import/signed_evidence/signed_evidence.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/import/signed_evidence/signed_source.hpp"
#include "sample_packets/signed_test_fixture.hpp"

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Bytes;
using testing::bytes_of;

// Written out here instead of shared with the code under test, so a reworded message makes these
// tests fail.
constexpr const char* basis_refusal =
    "Signed source basis lacks the supported literal CSV convention, ZAR denomination or physical columns.";
constexpr const char* literal_form =
    "A literal signed amount must be a nonblank exact decimal, without formula, date, error or currency tokens.";
constexpr const char* not_retained =
    "Signed export does not retain every exact source occurrence, raw cell and projection.";

// Replaces cell texts by position and leaves columns and headers alone. There must be no more
// texts than cells, as the index is not checked. The source is taken by value, so the caller's row
// stays as it was for the next case.
core::SignedSourceOccurrence with_cells(core::SignedSourceOccurrence source,
                                        std::vector<std::string> texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) source.amount_evidence.cells[i].text = texts[i];
  return source;
}

// Starts from an accepted basis and shows how little variation is allowed: the debit-positive
// header may differ in ASCII case but not by a leading space, and one space added to the selection
// reason is enough for a refusal.
TEST(SignedEvidence, BasisNamesOneSupportedConventionExactly) {
  const Bytes bytes = bytes_of(testing::debit_positive_csv);
  struct Case {
    const char* name;
    std::function<void(core::SignedAmountBasis&)> change;
    std::string message;  // empty when accepted
  };
  // Column 3 is the amount's own column, so giving it to the currency breaks the rule that the two
  // differ. Column 512 is the first index past the limit of 511. The padded fingerprint gets
  // another message, since the identity form is checked before the convention.
  const std::vector<Case> cases = {
      {"as built", [](auto&) {}, ""},
      {"amount header in capitals", [](auto& b) { b.amount.header = "NET AMOUNT (DEBIT POSITIVE)"; }, ""},
      {"amount header with a leading space", [](auto& b) { b.amount.header = " Net Amount (debit positive)"; },
       basis_refusal},
      {"other version", [](auto& b) { b.version = "ledvik-gl-amount-side-basis-v1"; }, basis_refusal},
      {"reason reworded", [](auto& b) { b.selection_reason += " "; }, basis_refusal},
      {"denomination in lower case", [](auto& b) { b.currency = "zar"; }, basis_refusal},
      {"currency column shares the amount column", [](auto& b) { b.denomination.column = 3; }, basis_refusal},
      {"column beyond 511", [](auto& b) { b.denomination.column = 512; }, basis_refusal},
      {"blank sheet", [](auto& b) { b.source_sheet = "  "; }, basis_refusal},
      {"header row 0", [](auto& b) { b.header_row = 0; }, basis_refusal},
      {"padded fingerprint", [](auto& b) { b.source_fingerprint.hex = "0" + b.source_fingerprint.hex; },
       "Native source fingerprint must retain its original unpadded u64 hex representation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so a change cannot carry over into the next one.
    core::SignedAmountBasis basis = testing::debit_positive_basis(bytes);
    c.change(basis);
    const auto result = check_signed_amount_basis(basis);
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

// Covers the two ways a literal can fail, by form and by the decimal parser, and the leniency that
// remains: outer white space and a leading plus.
TEST(SignedEvidence, LiteralAmountsAreExactDecimalsOnly) {
  // The comma, the letters, the equals sign and the inner hyphens fail the character test. The
  // blank texts and the lone plus leave nothing to scan and are refused just before it, with the
  // same message.
  for (const char* text : {"1,000.00", "R100", "=A1", "1e3", "", "  ", "+", "2024-03-01"}) {
    SCOPED_TRACE(text);
    const auto result = parse_literal_signed_amount(text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), literal_form);
  }
  // Holds only digits and dots, so the character test passes and the refusal comes from the
  // decimal parser.
  EXPECT_EQ(parse_literal_signed_amount("1.2.3").error(), "A literal signed amount is not a supported exact decimal.");
  EXPECT_EQ(parse_literal_signed_amount(" +7 ").value(), Decimal(7));
}

// Runs both conventions through derive_signed_occurrence. Expected texts are in normalized form,
// so 12.50 comes out as 12.5, and a projection lists debit, credit and signed value in that order.
TEST(SignedEvidence, DerivesTheProjectionOfEachConvention) {
  const Bytes bytes = bytes_of(testing::amount_side_csv);
  const core::SignedAmountBasis side_basis = testing::amount_side_basis(bytes);
  const core::SignedAmountBasis debit_basis = testing::debit_positive_basis(bytes);
  const core::SignedSourceOccurrence side_row = testing::occurrences_of(bytes, side_basis)[0].source;
  // Keeps the fingerprint, digest and record of the side row and swaps only its cells for the two
  // that the debit-positive convention requires. Leaving all three cells in place would fail the
  // ownership count.
  core::SignedSourceOccurrence debit_row = side_row;
  debit_row.amount_evidence.cells = {{3, std::string(debit_positive_amount_header), "0"}, {4, "Currency", "ZAR"}};

  struct Case {
    const char* name;
    bool magnitude;
    std::vector<std::string> cells;  // amount[, D/C], currency
    core::SignedProjection projection;
    std::string message;
  };
  // Minus zero separates the conventions: it is an ordinary zero when the sign belongs to the
  // amount, but a refused sign when D/C gives the side. The currency is trimmed before comparison,
  // so spaces pass while zar does not. The side must be exactly D or C, so d, Dr and a blank are
  // all refused.
  const std::vector<Case> cases = {
      {"debit positive credit", false, {"-12.50", "ZAR"}, {"0", "12.5", "-12.5"}, ""},
      {"debit positive minus zero", false, {"-0", "ZAR"}, {"0", "0", "0"}, ""},
      {"debit positive plus sign", false, {"+7", "ZAR"}, {"7", "0", "7"}, ""},
      {"currency in lower case", false, {"5", "zar"}, {},
       "Every signed occurrence needs its original ZAR Currency cell; nothing is inferred."},
      {"magnitude debit", true, {"12.50", "D", "ZAR"}, {"12.5", "0", "12.5"}, ""},
      {"magnitude credit, spaced currency", true, {"12.50", "C", " ZAR "}, {"0", "12.5", "-12.5"}, ""},
      {"magnitude minus zero", true, {"-0", "D", "ZAR"}, {},
       "A magnitude with D/C cannot carry a negative sign, including negative zero; the original convention "
       "remains unresolved."},
      {"side in lower case", true, {"1", "d", "ZAR"}, {},
       "Every magnitude occurrence needs its original D/C cell reading D or C; no side is inferred."},
      {"side Dr", true, {"1", "Dr", "ZAR"}, {},
       "Every magnitude occurrence needs its original D/C cell reading D or C; no side is inferred."},
      {"side blank", true, {"1", "", "ZAR"}, {},
       "Every magnitude occurrence needs its original D/C cell reading D or C; no side is inferred."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Basis and row have to be chosen together, because the magnitude row has three cells and the
    // debit-positive row two.
    const auto result = c.magnitude ? derive_signed_occurrence(side_basis, with_cells(side_row, c.cells))
                                    : derive_signed_occurrence(debit_basis, with_cells(debit_row, c.cells));
    if (c.message.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(*result, c.projection);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

// Separates two stages of refusal. Disagreement about sheet, row, shift, byte span or cell count
// is an ownership failure, while a wrong label or a doubled column gets as far as the cell lookup.
TEST(SignedEvidence, AnOccurrenceMustBeOwnedByItsRecordAndColumns) {
  const Bytes bytes = bytes_of(testing::debit_positive_csv);
  const core::SignedAmountBasis basis = testing::debit_positive_basis(bytes);
  const core::SignedSourceOccurrence good = testing::occurrences_of(bytes, basis)[0].source;
  const char* owner = "Signed evidence changes or lacks its exact literal CSV occurrence owner.";
  const char* cells = "Signed source evidence is missing, duplicated or assigned to another physical column/header.";
  struct Case {
    const char* name;
    std::function<void(core::SignedSourceOccurrence&)> change;
    const char* message;
  };
  // The header case sets all three row numbers to 1 together, so they still agree with each other
  // and it is the rule that data lies below the header that refuses them. The doubled cell
  // overwrites the other one, which keeps the count at two and lets it past the ownership test.
  const std::vector<Case> cases = {
      {"another sheet", [](auto& s) { s.source_sheet = "Sheet1"; }, owner},
      {"the header row itself", [](auto& s) { s.source_row = s.csv_record.record_number = s.amount_evidence.source_row = 1; },
       owner},
      {"record number of another row", [](auto& s) { s.csv_record.record_number = 3; }, owner},
      {"shifted columns", [](auto& s) { s.amount_evidence.column_shift = 1; }, owner},
      {"empty byte span", [](auto& s) { s.csv_record.end_byte = s.csv_record.start_byte; }, owner},
      {"an extra cell", [](auto& s) { s.amount_evidence.cells.push_back({0, "Date", "x"}); }, owner},
      {"amount cell relabelled", [](auto& s) { s.amount_evidence.cells[0].header = "Amount"; }, cells},
      {"amount cell doubled", [](auto& s) { s.amount_evidence.cells[1] = s.amount_evidence.cells[0]; }, cells},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::SignedSourceOccurrence source = good;
    c.change(source);
    const auto result = derive_signed_occurrence(basis, source);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
  }
}

// Checks whole populations, where rules between rows join the rules for a single row.
TEST(SignedEvidence, PopulationsAreBoundedRepeatFreeAndAgreeWithTheirCells) {
  const Bytes bytes = bytes_of(testing::debit_positive_csv);
  const core::SignedAmountBasis basis = testing::debit_positive_basis(bytes);
  const std::vector<core::SignedOccurrence> good = testing::occurrences_of(bytes, basis);
  // The unchanged population has to pass first; otherwise a refusal in the table could come from
  // the fixture itself.
  ASSERT_TRUE(check_signed_population(basis, good).has_value());

  struct Case {
    const char* name;
    std::function<void(std::vector<core::SignedOccurrence>&)> change;
    const char* message;
  };
  // Stored values are compared as numbers, so 80.00 passes for 80 while 81 does not. The text nil
  // is refused by the literal parser before there is anything to compare. The overlapping record
  // is still valid taken alone, because its span only grows, so it is the provenance check at the
  // end that refuses it.
  const std::vector<Case> cases = {
      {"stored 80.00 where 80 derives", [](auto& o) { o[1].projected.debit = o[1].projected.signed_value = "80.00"; },
       nullptr},
      {"no occurrences", [](auto& o) { o.clear(); }, "Signed evidence needs a bounded, nonempty occurrence population."},
      {"a repeated physical row", [](auto& o) { o.push_back(o[0]); }, "Signed evidence repeats a physical source occurrence."},
      {"a wrong projection", [](auto& o) { o[1].projected.debit = "81"; },
       "Signed derived values disagree with this occurrence's original amount and convention."},
      {"a projection that is not a literal", [](auto& o) { o[1].projected.credit = "nil"; }, literal_form},
      {"overlapping records", [](auto& o) { o[1].source.csv_record.start_byte = o[0].source.csv_record.start_byte; },
       "CSV provenance overlaps original source lines or bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<core::SignedOccurrence> occurrences = good;
    c.change(occurrences);
    const auto result = check_signed_population(basis, occurrences);
    if (c.message == nullptr) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }

  // These are copies of one row, yet the bound is reported and not the repeat, which shows that
  // the count is checked before the loop over rows.
  std::vector<core::SignedOccurrence> too_many(max_signed_occurrences + 1, good[0]);
  EXPECT_EQ(check_signed_population(basis, too_many).error(),
            "Signed evidence needs a bounded, nonempty occurrence population.");
}

// Here order is free but content is not, in contrast to the population check, which compares
// projections by value.
TEST(SignedEvidence, ExportRetentionMatchesByRowAndComparesTextExactly) {
  const Bytes bytes = bytes_of(testing::debit_positive_csv);
  const core::SignedAmountBasis basis = testing::debit_positive_basis(bytes);
  const std::vector<core::SignedOccurrence> original = testing::occurrences_of(bytes, basis);

  // The same three occurrences in another order are accepted, since matching goes by source row.
  std::vector<core::SignedOccurrence> reordered = {original[2], original[0], original[1]};
  EXPECT_TRUE(check_signed_export_retention(basis, original, reordered).has_value());

  struct Case {
    const char* name;
    std::function<void(std::vector<core::SignedOccurrence>&)> change;
  };
  // The last two changes would pass the population check by themselves: ZAR with a trailing space
  // trims to ZAR, and 80.00 equals 80. They are refused because retention compares whole
  // occurrences.
  const std::vector<Case> cases = {
      {"a missing occurrence", [](auto& o) { o.pop_back(); }},
      {"a changed cell text", [](auto& o) { o[1].source.amount_evidence.cells[1].text = "ZAR "; }},
      {"a projection written with places", [](auto& o) { o[1].projected.debit = "80.00"; o[1].projected.signed_value = "80.00"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<core::SignedOccurrence> exported = original;
    c.change(exported);
    const auto result = check_signed_export_retention(basis, original, exported);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), not_retained);
  }
}

// What a re-derivation is given: the basis and stored population (as the
// bound file gave them, then changed) and the bytes at hand.
struct Evidence {
  core::SignedAmountBasis basis;
  std::vector<core::SignedOccurrence> stored;
  Bytes file;
};

// The header row is set on the basis before the occurrences are built from it, so the preamble
// case gets rows that match header row 2. Stored rows, basis and bytes come from one text and
// agree until a case changes them.
Evidence evidence_of(const std::string& csv, bool magnitude, std::uint32_t header_row = 1) {
  const Bytes bytes = bytes_of(csv);
  Evidence e{magnitude ? testing::amount_side_basis(bytes) : testing::debit_positive_basis(bytes), {}, bytes};
  e.basis.header_row = header_row;
  e.stored = testing::occurrences_of(bytes, e.basis);
  return e;
}

// The stored population of `stored_csv`, bound to the bytes of `file_csv`.
Evidence rebound(const std::string& stored_csv, const std::string& file_csv) {
  Evidence e = evidence_of(stored_csv, false);
  e.file = bytes_of(file_csv);
  e.basis = testing::debit_positive_basis(e.file);
  // Replacing the basis alone would leave the rows with the old identity, and the ownership test
  // would refuse them before the file's records were compared.
  for (auto& o : e.stored) {
    o.source.source_fingerprint = e.basis.source_fingerprint;
    o.source.source_digest = e.basis.source_digest;
  }
  return e;
}

// Runs the full path from stored rows and bytes: population, size, identity, sheet name, header,
// then rebuilt rows. The message expected from a case shows how far it gets before it is refused.
TEST(SignedSource, ReDerivesTheStoredPopulationFromItsBytes) {
  const std::string ledger(testing::debit_positive_csv);
  const std::string sides(testing::amount_side_csv);
  struct Case {
    const char* name;
    std::function<Evidence()> build;
    std::string message;  // empty when accepted
  };
  // The last three cases turn on the file's own records. A blank line after the postings is a
  // record too short to hold the amount. The totals line derives a valid projection, so it becomes
  // one more rebuilt row and the counts differ. The Debit heading is the second field and is
  // reported as column 2.
  const std::vector<Case> cases = {
      {"the bound file", [&] { return evidence_of(ledger, false); }, ""},
      {"a magnitude file", [&] { return evidence_of(sides, true); }, ""},
      {"a preamble before the header", [&] { return evidence_of("Exported by Ledgerline\n" + ledger, false, 2); }, ""},
      {"a changed source byte",
       [&] {
         Evidence e = evidence_of(ledger, false);
         // Rent becomes Tent after the basis was taken, so the length is the same but the digest
         // no longer matches.
         e.file[ledger.find("Rent")] = 'T';
         return e;
       },
       "Source bytes disagree with the bound native fingerprint or SHA-256 digest."},
      {"sheet named in other letter case",
       [&] {
         Evidence e = evidence_of(ledger, false);
         e.basis.source_sheet = "general ledger";
         // The inner assignment sets the sheet name in the evidence, and its result is copied to
         // the occurrence. With the basis changed as well, all three agree and the population
         // check passes; the comparison with the fixed CSV sheet name then refuses them.
         for (auto& o : e.stored) o.source.source_sheet = *(o.source.amount_evidence.source_sheet = "general ledger");
         return e;
       },
       "Signed CSV evidence changes the native virtual-sheet owner."},
      {"a header row past the last record",
       [&] {
         Evidence e = evidence_of(ledger, false);
         e.basis.header_row = 9;
         // With no stored rows the population check answers first, so the search for header row 9
         // is not reached.
         e.stored.clear();
         return e;
       },
       "Signed evidence needs a bounded, nonempty occurrence population."},
      {"a missing occurrence",
       [&] {
         Evidence e = evidence_of(ledger, false);
         // The remaining rows still pass on their own; the gap shows only when the rebuilt rows
         // outnumber them.
         e.stored.pop_back();
         return e;
       },
       std::string(not_retained)},
      {"a stored projection written with places",
       [&] {
         Evidence e = evidence_of(ledger, false);
         // Equal in value to 80, so the population check accepts it. The rebuilt row holds the
         // normalized text 80, and the exact comparison refuses the difference.
         e.stored[1].projected.debit = e.stored[1].projected.signed_value = "80.00";
         return e;
       },
       std::string(not_retained)},
      {"a blank line after the postings", [&] { return rebound(ledger, ledger + "\n"); },
       "Signed source lacks an original amount or denomination cell."},
      {"a totals line the population lacks", [&] { return rebound(ledger, ledger + "Total,,,-40.50,ZAR\n"); },
       std::string(not_retained)},
      {"a competing Debit heading",
       [] { return evidence_of("Date,Debit,Amount,D/C,Currency\n2024-03-01,,120.50,C,ZAR\n", true); },
       "Amount/side source has a competing sign, amount or denomination column 2. Nothing is inferred."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The builders hold references to ledger and sides, which is valid because they run here,
    // while both strings are alive.
    const Evidence e = c.build();
    const auto result = verify_signed_population_source(e.basis, e.stored, e.file);
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

// The huge buffer does not match the basis's digest either, so getting the size message shows that
// the size test comes before hashing. The stored rows are good, since the population check runs
// earlier still.
TEST(SignedSource, OversizedBytesAreRefusedBeforeTheyAreRead) {
  const Bytes bytes = bytes_of(testing::debit_positive_csv);
  const core::SignedAmountBasis basis = testing::debit_positive_basis(bytes);
  const Bytes huge(52'428'801, 'x');
  EXPECT_EQ(verify_signed_population_source(basis, testing::occurrences_of(bytes, basis), huge).error(),
            "Signed source bytes exceed the existing CSV resource budget.");
}

// Calls the header check directly, without a file. AmountColumn counts columns from 0 but the
// message counts from 1: Units at index 0 is reported as column 1, and Dr/Cr at index 4 as column
// 5.
TEST(SignedSource, SideColumnsAreExactAndUncontested) {
  const core::AmountColumn amount{1, "Amount"}, side{2, "D/C"}, currency{3, "Currency"};
  struct Case {
    std::vector<std::string_view> header;
    std::string message;
  };
  // Units contains the word unit, Dr/Cr reduces to drcr once the slash is dropped, and Sign is a
  // side key by itself. DC is refused earlier with another message, because the heading in the
  // chosen column has to equal D/C exactly. Description and Reference do not compete.
  const std::vector<Case> cases = {
      {{"Description", "Amount", "D/C", "Currency", "Reference"}, ""},
      {{"Units", "Amount", "D/C", "Currency"}, "Amount/side source has a competing sign, amount or denomination column 1. Nothing is inferred."},
      {{"Date", "Amount", "D/C", "Currency", "Dr/Cr"}, "Amount/side source has a competing sign, amount or denomination column 5. Nothing is inferred."},
      {{"Sign", "Amount", "D/C", "Currency"}, "Amount/side source has a competing sign, amount or denomination column 1. Nothing is inferred."},
      {{"Date", "Amount", "DC", "Currency"}, "Amount/side source lacks its exact distinct Amount, D/C and Currency columns."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header[0]);
    const auto result = check_amount_side_columns(c.header, amount, side, currency);
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
