/*
 * Pins down how an engagement becomes canonical text, how that text is framed and hashed, and
 * which refusal a changed or unreadable one gets. The fingerprint tests work by comparison:
 * engagement_fingerprint_input builds the framed bytes whole, their SHA-256 is the reference, and
 * the streamed digest must equal it however the lists are held. An edit leaves the stored
 * fingerprint as it was until seal_engagement_fingerprint runs again, so a test that wants a
 * mismatch edits without sealing, and one that wants a different refusal seals first. The reading
 * tests edit the canonical text and pass it through the strict decoder. No state is shared between
 * tests; caches and folders are locals.
 */
#include "ledvik/sample_planning/engagement/engagement_document.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engagement/engagement_fixture.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::sound;

// Zero bytes survive because the string grows by push_back; a C string literal converted to
// std::string would end at its first zero. Each value must fit in one byte.
std::string bytes_of(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A failed decode is reported with its first issue, then an empty engagement is returned, so the
// calling test goes on and fails at its own comparison instead of reading a missing value.
Engagement decoded(std::string_view text) {
  auto result = decode_engagement_document(text, sound);
  EXPECT_TRUE(result) << (result ? "" : result.error().front().code + ": " + result.error().front().message);
  return result ? std::move(result).value() : Engagement{};
}

// Expects exactly one issue, so a decode that gathers several fails here even when the first is
// the right one. Text that decodes gives an empty issue, whose code then fails the caller's check
// too.
ValidationIssue refusal(std::string_view text, const ProjectValidator& validate = sound) {
  auto result = decode_engagement_document(text, validate);
  EXPECT_FALSE(result);
  if (result) return {};
  EXPECT_EQ(result.error().size(), 1u);
  return result.error().front();
}

// Changes the first occurrence only. A pattern that is not found fails the test, since otherwise
// an edit that no longer fits the fixture would leave the text as it was and test nothing.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// ---- Framing and the pinned fingerprint --------------------------------------------------

TEST(EngagementFingerprint, FramesTheDomainTheIdentifierAndTheCanonicalText) {
  // The stored fingerprint is set to a word that must leave no trace: the canonical text inside
  // the frame is the one written with an empty fingerprint, as the copy below has it.
  Engagement e;
  e.engagement_id = "E1";
  e.details = testing::details();
  e.fingerprint = "ignored";
  const std::string input = *engagement_fingerprint_input(e);
  const std::string canonical = *engagement_canonical_text([&] {
    Engagement copy = e;
    copy.fingerprint.clear();
    return copy;
  }());

  // Each part is preceded by its length in eight bytes, highest first. The domain has 31
  // characters, hence 0x1F; the identifier "E1" has two bytes, 0x45 and 0x31. The head is
  // therefore 8 + 31 + 8 + 2 = 49 bytes long.
  const std::string head = bytes_of({0, 0, 0, 0, 0, 0, 0, 0x1F}) + "audit-engagement-fingerprint-v1" +
                           bytes_of({0, 0, 0, 0, 0, 0, 0, 0x02, 0x45, 0x31});
  ASSERT_THAT(input, StartsWith(head));
  std::string length(8, '\0');
  // Writes the length with the highest byte first: i = 0 takes the lowest byte and puts it at
  // index 7. A size of 300 (0x012C) gives 0x2C at index 7, 0x01 at index 6 and zeros before them.
  for (int i = 0; i < 8; ++i) {
    length[static_cast<std::size_t>(7 - i)] = static_cast<char>((canonical.size() >> (8 * i)) & 0xFFU);
  }
  EXPECT_EQ(input, head + length + canonical);
  // The literal fixes member order and the treatment of absent values: an absent reviewer or
  // ledger is written as null, while an empty expensePlans is left out altogether. Any change here
  // changes the fingerprint of stored engagements.
  EXPECT_EQ(canonical,
            R"({"schemaVersion":4,"engagementId":"E1","revision":1,"details":{"entityName":"Acme (Pty) Ltd",)"
            R"("financialYearEnd":"2025-02-28","engagementReference":"ACME-25","preparer":"Ana","reviewer":null,)"
            R"("overallMateriality":"100000.00","performanceMateriality":"75000.00","clearlyTrivial":"5000.00"},)"
            R"("accounts":[],"ledger":null,"fingerprintVersion":"audit-engagement-fingerprint-v1","fingerprint":""})");

  // The streamed digest is SHA-256 of exactly those bytes, computed apart; the
  // pinned value was also reproduced outside the suite from the bytes above.
  const std::string streamed = *compute_engagement_fingerprint(e);
  // Two checks with different reach: the first ties the streamed digest to the framed bytes, the
  // second would still fail if both routes changed together.
  EXPECT_EQ(streamed, *core::source_sha256_hex(input));
  EXPECT_EQ(streamed, "b9bcbee50853fc4d19b9dc216a388de5d34805687b9ef5d389f0ed09585a30c5");
}

// Nine holders come from three projects, each with its own import and population plus those of two
// snapshots. Sharing is a matter of memory only, so both engagements must give the same framed
// bytes and the same digest.
TEST(EngagementFingerprint, AListHeldInManyPlacesIsFramedAndHashedInEachPlace) {
  // One import and one population under three projects and their snapshots
  // (one list each, held nine and nine times), against the same engagement
  // with every holder's list a copy of its own.
  Engagement shared = testing::engagement(25, 7, 2);
  // Used only before accounts grows below, as adding accounts may move the elements this refers
  // to.
  project::AuditProject& first = *shared.accounts.front().project;
  for (project::FinalisedSelectionSnapshot& s : first.finalised_snapshots) {
    s.accepted_import.import.rows = first.accepted_import->import.rows;
    s.population.units = first.population->units;
  }
  // The fixture's last account has no project, and the loops below dereference the project of
  // every account.
  shared.accounts.pop_back();
  for (const char* id : {"acc-2", "acc-3"}) {
    // Copying the account copies its list handles, not the rows and units, so the new account
    // shares its lists with the first. Only the identifiers differ.
    EngagementAccount another = shared.accounts.front();
    another.account_id = id;
    another.project->project_id = std::string("p-") + id;
    shared.accounts.push_back(another);
  }
  Engagement apart = shared;
  for (EngagementAccount& account : apart.accounts) {
    // A slot points at the holder of a list inside the project, with the pointer of the other kind
    // null. Assigning through it puts a fresh list, equal element by element, in that one place of
    // `apart`.
    for (EvidenceSlot& slot : collect_project_evidence_slots(*account.project)) {
      if (slot.rows != nullptr) *slot.rows = SharedRows(std::vector<ImportedRow>(slot.rows->get()));
      if (slot.units != nullptr) *slot.units = SharedUnits(std::vector<PopulationUnit>(slot.units->get()));
    }
  }
  // Guards the premise: if both engagements shared their lists, or neither did, the equal digests
  // below would say nothing about sharing.
  ASSERT_TRUE(shared.accounts[1].project->accepted_import->import.rows.shares_with(
      shared.accounts[2].project->finalised_snapshots[1].accepted_import.import.rows));
  ASSERT_FALSE(apart.accounts[1].project->accepted_import->import.rows.shares_with(
      apart.accounts[2].project->finalised_snapshots[1].accepted_import.import.rows));

  // The fixture's fingerprint dates from before the accounts were changed, and the frame holds the
  // text with an empty fingerprint, so it is cleared before the text is written.
  Engagement unsealed = shared;
  unsealed.fingerprint.clear();
  const std::string canonical = *engagement_canonical_text(unsealed);
  std::string length(8, '\0');
  for (int i = 0; i < 8; ++i) {
    length[static_cast<std::size_t>(7 - i)] = static_cast<char>((canonical.size() >> (8 * i)) & 0xFFU);
  }
  const std::string framed = bytes_of({0, 0, 0, 0, 0, 0, 0, 0x1F}) + "audit-engagement-fingerprint-v1" +
                             bytes_of({0, 0, 0, 0, 0, 0, 0, 0x02, 0x45, 0x31}) + length + canonical;
  EXPECT_EQ(*engagement_fingerprint_input(shared), framed);
  EXPECT_EQ(*engagement_fingerprint_input(apart), framed);
  const std::string digest = *core::source_sha256_hex(framed);
  EXPECT_EQ(*compute_engagement_fingerprint(shared), digest);
  EXPECT_EQ(*compute_engagement_fingerprint(apart), digest);
}

// A fingerprint after an earlier one over the same lists takes their text's
// lengths as counted then; whatever changed between (the revision, a list
// replaced by a longer or a shorter one, an equal copy), it is the digest of
// the framed text counted afresh.
TEST(EngagementFingerprint, ListLengthsCountedBeforeFrameTheTextAsCountedAfresh) {
  // The first seal leaves list lengths behind, and the change then happens in the same engagement.
  // A length carried over to a replaced list would put a wrong number in the frame and so give
  // another digest, which the comparison with the text built whole reveals.
  struct Case {
    const char* name;
    std::function<void(Engagement&)> change;
  };
  // These return references to the holders, so assigning to the result replaces the list inside
  // the engagement under test.
  const auto rows_of = [](Engagement& e) -> SharedRows& { return e.accounts.front().project->accepted_import->import.rows; };
  const auto units_of = [](Engagement& e) -> SharedUnits& { return e.accounts.front().project->population->units; };
  const Case cases[] = {
      {"the revision raised", [](Engagement& e) { ++e.revision; }},
      {"the rows replaced by more rows",
       [&](Engagement& e) { rows_of(e) = testing::accepted_import(30).import.rows; }},
      {"the rows replaced by one row with a longer text",
       [&](Engagement& e) {
         // Works on a copy of the rows and wraps it in a new list. The count drops from 20 to 1
         // while one text grows to 5000 characters, so neither the old count nor the old length
         // fits.
         std::vector<ImportedRow> rows(rows_of(e).get());
         rows.resize(1);
         rows.front().normalized.description = std::string(5000, 'x');
         rows_of(e) = SharedRows(std::move(rows));
       }},
      {"the units replaced by none", [&](Engagement& e) { units_of(e) = SharedUnits(); }},
      {"the rows an equal copy", [&](Engagement& e) { rows_of(e) = SharedRows(std::vector<ImportedRow>(rows_of(e).get())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engagement e = testing::engagement(20, 9, 2);
    ASSERT_TRUE(seal_engagement_fingerprint(e));  // counts and keeps the lists' lengths
    ASSERT_EQ(e.fingerprint, *core::source_sha256_hex(*engagement_fingerprint_input(e)));
    c.change(e);
    ASSERT_TRUE(seal_engagement_fingerprint(e));
    EXPECT_EQ(e.fingerprint, *core::source_sha256_hex(*engagement_fingerprint_input(e)));
    EXPECT_TRUE(verify_engagement_fingerprint(e, testing::sound));
  }
}

// Rows and units lists written in blocks at once, in rounds of several
// blocks: the digest is that of the framed text written element after
// element, whether a list has one holder or is repeated for every snapshot,
// and however the elements fall into blocks and rounds; two elements swapped
// in a later block no longer match.
TEST(EngagementFingerprint, ListsWrittenInBlocksFrameTheTextWrittenElementAfterElement) {
  // The counts sit on the edges of the blocks. By the case names, 1025 rows is one block of 1024
  // plus one, and 513 units one block of 512 plus one; 7000 rows then make six full blocks and 856
  // more, 3700 units seven and 116 more. If the block sizes change, these counts must change with
  // them to keep testing the edges.
  enum class Kind { Rows, Units };
  struct Case {
    const char* name;
    Kind kind;
    std::uint32_t count;
    bool shared;
  };
  const Case cases[] = {
      {"no rows", Kind::Rows, 0, false},
      {"one row", Kind::Rows, 1, false},
      {"one row past a block, held apart", Kind::Rows, 1025, false},
      {"one row past a block, held by every snapshot", Kind::Rows, 1025, true},
      {"rows past a round of blocks, held apart", Kind::Rows, 7000, false},
      {"rows past a round of blocks, held by every snapshot", Kind::Rows, 7000, true},
      {"no units", Kind::Units, 0, false},
      {"one unit", Kind::Units, 1, false},
      {"one unit past a block, held apart", Kind::Units, 513, false},
      {"one unit past a block, held by every snapshot", Kind::Units, 513, true},
      {"units past a round of blocks, held apart", Kind::Units, 3700, false},
      {"units past a round of blocks, held by every snapshot", Kind::Units, 3700, true},
  };
  // A copy of `list` with its last two elements swapped.
  const auto swapped_last = [](const auto& list) {
    using List = std::decay_t<decltype(list)>;
    // `auto` makes a copy, so other holders of the list keep their order. The list needs two
    // elements or more, as size() - 2 would wrap around below that; the loop leaves out shorter
    // cases before calling this.
    auto elements = list.get();
    std::swap(elements[elements.size() - 2], elements[elements.size() - 1]);
    return List(std::move(elements));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool rows = c.kind == Kind::Rows;
    // Only the kind under test gets the case's count; the other list stays small. Units start at
    // none, because the population is replaced just below.
    Engagement e = testing::engagement(rows ? c.count : 3, rows ? 3 : 0, 2);
    project::AuditProject& project = *e.accounts.front().project;
    if (!rows) project.population->units = SharedUnits(testing::units_with_lines(c.count));
    // Rows are apart as the fixture builds them and need work only to be shared. Units are set in
    // either case: the snapshots take the project's own list, or a separate list built from the
    // same count.
    for (project::FinalisedSelectionSnapshot& s : project.finalised_snapshots) {
      if (rows && c.shared) s.accepted_import.import.rows = project.accepted_import->import.rows;
      if (!rows) s.population.units = c.shared ? project.population->units : SharedUnits(testing::units_with_lines(c.count));
    }
    ASSERT_EQ(rows ? project.accepted_import->import.rows.get().size() : project.population->units.get().size(), c.count);
    // The reference digest, taken from the text written as one string, before any seal has run on
    // this engagement.
    const std::string plain = *core::source_sha256_hex(*engagement_fingerprint_input(e));
    EXPECT_EQ(*compute_engagement_fingerprint(e), plain);
    ASSERT_TRUE(seal_engagement_fingerprint(e));
    EXPECT_EQ(e.fingerprint, plain);
    EXPECT_TRUE(verify_engagement_fingerprint(e, testing::sound));

    // With no element or only one there is nothing to swap.
    if (c.count < 2) continue;
    if (rows) {
      // Only the project's own list is swapped; the snapshots keep the old order, even where they
      // shared it. With 1025 rows the swap crosses a block edge (indexes 1023 and 1024), with 7000
      // both elements lie in the last block.
      project.accepted_import->import.rows = swapped_last(project.accepted_import->import.rows);
    } else {
      project.population->units = swapped_last(project.population->units);
    }
    auto refused = verify_engagement_fingerprint(e, testing::sound);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "ENGAGEMENT_FINGERPRINT_MISMATCH");
    // The swapped list is still hashed correctly; it was refused only because the stored
    // fingerprint belongs to the old order.
    EXPECT_EQ(*compute_engagement_fingerprint(e), *core::source_sha256_hex(*engagement_fingerprint_input(e)));
  }
}

TEST(EngagementFingerprint, FramesANonAsciiIdentifierByItsBytes) {
  Engagement e;
  e.engagement_id = "É1";  // two bytes for É
  const std::string input = *engagement_fingerprint_input(e);
  // The identifier's length starts at 39, after 8 bytes of length and 31 of domain, and its bytes
  // at 47. It must be 3, the count of UTF-8 bytes, not 2, the count of characters.
  EXPECT_EQ(input.substr(39, 8), bytes_of({0, 0, 0, 0, 0, 0, 0, 3}));
  EXPECT_EQ(input.substr(47, 3), "É1");
}

// ---- One engagement, many stored forms -----------------------------------------------------

TEST(EngagementFingerprint, OrderSpacingAndWhereEvidenceIsStoredDoNotChangeIt) {
  const Engagement e = testing::engagement();
  const std::string canonical = *engagement_canonical_text(e);
  struct Form {
    const char* name;
    std::string text;
  };
  // Each form differs as bytes but decodes to the same content. The unknown member is accepted and
  // then dropped: the canonical text written after loading does not hold it.
  const Form forms[] = {
      {"canonical, members in table order", canonical},
      {"value form, members in key order", *json::to_compact_text(engagement_to_value(e))},
      {"indented", *records::to_pretty_text(e)},
      {"evidence in the store", testing::stored_text(e)},
      {"an unknown member added", replaced(canonical, R"({"schemaVersion")", R"({"note":[1,2],"schemaVersion")")},
  };
  testing::Folder folder;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    // All forms go to the same file name, so each gets an empty cache and no load can be answered
    // from the form before it.
    EngagementLoadCache cache;
    auto loaded = load_engagement_document(folder.write("audit-engagement.json", form.text), sound, cache);
    ASSERT_TRUE(loaded) << loaded.error();
    // The loaded bytes are the file's text as stored, while the fingerprint and canonical text
    // come from the decoded content.
    EXPECT_EQ(loaded->bytes, form.text);
    EXPECT_EQ(*compute_engagement_fingerprint(loaded->engagement), e.fingerprint);
    EXPECT_EQ(*engagement_canonical_text(loaded->engagement), canonical);
  }
}

TEST(EngagementFingerprint, NoExpensePlansAndAnEmptyListGiveOneText) {
  const Engagement e = testing::engagement(1, 1, 0);
  const std::string canonical = *engagement_canonical_text(e);
  EXPECT_THAT(canonical, ::testing::Not(HasSubstr("expensePlans")));
  EXPECT_THAT(canonical, HasSubstr(R"("ledger":{)"));
  // An empty list is valid on reading but is not written back, so both spellings share one text
  // and one fingerprint.
  const std::string with_empty = replaced(canonical, R"(,"ledger":)", R"(,"expensePlans":[],"ledger":)");
  EXPECT_EQ(*engagement_canonical_text(decoded(with_empty)), canonical);
  // Cuts from the ledger member up to the comma before fingerprintVersion, which relies on the
  // ledger standing directly before that member.
  const std::string no_ledger = replaced(canonical, canonical.substr(canonical.find(R"("ledger":{)"),
                                                                     canonical.find(R"(,"fingerprintVersion")") -
                                                                         canonical.find(R"("ledger":{)")),
                                         R"("ledger":null)");
  // Not sealed again on purpose: the expected text was edited by hand and still carries the old
  // fingerprint.
  Engagement without = e;
  without.ledger.reset();
  EXPECT_EQ(*engagement_canonical_text(without), no_ledger);
}

TEST(EngagementFingerprint, OneChangedCharacterAnywhereIsAMismatch) {
  const Engagement e = testing::engagement();
  const std::string canonical = *engagement_canonical_text(e);
  // Each edit keeps the JSON valid and the stored fingerprint untouched, so the text decodes and
  // only the comparison of digests can refuse it.
  const std::pair<const char*, const char*> edits[] = {
      {"Acme (Pty) Ltd", "Acme (Pty) Ltc"},          // the header
      {R"("revision":1,"details")", R"("revision":2,"details")"},
      {"Lower for PPE", "Lower for PPF"},            // the second account
      {"Payment \\\"Acme\\\" café 2", "Payment \\\"Acme\\\" cafe 2"},  // a row inside the project
      {R"("unitId":"u1")", R"("unitId":"u9")"},     // a population unit
      {"ledger-aaaaaaaaaaaaaaaa", "ledger-aaaaaaaaaaaaaaab"},
  };
  for (const auto& [from, to] : edits) {
    SCOPED_TRACE(from);
    const ValidationIssue issue = refusal(replaced(canonical, from, to));
    EXPECT_EQ(issue.code, "ENGAGEMENT_FINGERPRINT_MISMATCH");
    EXPECT_EQ(issue.message, "This engagement no longer matches its fingerprint; it has been changed outside Ledvik.");
    EXPECT_EQ(issue.field, "fingerprint");
  }
  // The order of the accounts is content too.
  Engagement swapped = e;
  // Computed directly instead of decoded, as only the digest matters here.
  std::swap(swapped.accounts[0], swapped.accounts[1]);
  EXPECT_NE(*compute_engagement_fingerprint(swapped), e.fingerprint);
  // The stored fingerprint itself is not.
  Engagement other = e;
  other.fingerprint = std::string(64, '0');
  EXPECT_EQ(*compute_engagement_fingerprint(other), e.fingerprint);
}

TEST(EngagementFingerprint, VersionsAreCheckedBeforeHashing) {
  // Each case has one wrong version, so the code and field must name that one.
  struct Case {
    const char* name;
    std::uint32_t schema;
    const char* version;
    const char* code;
    const char* message;
    const char* field;
  };
  const Case cases[] = {
      {"schema 3", 3, "audit-engagement-fingerprint-v1", "ENGAGEMENT_SCHEMA_UNSUPPORTED",
       "Engagement schema version 3 is unsupported; expected 4.", "schemaVersion"},
      {"schema 5", 5, "audit-engagement-fingerprint-v1", "ENGAGEMENT_SCHEMA_UNSUPPORTED",
       "Engagement schema version 5 is unsupported; expected 4.", "schemaVersion"},
      {"fingerprint v2", 4, "audit-engagement-fingerprint-v2", "ENGAGEMENT_FINGERPRINT_VERSION_UNSUPPORTED",
       "Engagement fingerprint version 'audit-engagement-fingerprint-v2' is unsupported; expected "
       "'audit-engagement-fingerprint-v1'.",
       "fingerprintVersion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engagement e = testing::engagement(1, 1, 0);
    e.schema_version = c.schema;
    e.fingerprint_version = c.version;
    ASSERT_TRUE(seal_engagement_fingerprint(e));  // its fingerprint matches; the version still refuses
    const ValidationIssue issue = refusal(*engagement_canonical_text(e));
    EXPECT_EQ(issue.code, c.code);
    EXPECT_EQ(issue.message, c.message);
    EXPECT_EQ(issue.field, c.field);
  }
}

TEST(EngagementFingerprint, UpperCaseHexNeverVerifies) {
  Engagement e = testing::engagement(1, 1, 0);
  std::string upper = e.fingerprint;
  // The cast to unsigned char is required, since std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A digest made of digits alone would have no upper-case form, and the check below would then
  // fail for the wrong reason.
  ASSERT_NE(upper, e.fingerprint);
  e.fingerprint = upper;
  EXPECT_EQ(verify_engagement_fingerprint(e, sound).error().code, "ENGAGEMENT_FINGERPRINT_MISMATCH");
}

TEST(EngagementFingerprint, ABrokenEmbeddedProjectNamesItsAccount) {
  const Engagement e = testing::engagement(1, 1, 0);
  std::vector<std::string> validated;
  // Records which projects it is asked about and returns two issues. Of these only the first is
  // passed on: its code is kept, its message is put after the account's name, and its field "x"
  // gives way to "accounts.project".
  const ProjectValidator broken = [&](const project::AuditProject& p) {
    validated.push_back(p.project_id);
    return std::vector<ValidationIssue>{field_error("AUDIT_PROJECT_FINGERPRINT_MISMATCH", "The project changed.", "x"),
                                        field_error("SECOND", "Not reported.")};
  };
  const ValidationIssue issue = refusal(*engagement_canonical_text(e), broken);
  EXPECT_EQ(issue.code, "AUDIT_PROJECT_FINGERPRINT_MISMATCH");
  EXPECT_EQ(issue.message, "The sampling project for 'Revenue' is not valid: The project changed.");
  EXPECT_EQ(issue.field, "accounts.project");
  EXPECT_EQ(validated, std::vector<std::string>{"p1"});  // the account without a project is not validated
}

TEST(EngagementRevision, RisesByOneAndStopsAtItsLimit) {
  Engagement e;
  // One below the largest 32-bit value, 4294967295: the first increment reaches the limit, the
  // second is refused and leaves the revision there instead of wrapping to 0.
  e.revision = 4294967294u;
  ASSERT_TRUE(increment_engagement_revision(e));
  EXPECT_EQ(e.revision, 4294967295u);
  const auto refused = increment_engagement_revision(e);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), field_error("ENGAGEMENT_REVISION_OVERFLOW", "Engagement revision cannot be incremented.",
                                         "revision"));
  EXPECT_EQ(e.revision, 4294967295u);
}

// ---- Reading the document --------------------------------------------------------------------

TEST(EngagementReading, RefusesWhatTheReadingRulesRefuse) {
  const std::string canonical = *engagement_canonical_text(testing::engagement(1, 1, 0));
  // 4294967296 is one more than a 32-bit revision can hold. A null expensePlans is refused
  // although a missing or empty one is accepted. The array form would need all nine members,
  // expensePlans included, and has three.
  const std::pair<std::string, std::string> cases[] = {
      {replaced(canonical, R"("engagementId":"E1",)", ""), "missing field `engagementId`"},
      {replaced(canonical, R"("revision":1,)", R"("revision":4294967296,)"), "invalid value: integer `4294967296`"},
      {replaced(canonical, R"(,"ledger":)", R"(,"expensePlans":null,"ledger":)"), "invalid type: null"},
      {R"([4,"E1",1])", "expected struct Engagement with 9 elements"},
      {R"("E1")", "expected struct Engagement"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(expected);
    const ValidationIssue issue = refusal(text);
    EXPECT_EQ(issue.code, "AUDIT_ENGAGEMENT_DECODE_FAILED");
    EXPECT_THAT(issue.message, HasSubstr(expected));
    // Only the line is pinned, as each text is a single line; the column moves with the fixture.
    EXPECT_THAT(issue.message, HasSubstr(" at line 1 column "));
    EXPECT_EQ(issue.field, std::nullopt);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
