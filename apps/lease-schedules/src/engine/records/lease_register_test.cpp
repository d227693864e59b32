/*
 * Checks the lease register's JSON text in both directions. Small builders splice lease texts into
 * a register, which goes through the strict reader and then the writers, and the outcome is
 * compared with exact text or an exact refusal message. The register view is written from values
 * built in memory, and its member order is compared too. The last tests hand a register out piece
 * by piece and require the same bytes, or the same error, as printing the whole document at once.
 * The tests share only constant texts and helpers, save for one fixture file on disk that a run
 * can rewrite.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/records/lease_register.hpp"
#include "ledvik/core/json/writer.hpp"
#include "testing/lease_register_fixture.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace r = ledvik::records;

// One valid input shared by the built leases. It is 291 characters long, and the columns expected
// in the refusal test count through it, so a change of its length moves most of those columns.
constexpr std::string_view kInput =
    R"({"framework":"fullIfrs","contract":{"leaseNumber":"L-1","provider":"Acme Leasing","startDate":"2025-03-01","contractEndDate":"2030-02-28","assetValue":0},"financial":{"borrowingRatePercent":10,"paymentFrequency":"advance","paymentInterval":"monthly","paymentAmount":1000},"modifications":[]})";

// The 20 required provenance members (the two rate members left out).
constexpr std::string_view kProvenanceMembers =
    R"("provenanceSchemaVersion":1,"resultSchemaVersion":1,"fingerprintSchemaVersion":1,"calculationEngineRevision":"lease-engine-v1","applicationVersion":"1.1.1","calculatedAtUtc":"2026-03-01T09:15:00Z","fingerprintAlgorithm":"sha256","calculationInputFingerprint":"aa","calculationContextFingerprint":"bb","authoritativeResultFingerprint":"cc","appliedRateEvidenceFingerprint":"dd","currencyCode":"ZAR","accountingFramework":"fullIfrs","calculationPolicyRevision":"lease-calculation-policy-v2","roundingPolicyRevision":"cent-half-even-v1","paymentDateConventionRevision":"contractual-period-v1","finalPaymentConventionRevision":"final-liability-bearing-payment-v1","sourceRecordId":"lease-1","sourceCompanyId":"company-1","appliedRateSource":"incrementalBorrowing")";

// `more` is pasted straight after the input, so it must be empty or begin with a comma. Left
// empty, it gives a lease without `updatedAt`, which the reader refuses. The id is pasted
// unescaped.
std::string lease(std::string_view more, std::string_view id = "lease-1") {
  return R"({"id":")" + std::string(id) + R"(","input":)" + std::string(kInput) + std::string(more) + "}";
}
// `head` is pasted in front of `leases`, so when it isn't empty it must end with a comma. With no
// arguments but an empty list the text is the 13 characters `{"leases":[]}`.
std::string portfolio(std::string_view leases, std::string_view head = "") {
  return "{" + std::string(head) + R"("leases":[)" + std::string(leases) + "]}";
}

// The lease as the file writes it, compact for the comparison, its `input`
// left out; or the refusal.
std::string written_lease(std::string_view lease_text) {
  auto read = read_lease_portfolio_json(portfolio(lease_text));
  // The refusal is returned as the text, so a case that should have been read fails its comparison
  // with the reader's own message in view.
  if (!read) return read.error();
  EXPECT_EQ(read->leases.size(), 1u);
  if (read->leases.size() != 1) return "";
  json::Value value = lease_records_to_value(read->leases);
  json::Array* leases = value.as_array();
  // Each step down is checked before it is followed, and a wrong shape comes back as a text that
  // matches no expected lease.
  if (leases == nullptr || leases->empty() || leases->front().as_object() == nullptr) return "(not an array)";
  // Taking `input` out keeps the expected texts down to the lease's own members, so they need not
  // repeat how an input is written.
  leases->front().as_object()->erase("input");
  auto text = json::to_compact_text(leases->front());
  EXPECT_TRUE(text);
  return text ? *text : "";
}

// A printing failure is recorded here and an empty string returned, so the calling test goes on
// and its own comparison fails as well.
std::string pretty(const LeasePortfolio& p) {
  auto text = json::to_pretty_text(lease_register_to_value(p));
  EXPECT_TRUE(text);
  return text ? *text : "";
}

// ---- The document and its leases ----------------------------------------------------

TEST(LeaseRegisterFile, AnEmptyObjectIsANewRegister) {
  // Whitespace outside and inside the braces is accepted, and each of the three missing members
  // takes its default. Writing the result back then spells out all three, `leases` as an empty
  // array.
  auto read = read_lease_portfolio_json(" {\n} ");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, LeasePortfolio{});
  EXPECT_EQ(read->register_name.text, "Lease Register");
  EXPECT_EQ(read->schema_version, 1u);
  EXPECT_TRUE(read->leases.empty());
  EXPECT_EQ(pretty(*read), "{\n  \"leases\": [],\n  \"registerName\": \"Lease Register\",\n  \"schemaVersion\": 1\n}");
}

// Each case reads one lease and writes it back. Absent company and result come out as null, while
// an absent provenance or correction, a false follow flag and a zero spread leave no key at all.
TEST(LeaseRegisterFile, LeaseMembersAreWrittenByTheirPresenceRules) {
  struct Case {
    std::string_view name;
    std::string text;
    std::string written;
  };
  const std::string provenance = "{" + std::string(kProvenanceMembers) + "}";
  // The expected texts have their keys in byte order, whatever order the input used. The unknown
  // member `later` is accepted on reading and gone on writing. In the last case the 27 characters
  // replaced are exactly `"provenanceSchemaVersion":1`, so version 2 takes their place and the
  // following comma stays.
  const Case cases[] = {
      {"no company, no result, no provenance: null, null, no provenance key", lease(R"(,"updatedAt":"x")"),
       R"({"companyId":null,"id":"lease-1","result":null,"updatedAt":"x"})"},
      {"follow false and spread 0 write neither key",
       lease(R"(,"companyId":"c1","followEntityPrime":false,"primeSpreadPercent":0,"updatedAt":"2026-03-01T09:15:00+00:00")"),
       R"({"companyId":"c1","id":"lease-1","result":null,"updatedAt":"2026-03-01T09:15:00+00:00"})"},
      {"spread -0.0 counts as zero", lease(R"(,"followEntityPrime":true,"primeSpreadPercent":-0.0,"updatedAt":"u")"),
       R"({"companyId":null,"followEntityPrime":true,"id":"lease-1","result":null,"updatedAt":"u"})"},
      {"a spread other than zero", lease(R"(,"primeSpreadPercent":-1.5,"updatedAt":"u")"),
       R"({"companyId":null,"id":"lease-1","primeSpreadPercent":-1.5,"result":null,"updatedAt":"u"})"},
      {"null provenance, correction and company read absent",
       lease(R"(,"companyId":null,"result":null,"resultProvenance":null,"lastOriginalInputCorrection":null,"updatedAt":"u","later":[1])"),
       R"({"companyId":null,"id":"lease-1","result":null,"updatedAt":"u"})"},
      {"a provenance without the two rate members writes both null",
       lease(R"(,"resultProvenance":)" + provenance + R"(,"updatedAt":"u")"),
       R"({"companyId":null,"id":"lease-1","result":null,"resultProvenance":{"accountingFramework":"fullIfrs","applicationVersion":"1.1.1","appliedPeriodicRate":null,"appliedRateEvidenceFingerprint":"dd","appliedRateSource":"incrementalBorrowing","authoritativeResultFingerprint":"cc","calculatedAtUtc":"2026-03-01T09:15:00Z","calculationContextFingerprint":"bb","calculationEngineRevision":"lease-engine-v1","calculationInputFingerprint":"aa","calculationPolicyRevision":"lease-calculation-policy-v2","currencyCode":"ZAR","finalPaymentConventionRevision":"final-liability-bearing-payment-v1","fingerprintAlgorithm":"sha256","fingerprintSchemaVersion":1,"implicitRateSolverRevision":null,"paymentDateConventionRevision":"contractual-period-v1","provenanceSchemaVersion":1,"resultSchemaVersion":1,"roundingPolicyRevision":"cent-half-even-v1","sourceCompanyId":"company-1","sourceRecordId":"lease-1"},"updatedAt":"u"})"},
      {"an unsupported provenance version is kept",
       lease(R"(,"resultProvenance":{"appliedPeriodicRate":"0","implicitRateSolverRevision":null,)" +
             std::string(kProvenanceMembers).replace(0, 27, R"("provenanceSchemaVersion":2)") +
             R"(},"lastOriginalInputCorrection":{"reason":"typo","correctedAtUtc":"t","priorInputFingerprint":"p","correctedInputFingerprint":"q"},"updatedAt":"u")"),
       R"({"companyId":null,"id":"lease-1","lastOriginalInputCorrection":{"correctedAtUtc":"t","correctedInputFingerprint":"q","priorInputFingerprint":"p","reason":"typo"},"result":null,"resultProvenance":{"accountingFramework":"fullIfrs","applicationVersion":"1.1.1","appliedPeriodicRate":"0","appliedRateEvidenceFingerprint":"dd","appliedRateSource":"incrementalBorrowing","authoritativeResultFingerprint":"cc","calculatedAtUtc":"2026-03-01T09:15:00Z","calculationContextFingerprint":"bb","calculationEngineRevision":"lease-engine-v1","calculationInputFingerprint":"aa","calculationPolicyRevision":"lease-calculation-policy-v2","currencyCode":"ZAR","finalPaymentConventionRevision":"final-liability-bearing-payment-v1","fingerprintAlgorithm":"sha256","fingerprintSchemaVersion":1,"implicitRateSolverRevision":null,"paymentDateConventionRevision":"contractual-period-v1","provenanceSchemaVersion":2,"resultSchemaVersion":1,"roundingPolicyRevision":"cent-half-even-v1","sourceCompanyId":"company-1","sourceRecordId":"lease-1"},"updatedAt":"u"})"},
  };
  // The trace puts the case's name beside a failure; the checks don't stop the loop, so one run
  // shows every case that differs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written_lease(c.text), c.written);
  }
}

// The whole message is compared, place included. A missing member is reported at the closing brace
// of the object that lacks it: for the lease without its id, 11 characters open the register, 9
// lead to the input, the input takes 291 and `updatedAt` 16, so the brace is column 328.
TEST(LeaseRegisterFile, RefusesTheWholeDocumentWithThePlace) {
  struct Case {
    std::string_view name;
    std::string text;
    std::string message;
  };
  // The 41 characters are the whole member, name, value and trailing comma. Leaving the comma
  // behind would make the text malformed JSON and a different refusal would come first.
  const std::string no_time = std::string(kProvenanceMembers).replace(
      std::string(kProvenanceMembers).find(R"("calculatedAtUtc")"), 41, "");
  // In the first case the first lease is complete, which shows that one bad lease refuses the
  // whole register. The repeated key is placed at the end of its second name, column 34, before
  // its value is read. For text after the document, the 13 characters of the register and a space
  // put the stray brace at column 15.
  const Case cases[] = {
      {"a lease without updatedAt", portfolio(lease(R"(,"updatedAt":"u")") + "," + lease("", "lease-2")),
       "missing field `updatedAt` at line 1 column 660"},
      {"a provenance without calculatedAtUtc",
       portfolio(lease(R"(,"resultProvenance":{)" + no_time + R"(},"updatedAt":"u")")),
       "missing field `calculatedAtUtc` at line 1 column 1066"},
      {"an unknown framework in the provenance",
       portfolio(lease(R"(,"resultProvenance":{)" +
                       std::string(kProvenanceMembers).replace(std::string(kProvenanceMembers).find("fullIfrs"), 8, "ifrs") +
                       R"(},"updatedAt":"u")")),
       "unknown variant `ifrs`, expected `fullIfrs` or `ifrsSme` at line 1 column 773"},
      {"text after the document", portfolio("") + " {}", "trailing characters at line 1 column 15"},
      {"a key twice", R"({"schemaVersion":1,"schemaVersion":2})", "duplicate field `schemaVersion` at line 1 column 34"},
      {"a lease without its id", portfolio(R"({"input":)" + std::string(kInput) + R"(,"updatedAt":"u"})"),
       "missing field `id` at line 1 column 328"},
      {"a result that is not a result", portfolio(lease(R"(,"result":[],"updatedAt":"u")")),
       "invalid type: sequence, expected struct LeaseCalculationResult at line 1 column 338"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_lease_portfolio_json(c.text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.message);
  }
}

TEST(LeaseRegisterFile, WhatIsWrittenReadsBackEqual) {
  const std::string text =
      portfolio(lease(R"(,"companyId":"c1","followEntityPrime":true,"primeSpreadPercent":2.25,"updatedAt":"u")") +
                    "," + lease(R"(,"updatedAt":"v")", "lease-2"),
                R"("schemaVersion":7,"registerName":"Group leases",)");
  auto read = read_lease_portfolio_json(text);
  ASSERT_TRUE(read) << read.error();
  // A version other than the default is kept as read, neither refused nor reset to 1.
  EXPECT_EQ(read->schema_version, 7u);
  const std::string written = pretty(*read);
  auto again = read_lease_portfolio_json(written);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *read);
  // Printing what was read back must give the same bytes, so saving an unchanged register leaves
  // its text unchanged.
  EXPECT_EQ(pretty(*again), written);
  // Byte order at every depth: the document, each lease, the nested input.
  EXPECT_LT(written.find("\"leases\""), written.find("\"registerName\""));
  EXPECT_LT(written.find("\"registerName\""), written.find("\"schemaVersion\""));
  // `find` gives the first occurrence, so this compares two keys of the first lease. `companyId`
  // precedes `id` here, whereas the schema declares `id` first.
  EXPECT_LT(written.find("\"companyId\""), written.find("\"id\""));
  EXPECT_LT(written.find("\"contract\""), written.find("\"financial\""));
  EXPECT_LT(written.find("\"financial\""), written.find("\"framework\""));
  // The printed text ends at its closing brace; no newline is added.
  EXPECT_NE(written.back(), '\n');
}

TEST(LeaseRegisterFile, ALeaseBelongsToAnEntityByItsExactId) {
  LeaseRecord record;
  // A lease with no company is not the same as one whose company is the empty text, so even an
  // empty entity id doesn't match it.
  EXPECT_FALSE(lease_belongs_to_entity(record, ""));
  record.company_id = "company-1";
  EXPECT_TRUE(lease_belongs_to_entity(record, "company-1"));
  EXPECT_FALSE(lease_belongs_to_entity(record, "Company-1"));
  EXPECT_FALSE(lease_belongs_to_entity(record, "company-1 "));
}

// ---- The register view ---------------------------------------------------------------

TEST(LeaseRegisterView, WritesEachLeaseThenItsReadinessInDeclarationOrder) {
  LeaseRecord record;
  record.id = "lease-1";
  record.company_id = "c1";
  record.input = *read_lease_input_json(kInput);
  record.updated_at = "u";
  record.follow_entity_prime = true;
  const ResultReadiness missing{ReadinessCode::MissingResult, ReadinessSeverity::Warning, true, "No result.",
                                "Calculate."};
  // Version 3 and the false summaries flag differ from the defaults, so the expected text shows
  // that the view's own values are written.
  LeaseRegisterView blocked{3, "Lease Register", {{record, missing}}, false, {"lease-1"}};
  // The input is written by itself and spliced into the expected text, so this test fixes only
  // where the input stands in a lease and not how it looks.
  r::TextBuffer input_out;
  ASSERT_TRUE(write_lease_input_json(input_out, record.input));
  r::TextBuffer out;
  ASSERT_TRUE(write_lease_register_view(out, blocked));
  // Here `id` comes before `companyId`, the declaration order, unlike the byte order of the file.
  // The absent provenance and correction and the zero spread leave no key, and the readiness
  // follows the lease's last member.
  EXPECT_EQ(out.bytes(), R"({"schemaVersion":3,"registerName":"Lease Register","leases":[{"id":"lease-1","companyId":"c1","input":)" +
                             input_out.bytes() +
                             R"(,"result":null,"updatedAt":"u","followEntityPrime":true,"resultReadiness":{"code":"missingResult","severity":"warning","blocking":true,"explanation":"No result.","correctiveAction":"Calculate."}}],"authoritativeSummariesAvailable":false,"blockingLeaseIds":["lease-1"]})");

  // With nothing to list, both arrays are still written, as `[]`.
  LeaseRegisterView none{1, "Lease Register", {}, true, {}};
  r::TextBuffer empty;
  ASSERT_TRUE(write_lease_register_view(empty, none));
  EXPECT_EQ(empty.bytes(),
            R"({"schemaVersion":1,"registerName":"Lease Register","leases":[],"authoritativeSummariesAvailable":true,"blockingLeaseIds":[]})");
}

TEST(LeaseRegisterView, ReadinessCodesAndSeveritiesInTheirOrder) {
  const std::string_view codes[] = {"missingResult", "danglingProvenance", "legacyUnverified",
                                    "unsupportedProvenanceSchema", "unsupportedResultSchema",
                                    "unsupportedFingerprintSchema", "unsupportedHashAlgorithm",
                                    "unsupportedEngineRevision", "unsupportedCurrency", "sourceRecordMismatch",
                                    "frameworkMismatch", "contextChanged", "inputChanged", "resultIntegrityFailure",
                                    "malformedResult", "verifiedCurrent", "liveUnsavedPreview"};
  // The counts must agree before the loop, since the loop turns each index into an enumerator and
  // a missing or added name would otherwise go unnoticed or shift the pairing.
  ASSERT_EQ(lease_codecs::readiness_code.names.size(), std::size(codes));
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    // A code's text is found by its position, so enumerators and names must keep the same order.
    // Index 15, for example, is `VerifiedCurrent` and must give `verifiedCurrent`; a name inserted
    // in the middle of only one list would shift all those after it.
    ResultReadiness readiness{static_cast<ReadinessCode>(i), ReadinessSeverity::Info, false, "", ""};
    auto text = r::to_compact_text(readiness);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"code":")" + std::string(codes[i]) +
                         R"(","severity":"info","blocking":false,"explanation":"","correctiveAction":""})");
  }
  // The other direction: names are turned back into the enumerators at their positions.
  auto read = r::read_record_from_text<ResultReadiness>(
      R"({"code":"verifiedCurrent","severity":"error","blocking":true,"explanation":"e","correctiveAction":"c"})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->code, ReadinessCode::VerifiedCurrent);
  EXPECT_EQ(read->severity, ReadinessSeverity::Error);
}

// ---- The checked-in register ---------------------------------------------------------

// The register file of two entities as the store writes it, byte for byte
// (rewritten with LEDVIK_WRITE_GENERATED=1).
TEST(LeaseRegisterFile, TheFixtureRegisterIsWrittenByteForByte) {
  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / "apps/lease-schedules/src/engine/records/fixtures/lease_register.json";
  const LeasePortfolio fixture = testing::fixture_register();
  const std::string written = pretty(fixture);
  // The rewrite comes before the comparison, so on such a run the file is compared with the text
  // just put there.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before it is opened for reading. Binary mode keeps line ends from being translated.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << written;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that can't be opened reads as empty text and fails here, with its path in the message.
  EXPECT_EQ(text.str(), written) << file;
  auto read = read_lease_portfolio_json(text.str());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, fixture);
}

// ---- Printing a lease at a time ---------------------------------------------------

struct Printed {
  // Two answers in one: a failure means a lease could not be printed, while false means the taker
  // refused a piece.
  Result<bool> finished = false;
  std::string text;
  // Counts every piece offered, the refused one included.
  std::size_t pieces = 0;
};

// `refuse_at` counts from 1. The counter is raised before it is compared, so the default 0 matches
// no piece and nothing is refused.
Printed print_pieces(const LeasePortfolio& p, std::size_t refuse_at = 0) {
  Printed out;
  out.finished = print_lease_register(p, [&](std::string_view piece) {
    ++out.pieces;
    if (out.pieces == refuse_at) return false;
    out.text += piece;
    return true;
  });
  return out;
}

TEST(LeaseRegisterFile, PrintedALeaseAtATimeIsTheWholeDocumentPrinted) {
  LeasePortfolio none;
  LeasePortfolio renamed;
  renamed.schema_version = 7;
  // The name holds a two-byte UTF-8 letter, quotes, a newline and a tab, so the text around the
  // leases must be escaped just as the whole printing does it. A hex escape runs on through any
  // hex digits after it; the `g` ends this one.
  renamed.register_name.text = "R\xC3\xA9gistre \"A\"\n\tline";
  renamed.leases.push_back(testing::sealed_lease("lease-1", "company-1", 3));
  LeasePortfolio many = testing::fixture_register();
  for (int i = 0; i < 3; ++i) many.leases.push_back(testing::sealed_lease("lease-x" + std::to_string(i), "company-2", 2));
  // The last lease is stripped of company, result and provenance and given a follow flag and a
  // spread, so null, left-out and seldom written members all pass through the piecewise printing
  // too.
  many.leases.back().company_id.reset();
  many.leases.back().result.reset();
  many.leases.back().result_provenance.reset();
  many.leases.back().follow_entity_prime = true;
  many.leases.back().prime_spread_percent = -1.25;
  // The cases hold references, so the registers above must outlive the table.
  const struct {
    const char* name;
    const LeasePortfolio& portfolio;
  } cases[] = {{"no leases", none}, {"one lease, another version and name", renamed}, {"two entities", many}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed printed = print_pieces(c.portfolio);
    ASSERT_TRUE(printed.finished) << printed.finished.error();
    EXPECT_TRUE(*printed.finished);
    EXPECT_EQ(printed.text, pretty(c.portfolio));
    if (!c.portfolio.leases.empty()) {
      // One piece opens the text, one closes it, and n leases have n - 1 separators between them:
      // 2n + 1 in all, so 3 for one lease. A register of no leases has no closing piece and is
      // left out of this count.
      EXPECT_EQ(printed.pieces, 2 * c.portfolio.leases.size() + 1);
    }
    auto back = read_lease_portfolio_json(printed.text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, c.portfolio);
  }
}

TEST(LeaseRegisterFile, PrintingStopsAtARefusedPieceOrAnUnprintableLease) {
  LeasePortfolio three;
  for (int i = 0; i < 3; ++i) three.leases.push_back(testing::sealed_lease("lease-" + std::to_string(i), "company-1", 2));
  // The third piece is the separator after the first lease. A refusal by the taker is no error:
  // the call succeeds and its value is false.
  const Printed stopped = print_pieces(three, 3);
  ASSERT_TRUE(stopped.finished) << stopped.finished.error();
  EXPECT_FALSE(*stopped.finished);
  EXPECT_EQ(stopped.pieces, 3u);  // nothing asked of the taker after its refusal

  // A lease printed before stands in for its own printing.
  const std::string marked = "    {\"kept\": true}";
  std::string text;
  // The second callback answers with a pointer to text already printed, or null to have the lease
  // printed now. The text given is passed on as it is, without comparison with the lease, so it
  // must carry its own four-space indent.
  auto given = print_lease_register(
      three, [&](std::string_view piece) { return text.append(piece), true; },
      [&](std::size_t i) { return i == 1 ? &marked : nullptr; });
  ASSERT_TRUE(given) << given.error();
  auto first = printed_register_lease(three.leases[0]);
  auto last = printed_register_lease(three.leases[2]);
  ASSERT_TRUE(first && last);
  // Separators and closing text are the same around a supplied lease as around a freshly printed
  // one, and the last lease has no comma after it.
  EXPECT_EQ(text, "{\n  \"leases\": [\n" + *first + ",\n" + marked + ",\n" + *last +
                      "\n  ],\n  \"registerName\": \"Lease Register\",\n  \"schemaVersion\": 1\n}");

  LeasePortfolio broken = three;
  // The byte 0xFF occurs nowhere in valid UTF-8, so the printer must refuse this lease.
  broken.leases[1].updated_at = "2026-05-29T08:15:02\xff";
  const Printed refused = print_pieces(broken);
  ASSERT_FALSE(refused.finished);
  auto whole = json::to_pretty_text(lease_register_to_value(broken));
  ASSERT_FALSE(whole);
  // The message is the same whether the lease is printed alone or within the whole document. By
  // then the taker already holds the earlier pieces, so a caller must discard that partial text.
  EXPECT_EQ(refused.finished.error(), whole.error());
  EXPECT_EQ(refused.pieces, 3u);  // the head, the first lease and a separator only
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
