/*
 * Runs the retention checks for interchange files and stored imports over tables of named cases.
 * Builders turn a test ledger into a packet the check should accept; each table case then changes
 * a fresh packet and expects either acceptance or one exact message. Accepted interchange files
 * are also sent through the typed packet and back, and checked again. The builders hold totals,
 * account codes and some amounts as literals, so a change to a fixture ledger must be carried into
 * them.
 */
#include "ledvik/import/retention/retention.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/interchange/interchange.hpp"
#include "sample_packets/legacy_test_fixture.hpp"
#include "sample_packets/signed_test_fixture.hpp"

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::array_at;
using testing::at_path;
using testing::object_at;

// Expected when a signed marker turns up where the check does not allow one: a stray basis key, a
// signed schema name, or a signed population under an older version.
constexpr const char* artifacts =
    "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped or relabelled.";

// The row id joins fingerprint, sheet and row with colons, so a sheet S and row 7 give
// "<fingerprint>:S:7". It repeats the three members above it and has to agree with them.
json::Value signed_identity(const core::SignedOccurrence& o) {
  const core::SignedSourceOccurrence& s = o.source;
  return json::Object{{"workbookFingerprint", s.source_fingerprint.hex},
                      {"sheetName", s.source_sheet},
                      {"originalRowNumber", json::Value(std::uint64_t{s.source_row})},
                      {"normalizedRowId", s.source_fingerprint.hex + ":" + s.source_sheet + ":" + std::to_string(s.source_row)},
                      {"continuationRows", json::Array{}},
                      {"csvRecords", json::Array{core::csv_record_source_to_value(s.csv_record)}}};
}

// Builds one record for each occurrence, in population order. The summary is written by hand and
// not added up from the records, so it fits only a ledger of three occurrences with debits of 80,
// credits of 120.50 and one zero amount. Those totals differ, which is why balanced is false.
json::Value signed_interchange(const testing::SignedLedger& ledger) {
  json::Array records;
  for (const core::SignedOccurrence& o : ledger.population.occurrences) {
    records.push_back(json::Object{{"accountCode", "4000"},
                                   {"signedAmount", o.projected.signed_value},
                                   {"sourceRowIdentity", signed_identity(o)},
                                   {"amountEvidence", core::amount_evidence_to_value(o.source.amount_evidence)}});
  }
  return json::Object{{"version", std::string(signed_interchange_version)},
                      {"signedSourcePopulation", ledger.population_value()},
                      {"records", std::move(records)},
                      {"summary", json::Object{{"interchangeVersion", std::string(signed_interchange_version)},
                                               {"transactions", 3},
                                               {"debitTotal", "80"},
                                               {"creditTotal", "120.50"},
                                               {"balanced", false},
                                               {"zeroAmountTransactions", 1}}}};
}

// One row of a test table. The change edits the packet in place, and the name is what a failing
// assertion reports, so names should stay distinct within a table.
struct Case {
  const char* name;
  std::function<void(json::Value&)> change;
  std::string message;  // empty when accepted
};

// `given` over the members of `defaults` (both objects).
json::Value over(json::Value defaults, json::Value given) {
  // Replaces whole members and does not merge nested objects: defaults {a: 1, b: 2} with given {b:
  // 3} become {a: 1, b: 3}. Both arguments are taken by value, so moving members out of the given
  // object leaves the caller's value intact.
  for (auto& [key, member] : object_at(given)) object_at(defaults).insert_or_assign(key, std::move(member));
  return defaults;
}

// A file the check accepted, its summary and records given the typed
// packet's other members, read as a typed packet and written again as a
// value: the packet keeps nothing the check did not see in the file, so the
// check accepts it again (a reader need not check the packet twice).
void expect_accepted_again_as_typed_packet(const json::Value& interchange) {
  namespace ic = core::interchange;
  // Works on a copy, because the steps below fill in members of the summary and of each record in
  // place.
  json::Value file = interchange;
  json::Value& summary = at_path(file, {"summary"});
  summary = over(records::record_to_value(ic::LedgerImportSummary{}), summary);
  const json::Value record_defaults = records::record_to_value(ic::GeneralLedgerRecord{});
  for (json::Value& record : array_at(at_path(file, {"records"}))) {
    const json::Value identity = at_path(record, {"sourceRowIdentity"});
    record = over(record_defaults, record);
    at_path(record, {"sourceRowIdentity"}) = identity;
  }
  // Checks the filled-in file before it is read as a typed packet, so that a refusal caused by the
  // added default members is not mistaken for a loss in the round trip. A failed ASSERT leaves
  // only this helper; the calling test goes on to its next case.
  const auto completed = check_gl_interchange_retention(file);
  ASSERT_TRUE(completed.has_value()) << completed.error();
  auto packet = ic::read_interchange_value(file);
  ASSERT_TRUE(packet.has_value()) << packet.error();
  // The second check sees only what the typed packet kept, so evidence dropped by the reader or
  // the writer would show up here as a refusal.
  const auto again = check_gl_interchange_retention(ic::interchange_to_value(*packet));
  EXPECT_TRUE(again.has_value()) << again.error();
}

// Signed records are matched to occurrences by their row identity and not by position, so swapping
// two records is accepted while repeating or losing one is refused. Amount evidence on a record
// may be left out.
TEST(InterchangeRetention, SignedFileMustKeepEveryOccurrenceAndItsSummary) {
  testing::SignedLedger ledger;
  // A null member still counts as present here: amountBasis, debitAsShown and the stray basis keys
  // are all added as null and must be refused. The repeated row overwrites record 2 with record 0,
  // so the count stays at three and the refusal comes from ownership instead of omission. Row
  // number 9 names no occurrence at all and has its own message. The summary cases move one figure
  // each, such as a debit total of 80.01 against 80, or a zero count of 0 against 1.
  const std::vector<Case> cases = {
      {"as published", [](json::Value&) {}, ""},
      {"records in another order",
       [](json::Value& v) { std::swap(at_path(v, {"records", "0"}), at_path(v, {"records", "2"})); }, ""},
      {"a record without amount evidence",
       [](json::Value& v) { object_at(at_path(v, {"records", "1"})).erase("amountEvidence"); }, ""},
      {"a missing occurrence", [](json::Value& v) { array_at(at_path(v, {"records"})).pop_back(); },
       "Signed packet cannot omit source occurrences or claim an original debit/credit pair."},
      {"an amount basis, even null", [](json::Value& v) { object_at(v).emplace("amountBasis", json::Value()); },
       "Signed packet cannot omit source occurrences or claim an original debit/credit pair."},
      {"a repeated physical row", [](json::Value& v) { at_path(v, {"records", "2"}) = at_path(v, {"records", "0"}); },
       "Signed record changed occurrence ownership/projection or invented original paired evidence."},
      {"a wrong projection", [](json::Value& v) { at_path(v, {"records", "1", "signedAmount"}) = "80.00"; },
       "Signed record changed occurrence ownership/projection or invented original paired evidence."},
      {"an invented debit as shown", [](json::Value& v) { object_at(at_path(v, {"records", "1"})).emplace("debitAsShown", json::Value()); },
       "Signed record changed occurrence ownership/projection or invented original paired evidence."},
      {"a row no occurrence has", [](json::Value& v) { at_path(v, {"records", "1", "sourceRowIdentity", "originalRowNumber"}) = 9; },
       "Signed record has no source occurrence."},
      {"a summary total that disagrees", [](json::Value& v) { at_path(v, {"summary", "debitTotal"}) = "80.01"; },
       "The typed packet summary disagrees with the exact retained posting population."},
      {"a zero count written for decimals", [](json::Value& v) { at_path(v, {"summary", "zeroAmountTransactions"}) = 0; },
       "Signed zero occurrence count changed."},
      {"a stray basis inside a record",
       [](json::Value& v) { object_at(at_path(v, {"records", "0"})).emplace("sourceSignedAmountBasis", json::Value()); },
       artifacts},
      {"a stray basis beside the population",
       [](json::Value& v) { object_at(v).emplace("signedAmountBasis", json::Value()); }, artifacts},
      {"a signed schema named in the summary",
       [](json::Value& v) { object_at(at_path(v, {"summary"})).emplace("schema", "ledvik-gl-signed-amount-basis-v1"); },
       artifacts},
      {"a signed schema named beside the version",
       [](json::Value& v) { object_at(v).emplace("schema", "ledvik-gl-interchange-v4-signed-amount"); }, artifacts},
      {"a legacy population beside it",
       [](json::Value& v) { object_at(v).emplace("legacyAlignmentPopulation", json::Value()); },
       "Legacy evidence requires its dedicated packet version."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that one case's change cannot reach the next.
    json::Value interchange = signed_interchange(ledger);
    c.change(interchange);
    const auto result = check_gl_interchange_retention(interchange);
    if (c.message.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error();
      // The result has two layers: the outer one tells whether the file was accepted, and the
      // inner optional holds the signed population when the file carries one. Both must be filled
      // before the double dereference below.
      ASSERT_TRUE(result->has_value());
      EXPECT_EQ(**result, ledger.population);
      expect_accepted_again_as_typed_packet(interchange);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
  json::Value older(json::Object{{"version", "ledvik-gl-interchange-v3"}, {"records", json::Array{}}});
  // An older version without signed evidence is accepted with an empty inner optional.
  EXPECT_FALSE(check_gl_interchange_retention(older).value().has_value());
  // Adding the key is enough to turn that acceptance into a refusal, even though its value is
  // null.
  object_at(older).emplace("signedSourcePopulation", json::Value());
  EXPECT_EQ(check_gl_interchange_retention(older).error(), artifacts);
}

// Has the same shape as the signed identity but no csvRecords member, and the sheet name is fixed.
// The name appears again inside the row id, so both places must change together.
json::Value legacy_identity(const testing::LegacyLedger& ledger, std::uint32_t row) {
  const std::string& fp = ledger.population.source_identity.native_fingerprint.hex;
  return json::Object{{"workbookFingerprint", fp},
                      {"sheetName", "Legacy worksheet"},
                      {"originalRowNumber", json::Value(std::uint64_t{row})},
                      {"normalizedRowId", fp + ":Legacy worksheet:" + std::to_string(row)},
                      {"continuationRows", json::Array{}}};
}

// Walks the blocks and then the postings inside each block. The record order matters, because the
// legacy check compares records with the proof by position.
json::Value legacy_interchange(const testing::LegacyLedger& ledger) {
  json::Array records;
  for (const core::BlockProof& block : ledger.population.proof.blocks) {
    for (const core::PostingProof& posting : block.postings) {
      // The signed amount is debit minus credit, so a posting with only a credit of 30 comes out
      // as -30. Calling value() on each step means that a fixture amount that does not parse stops
      // the test here, before any check runs.
      const Decimal signed_amount =
          parse_proved_legacy_amount(posting.debit).value().checked_sub(parse_proved_legacy_amount(posting.credit).value()).value();
      records.push_back(json::Object{{"accountCode", block.account_code},
                                     {"accountName", block.account_name},
                                     {"accountCodeSynthesised", false},
                                     {"date", posting.date},
                                     {"reference", posting.reference},
                                     {"description", posting.description},
                                     {"signedAmount", signed_amount.to_text()},
                                     {"debitAsShown", posting.debit.value_or("")},
                                     {"creditAsShown", posting.credit.value_or("")},
                                     {"sourceType", json::Value()},
                                     {"sourceRowIdentity", legacy_identity(ledger, posting.row)}});
    }
  }
  // The amount basis is present but null, which the legacy check accepts although the signed check
  // refuses the same member. The totals are literals for two postings, one debit of 50 and one
  // credit of 30.0, so the packet is not balanced.
  return json::Object{{"version", std::string(legacy_interchange_version)},
                      {"legacyAlignmentPopulation", ledger.population_value()},
                      {"amountBasis", json::Value()},
                      {"records", std::move(records)},
                      {"summary", json::Object{{"interchangeVersion", std::string(legacy_interchange_version)},
                                               {"transactions", 2},
                                               {"debitTotal", "50"},
                                               {"creditTotal", "30.0"},
                                               {"balanced", false}}}};
}

// Unlike signed files, legacy files must list their postings in proof order: swapping the two
// records is refused as a changed observation.
TEST(InterchangeRetention, LegacyFileMustReproduceItsProofInOrder) {
  testing::LegacyLedger ledger;
  // The wrong projection writes 30 where the credit posting projects to -30, so losing the sign
  // alone is enough for a refusal. Setting balanced to true contradicts totals of 50 and 30.0.
  // Erasing the population while the legacy version stays must be reported as missing evidence and
  // not pass as a file without any.
  const std::vector<Case> cases = {
      {"as published", [](json::Value&) {}, ""},
      {"a missing posting", [](json::Value& v) { array_at(at_path(v, {"records"})).pop_back(); },
       "Legacy packet changed complete source coverage."},
      {"postings in another order",
       [](json::Value& v) { std::swap(at_path(v, {"records", "0"}), at_path(v, {"records", "1"})); },
       "Legacy posting differs from its proved original observation."},
      {"a source type named", [](json::Value& v) { at_path(v, {"records", "0", "sourceType"}) = "journal"; },
       "Legacy posting differs from its proved original observation."},
      {"a wrong projection", [](json::Value& v) { at_path(v, {"records", "1", "signedAmount"}) = "30"; },
       "Legacy packet changed the exact posting amount."},
      {"a summary that disagrees", [](json::Value& v) { at_path(v, {"summary", "balanced"}) = true; },
       "Legacy summary differs from complete exact postings."},
      {"no population under the legacy version",
       [](json::Value& v) { object_at(v).erase("legacyAlignmentPopulation"); }, "Legacy packet lacks original evidence."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::Value interchange = legacy_interchange(ledger);
    c.change(interchange);
    const auto result = check_gl_interchange_retention(interchange);
    if (c.message.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error();
      // A legacy file is accepted with an empty inner optional, since that slot is filled for
      // signed files only.
      EXPECT_FALSE(result->has_value());
      expect_accepted_again_as_typed_packet(interchange);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

// Each row carries the full occurrence next to the values derived from it, which lets the check
// compare the two. The mapped field must be signed_amount, because a debit or credit field would
// claim sides that the source did not have.
json::Value signed_import(const testing::SignedLedger& ledger) {
  json::Array rows;
  // Each row gets its own account so that a scope can leave one out. The index is not
  // bounds-checked, so the ledger may hold three occurrences at most.
  const char* codes[] = {"4000", "5000", "5100"};
  std::size_t i = 0;
  for (const core::SignedOccurrence& o : ledger.population.occurrences) {
    rows.push_back(json::Object{
        {"originalMappedValues", json::Array{json::Object{{"field", "signed_amount"}}}},
        {"normalized", json::Object{{"accountCode", codes[i++]},
                                    {"sourceSignedOccurrence", core::signed_occurrence_to_value(o)},
                                    {"sourceRowIdentity", signed_identity(o)},
                                    {"amount", json::Object{{"signed", o.projected.signed_value},
                                                            {"debit", o.projected.debit},
                                                            {"credit", o.projected.credit}}},
                                    {"currency", "ZAR"}}}});
  }
  return json::Object{{"importVersion", "ledvik-import-preflight-v4-signed"},
                      {"signedSourcePopulation", ledger.population_value()},
                      {"rows", std::move(rows)}};
}

// Signed evidence and schema version 9 belong together, and the test covers both directions:
// evidence under version 8, and version 9 without evidence. It also covers narrowing by account
// scope, which is the one accepted way to store fewer rows than the population has.
TEST(StoredImportRetention, SignedImportsKeepTheirRowsAndReaderFloor) {
  testing::SignedLedger ledger;
  const auto project = [&] {
    return json::Value(json::Object{{"schemaVersion", 9}, {"acceptedImport", json::Object{{"import", signed_import(ledger)}}}});
  };
  const std::vector<Case> cases = {
      {"as stored", [](json::Value&) {}, ""},
      {"an account scope over two accounts",
       [&](json::Value& d) {
         json::Value& import = at_path(d, {"acceptedImport", "import"});
         // Copied before the narrowing below, because the scope must keep the complete rows while
         // the import keeps only those in scope.
         json::Value complete = at_path(import, {"rows"});
         object_at(import).emplace("signedSourceAccountScope",
                                   json::Object{{"accountCodes", json::Array{"4000", "5100"}}, {"completeRows", complete}});
         // Removes the row at index 1, account 5000, which leaves exactly the rows of the scope
         // codes 4000 and 5100.
         array_at(at_path(import, {"rows"})).erase(array_at(at_path(import, {"rows"})).begin() + 1);
       },
       ""},
      {"scope codes out of order",
       [&](json::Value& d) {
         // No row is removed here, and both codes exist in the rows, so their descending order is
         // what the expected message names.
         json::Value& import = at_path(d, {"acceptedImport", "import"});
         object_at(import).emplace("signedSourceAccountScope",
                                   json::Object{{"accountCodes", json::Array{"5100", "4000"}}, {"completeRows", at_path(import, {"rows"})}});
       },
       "Signed account scope codes must be nonempty, sorted and unique."},
      {"the wrong reader floor", [](json::Value& d) { at_path(d, {"schemaVersion"}) = 8; },
       "Signed project evidence and its reader floor must be retained together."},
      {"a row that claims raw debit and credit sides",
       [](json::Value& d) {
         // Only the mapped field name changes. The amounts still agree with the occurrence, so the
         // refusal rests on the claim of a raw debit column.
         at_path(d, {"acceptedImport", "import", "rows", "1", "originalMappedValues", "0", "field"}) = "debit_amount";
       },
       "Signed normalized imports cannot claim original raw debit/credit sides."},
      {"a wrong projection",
       [](json::Value& d) { at_path(d, {"acceptedImport", "import", "rows", "1", "normalized", "amount", "debit"}) = "80.0"; },
       "Signed normalized row changed its original evidence or derived values."},
      {"a missing occurrence",
       [](json::Value& d) { array_at(at_path(d, {"acceptedImport", "import", "rows"})).pop_back(); },
       "Signed export does not retain every exact source occurrence, raw cell and projection."},
      {"no rows at all", [](json::Value& d) { array_at(at_path(d, {"acceptedImport", "import", "rows"})).clear(); },
       "Signed evidence needs a bounded, nonempty occurrence population."},
      {"a stray basis elsewhere in the document", [](json::Value& d) { object_at(d).emplace("signedAmountBasis", 1); }, artifacts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::Value document = project();
    c.change(document);
    const auto result = check_stored_import_retention(document);
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
  // An empty accepted import has no signed evidence, yet version 9 promises it, so the floor on
  // its own is refused as well.
  const json::Value unsigned_project(json::Object{{"schemaVersion", 9}, {"acceptedImport", json::Object{}}});
  EXPECT_EQ(check_stored_import_retention(unsigned_project).error(),
            "Signed project evidence and its reader floor must be retained together.");
}

// An absent debit is written as "0.00" and an absent credit as null, so an empty side has two
// spellings in the stored form. The signed and absolute amounts depend only on whether a debit
// exists: 50 and 50 with one, -30 and 30 without. They therefore fit just the fixture's two
// postings.
json::Value legacy_import(const testing::LegacyLedger& ledger) {
  json::Array rows;
  for (const core::BlockProof& block : ledger.population.proof.blocks) {
    for (const core::PostingProof& posting : block.postings) {
      rows.push_back(json::Object{
          {"normalized",
           json::Object{{"accountCode", block.account_code},
                        {"accountName", block.account_name},
                        {"documentNumber", posting.reference},
                        {"description", posting.description},
                        {"dates", json::Object{{"transaction", posting.date}}},
                        {"sourceRowIdentity", legacy_identity(ledger, posting.row)},
                        {"amount", json::Object{{"debit", posting.debit.value_or("0.00")},
                                                {"credit", posting.credit ? json::Value(*posting.credit) : json::Value()},
                                                {"signed", posting.debit ? "50" : "-30"},
                                                {"absolute", posting.debit ? "50" : "30"}}}}}});
    }
  }
  return json::Object{{"importVersion", std::string(legacy_import_version)},
                      {"legacyAlignmentPopulation", ledger.population_value()},
                      {"rows", std::move(rows)}};
}

// Legacy imports are tied to schema version 3 in the way signed ones are tied to 9, and they sit
// under "accepted" instead of "acceptedImport". A row may differ from its posting in neither
// reference nor amount: an absolute amount of -30 is refused though its size is right.
TEST(StoredImportRetention, LegacyImportsReproduceTheirProof) {
  testing::LegacyLedger ledger;
  const std::vector<Case> cases = {
      {"as stored", [](json::Value&) {}, ""},
      {"narrowed to its one account by a scope",
       [](json::Value& d) {
         // The ledger has the single account 1000, so this scope drops nothing and the rows equal
         // the complete rows.
         json::Value& import = at_path(d, {"accepted", "import"});
         object_at(import).emplace("legacyAlignmentAccountScope",
                                   json::Object{{"accountCodes", json::Array{"1000"}}, {"completeRows", at_path(import, {"rows"})}});
       },
       ""},
      {"a scope whose rows are reordered",
       [](json::Value& d) {
         json::Value& import = at_path(d, {"accepted", "import"});
         object_at(import).emplace("legacyAlignmentAccountScope",
                                   json::Object{{"accountCodes", json::Array{"1000"}}, {"completeRows", at_path(import, {"rows"})}});
         // The complete rows were copied into the scope before this swap, so the two lists now
         // hold the same rows in different order, which counts as changed membership.
         std::swap(at_path(import, {"rows", "0"}), at_path(import, {"rows", "1"}));
       },
       "Legacy scope changed source membership."},
      {"the wrong reader floor", [](json::Value& d) { at_path(d, {"schemaVersion"}) = 2; },
       "Legacy ledger evidence and reader floor must be retained together."},
      {"a dropped row", [](json::Value& d) { array_at(at_path(d, {"accepted", "import", "rows"})).pop_back(); },
       "Legacy import cannot silently narrow its proved population."},
      {"a changed reference",
       [](json::Value& d) { at_path(d, {"accepted", "import", "rows", "0", "normalized", "documentNumber"}) = "INV2"; },
       "Stored legacy import changed source identity."},
      {"a changed amount",
       [](json::Value& d) { at_path(d, {"accepted", "import", "rows", "1", "normalized", "amount", "absolute"}) = "-30"; },
       "Stored legacy import changed proved amounts."},
      {"the population lost with its floor",
       [](json::Value& d) {
         // With both the population and the schema version gone, only the import version still
         // marks the import as legacy, and that must be enough to report the loss. The next case
         // keeps the version number and expects the floor message instead.
         object_at(at_path(d, {"accepted", "import"})).erase("legacyAlignmentPopulation");
         object_at(d).erase("schemaVersion");
       },
       "Legacy import lost original evidence."},
      {"the population lost, the floor kept",
       [](json::Value& d) { object_at(at_path(d, {"accepted", "import"})).erase("legacyAlignmentPopulation"); },
       "Legacy ledger evidence and reader floor must be retained together."},
      {"mixed with signed evidence",
       [](json::Value& d) { at_path(d, {"accepted", "import", "signedSourcePopulation"}) = json::Object{}; },
       "Legacy and signed source evidence cannot be mixed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Version 3 is the floor that the accepted cases need; the floor cases overwrite or erase it.
    json::Value document(json::Object{{"schemaVersion", 3}, {"accepted", json::Object{{"import", legacy_import(ledger)}}}});
    c.change(document);
    const auto result = check_stored_import_retention(document);
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

// For a stored legacy import a null signed population means no signed evidence, whereas an empty
// object in the same place is refused as mixed in the table above. Interchange files are stricter
// and refuse the null key too.
TEST(StoredImportRetention, ANullSignedPopulationDoesNotMixWithLegacyEvidence) {
  testing::LegacyLedger ledger;
  json::Value import = legacy_import(ledger);
  object_at(import).emplace("signedSourcePopulation", json::Value());
  // Calls the legacy check on the import itself, so neither a surrounding document nor a schema
  // version takes part.
  const auto result = check_legacy_import_retention(import);
  EXPECT_TRUE(result.has_value()) << result.error();
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
