// The cleaned ledger this program exports into an engagement folder, adopted
// by the sample planner as the engagement ledger; and a publication in
// progress keeps the planner from adopting the pair it is replacing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/storage/ledger_adoption.hpp"
#include "ledvik/program_kit/publication/publication.hpp"
#include "publication/export_pipeline.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using namespace ledvik::ledger_source;

namespace fs = std::filesystem;
namespace interchange = core::interchange;
namespace planner = sample_planning::storage;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// Passes whatever document it is given, so a refusal in these tests comes from the publication or
// the adoption and not from a validation rule.
std::vector<sample_planning::ValidationIssue> sound(const sample_planning::project::AuditProject&) { return {}; }

// Amounts are decimal text and an empty string leaves that side blank. The number goes into both
// the source identity and the description, so rows with different numbers stay distinct.
ClassifiedRow row_at(std::uint32_t number, RowFate fate, std::string code, std::string debit, std::string credit) {
  ClassifiedRow r = new_classified_row(make_source_identity("1a2b", "GL", number), fate, code, "Account " + code, false);
  r.debit = std::move(debit);
  r.credit = std::move(credit);
  r.date = "2024-03-31";
  r.description = "Posting " + std::to_string(number);
  return r;
}

// Three postings on two accounts and an opening balance the tidy discards.
ExportPopulation small_ledger() {
  ExportPopulation p;
  p.readable = true;
  // The kept rows balance: 1500.5 debit against 20 + 1480.5 credit. The first row shares account
  // 1000 but is discarded, so it must not be counted as a posting.
  p.rows = {row_at(1, RowFate::discardOpeningBalance, "1000", "0", "0"), row_at(2, RowFate::keep, "1000", "1500.5", ""),
            row_at(3, RowFate::keep, "1000", "", "20"), row_at(4, RowFate::keep, "4000", "", "1480.5")};
  // The summary is set by hand, not derived from the rows, so a change to the rows above needs the
  // matching change here: accounts 1000 and 4000, three kept postings, one discard.
  p.summary.interchange_version = std::string(interchange::version_plain);
  p.summary.accounts = 2;
  p.summary.transactions = 3;
  p.summary.debit_total = "1500.5";
  p.summary.credit_total = "1500.5";
  p.summary.balanced = true;
  p.summary.discarded = {{"OPENING_BALANCE", 1}};
  p.summary.discarded_total = 1;
  return p;
}

// An engagement saved by the planner in a papers root's engagement folder,
// with the tidy's export beside it.
struct EngagementWithTidyExport {
  TempFolder root;
  fs::path folder;
  fs::path engagement_path;
  fs::path workbook;
  fs::path packet;
  sample_planning::engagement::Engagement engagement;

  EngagementWithTidyExport() {
    folder = root.path() / "engagements" / "Acme-2025-02-28";
    fs::create_directories(folder);
    // canonical needs an existing path, so the folder is created first. Every later path is built
    // from this resolved form.
    folder = fs::canonical(folder);
    write_text(folder / "engagement.json", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
    engagement_path = folder / "audit-engagement.json";
    workbook = folder / "cleaned-gl.xlsx";
    packet = folder / "cleaned-gl.interchange.json";

    sample_planning::engagement::EngagementDetails details;
    details.entity_name = "Acme";
    details.financial_year_end = *Date::from_ymd(2025, 2, 28);
    details.engagement_reference = "ACME-25";
    details.preparer = "Ana";
    details.overall_materiality = *Decimal::parse("100000.00");
    details.performance_materiality = *Decimal::parse("75000.00");
    engagement = *planner::new_engagement("Acme-2025-02-28", details);
    // The save goes through the registry of the held document, so the hold has to come first.
    // Setup failures abort because gtest's fatal assertions return from the function and cannot be
    // used in a constructor.
    auto held = planner::hold_document(planner::engagement_document, engagement_path, planner::storage_busy_message,
                                       planner::engagement_identity(engagement));
    if (!held || !planner::save_engagement_document(held->registry(), engagement_path, engagement, sound)) std::abort();

    // The exported rows come from small_ledger, not from this file. The CSV only has to exist and
    // match the digest, which is taken over the same text.
    const fs::path source = folder / "gl.csv";
    write_text(source, "Date,Debit,Credit\n");
    const std::string digest = *core::source_sha256_hex(std::string_view("Date,Debit,Credit\n"));
    if (!export_cleaned_ledger(small_ledger(), source.string(), digest, workbook.string(), {})) std::abort();
  }

  // The automatic road of the launch, from the preparation to the save.
  Result<planner::SealedLedger, sample_planning::ValidationIssue> adopt() {
    // Each step returns early on failure, so the caller sees the first refusal with its own code.
    // PACKET and ROWS are codes made up here to show which plain-text error was wrapped.
    LEDVIK_TRY(planner::LedgerAdoption adoption,
               planner::prepare_ledger_adoption(engagement_path, engagement, workbook, sound));
    LEDVIK_TRY(std::string bytes, planner::read_tidy_interchange(adoption, packet));
    auto read = sample_planning::interchange_import::read_interchange_file(bytes);
    if (!read) return fail(sample_planning::ValidationIssue{"PACKET", read.error(), std::nullopt});
    // The fingerprint is taken over the interchange bytes, which is why the first test compares
    // workbook_fingerprint with the packet's hash and not with that of the xlsx.
    auto import = planner::ledger_rows_from_interchange(*read, "cleaned-gl.interchange.json",
                                                        *core::source_sha256_hex(bytes));
    if (!import) return fail(sample_planning::ValidationIssue{"ROWS", import.error(), std::nullopt});
    LEDVIK_TRY(auto ledger, planner::build_engagement_ledger(adoption.engagement.engagement_id, *import,
                                                              planner::interchange_read_disclosure(*read), "Ana",
                                                              *records::parse_rfc3339("2025-03-01T09:00:00Z")));
    LEDVIK_TRY(planner::SealedLedger sealed, planner::seal_and_attach_ledger(adoption, ledger, sound));
    // Copied back only once the ledger is sealed. A refused adoption leaves the fixture's
    // engagement as it was, so adopt can be called again on the same fixture.
    engagement = adoption.engagement;
    return sealed;
  }

  // Names only, without looking into subfolders. A set makes two listings comparable whatever
  // order the directory is read in.
  [[nodiscard]] std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
};

TEST(PlannerAdoption, TheExportedLedgerBecomesTheEngagementLedger) {
  EngagementWithTidyExport f;
  // Taken before adopt, which replaces f.engagement on success.
  const std::uint32_t revision = f.engagement.revision;
  auto sealed = f.adopt();
  ASSERT_TRUE(sealed) << sealed.error().code << ": " << sealed.error().message;

  const std::string& name = sealed->reference.sidecar_file_name;
  // 17 characters of prefix, 64 of hex digest and 12 of suffix make 93. This is fatal on mismatch
  // because the substr(17, 64) below relies on that layout.
  ASSERT_EQ(name.size(), std::string("audit-engagement.").size() + 64 + std::string(".ledger.json").size());
  EXPECT_TRUE(name.starts_with("audit-engagement."));
  EXPECT_TRUE(name.ends_with(".ledger.json"));
  EXPECT_TRUE(sample_planning::is_lower_sha256_hex(name.substr(17, 64)));
  EXPECT_TRUE(fs::is_regular_file(f.folder / name));
  EXPECT_EQ(sealed->reference.row_count, 3u);  // the tidy's postings; its discarded opening balance is not one
  EXPECT_EQ(sealed->reference.account_count, 2u);
  EXPECT_EQ(sealed->reference.workbook_fingerprint, *core::source_sha256_hex(read_text(f.packet)));

  // Reads the engagement back from disk, so what follows checks what was saved and not the copy in
  // memory. One adoption raises the revision by exactly one.
  auto opened = planner::open_project_with_recovery(f.engagement_path, sound);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->document.revision, revision + 1);
  ASSERT_TRUE(opened->document.ledger);
  EXPECT_EQ(*opened->document.ledger, sealed->reference);
}

TEST(PlannerAdoption, APublicationInProgressRefusesTheAdoptionAtOnce) {
  EngagementWithTidyExport f;
  // Everything is captured before the fork: the child republishes these same bytes, and the parent
  // later compares the folder with this state.
  const std::string workbook_bytes = read_text(f.workbook);
  const std::string packet_bytes = read_text(f.packet);
  const std::string engagement_bytes = read_text(f.engagement_path);
  const std::set<std::string> before = f.entries();

  // Two pipes order the processes: on locked the child reports that it holds the lock, on finish
  // the parent lets it go on.
  int locked[2];
  int finish[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(finish), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another ledger tidy publishing the same pair, holding its lock.
    const program_kit::PublicationRequest request{f.workbook, f.packet, workbook_bytes, packet_bytes};
    // Empty checks are enough for a packet without a signed or legacy population. The child leaves
    // through _exit, so it never runs the fixture's destructor or returns into the test runner.
    auto published = publish_cleaned_ledger(request, PublicationChecks{}, [&](program_kit::PublicationStep step) {
      if (step == program_kit::PublicationStep::Locked) {
        char byte = 1;
        // Sends the signal, then blocks inside the probe, so the publication stays at the Locked
        // step for as long as the parent needs. Exit code 3 means a pipe failed, 2 a refused
        // publication.
        if (::write(locked[1], &byte, 1) != 1 || ::read(finish[0], &byte, 1) != 1) ::_exit(3);
      }
      return program_kit::StepOutcome::Continue;
    });
    ::_exit(published ? 0 : 2);
  }
  char byte = 0;
  // Blocks until the child has its lock; without this the adoption could run first and succeed.
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);

  auto refused = f.adopt();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_TIDY_LOCK_UNAVAILABLE");
  EXPECT_EQ(refused.error().message, papers::being_saved_message);
  EXPECT_EQ(read_text(f.engagement_path), engagement_bytes);
  std::set<std::string> now = f.entries();
  // With the running publication's two entries set aside, the listing must match the earlier one,
  // so a refused adoption leaves no ledger sidecar behind.
  now.erase("cleaned-gl.xlsx.lock");        // the publication's own
  now.erase(".cleaned-gl.xlsx.publication");  // its staging folder
  EXPECT_EQ(now, before);

  // Releases the child. Waiting for its exit before adopting again ensures that the publication
  // has ended, and exit code 0 that it succeeded.
  ASSERT_EQ(::write(finish[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Once the publication is done the adoption goes through.
  auto adopted = f.adopt();
  EXPECT_TRUE(adopted) << adopted.error().message;
}

// An export killed at each step of its publication, then the planner's
// adoption of the pair (the automatic road of its launch): it reads the
// previous pair or the new one, never the new workbook beside the old
// interchange, and the publication's leftovers are gone.
TEST(PlannerAdoption, AnExportKilledAtAnyStepIsNeverAdoptedHalfSwapped) {
  const auto last = static_cast<int>(program_kit::PublicationStep::Committed);
  // Walks the steps by their integer values, so it relies on the enumerators running in order
  // without gaps from Locked to Committed. A step added between them is covered without a change
  // here.
  for (int at = static_cast<int>(program_kit::PublicationStep::Locked); at <= last; ++at) {
    SCOPED_TRACE("killed at step " + std::to_string(at));
    // A fresh folder for each step, so leftovers of one killed export cannot affect the next
    // round.
    EngagementWithTidyExport f;
    const std::string old_workbook = read_text(f.workbook);
    const std::string old_packet = read_text(f.packet);
    const std::set<std::string> before = f.entries();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)program_kit::publish_file_pair({f.workbook, f.packet, "NEW-XLSX", "NEW-PACKET"},
                                           [at](program_kit::PublicationStep s) {
                                             // SIGKILL cannot be caught and runs no destructors,
                                             // so the publication gets no chance to tidy up after
                                             // itself.
                                             if (static_cast<int>(s) == at) ::kill(::getpid(), SIGKILL);
                                             return program_kit::StepOutcome::Continue;
                                           });
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that was never killed exits normally through _exit(0) and fails here, which proves
    // that the step was really reported.
    ASSERT_TRUE(WIFSIGNALED(status));

    // Only the first two stages of adopt are used, because NEW-PACKET is not interchange JSON and
    // could not be turned into rows.
    auto adoption = planner::prepare_ledger_adoption(f.engagement_path, f.engagement, f.workbook, sound);
    ASSERT_TRUE(adoption) << adoption.error().code << ": " << adoption.error().message;
    auto packet = planner::read_tidy_interchange(*adoption, f.packet);
    ASSERT_TRUE(packet) << packet.error().code << ": " << packet.error().message;
    const std::string workbook = read_text(f.workbook);
    // Committed is the turning point: a kill at that step must yield the new pair, and a kill at
    // any earlier one the old pair. Both files are checked, so a mixture fails in either case.
    if (at == last) {
      EXPECT_EQ(workbook, "NEW-XLSX");
      EXPECT_EQ(*packet, "NEW-PACKET");
    } else {
      EXPECT_EQ(workbook, old_workbook);
      EXPECT_EQ(*packet, old_packet);
    }
    // Released before the folder is listed, since the listing must equal the one from before the
    // export, with no lock or staging entry left. The names are the same for either pair.
    adoption->release();
    EXPECT_EQ(f.entries(), before);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
