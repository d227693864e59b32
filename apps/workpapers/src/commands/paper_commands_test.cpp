/*
 * Checks loading, saving and starting papers against real files in scratch folders, partly through
 * direct calls and partly through the dispatcher with JSON arguments. The load tests store a paper
 * first, then change the files around it and compare the answer with what is on disk. Revisions
 * tie the steps together: a first save gives 1, and a load that changes a derived field stores the
 * paper again one higher. The dispatcher tests for saving and loading find their folder through an
 * environment variable, which has to be set before the first command.
 */
#include "commands/paper_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "commands/dispatch.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"
#include "paper/paper_document.hpp"
#include "paper/paper_files.hpp"
#include "paper/paper_save.hpp"
#include "library/builtin_libraries.hpp"
#include "library/installed_library.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

constexpr std::string_view client = "Acme Trading";
constexpr std::string_view year_end = "2026-02-28";
const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);

// The client name and year end must match the constants above, since they are what the tests pass
// when they save and load.
std::string engagement_text() {
  return R"({"clientName":"Acme Trading","yearEnd":"2026-02-28","framework":"ifrs",)"
         R"("accountingSystem":"sage","materiality":{"overall":"500000","performance":"375000","clearlyTrivial":)"
         R"("25000","workingPaperRef":"10.60"},"preparer":{"initials":"AB","fullName":"Anna Botha"},)"
         R"("preparedOn":"2026-03-01","revision":3})";
}

// Both arguments are the raw inside of a JSON array, so an empty text gives an empty array and
// several entries bring their own commas.
std::string tb_packet(std::string_view section, std::string_view lines) {
  return R"({"schema":"ledvik.trialBalance.v1","sectionAccountCodes":[)" + std::string(section) +
         R"(],"lines":[)" + std::string(lines) + "]}";
}

// A scratch engagement for one test. The members depend on each other in declaration order: home
// gives root, root gives folder, and the constructor can then write the engagement record that
// saving needs.
struct Folder {
  ScratchHome home{"workpapers"};
  fs::path root = home.papers();
  fs::path folder = root / "engagements" / "Acme-Trading-2026-02-28";
  Folder() { write_text(folder / "engagement.json", engagement_text()); }

  // Stores `paper` as the saved revenue paper; its stored revision.
  std::uint32_t store(Paper paper) const {
    // The paper came in by value, so the caller's copy keeps its old revision and has to be given
    // the new one by hand before a second store.
    auto saved = save_statement_paper(root, client, year_end, std::move(paper), revenue);
    EXPECT_TRUE(saved) << (saved ? "" : saved.error().message);
    // A failed save returns 0, which matches none of the revisions the tests expect.
    return saved ? saved->revision : 0;
  }
  [[nodiscard]] Result<std::optional<Paper>, program_kit::CommandError> load() const {
    return load_statement_paper_for(root, client, year_end, revenue);
  }
};

// Builds one trial-balance line for each code and leaves the revision at its starting value, so
// the first store is accepted and gives 1. No codes gives a paper without trial-balance lines.
Paper coded_paper(std::vector<std::string> codes) {
  Paper paper;
  paper.reference = "700";
  paper.title = "Revenue";
  for (std::string& code : codes) {
    TrialBalanceLine line;
    line.account_code = std::move(code);
    line.current = "100";
    paper.trial_balance.push_back(std::move(line));
  }
  return paper;
}

// An engagement without a paper is a successful load holding nothing, not an error.
TEST(LoadPaper, NoPaperIsNone) {
  Folder f;
  auto loaded = f.load();
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->has_value());
}

// Two saves bring the paper to revision 2. The load then changes the ledger source and stores that
// as revision 3, so the backup must hold revision 2 with the old source.
TEST(LoadPaper, AnEmptyCleanedLedgerIsPendingAndStoredAtTheNextRevision) {
  Folder f;
  Paper paper = coded_paper({});
  paper.ledger_source = "cleaned-gl";
  paper.account_evidence = std::vector<PlannerAccountEvidence>{};
  EXPECT_EQ(f.store(paper), 1u);
  // store worked on a copy, so without this the second save would offer the starting revision
  // again and be refused.
  paper.revision = 1;
  EXPECT_EQ(f.store(paper), 2u);
  auto loaded = f.load();
  ASSERT_TRUE(loaded && loaded->has_value());
  EXPECT_EQ((*loaded)->ledger_source, "pending");
  EXPECT_EQ((*loaded)->revision, 3u);
  auto stored = read_stored_paper(f.folder / revenue.paper_file, revenue);
  ASSERT_TRUE(stored && stored->has_value());
  EXPECT_EQ((*stored)->revision, 3u);
  EXPECT_EQ((*stored)->ledger_source, "pending");
  auto backup = read_stored_paper(backup_paper_path(f.folder / revenue.paper_file, revenue), revenue);
  ASSERT_TRUE(backup && backup->has_value());
  EXPECT_EQ((*backup)->revision, 2u);
  EXPECT_EQ((*backup)->ledger_source, "cleaned-gl");
}

// The load still answers with the refreshed ledger source, but a difference that is not a number
// keeps it from storing. The revision therefore stays 1 and the file stays the same byte for byte.
TEST(LoadPaper, AChangedPaperWithInvalidDifferencesIsAnsweredButNotStored) {
  Folder f;
  Paper paper = coded_paper({});
  paper.ledger_source = "cleaned-gl";
  EXPECT_EQ(f.store(paper), 1u);
  // The stored differences become unusable behind the program's back.
  const fs::path file = f.folder / revenue.paper_file;
  auto stored = read_stored_paper(file, revenue);
  ASSERT_TRUE(stored && stored->has_value());
  Paper damaged = **stored;
  SampleTransaction line;
  line.id = "line-1";
  line.difference = "abc";
  damaged.credits.push_back(line);
  // Written straight to the file, past the save and its checks.
  write_text(file, *json::to_pretty_text(paper_document_value(damaged)));
  // Read after the damage is written, so the later comparison shows whether the load itself
  // touched the file.
  const std::string before = program_kit::test_support::read_text(file).value_or("");

  auto loaded = f.load();
  ASSERT_TRUE(loaded && loaded->has_value());
  EXPECT_EQ((*loaded)->ledger_source, "pending");
  EXPECT_EQ((*loaded)->revision, 1u);
  EXPECT_EQ(program_kit::test_support::read_text(file).value_or(""), before);
}

// The reconciliation review flag, per folder contents.
TEST(LoadPaper, ReconciliationReviewPerFolder) {
  // One folder layout with the flag expected from it. An empty tb means that no trial balance file
  // is written.
  struct Case {
    const char* name;
    std::string recon_source;
    std::vector<std::string> codes;
    std::string tb;                        // trial-balance.v1.json, empty: none
    std::vector<std::pair<std::string, std::string>> packets;  // other files
    bool review;
  };
  // The section lists 400001 and 400002 while the papers use 4000-01 and 4000/02, so these cases
  // pass only if separators are ignored when codes are compared.
  const std::string section = tb_packet(R"("400001","400002")", R"({"accountCode":"400001","balance":"1"})");
  // The section is empty here, so the trial balance alone cannot cover the codes and the result
  // depends on another kind's packet.
  const std::string lines_only =
      tb_packet("", R"({"accountCode":"4000-01","balance":"1"},{"accountCode":"4000-02","balance":"2"})");
  // Holds padded and slashed codes to be matched, plus a numeric account and a side that is a bare
  // 3, which must be passed over without spoiling the rest.
  const std::string by_sides =
      R"({"sides":[{"workbook":{"selectedItems":[{"account":" 4000-01 "},{"account":"4000/02"},{"account":7}]}},3]})";
  // Coverage must be complete: 4000-03 is not in the section, so that case gives false although
  // 4000-01 is. Blank codes do not count as accounts. A missing trial balance gives false even
  // beside a matching packet, whereas one that cannot be parsed gives true.
  const Case cases[] = {
      {"section covers the codes", "", {"4000-01", "4000/02"}, section, {}, true},
      {"own sample packet present", "", {"4000-01", "4000/02"}, section, {{"audit-sample.v1.json", "{}"}}, false},
      {"manual never", "manual", {"4000-01", "4000/02"}, section, {}, false},
      {"planner never", "planner", {"4000-01", "4000/02"}, section, {}, false},
      {"no codes", "", {" ", ""}, section, {}, false},
      {"section misses one", "", {"4000-01", "4000-03"}, section, {}, false},
      {"no trial balance", "", {"4000-01"}, "", {{"audit-sample.ppe.v1.json", R"({"accountCodes":["400001"]})"}}, false},
      {"unreadable trial balance", "", {"4000-01"}, "{not json", {}, true},
      {"other kind by accountCodes", "", {"4000-01", "4000/02"}, lines_only,
       {{"audit-sample.ppe.v1.json", R"({"accountCodes":["400001"," 4000-02 "]})"}}, true},
      {"other kind by sides", "", {"4000-01", "4000/02"}, lines_only, {{"audit-sample.ppe.v1.json", by_sides}}, true},
      {"other kind not JSON", "", {"4000-01"}, lines_only, {{"audit-sample.ppe.v1.json", "nope"}}, false},
      {"other kind names too few", "", {"4000-01", "4000/02"}, lines_only,
       {{"audit-sample.finance-cost.v1.json", R"({"accountCodes":["4000-01"]})"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the packets of one from deciding the next.
    Folder f;
    Paper paper = coded_paper(c.codes);
    paper.recon_source = c.recon_source;
    ASSERT_EQ(f.store(paper), 1u);
    // The packets are written after the save, so it is the load that first meets them and has to
    // raise the flag.
    if (!c.tb.empty()) write_text(f.folder / "trial-balance.v1.json", c.tb);
    for (const auto& [name, text] : c.packets) write_text(f.folder / name, text);
    auto loaded = f.load();
    ASSERT_TRUE(loaded && loaded->has_value()) << (loaded ? "" : loaded.error().message);
    EXPECT_EQ((*loaded)->recon_review_required, c.review);
    // A raised flag changes the paper, so the load stores it and 1 becomes 2. With the flag down
    // nothing is written and it stays 1.
    EXPECT_EQ((*loaded)->revision, c.review ? 2u : 1u) << "a raised flag is stored";
  }
}

// A year end of "../x" would lead out of the engagements folder, and the load answers it with the
// same code as a paper that does not exist.
TEST(LoadPaper, AnEngagementNameLeadingOutsideIsNoSavedPaper) {
  Folder f;
  auto loaded = load_statement_paper_for(f.root, client, "../x", revenue);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().code, no_saved_paper_error().code);
}

// Runs a command as the page would and waits for its reply. The future serves both a command that
// answers at once on this thread and one that answers later from another.
platform::BridgeAnswer answer_of(std::string name, std::string args) {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto future = promise->get_future();
  platform::CommandCall call{std::move(name), std::move(args),
                             platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(a); })};
  EXPECT_TRUE(dispatch_command(call));
  EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  return future.get();
}

TEST(SavePaperCommand, StoresThenRefusesTheStaleRevisionAndLoadsWhatWasStored) {
  Folder f;
  // The commands take no folder argument and find the papers root through this variable, so it is
  // set before the first dispatch.
  program_kit::test_support::set_env("LEDVIK_PAPERS_ROOT", f.root.string());
  const std::string paper = *paper_reply_text(coded_paper({}));
  const std::string head = R"({"clientName":"Acme Trading","yearEnd":"2026-02-28","paper":)";
  const platform::BridgeAnswer first = answer_of("save_paper", head + paper + "}");
  ASSERT_TRUE(first.ok) << first.json;
  EXPECT_NE(first.json.find("\"revision\":1"), std::string::npos) << first.json;
  // The same text is sent again, still with the starting revision, while the stored paper is now
  // at 1. That difference is what makes it stale.
  const platform::BridgeAnswer again = answer_of("save_paper", head + paper + "}");
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.json,
            R"({"code":"PAPER_REVISION_CONFLICT","message":"This working paper has been changed since you opened it. Please open the latest version before continuing."})");
  const platform::BridgeAnswer loaded =
      answer_of("load_paper", R"({"clientName":"Acme Trading","yearEnd":"2026-02-28"})");
  ASSERT_TRUE(loaded.ok) << loaded.json;
  EXPECT_NE(loaded.json.find("\"revision\":1"), std::string::npos) << loaded.json;
  // No folder exists for this client, and the command still succeeds with a JSON null.
  const platform::BridgeAnswer none = answer_of("load_paper", R"({"clientName":"Other","yearEnd":"2026-02-28"})");
  ASSERT_TRUE(none.ok) << none.json;
  EXPECT_EQ(none.json, "null");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// Sets no edition, which is why the history entry expected below says that the edition is not yet
// confirmed.
BasisRequest sme_basis() {
  BasisRequest basis;
  basis.framework = ReportingFramework::IfrsForSmes;
  basis.year_end = "2026-02-28";
  return basis;
}

// The data folder is never created, so there is no installed library to find and the built-in one
// is used. Revision 0 marks a paper that has not been stored.
TEST(NewPaper, StartsFromTheBuiltInLibraryWithOneHistoryEntry) {
  ScratchHome home{"workpapers"};
  const fs::path data = home.app_data() / "data";
  auto paper = new_statement_paper(data, revenue, sme_basis(), "2026-03-01");
  ASSERT_TRUE(paper) << paper.error().message;
  EXPECT_EQ(paper->revision, 0u);
  ASSERT_TRUE(paper->procedure_basis.has_value());
  const ProcedureBasis& basis = *paper->procedure_basis;
  ASSERT_EQ(basis.history.size(), 1u);
  EXPECT_EQ(basis.history[0].on, "2026-03-01");
  EXPECT_EQ(basis.history[0].summary,
            "Paper started for IFRS for SMEs, edition not yet confirmed from Revenue occurrence work program 2026.9.2");
  EXPECT_EQ(basis.library_trust, "Built into this app");
  EXPECT_EQ(basis.library_problem, std::nullopt);
  EXPECT_FALSE(paper->procedures.empty());
  for (const PaperProcedure& procedure : paper->procedures) {
    EXPECT_FALSE(procedure.ticked) << procedure.id;
    EXPECT_FALSE(procedure.custom) << procedure.id;
  }
  EXPECT_FALSE(fs::exists(data)) << "nothing is written";
}

TEST(NewPaper, AnUnusableInstalledLibraryGivesItsProblemAndTheBuiltInProcedures) {
  ScratchHome home{"workpapers"};
  const fs::path data = home.app_data() / "data";
  // Made before the broken record exists, to give the procedures that the fallback must match.
  auto built_in = new_statement_paper(data, revenue, sme_basis(), "2026-03-01");
  ASSERT_TRUE(built_in);
  // The record breaks off after its first key, so it cannot be parsed. The paper must still be
  // made, with the problem noted in its basis.
  write_text(installed_record_path(data, revenue), "{\"schema\": ");
  auto paper = new_statement_paper(data, revenue, sme_basis(), "2026-03-01");
  ASSERT_TRUE(paper) << paper.error().message;
  ASSERT_TRUE(paper->procedure_basis && paper->procedure_basis->library_problem);
  EXPECT_TRUE(paper->procedure_basis->library_problem->starts_with(
      "The record of the installed procedure library cannot be read."))
      << *paper->procedure_basis->library_problem;
  EXPECT_EQ(paper->procedures, built_in->procedures);
}

// The reply must equal the library's catalogue in compact form exactly, not merely contain the
// same procedures.
TEST(SeededProcedures, AnswersTheBuiltInCatalogueAtOnce) {
  const platform::BridgeAnswer seeded = answer_of("seeded_procedures", "{}");
  ASSERT_TRUE(seeded.ok) << seeded.json;
  auto library = load_builtin_procedure_library(revenue);
  ASSERT_TRUE(library);
  EXPECT_EQ(seeded.json, *records::to_compact_text(library->catalogue));
  EXPECT_TRUE(seeded.json.starts_with(R"({"schema":")")) << seeded.json.substr(0, 40);
}

TEST(NewPaper, ARefusedBasisIsItsError) {
  ScratchHome home{"workpapers"};
  BasisRequest basis = sme_basis();
  // February has no 30th, so the basis is refused and no paper is made.
  basis.year_end = "2026-02-30";
  auto paper = new_statement_paper(home.app_data(), revenue, basis, "2026-03-01");
  ASSERT_FALSE(paper);
  EXPECT_EQ(paper.error().code, "PROCEDURE_BASIS_REFUSED");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
