// The section commands through the dispatcher against their baselines, in
// one run (each figure the median of its repeats):
//   factor   derive_audit_account_factor on an engagement of 20 sections, each
//            holding a project of `rows` imported rows with its population,
//            sent with its evidence detached, against the strict parse of
//            the same argument bytes;
//   review   configure_audit_expense_groups preparing one group of a parent
//            section of `rows` rows for review, against the library steps
//            of that review alone on the same engagement.
// Reported: each median and the ratio command / baseline.
//
//   build/bin/section_commands_bench [rows] [factor [repeats]]
//     ("factor": that one only; `repeats` calls per figure, 9 by default,
//      thousands for a profile)

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands/argument_kinds.hpp"
#include "commands/dispatch.hpp"
#include "commands/section_test_fixtures.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/engagement/account_rules.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"
#include "ledvik/sample_planning/project/lifecycle/method.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::sample_planner::section_testing;
using sp::engagement::Engagement;
using sp::project::AuditProject;

// Reports on standard error and ends the run with status 1. Because it never returns, callers can
// use a result right after testing it.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "section_commands_bench: %s\n", what.c_str());
  std::exit(1);
}

// Takes any result that tests as true or false and reports just the step's name. It only borrows
// the result, so a caller can check `facts` here and then read `*facts`. Steps whose error text is
// worth printing call die themselves.
template <class R>
void must(const R& result, const char* step) {
  if (!result) die(step);
}

// Times each run separately and returns the middle figure, so that one slow run does not shift the
// result: nine runs give seconds[4], three give seconds[1], and an even count gives the upper of
// the two middle ones. At least one repeat is needed, since with none there is no element to
// return.
double median_seconds(int repeats, const std::function<void()>& work) {
  std::vector<double> seconds;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

// One call through the dispatcher, waited for; its answer must be a resolution.
std::string call(const std::string& name, const std::string& args) {
  // The responder holds references to these three locals and may run on another thread, so the
  // function must not return before the answer has arrived. The responder notifies while holding
  // the lock, which keeps the waiting side from waking, returning and destroying `done` in the
  // middle of the notification.
  std::mutex mutex;
  std::condition_variable done;
  std::optional<platform::BridgeAnswer> answer;
  platform::CommandCall c{name, args, platform::Responder([&](platform::BridgeAnswer got) {
                            std::lock_guard lock(mutex);
                            answer = std::move(got);
                            done.notify_one();
                          })};
  // Without this check a name the dispatcher does not take would leave the wait below without an
  // answer to end it.
  if (!sample_planner::dispatch_planner_command(c)) die("no such command " + name);
  std::unique_lock lock(mutex);
  // The predicate covers an answer that came before the wait began as well as a spurious wake-up.
  done.wait(lock, [&] { return answer.has_value(); });
  // A refusal would make the timing meaningless, so the run ends here. The text is cut to 300
  // characters to keep the message readable.
  if (!answer->ok) die(name + " refused: " + answer->json.substr(0, 300));
  return answer->json;
}

// Handed to the library steps that check a project before they accept it, in the same role as
// validate_project in the command's own code.
std::vector<sp::ValidationIssue> validate(const AuditProject& p) { return sp::project::validate_project_document(p); }
// Stands in for the callback with which the command revokes a project's native section scope; the
// engagements built here need nothing done at that point.
void forget(const AuditProject&) {}

// Writes the engagement with the same library call that the command uses for its answer, so the
// text can serve directly as an `engagement` argument.
std::string engagement_text(const Engagement& e) {
  auto value = sp::engagement::engagement_result_to_value(e);
  if (!value) die("engagement value: " + value.error());
  return json::to_compact_text(*value).value();
}

// A project of the postings, accepted and populated over `codes`.
AuditProject project_of(const Engagement& e, const std::string& account_id, const std::vector<Posting>& postings,
                        const std::vector<std::string>& codes) {
  // The facts are looked up in the engagement, so the account must have been added to it before
  // this function is called.
  auto facts = sp::engagement::resolve_account_facts(e, account_id);
  must(facts, "facts");
  sp::project::CreateAuditProjectInput input;
  input.project_id = "p-" + account_id;
  input.details = {"GL 2025", "Operating Expenses", "Occurrence of revenue", std::nullopt,
                   std::string("operating-expenses")};
  input.engagement = *facts;
  input.actor = "Ana";
  // The creation, the import and the population are stamped at minutes 0, 1 and 2. The review
  // bench goes on with minutes 3 and 4, which keeps the project's history in time order.
  auto made = sp::engagement::new_audit_project(input, minute(0), [](std::string_view id, const auto& d) {
    return sp::project::validate_project_details(id, d);
  });
  if (!made) die("new project");
  AuditProject p = std::move(*made);
  auto import = ledger_import(postings);
  if (!import) die("import: " + import.error().display());
  // The import has to be accepted before the population, because the population is defined over
  // the accepted rows.
  must(sp::project::apply_accepted_import(p, std::move(*import), "Ana", minute(1)), "accept");
  sp::PopulationDefinition d = definition(codes);
  must(sp::project::apply_population(p, d, "Ana", minute(2)), "population");
  return p;
}

void factor_bench(std::uint32_t rows, int repeats) {
  std::vector<Posting> postings;
  postings.reserve(rows);
  // The amounts repeat after 997 rows: row 0 gets 100.25, row 996 gets 1096.25 and row 997 gets
  // 100.25 again. This varies the text without needing random numbers, so two runs use the same
  // data.
  for (std::uint32_t i = 0; i < rows; ++i) postings.push_back({"4000", "Sales", "", std::to_string(100 + i % 997) + ".25"});
  std::vector<EngagementAccount> accounts;
  for (int k = 0; k < 20; ++k) accounts.push_back(account("acc-" + std::to_string(k), "Section " + std::to_string(k)));
  auto made = sp::storage::new_engagement("eng-1", details());
  must(made, "engagement");
  Engagement e = std::move(*made);
  for (auto& a : accounts) {
    // Set before the account is stored, so that acc-7, the account asked about below, has a
    // judgement on record.
    a.judgements = {{sp::mus::Assertion::Completeness, sp::mus::RiskGrade::High, sp::mus::AssuranceLevel::Low}};
    must(sp::engagement::upsert_engagement_account(e, a, forget), "account");
  }
  const AuditProject p = project_of(e, "acc-0", postings, {"4000"});
  // One project is built for acc-0 and then copied into all 20 accounts. The rows are thus
  // imported and populated once, while the argument still carries 20 projects.
  for (auto& a : e.accounts) a.project = p;
  const std::string args = R"({"engagement":)" + engagement_text(e) + R"(,"accountId":"acc-7"})";
  const double command = median_seconds(repeats, [&] { (void)call("derive_audit_account_factor", args); });
  // The baseline parses the very string the command receives, so the ratio shows what the command
  // adds to reading its bytes.
  const double parse = median_seconds(repeats, [&] {
    if (!json::read_strict_json_value(args)) die("parse");
  });
  // Where the difference goes: the dispatcher's reading of the arguments alone.
  const platform::CommandCall decoding{"derive_audit_account_factor", args, platform::Responder([](platform::BridgeAnswer) {})};
  // Nothing is dispatched here, which is why the call's responder can ignore its answer. Set
  // beside the command's figure, this shows how much of the time goes before the command's own
  // work starts.
  const double decode = median_seconds(repeats, [&] {
    if (!sample_planner::decode_arguments(sample_planner::planner_command("derive_audit_account_factor"), decoding)) {
      die("decode");
    }
  });
  // A command median of 0.3 s against a parse of 0.2 s prints as ratio 1.50.
  std::printf(
      "factor   20 sections x %u rows, %zu argument bytes: command %.6f s, strict parse %.6f s, ratio %.2f "
      "(argument decoding alone %.6f s)\n",
      rows, args.size(), command, parse, command / parse, decode);
}

void review_bench(std::uint32_t rows) {
  // The process id keeps two benches running at the same time from writing to each other's
  // workbook.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("section-commands-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string tb_path = (folder / "tb.xlsx").string();
  const std::vector<std::string> codes{"6100", "6200", "6300"};
  std::vector<Posting> postings;
  postings.reserve(rows);
  // Each row is worth 1.00, so the total of a code equals its number of rows.
  for (std::uint32_t i = 0; i < rows; ++i) postings.push_back({codes[i % 3], "Expense", "1.00", ""});
  std::vector<std::pair<std::string, std::string>> lines;
  // Gives each code the closing figure that its rows add up to, so the parent reconciles. With 10
  // rows, i % 3 hands out 4, 3 and 3, and this line computes the same: 10 / 3 is 3, and the
  // remainder of 1 goes to the first code.
  for (std::uint32_t c = 0; c < 3; ++c) lines.push_back({codes[c], std::to_string(rows / 3 + (c < rows % 3 ? 1 : 0))});
  write_trial_balance(tb_path, lines);
  auto selection = closing_selection(tb_path);
  if (!selection) die("selection: " + selection.error());

  auto made = sp::storage::new_engagement("eng-1", details());
  must(made, "engagement");
  Engagement e = std::move(*made);
  must(sp::engagement::upsert_engagement_account(e, account("opex", "Operating Expenses", codes), forget), "parent");
  AuditProject parent = project_of(e, "opex", postings, codes);
  // The review starts from a parent reconciled with native measure evidence, so the preview is
  // bound to the workbook and recorded before the project is stored on its account.
  auto preview = sp::native_trial_balance::bind_trial_balance_preview(parent, tb_path, *selection, codes, validate);
  if (!preview) die("parent preview: " + preview.error().message);
  auto recorded = sp::native_trial_balance::record_reconciliation(parent, *preview, "Ana", minute(3), validate);
  if (!recorded) die("parent recording: " + recorded.error().message);
  parent = std::move(*recorded);
  must(sp::project::save_method_draft(parent, risk(), sampling_plan(), "Ana", minute(4)), "draft");
  // The project is copied in, not moved, because the library steps below still read `parent`.
  must(sp::engagement::set_account_project(e, "opex", parent, validate), "parent project");

  // Only 6200 goes to a named group; 6100 and 6300 fall to the general group, which this bench
  // does not review.
  sp::engagement::ExpensePlan plan{1, "opex", codes, {{"travel", "Travel", {"6200"}, std::nullopt}}};
  const std::string plan_text = records::to_compact_text(plan).value();
  // The plan stored first, so that the review call and the steps start alike.
  const std::string stored_text =
      call("configure_audit_expense_groups", R"({"engagement":)" + engagement_text(e) + R"(,"plan":)" + plan_text + "}");
  auto stored = sp::engagement::read_engagement_argument(*json::read_strict_json_value(stored_text));
  if (!stored) die("stored engagement");
  const std::string args = R"({"engagement":)" + stored_text + R"(,"plan":)" + plan_text + R"(,"reviewGroupId":"travel"})";

  const double command = median_seconds(3, [&] { (void)call("configure_audit_expense_groups", args); });
  const double steps = median_seconds(3, [&] {
    // Each run changes the engagement, so each starts from a new copy. Without it the second run
    // would find the group's project already there. The cost of the copy counts towards the steps'
    // figure.
    Engagement working = *stored;
    // Written out by hand, this must match the identity the command forms for the group, since the
    // facts are looked up under it.
    const std::string id = "opex::expenses::travel";
    const std::vector<std::string> group_codes{"6200"};
    auto facts = sp::engagement::resolve_account_facts(working, id);
    must(facts, "group facts");
    sp::project::CreateAuditProjectInput input;
    input.project_id = id;
    input.details = parent.details;
    input.details.account_or_cycle = "Operating Expenses / Travel";
    input.engagement = *facts;
    input.actor = "Ana";
    const records::UtcInstant now = sp::project::utc_now();
    auto group = sp::engagement::new_audit_project(input, now, [](std::string_view pid, const auto& d) {
      return sp::project::validate_project_details(pid, d);
    });
    if (!group) die("group project");
    must(sp::project::apply_accepted_import(*group, parent.accepted_import->import, "Ana", now), "group import");
    must(sp::project::apply_population(
             *group, sp::shared_reading_verification::expected_group_definition(parent, group_codes), "Ana", now),
         "group population");
    // From here on the steps follow the order of the command's first review: reconcile the group
    // against the parent's workbook, record that, copy the method draft, store the project.
    // Reading the arguments, storing the plan again and writing the answer are left out, so they
    // show up in the ratio.
    auto group_preview = sp::native_trial_balance::bind_trial_balance_preview(
        *group, parent.trial_balance_reconciliation->source_file,
        parent.trial_balance_reconciliation->measure_evidence->selection, group_codes, validate);
    if (!group_preview) die("group preview: " + group_preview.error().message);
    auto group_recorded =
        sp::native_trial_balance::record_reconciliation(*group, *group_preview, "Ana", now, validate);
    if (!group_recorded) die("group recording: " + group_recorded.error().message);
    must(sp::project::save_method_draft(*group_recorded, parent.method_draft->risk_config,
                                        parent.method_draft->sampling_plan, "Ana", now),
         "group draft");
    must(sp::engagement::set_account_project(working, id, std::move(*group_recorded), validate), "group stored");
  });
  // Removed only after both measurements, because the workbook is read again in each run.
  std::filesystem::remove_all(folder);
  std::printf("review   a parent of %u rows: command %.3f s, library steps %.3f s, ratio %.2f\n", rows, command, steps,
              command / steps);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 300000;
  const bool factor_only = argc > 2 && std::string(argv[2]) == "factor";
  // A repeat count is taken only together with "factor". Zero, a negative number or text that is
  // no number becomes 1, since the median needs at least one run.
  const int repeats = factor_only && argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  factor_bench(rows, repeats);
  if (!factor_only) review_bench(rows);
  return 0;
}
