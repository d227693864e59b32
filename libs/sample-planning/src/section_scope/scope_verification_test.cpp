/*
 * Tests the checks a PPE section scope passes before it may be relied on, from the shape of the
 * scope itself to the retained full GL on disk. Most tests take the sound fixture from
 * t::ppe_section(), whose scope, full import and project agree with each other, then break one
 * thing and compare the refusal. The path and sidecar tests work on real files in a temporary
 * folder, so there each step builds on the folder state the steps before it left. The last test
 * covers the registry that holds the digests of verified scopes, using its own instance.
 */
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include <stdexcept>

#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "trialbalance/testing/authority_fixtures.hpp"

namespace ledvik::sample_planning::section_scope {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;

// One message answers for every fault of a TB-only review, so a match does not tell which rule
// refused. Each review case therefore has to break a single thing and leave the rest sound.
const std::string kReviewMessage =
    "TB-only accounts require an explicit source-scope review and retained source identity.";

// Comparing against this whole error pins the code and the field as well as the message.
ProjectError scope_stale(std::string message) { return ProjectError{"AUDIT_SECTION_SCOPE_STALE", message, "sectionScope"}; }

// Builds a review that passes when given {"1010"}; the cases below spoil one field of it at a
// time. Its time carries an offset and its selection comes confirmed from the fixture, and both
// are needed for the review to pass.
ReviewedTbOnlyScope tb_only_review(std::vector<std::string> codes) {
  ReviewedTbOnlyScope reviewed;
  reviewed.review.path = "/papers/tb.xlsx";
  reviewed.review.selection = t::closing_with_comparative().selection;
  reviewed.review.account_codes = std::move(codes);
  reviewed.review.source_scope = SourceScope::FullGeneralLedger;
  reviewed.actor = "AB";
  reviewed.reviewed_at = "2025-03-01T08:00:00+00:00";
  return reviewed;
}

TEST(SectionScopeVerification, RefusesEachFaultOfTheScopeWithItsMessage) {
  // One row of the table: a change made to a sound scope and the message it must bring.
  struct Case {
    std::string name;
    std::function<void(SectionAccountScope&)> change;
    std::string message;  // empty: the scope passes
  };
  const std::string disagree = "The PPE full reconciliation and eligible sampling scopes disagree.";
  // Sampling codes are compared as an ordered list: the same codes reversed are refused just like
  // an added "4000". In the last row "1010" and " 1010" fold to one identity, and a review naming
  // an account twice is refused even though each code alone would pass.
  const std::vector<Case> cases = {
      {"the prepared scope", [](auto&) {}, ""},
      {"identity version 0, even with a broken plan",
       [](auto& s) {
         // Two faults at once: the version message must win over the one for a missing treatment,
         // which shows that the version is judged before the plan.
         s.version = 0;
         s.ppe_plan.treatment.clear();
       },
       "Unsupported PPE scope identity version."},
      {"identity version 3", [](auto& s) { s.version = 3; }, "Unsupported PPE scope identity version."},
      {"no treatment chosen", [](auto& s) { s.ppe_plan.treatment.clear(); },
       "Choose the PPE sampling treatment before continuing."},
      {"sampling codes in another order",
       [](auto& s) { std::reverse(s.sampling_account_codes.begin(), s.sampling_account_codes.end()); }, disagree},
      {"a sampling code more", [](auto& s) { s.sampling_account_codes.push_back("4000"); }, disagree},
      {"a sound TB-only review", [](auto& s) { s.tb_only_review = tb_only_review({"1010"}); }, ""},
      {"review on an extract",
       [](auto& s) {
         s.tb_only_review = tb_only_review({"1010"});
         // The accounts and selection stay sound, so only the extract can cause the refusal: an
         // extract may leave out postings and cannot show that an account has none.
         s.tb_only_review->review.source_scope = SourceScope::AccountOrFilteredExtract;
       },
       kReviewMessage},
      {"blank actor",
       [](auto& s) {
         s.tb_only_review = tb_only_review({"1010"});
         // Not empty, only white space, so a plain test for an empty string would let it through.
         s.tb_only_review->actor = " \t";
       },
       kReviewMessage},
      {"review time not RFC 3339",
       [](auto& s) {
         s.tb_only_review = tb_only_review({"1010"});
         // A bare date has neither a time of day nor an offset.
         s.tb_only_review->reviewed_at = "2025-03-01";
       },
       kReviewMessage},
      {"selection not confirmed",
       [](auto& s) {
         s.tb_only_review = tb_only_review({"1010"});
         s.tb_only_review->review.selection.scope_confirmed = false;
       },
       kReviewMessage},
      {"blank path",
       [](auto& s) {
         s.tb_only_review = tb_only_review({"1010"});
         s.tb_only_review->review.path = "  ";
       },
       kReviewMessage},
      {"no codes", [](auto& s) { s.tb_only_review = tb_only_review({}); }, kReviewMessage},
      {"a code outside the reconciliation", [](auto& s) { s.tb_only_review = tb_only_review({"4000"}); },
       kReviewMessage},
      {"two codes folding alike", [](auto& s) { s.tb_only_review = tb_only_review({"1010", " 1010"}); },
       kReviewMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scope for each case, so that one case's change does not leak into the next.
    SectionAccountScope scope = t::ppe_section().scope;
    c.change(scope);
    const auto verified = verify_section_scope(scope);
    if (c.message.empty()) {
      EXPECT_TRUE(verified.has_value()) << verified.error().message;
    } else {
      // An assertion rather than an expectation, because error() below may be read only when there
      // is no value.
      ASSERT_FALSE(verified.has_value());
      EXPECT_EQ(verified.error(), scope_stale(c.message));
    }
  }
}

TEST(SectionScopeVerification, VersionOneFoldsPunctuationVersionTwoKeepsIt) {
  const std::vector<std::string> codes = {"1-20", "120", " 1/20 "};
  // Version 1 drops punctuation and outer space, so "1-20", "120" and " 1/20 " all become "120"
  // and one code is left.
  EXPECT_EQ(validated_ppe_scope(1, codes), (std::vector<std::string>{"120"}));
  // Version 2 trims " 1/20 " to "1/20" but keeps the marks, so three codes stay apart. They come
  // back in byte order: '-' sorts before '/', and '/' before '2'.
  EXPECT_EQ(validated_ppe_scope(2, codes), (std::vector<std::string>{"1-20", "1/20", "120"}));
  // The value tells whether punctuation counts in an account's identity: false for version 1, true
  // for version 2.
  EXPECT_EQ(ppe_scope_identity_version(1).value(), false);
  EXPECT_EQ(ppe_scope_identity_version(2).value(), true);
}

TEST(SectionScopeVerification, PostedAccountsMustBeExactlyTheUnreviewedOnes) {
  // This ledger posts to 1000 and 1010 and has nothing on 1020 or 1030; the cases below rest on
  // that.
  const AcceptedImport full = t::ppe_section().full;
  const std::string unknown =
      "The imported GL carries no requested account. Use the explicit reviewed TB-only route; unknown codes are never "
      "silently omitted.";
  struct Case {
    std::string name;
    std::vector<std::string> requested;
    std::set<std::string> tb_only;
    bool literal;
    std::string message;  // empty: a slice
    std::vector<std::string> sliced_codes;
  };
  // The unposted accounts among those requested must equal the reviewed set, in both directions.
  // For {1000, 1020} the unposted set is {1020}: with no review it is refused, with {1020}
  // reviewed it passes and the slice holds 1000 alone. For {1000, 1010} nothing is unposted, so a
  // review of 1010 is refused too. Under the wide fold "10-00" matches the posted 1000 and gets
  // past this check, but the slice looks for the exact code and fails with another message.
  const std::vector<Case> cases = {
      {"every account posted", {"1010", "1000", "1000"}, {}, true, "", {"1000", "1010"}},
      {"an unposted account not reviewed", {"1000", "1020"}, {}, true, unknown, {}},
      {"a reviewed TB-only account that is posted", {"1000", "1010"}, {"1010"}, true, unknown, {}},
      {"an unposted account reviewed", {"1000", "1020"}, {"1020"}, true, "", {"1000"}},
      {"all unposted, all reviewed: dormant",
       {"1020", "1030"},
       {"1020", "1030"},
       true,
       "This sampling section needs a posted GL account; a wholly dormant section has no transaction population to "
       "sample.",
       {}},
      {"wide fold finds 10-00 posted but the slice needs the exact code",
       {"10-00"},
       {},
       false,
       "The imported ledger carries no account code 10-00.",
       {}},
      {"literal identity does not find 10-00", {"10-00"}, {}, true, unknown, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sliced = check_section_accounts_posted(full, c.requested, c.tb_only, c.literal);
    if (!c.message.empty()) {
      ASSERT_FALSE(sliced.has_value());
      EXPECT_EQ(sliced.error(), scope_stale(c.message));
      continue;
    }
    ASSERT_TRUE(sliced.has_value()) << sliced.error().message;
    // The set reduces several postings on an account to one code and sorts them, so sliced_codes
    // has to be written in ascending order without repeats.
    std::set<std::string> codes;
    for (const auto& row : sliced->rows.get()) codes.insert(*row.normalized.account_code);
    EXPECT_EQ(std::vector<std::string>(codes.begin(), codes.end()), c.sliced_codes);
  }

  // A GL with a blocked row cannot show that a TB-only account has no postings.
  AcceptedImport blocked = full;
  // The rows are copied out, changed and put into a new holder, because `full` must keep its own
  // rows unblocked.
  std::vector<ImportedRow> rows = blocked.import.rows.get();
  rows.back().classification = RowClassification::Blocked;
  blocked.import.rows = SharedRows(std::move(rows));
  // The same request passed in the table above with the unblocked GL, so the blocked row alone
  // causes this refusal.
  const auto refused = check_section_accounts_posted(blocked, {"1000", "1020"}, {"1020"}, true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message,
            "The imported GL contains blocked rows, so it cannot establish absence for TB-only accounts. Resolve the "
            "GL reading first.");
  // Without TB-only accounts there is no absence to prove, and the same blocked row does not stand
  // in the way.
  EXPECT_TRUE(check_section_accounts_posted(blocked, {"1000"}, {}, true).has_value());
}

TEST(SectionScopeVerification, TheSectionImportMustReproduceFromTheFullGl) {
  t::PpeSection s = t::ppe_section();
  const AcceptedImport& section = *s.project.accepted_import;
  // The untouched fixture must pass first; otherwise the refusals below would prove nothing.
  EXPECT_TRUE(check_section_import_reproduces(s.scope, section, s.full).has_value());

  // A posting added to a section account changes the slice and so its fingerprint.
  auto grown = t::ppe_ledger_rows();
  grown.push_back(t::row(5, {"2024-08-01", "J4", "Plant bought", "1000", "Plant", "20.00", "", "", "Ann"}));
  AcceptedImport changed = t::accepted(t::import_of(grown));
  SectionAccountScope rescoped = s.scope;
  // The scope is moved to the changed GL's fingerprint so that the check of the full GL passes and
  // the comparison of the slices is reached. With the old fingerprint, as in the last check of
  // this test, the refusal comes earlier and with a different message.
  rescoped.ledger.ledger_fingerprint = changed.full_import_fingerprint;
  EXPECT_EQ(check_section_import_reproduces(rescoped, section, changed).error(),
            scope_stale("The section import no longer reproduces from its full native GL scope."));
  // Against a full GL the scope was not reviewed on.
  EXPECT_EQ(check_section_import_reproduces(s.scope, section, changed).error(),
            scope_stale("The full GL does not match the reviewed section scope."));
}

TEST(SectionScopeVerification, EngagementLedgerPathsAreCheckedInOrder) {
  platform::testing::TempFolder folder;
  const std::string dir = folder.path().string();
  std::filesystem::create_directory(folder / "real");
  // Only the backup name is taken, by a directory; bak-dir.json itself does not exist, so its
  // refusal can come from the backup alone.
  std::filesystem::create_directory(folder / "bak-dir.json.bak");
  std::filesystem::create_directory(folder / "dir.json");
  std::filesystem::create_symlink(folder / "real", folder / "linked");
  // The link points at nothing. It must still be refused as a symlink, which shows that the link
  // itself is examined and not its target.
  std::filesystem::create_symlink(folder / "missing", folder / "link.json");
  platform::testing::write_text(folder / "plain.txt", "x");
  struct Case {
    std::string path;
    std::string code;  // empty: accepted
  };
  // The accepted ledger files do not exist, so a location may name a file still to be created. The
  // extension is matched without regard to case, and ".json" passes although std::filesystem
  // reports no extension for such a name. A symlink is refused as the file but allowed as the
  // parent folder, and "/./" is refused even though it leads to the same folder.
  const std::vector<Case> cases = {
      {"ledger.json", "AUDIT_LEDGER_PATH_MUST_BE_ABSOLUTE"},
      {dir + "/real/../ledger.json", "AUDIT_LEDGER_PATH_TRAVERSAL_REJECTED"},
      {dir + "/./ledger.json", "AUDIT_LEDGER_PATH_TRAVERSAL_REJECTED"},
      {dir + "/ledger\xff.json", "AUDIT_LEDGER_FILE_NAME_INVALID"},
      {dir + "/ledger.jso", "AUDIT_LEDGER_FILE_EXTENSION_INVALID"},
      {dir + "/ledger.json.txt", "AUDIT_LEDGER_FILE_EXTENSION_INVALID"},
      {dir + "/ledger.JSON", ""},
      {dir + "/.json", ""},
      {dir + "/absent/ledger.json", "AUDIT_LEDGER_PARENT_UNAVAILABLE"},
      {dir + "/plain.txt/ledger.json", "AUDIT_LEDGER_PARENT_NOT_DIRECTORY"},
      {dir + "/linked/ledger.json", ""},
      {dir + "/dir.json", "AUDIT_LEDGER_PATH_NOT_REGULAR_FILE"},
      {dir + "/link.json", "AUDIT_LEDGER_PATH_SYMLINK_REJECTED"},
      {dir + "/bak-dir.json", "AUDIT_LEDGER_BACKUP_NOT_REGULAR_FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto located = resolve_project_location(c.path);
    if (c.code.empty()) {
      ASSERT_TRUE(located.has_value()) << located.error().code;
      // The parent comes back resolved: for linked/ledger.json it is the folder "real". Taking the
      // canonical path here also keeps the test independent of links above the temporary folder.
      EXPECT_EQ(located->parent_path(), std::filesystem::canonical(std::filesystem::path(c.path).parent_path()));
    } else {
      ASSERT_FALSE(located.has_value());
      EXPECT_EQ(located.error().code, c.code);
      // Path errors name no field, unlike the scope errors, which carry "sectionScope".
      EXPECT_FALSE(located.error().field.has_value());
    }
  }
  // The message must name the backup that is in the way, not the path that was asked for.
  EXPECT_EQ(resolve_project_location(dir + "/bak-dir.json").error().message, "'bak-dir.json.bak' is not a regular file.");
}

TEST(SectionScopeVerification, TheSidecarBesideTheDocumentMustReproduceTheSection) {
  platform::testing::TempFolder folder;
  t::PpeSection s = t::ppe_section();
  // Only the path is used; the document itself is not written in this test.
  const auto document = folder / "audit-engagement.json";
  const AcceptedImport& section = *s.project.accepted_import;
  const auto stage = [](std::string message) { return ProjectError{"AUDIT_TRIAL_BALANCE_STAGE_FAILED", message, {}}; };

  // No sidecar exists yet, so getting the name message instead of a read error shows that the name
  // is judged before the file is opened. Only a bare file name passes, which keeps the lookup in
  // the document's own folder.
  for (const std::string name : {"", ".", "..", "sub/ledger.json", "/ledger.json"}) {
    SCOPED_TRACE(name);
    SectionAccountScope scope = s.scope;
    scope.ledger.sidecar_file_name = name;
    EXPECT_EQ(verify_full_gl_sidecar(document, "e1", scope, section).error(),
              stage("The retained full GL sidecar name is invalid."));
  }
  const auto missing = verify_full_gl_sidecar(document, "e1", s.scope, section);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "AUDIT_TRIAL_BALANCE_STAGE_FAILED");
  // The text names the file without its folder and ends with the system's wording for a missing
  // file.
  EXPECT_EQ(missing.error().message, "Cannot read 'audit-engagement.ledger.json': No such file or directory");

  t::write_sidecar(folder.path(), s.scope.ledger.sidecar_file_name, s.full);
  EXPECT_TRUE(verify_full_gl_sidecar(document, "e1", s.scope, section).has_value());
  EXPECT_EQ(verify_full_gl_sidecar(document, "e2", s.scope, section).error(),
            stage("The reviewed full GL belongs to another engagement."));

  // This must stay the last step: the sidecar is still sound, but a directory under its backup
  // name makes further checks in this folder fail.
  std::filesystem::create_directory(folder / "audit-engagement.ledger.json.bak");
  EXPECT_EQ(verify_full_gl_sidecar(document, "e1", s.scope, section).error().code,
            "AUDIT_LEDGER_BACKUP_NOT_REGULAR_FILE");
}

// A sidecar read and hashed once is not read again while its identity holds;
// a replaced, rewritten or touched one is read again and judged afresh.
TEST(SectionScopeVerification, AnUnchangedSidecarIsNotReadAgain) {
  platform::testing::TempFolder folder;
  t::PpeSection s = t::ppe_section();
  const auto document = folder / "audit-engagement.json";
  const auto sidecar = folder / s.scope.ledger.sidecar_file_name;
  const AcceptedImport& section = *s.project.accepted_import;
  // Only differences of this counter are compared, so readings made by other tests in the same
  // process do not matter.
  const auto reads = [] { return engagement::testing::engagement_ledger_reads(); };
  const auto verify = [&](std::string_view engagement_id) {
    return verify_full_gl_sidecar(document, engagement_id, s.scope, section);
  };

  t::write_sidecar(folder.path(), s.scope.ledger.sidecar_file_name, s.full);
  std::uint64_t before = reads();
  ASSERT_TRUE(verify("e1").has_value());
  EXPECT_EQ(reads(), before + 1);
  ASSERT_TRUE(verify("e1").has_value());
  // The engagement is compared on each call, even when the reading is reused: the kept ledger
  // passes for "e1" and is refused for "e2" without another read.
  EXPECT_EQ(verify("e2").error().message, "The reviewed full GL belongs to another engagement.");
  EXPECT_EQ(reads(), before + 1);

  // Replaced by another file of the same size (a new inode): read again.
  const std::string first = platform::testing::read_text(sidecar);
  t::write_sidecar(folder.path(), "other.json", s.full, "e2");
  // Equal sizes rule out the size as what gives the replacement away. They hold because "e1" and
  // "e2" are equally long.
  ASSERT_EQ(platform::testing::read_text(folder / "other.json").size(), first.size());
  std::filesystem::rename(folder / "other.json", sidecar);
  before = reads();
  EXPECT_EQ(verify("e1").error().message, "The reviewed full GL belongs to another engagement.");
  EXPECT_TRUE(verify("e2").has_value());
  EXPECT_EQ(reads(), before + 1);

  // Rewritten in place to another size: read again, and a broken file refused.
  {
    // Truncating keeps the same inode, so here the size has to show the change. The two trailing
    // spaces are harmless to JSON, and the ledger belongs to "e1" again. The block closes the
    // stream, so the bytes are in the file before the next check.
    std::ofstream out(sidecar, std::ios::binary | std::ios::trunc);
    out << first << "  ";
  }
  before = reads();
  EXPECT_TRUE(verify("e1").has_value());
  EXPECT_EQ(reads(), before + 1);
  {
    std::ofstream out(sidecar, std::ios::binary | std::ios::trunc);
    out << first.substr(0, first.size() / 2);
  }
  EXPECT_EQ(verify("e1").error().code, "AUDIT_TRIAL_BALANCE_STAGE_FAILED");
  // The failed attempt counts as a reading as well, hence two since `before` was taken.
  EXPECT_EQ(reads(), before + 2);

  // The same bytes with another modification time: read again.
  platform::testing::write_text(sidecar, first);
  // Reads the restored file once, so that the count taken next covers the change of time alone.
  ASSERT_TRUE(verify("e1").has_value());
  before = reads();
  // The first entry is the access time, left as it is; the second sets the modification time to a
  // fixed second far in the past, so it is certain to differ from the one just written.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, sidecar.c_str(), times, 0), 0);
  EXPECT_TRUE(verify("e1").has_value());
  EXPECT_EQ(reads(), before + 1);
  // The touched file's new identity is now the one held, so a second check reads nothing.
  EXPECT_TRUE(verify("e1").has_value());
  EXPECT_EQ(reads(), before + 1);
}

TEST(SectionScopeVerification, CanonicalCodesFollowTheReportUnderLiteralIdentity) {
  trialbalance::TrialBalanceReport report;
  trialbalance::AccountComparison stated;
  stated.account_code = "1000";
  trialbalance::AccountComparison mapped;
  mapped.account_code = "PLANT";
  mapped.ledger_account_code = "1100";
  trialbalance::AccountComparison twice_a;
  twice_a.account_code = "A";
  twice_a.ledger_account_code = "2000";
  // Copied from twice_a, so accounts A and B both point at ledger code 2000.
  trialbalance::AccountComparison twice_b = twice_a;
  twice_b.account_code = "B";
  report.accounts = {stated, mapped, twice_a, twice_b};
  // Ledger code 1100 belongs to one report account and becomes its code, folded to "plant"; naming
  // it twice changes nothing. Code 2000 is claimed by both A and B, so no single account can stand
  // for it and it stays as given. " 1000" is only trimmed.
  EXPECT_EQ(canonical_codes_in_scope(report, {" 1000", "1100", "2000", "1100"}, true),
            (std::vector<std::string>{"1000", "2000", "plant"}));
  // Without literal identity the report is not consulted: "11-00" folds to "1100" and does not
  // turn into "plant".
  EXPECT_EQ(canonical_codes_in_scope(report, {"11-00", "1000"}, false), (std::vector<std::string>{"1000", "1100"}));
}

TEST(SectionScopeVerification, TheRegistryRecordsVerifiedDigestsAndRefusesOncePoisoned) {
  NativeScopeRegistry registry;
  t::PpeSection s = t::ppe_section();
  const std::string digest = check_recorded_section_scope(s.project).value();

  project::AuditProject no_scope = s.project;
  no_scope.section_scope.reset();
  project::AuditProject no_import = s.project;
  no_import.accepted_import.reset();
  // Asking for the digest of a project without a scope is an error, while requiring its
  // verification succeeds, as the last line of this test shows.
  EXPECT_EQ(check_recorded_section_scope(no_scope).error(), scope_stale("No native section scope is recorded."));
  EXPECT_EQ(require_native_scope_verification(no_import, registry).error(), scope_stale("Accept the section GL first."));
  ASSERT_TRUE(require_native_scope_verification(s.project, registry).has_value());
  // Verifying the same project again succeeds and adds nothing: the set read below still holds one
  // digest.
  ASSERT_TRUE(require_native_scope_verification(s.project, registry).has_value());
  std::set<std::string> held;
  // The digests are copied out inside the callback, so the comparison afterwards does not touch
  // the registry's own set.
  ASSERT_TRUE(registry.with([&](const std::set<std::string>& digests) { held = digests; }));
  EXPECT_EQ(held, (std::set<std::string>{digest}));

  // A holder that fails inside the lock poisons the registry for good; a
  // project without a scope still needs nothing.
  EXPECT_THROW(
      (void)registry.with([](std::set<std::string>&) { throw std::runtime_error("injected failure"); }),
      std::runtime_error);
  EXPECT_EQ(require_native_scope_verification(s.project, registry).error(),
            scope_stale("Native scope verification is unavailable."));
  EXPECT_TRUE(require_native_scope_verification(no_scope, registry).has_value());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::section_scope
