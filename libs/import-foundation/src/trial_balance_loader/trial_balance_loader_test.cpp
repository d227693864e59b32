/*
 * Starts from one valid two-line trial balance held as JSON text and varies it to pin down how
 * readings and packets are judged. Text is parsed into a reading, the reading is checked and built
 * into a packet with a digest as its identity, and packets are then verified, loaded from text or
 * read into a short reference. The fault tables apply each case to a fresh valid value and compare
 * the exact fault, so they also fix which check answers first. The tests share no mutable state
 * and can run in any order.
 */
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

using Fault = TrialBalanceReadingFault;

// The balance goes between quotes unescaped, so it must be text that needs no JSON escaping. Key
// order and spacing matter as well: one test compares the writer's output with this string byte
// for byte. The two fingerprints use different letters, 'a' for the source and 'b' for the
// accepted import, so a mix-up between them would show.
std::string reading_json(const std::string& balance) {
  return R"({"version":3,"valueSemantics":"selectedSourceValues","clientName":"Ledvik Ltd","yearEnd":"2024-02-29",)"
         R"("sourcePath":"/papers/tb.xlsx","sheetName":"TB","skippedRows":[],)"
         R"("lines":[{"accountCode":"4000","accountName":"Sales","balance":")" +
         balance +
         R"("},{"accountCode":"5000","accountName":null,"balance":"-20"}],)"
         R"("measureEvidence":{"version":1,"selection":{"sourceFingerprint":")" +
         std::string(64, 'a') +
         R"(","sheetName":"TB","currentMeasureId":"v1:TB:5:3",)"
         R"("currentRole":"closing","currentDate":"2024-02-29","periodStart":null,"priorMeasureId":null,"priorDate":null,"scopeConfirmed":true},)"
         R"("headerRow":5,"codeColumn":1,"nameColumn":2,"current":{"id":"v1:TB:5:3","columns":[3],"representation":"signed","role":"closing",)"
         R"("asOf":"2024-02-29","interval":null,"relativePrior":false,"headings":[{"row":5,"column":3,"text":"Closing 29/02/2024","nativeDate":null}],)"
         R"("inferredParentScope":false,"conflicts":[]},"prior":null},)"
         R"("origin":{"projectId":"p1","accountId":"a1","destination":"revenue","basis":"movement","scopeAccountCodes":["4000"],)"
         R"("acceptedImportFingerprint":")" +
         std::string(64, 'b') + R"(","actor":"AB","recordedAt":"2024-03-10T09:00:00Z"}})";
}

// SHA-256 of "ledvik.trialBalance.reading.v3", a zero byte and the normal
// form (balance written 100.5), computed outside the program.
constexpr std::string_view kNormalReadingId = "01c020581164f2e8fcf5d35e19d214108cc825ad408cd20ff5868f4c4a6b9cbf";
// The same over the bytes as written with 100.50: not the reading's identity.
constexpr std::string_view kAsWrittenId = "4abed5e52b3bce5a5f12a18e002da9dde61bc265fee83219f8f914ba2858dc16";

// Parses the balance as 100.50 so that normalising has a trailing zero to remove. The reading is
// returned by value, which lets each test change its own copy.
TrialBalanceReading reading() {
  auto read = core::read_trial_balance_reading_from_text(reading_json("100.50"));
  if (!read) ADD_FAILURE() << read.error();
  return *read;
}

// Copies the current measure and moves it to column 4 and one year back. The id, the column, the
// date and the heading change together, because a measure whose heading disagrees with its
// selection is refused.
core::Measure prior_measure(std::string role) {
  core::Measure m = reading().measure_evidence.current;
  m.id = "v1:TB:5:4";
  m.columns = {4};
  m.role = std::move(role);
  m.as_of = "2023-02-28";
  m.headings = {{5, 4, "Closing 28/02/2023", std::nullopt}};
  return m;
}

// The measure and the selection both have to name the prior id and date, so they are set together
// here. The lines get no prior balances; a test that needs them adds its own.
void add_prior(TrialBalanceReading& r, std::string role = "comparative") {
  r.measure_evidence.prior = prior_measure(std::move(role));
  r.measure_evidence.selection.prior_measure_id = "v1:TB:5:4";
  r.measure_evidence.selection.prior_date = "2023-02-28";
}

TEST(TrialBalanceLoader, ReadingIdIsTakenOverTheNormalForm) {
  auto packet = build_trial_balance_packet(reading());
  ASSERT_TRUE(packet) << fault_message(packet.error());
  EXPECT_EQ(packet->schema, "ledvik.trialBalance.v3");
  EXPECT_EQ(packet->reading_id.hex, kNormalReadingId);
  EXPECT_EQ(packet->reading.lines[0].balance, "100.5");
  EXPECT_TRUE(verify_trial_balance_packet(*packet));

  std::string written;
  // The written form has to equal the fixture exactly, so an optional value that is not set, such
  // as a line's prior balance or the blank-balance policy, must leave no key behind. An extra null
  // key would change the bytes and with them every reading id.
  ASSERT_TRUE(core::write_trial_balance_reading_json(packet->reading, written));
  EXPECT_EQ(written, reading_json("100.5"));
  // The version is passed beside the text. Version 4 gives no id at all, even though the text
  // itself is the one that was just accepted.
  EXPECT_EQ(trial_balance_reading_id(written, 3), std::string(kNormalReadingId));
  EXPECT_EQ(trial_balance_reading_id(written, 4), std::nullopt);

  // The packet may carry the reading as written (100.50) so long as its
  // identity is the normal form's.
  const std::string as_written = R"({"schema":"ledvik.trialBalance.v3","readingId":")" + std::string(kNormalReadingId) +
                                 R"(","reading":)" + reading_json("100.50") + "}";
  // White space around the packet is accepted. Loading keeps the balance as 100.50, unlike
  // building, which stores 100.5, so the text of a loaded reading need not be the text its id was
  // taken over.
  auto loaded = load_trial_balance_reading("  " + as_written + "\n");
  ASSERT_TRUE(loaded) << fault_message(loaded.error());
  EXPECT_EQ(loaded->reading.lines[0].balance, "100.50");

  // This id is a true digest of the enclosed bytes and is still refused, because the loader
  // compares against the normal form with 100.5. Hashing the received text directly would wrongly
  // accept it.
  const std::string own_bytes = R"({"schema":"ledvik.trialBalance.v3","readingId":")" + std::string(kAsWrittenId) +
                                R"(","reading":)" + reading_json("100.50") + "}";
  auto refused = load_trial_balance_reading(own_bytes);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Fault::ReferenceMismatch);
}

// The changes are made after the id was computed, so most of them also break the digest. The
// expected fault therefore fixes precedence: a reading switched to version 2 answers
// UnsupportedVersion and a skipped row answers Inconsistent, where a digest comparison made first
// would give ReferenceMismatch for both.
TEST(TrialBalanceLoader, PacketFaults) {
  struct Case {
    std::string name;
    std::function<void(TrialBalanceV2Packet&)> change;
    Fault fault;
  };
  const std::vector<Case> cases = {
      {"schema v3 for a version 2 reading", [](auto& p) { p.reading.version = 2; }, Fault::UnsupportedVersion},
      {"version 4", [](auto& p) { p.reading.version = 4; }, Fault::UnsupportedVersion},
      {"schema tag changed", [](auto& p) { p.schema = "ledvik.trialBalance.v3 "; }, Fault::UnsupportedVersion},
      {"upper-case reading id",
       [](auto& p) {
         // Upper-casing leaves the digest's value the same and alters only its spelling, so ids
         // are compared as exact lower-case text. The cast to unsigned char is there because
         // toupper is undefined for negative char values.
         for (auto& c : p.reading_id.hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       Fault::ReferenceMismatch},
      {"content changed after the digest", [](auto& p) { p.reading.lines[1].balance = "-21"; }, Fault::ReferenceMismatch},
      {"skipped row", [](auto& p) { p.reading.skipped_rows = {7}; }, Fault::Inconsistent},
  };
  const auto built = build_trial_balance_packet(reading());
  ASSERT_TRUE(built);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy; changing the built packet would carry one case's damage into
    // the next.
    TrialBalanceV2Packet packet = *built;
    c.change(packet);
    auto verified = verify_trial_balance_packet(packet);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), c.fault);
  }
}

// Works on bare readings, so no digest is involved and the fault comes from the content rules
// alone.
TEST(TrialBalanceLoader, ReadingFaults) {
  struct Case {
    std::string name;
    std::function<void(TrialBalanceReading&)> change;
    Fault fault;
  };
  // Some cases break two rules, and their fault shows the order. A prior balance of "5" without a
  // prior measure is Inconsistent, but "five" in the same place is UnreadableAmount, so the amount
  // is parsed before its presence is questioned. Likewise 4000a and 4000A leave scope code 4000
  // without a line, yet the duplicate code is what gets reported.
  const std::vector<Case> cases = {
      {"unknown identity layout", [](auto& r) { r.measure_evidence.identity_layout = "stacked"; },
       Fault::UnsupportedVersion},
      {"combined layout with a name column", [](auto& r) { r.measure_evidence.identity_layout = "combined"; },
       Fault::UnsupportedVersion},
      {"evidence version for the layout", [](auto& r) { r.measure_evidence.version = 2; }, Fault::Inconsistent},
      {"other value semantics", [](auto& r) { r.value_semantics = "closingBalances"; }, Fault::Inconsistent},
      {"blank client", [](auto& r) { r.client_name = " \t"; }, Fault::Inconsistent},
      {"no lines", [](auto& r) { r.lines.clear(); }, Fault::Inconsistent},
      {"blank actor", [](auto& r) { r.origin.actor = ""; }, Fault::Inconsistent},
      {"timestamp without zone", [](auto& r) { r.origin.recorded_at = "2024-03-10T09:00:00"; }, Fault::Inconsistent},
      {"unknown destination", [](auto& r) { r.origin.destination = "payroll"; }, Fault::Inconsistent},
      {"upper-case import fingerprint", [](auto& r) { r.origin.accepted_import_fingerprint.hex = std::string(64, 'B'); },
       Fault::Inconsistent},
      {"sheet differs from the selection", [](auto& r) { r.sheet_name = "TB2"; }, Fault::Inconsistent},
      {"ppe with movement basis", [](auto& r) { r.origin.destination = "ppe"; }, Fault::BasisUnsupported},
      {"revenue with opening plus movement", [](auto& r) { r.origin.basis = "opening_plus_movement"; },
       Fault::BasisUnsupported},
      {"ppe without a prior measure",
       [](auto& r) {
         // Destination and basis are both set because ppe with the movement basis already fails
         // with this fault. With the accepted pair in place, the absent prior measure is the only
         // reason left.
         r.origin.destination = "ppe";
         r.origin.basis = "opening_plus_movement";
       },
       Fault::BasisUnsupported},
      {"measure column equal to the code column", [](auto& r) { r.measure_evidence.current.columns = {1}; },
       Fault::Inconsistent},
      {"debit/credit pair on one column",
       [](auto& r) {
         // Column 4 is neither the code column 1 nor the name column 2, so the repetition is the
         // only thing wrong with the pair.
         r.measure_evidence.current.representation = "debitCredit";
         r.measure_evidence.current.columns = {4, 4};
       },
       Fault::Inconsistent},
      {"blank-balance policy of version 2",
       [](auto& r) {
         // The fingerprint is copied from the selection so that it matches, which leaves the
         // policy version as the sole cause.
         r.measure_evidence.blank_balance_policy = core::BlankBalancePolicy{2, r.measure_evidence.selection.source_fingerprint};
       },
       Fault::Inconsistent},
      {"measure no longer supports the selection",
       [](auto& r) { r.measure_evidence.current.headings[0].text = "Closing 28/02/2023"; }, Fault::Inconsistent},
      {"conflicting headings", [](auto& r) { r.measure_evidence.current.conflicts = {"CONFLICTING_PERIODS"}; },
       Fault::Inconsistent},
      {"codes equal in plain folding", [](auto& r) { r.lines[1].account_code = "4000a"; r.lines[0].account_code = "4000A"; },
       Fault::UnreadableAmount},
      {"empty code", [](auto& r) { r.lines[1].account_code = "  "; }, Fault::UnreadableAmount},
      {"balance as money text", [](auto& r) { r.lines[0].balance = "1,000.00"; }, Fault::UnreadableAmount},
      {"prior balance without a prior measure", [](auto& r) { r.lines[0].prior_balance = "5"; }, Fault::Inconsistent},
      {"unreadable prior balance", [](auto& r) { r.lines[0].prior_balance = "five"; }, Fault::UnreadableAmount},
      {"scope code no line has", [](auto& r) { r.origin.scope_account_codes = {"4000", "6000"}; }, Fault::Inconsistent},
      {"repeated scope code in version 3", [](auto& r) { r.origin.scope_account_codes = {"4000", "4000"}; },
       Fault::Inconsistent},
      {"blank scope code", [](auto& r) { r.origin.scope_account_codes = {" "}; }, Fault::Inconsistent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrialBalanceReading r = reading();
    c.change(r);
    auto checked = check_trial_balance_reading(r);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), c.fault);
  }
}

TEST(TrialBalanceLoader, VersionFoldingAndScope) {
  // Version 2 folds compactly: 40-00 and 4000 collide, repeated scope codes merge.
  TrialBalanceReading v2 = reading();
  v2.version = 2;
  // All three spellings fold to 4000 in version 2, so the checked scope holds a single entry. The
  // same repetition is a fault in version 3.
  v2.origin.scope_account_codes = {"4000", " 40 00 ", "4000"};
  auto checked = check_trial_balance_reading(v2);
  ASSERT_TRUE(checked) << fault_message(checked.error());
  EXPECT_EQ(checked->origin.scope_account_codes, (std::vector<std::string>{"4000"}));
  auto packet = build_trial_balance_packet(v2);
  ASSERT_TRUE(packet);
  // The schema tag follows the reading's own version; the caller does not choose it.
  EXPECT_EQ(packet->schema, "ledvik.trialBalance.v2");

  // The first line is still 4000, so under version 2 folding the two lines now share one code.
  // That is reported as UnreadableAmount, the fault that also covers duplicates.
  v2.lines[1].account_code = "40-00";
  checked = check_trial_balance_reading(v2);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), Fault::UnreadableAmount);

  TrialBalanceReading v3 = reading();
  v3.lines[1].account_code = "40-00";
  // Version 3 trims outer blanks but keeps punctuation, so these stay two codes. The result keeps
  // the order given here, 40-00 first, although the lines run the other way round.
  v3.origin.scope_account_codes = {"40-00", " 4000 "};
  checked = check_trial_balance_reading(v3);
  ASSERT_TRUE(checked) << fault_message(checked.error());
  EXPECT_EQ(checked->origin.scope_account_codes, (std::vector<std::string>{"40-00", "4000"}));
  EXPECT_EQ(checked->lines[1].account_code, "40-00");
}

TEST(TrialBalanceLoader, PriorBalancesAndDerivedMovement) {
  TrialBalanceReading r = reading();
  add_prior(r);
  r.lines[0].prior_balance = "80.00";
  // A negative zero must lose its sign as well as its decimals. Otherwise "-0.00" and "0" would be
  // equal amounts with different normal forms, and so different ids.
  r.lines[1].prior_balance = "-0.00";
  auto checked = check_trial_balance_reading(r);
  ASSERT_TRUE(checked) << fault_message(checked.error());
  EXPECT_EQ(checked->lines[0].prior_balance, "80");
  EXPECT_EQ(checked->lines[1].prior_balance, "0");

  // Movement from balances needs every line's opening balance.
  TrialBalanceReading derived = reading();
  add_prior(derived, "opening");
  // The helper writes a closing heading, so the text is changed to agree with the opening role.
  derived.measure_evidence.prior->headings[0].text = "Opening 28/02/2023";
  derived.measure_evidence.selection.current_role = "movementFromBalances";
  // The period starts the day after the prior date, 2023-02-28, and runs to the current date,
  // 2024-02-29, so opening balance and movement meet without a gap or an overlap.
  derived.measure_evidence.selection.period_start = "2023-03-01";
  derived.lines[0].prior_balance = "80";
  derived.lines[1].prior_balance = "10";
  EXPECT_TRUE(check_trial_balance_reading(derived));
  // One missing opening balance is enough to refuse the whole reading, because that line's
  // movement could not be worked out.
  derived.lines[1].prior_balance.reset();
  checked = check_trial_balance_reading(derived);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), Fault::UnreadableAmount);

  // Property and bank readings need a prior measure and a non-movement role.
  TrialBalanceReading ppe = reading();
  // The lines carry no prior balances here and the reading still passes: this basis asks for the
  // prior measure, while a movement derived from balances asks for each amount too.
  add_prior(ppe);
  ppe.origin.destination = "ppe";
  ppe.origin.basis = "opening_plus_movement";
  EXPECT_TRUE(check_trial_balance_reading(ppe));
}

TEST(TrialBalanceLoader, TextFaults) {
  const std::string valid = R"({"schema":"ledvik.trialBalance.v3","readingId":")" + std::string(kNormalReadingId) +
                            R"(","reading":)" + reading_json("100.5") + "}";
  // The unchanged text has to load first; otherwise the refusals below could come from a mistake
  // in the fixture.
  ASSERT_TRUE(load_trial_balance_reading(valid));
  // Shape is judged before identity and amounts, so each text ends as Inconsistent. The keys are
  // added by cutting off a closing brace, appending the member and closing again, which keeps the
  // JSON well formed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"second object after the packet", valid + "{}"},
      {"unknown packet key", valid.substr(0, valid.size() - 1) + R"(,"note":"x"})"},
      {"reading with an extra key",
       R"({"schema":"ledvik.trialBalance.v3","readingId":")" + std::string(kNormalReadingId) + R"(","reading":)" +
           reading_json("100.5").substr(0, reading_json("100.5").size() - 1) + R"(,"note":1}})"},
      {"balance as a JSON number",
       R"({"schema":"ledvik.trialBalance.v3","readingId":")" + std::string(kNormalReadingId) + R"(","reading":)" +
           [] {
             // The fixture always quotes its argument, so a marker is put in and then replaced
             // together with its quotes, three characters in all, to leave a bare 12.5.
             std::string r = reading_json("X");
             r.replace(r.find("\"X\""), 3, "12.5");
             return r;
           }() + "}"},
      {"not JSON", "{"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    auto loaded = load_trial_balance_reading(text);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), Fault::Inconsistent);
  }
}

TEST(TrialBalanceLoader, ReferenceAndMessages) {
  auto packet = build_trial_balance_packet(reading());
  ASSERT_TRUE(packet);
  auto reference = read_trial_balance_packet(*packet);
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->reading_id, kNormalReadingId);
  EXPECT_EQ(reference->client_name, "Ledvik Ltd");
  EXPECT_EQ(reference->destination, "revenue");
  EXPECT_EQ(reference->scope_account_codes, (std::vector<std::string>{"4000"}));
  // This is the import fingerprint from the origin, all 'b', and not the source fingerprint of the
  // selection, which is all 'a'.
  EXPECT_EQ(reference->accepted_import_fingerprint, std::string(64, 'b'));
  EXPECT_EQ(reference->version, 3);

  // The wording is compared exactly, so changing a message means changing it here too. The loop
  // covers only the faults listed, so a new fault needs its own row.
  const std::vector<std::pair<Fault, std::string_view>> messages = {
      {Fault::UnsupportedVersion, "The shared trial-balance schema or evidence version is unsupported."},
      {Fault::Inconsistent, "The shared trial-balance reading is incomplete, ambiguous or inconsistent."},
      {Fault::UnreadableAmount, "The shared trial balance contains an unreadable, duplicate or inexact amount."},
      {Fault::BasisUnsupported, "The selected source measures cannot support this working-paper basis."},
      {Fault::ReferenceMismatch, "The shared trial-balance content no longer matches its reading reference."},
      {Fault::NoVerifiedReconciliation, "This reading has no verified native saved reconciliation."},
      {Fault::SamplingNotAuthorised, "The native saved reconciliation does not authorize sampling."},
      {Fault::DifferentReading, "The current saved originating reconciliation refers to a different reading."},
      {Fault::NoAcceptedReference, "The directed sample has no accepted shared-reading reference."},
      {Fault::SampleMismatch, "The directed sample does not match the accepted reading and context."},
      {Fault::ContextDiffers, "The requested client, year, destination, basis, ledger or scope differs."},
  };
  for (const auto& [fault, message] : messages) {
    SCOPED_TRACE(static_cast<int>(fault));
    EXPECT_EQ(fault_message(fault), message);
  }
}

TEST(TrialBalanceLoader, BlankBalancePolicy) {
  core::SelectedEvidence evidence = reading().measure_evidence;
  const core::BlankBalancePolicy policy{1, evidence.selection.source_fingerprint};
  auto retained = retain_blank_balance_policy(evidence, policy);
  ASSERT_TRUE(retained);
  EXPECT_EQ(retained->blank_balance_policy, policy);
  // Without a policy the evidence comes back equal to what went in.
  EXPECT_EQ(retain_blank_balance_policy(evidence, std::nullopt).value(), evidence);

  // Evidence that already has a policy is refused even when the same policy is given again, so a
  // caller has to start from evidence without one.
  auto twice = retain_blank_balance_policy(*retained, policy);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "Rebuild ordinary measure evidence before retaining its convention.");
  core::SelectedEvidence no_name = evidence;
  // The policy is the same valid one as before; taking away the name column is what makes the
  // evidence invalid. These refusals are message texts, not faults.
  no_name.name_column.reset();
  auto invalid = retain_blank_balance_policy(no_name, policy);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), "The retained blank-balance evidence is invalid.");

  // A reading that carries a valid policy verifies with it.
  TrialBalanceReading r = reading();
  r.measure_evidence.blank_balance_policy = policy;
  EXPECT_TRUE(build_trial_balance_packet(r));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
