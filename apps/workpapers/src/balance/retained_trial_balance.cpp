/*
 * Turns the readings retained in an engagement folder into source objects a paper can adopt.
 * read_retained_trial_balance takes the engagement locks and calls read_locked, which loads the
 * engagement, gathers the verified readings its accounts refer to and passes them to
 * retained_sources for the client, year and role checks. Having no readings at all gives an empty
 * array, while having readings of which none is the year's closing one is a failure. The first
 * failing step ends the request with its message, so no partial list is returned.
 */
#include "balance/retained_trial_balance.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/shared_reading_verification/bound_engagement.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "ledvik/sample_planning/storage/shared_client_paper.hpp"
#include "trial_balance/handoff/handoff.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;
namespace srv = sample_planning::shared_reading_verification;

// The planner keeps its stored documents under this size.
constexpr std::uint64_t engagement_document_limit = 1024ull * 1024 * 1024;

std::vector<sample_planning::ValidationIssue> validate(const sample_planning::project::AuditProject& project) {
  return sample_planning::project::validate_project_document(project);
}

// Step 2: whether the folder holds no planner engagement to read at all
// (no audit-engagement.json, or the set-up program's shared client paper in
// its place). Anything else goes on to the full load, which reports it.
bool nothing_retained(const fs::path& document) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to a good engagement is not a regular file
  // and goes on to the full load.
  const fs::file_status status = fs::symlink_status(document, ec);
  // This test comes before the one on `ec`, because a missing file can set the error code as well.
  if (status.type() == fs::file_type::not_found) return true;
  if (ec || status.type() != fs::file_type::regular) return false;
  // A file that cannot be read or is over the limit gives false here, leaving the full load to
  // report it.
  auto bytes = platform::read_regular_file(document, engagement_document_limit);
  return bytes && sample_planning::storage::is_shared_client_paper(*bytes);
}

// Step 4: the retained readings of the engagement's accounts, each once.
Result<std::vector<StagedRetainedReading>> collect_readings(const srv::SharedEngagement& held) {
  const auto& accounts = held.engagement.accounts;
  const fs::path folder = held.document.parent_path();
  std::vector<StagedRetainedReading> collected;
  std::set<std::string> seen;
  for (const auto& listed : accounts) {
    // Resolves the listed id to the first account that has it. The search cannot come back empty,
    // since `listed` itself matches.
    const auto& account = *std::find_if(accounts.begin(), accounts.end(),
                                        [&](const auto& a) { return a.account_id == listed.account_id; });
    if (!account.project || !account.project->trial_balance_reconciliation ||
        !account.project->trial_balance_reconciliation->reading_reference) {
      continue;
    }
    const import::ReadingReference& saved = *account.project->trial_balance_reconciliation->reading_reference;
    auto packet = srv::verify_retained_reading_identity(folder, saved.reading_id);
    if (!packet) return fail(std::move(packet).error().message);
    auto staged = stage_engagement_trial_balance(held.document, *packet);
    if (!staged) return fail(std::move(staged).error().message);
    // Compared before the duplicate check below. A second account naming the same reading with a
    // different saved reference must fail the request, not be dropped as a repeat.
    if (!(staged->reference == saved)) return fail(std::string(retained_reference_differs_message));
    // insert reports false in `second` when an earlier account already contributed this reading,
    // so the list keeps the order of first mention.
    if (!seen.insert(saved.reading_id).second) continue;
    collected.push_back({std::move(packet).value(), staged->sampling_allowed});
  }
  return collected;
}

// `reference` is the one just derived from the packet by retained_sources; the provenance records
// it together with the sampling flag from staging.
json::Value source_of(const StagedRetainedReading& collected, const import::ReadingReference& reference) {
  const core::TrialBalanceReading& reading = collected.packet.reading;
  json::Object provenance{{"readingReference", records::record_to_value(reference)},
                          {"nativeSamplingAllowed", collected.sampling_allowed},
                          {"limitation", std::string(retained_reading_limitation)}};
  return json::Value(json::Object{
      {"name", retained_source_name(reading.source_path)},
      {"fingerprint", reading.measure_evidence.selection.source_fingerprint.hex},
      {"origin", std::string(retained_source_origin)},
      {"lines", retained_source_lines(reading.lines)},
      {"evidence", records::record_to_value(reading.measure_evidence)},
      {"provenance", std::move(provenance)},
  });
}

// Runs with the engagement locks held by the caller, except when the folder does not exist. Every
// way out is a returned Result, so the caller gets to release the locks after a failure too.
Result<json::Value> read_locked(const fs::path& folder, std::string_view client_name, std::string_view year_end) {
  const fs::path document = folder / "audit-engagement.json";
  if (nothing_retained(document)) return json::Value(json::Array{});
  auto held = srv::load_bound_engagement(document.string(), validate);
  if (!held) return fail(std::move(held).error().message);
  LEDVIK_TRY(std::vector<StagedRetainedReading> collected, collect_readings(*held));
  // Without this return, retained_sources would answer an empty list with its none-for-this-year
  // failure.
  if (collected.empty()) return json::Value(json::Array{});
  return retained_sources(collected, client_name, year_end);
}

}  // namespace

Result<json::Value> retained_sources(const std::vector<StagedRetainedReading>& readings, std::string_view client_name,
                                     std::string_view year_end) {
  json::Array sources;
  for (const StagedRetainedReading& reading : readings) {
    const core::TrialBalanceReading& r = reading.packet.reading;
    // Checked before the date and role, so a foreign reading fails the reply even when it would
    // have been skipped as not closing.
    if (r.client_name != client_name || r.year_end != year_end) return fail(std::string(retained_foreign_message));
    const core::Selection& selection = r.measure_evidence.selection;
    if (selection.current_date != year_end || selection.current_role != "closing") continue;
    // Only readings about to be offered are verified again here; skipped ones never get this far.
    auto reference = import::read_trial_balance_packet(reading.packet);
    if (!reference) return fail(std::string(import::fault_message(reference.error())));
    sources.push_back(source_of(reading, *reference));
  }
  if (sources.empty()) return fail(std::string(retained_none_for_year_message));
  return json::Value(std::move(sources));
}

Result<json::Value> read_retained_trial_balance(const fs::path& engagement_folder, std::string_view client_name,
                                                std::string_view year_end) {
  auto locks = papers::open_existing_engagement_locks(engagement_folder);
  std::error_code absent;
  // The exception needs both the unavailable message and a path where nothing exists. A dangling
  // link counts as existing because symlink_status does not follow it, and then the lock error is
  // returned below.
  if (!locks && locks.error() == papers::engagement_unavailable_message &&
      !fs::exists(fs::symlink_status(engagement_folder, absent))) {
    // An engagement with no folder has nothing retained, and gets no lock file.
    return read_locked(engagement_folder, client_name, year_end);
  }
  if (!locks) return fail(std::move(locks).error());
  auto reply = read_locked(engagement_folder, client_name, year_end);
  // The reply is complete by now, so nothing is read from the folder after the locks are let go.
  papers::release_file_locks(*locks);
  return reply;
}

// Balances are copied as text, so "1500.50" keeps its last zero.
json::Value retained_source_lines(const std::vector<core::SharedTrialBalanceLine>& lines) {
  json::Array out;
  out.reserve(lines.size());
  for (const core::SharedTrialBalanceLine& line : lines) {
    out.emplace_back(json::Object{{"accountCode", line.account_code},
                                  {"accountName", line.account_name.value_or("")},
                                  {"current", line.balance},
                                  {"prior", line.prior_balance.value_or("")},
                                  {"comment", ""},
                                  {"significant", false}});
  }
  return json::Value(std::move(out));
}

std::string retained_source_name(std::string_view source_path) {
  // The last component that names something: "." parts and repeated or
  // trailing separators name nothing, and a path ending in ".." has no file name.
  std::string_view last;
  std::size_t start = 0;
  // `<=` lets the walk visit the empty part after a trailing separator, and the step past `end`
  // then stops it. "/papers/TB 2025/" gives "", "papers", "TB 2025" and "", so `last` stays "TB
  // 2025". For an empty path one empty part is seen and `last` stays empty.
  while (start <= source_path.size()) {
    const std::size_t end = std::min(source_path.find('/', start), source_path.size());
    const std::string_view part = source_path.substr(start, end - start);
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  // ".." is remembered like any other part and rejected only when it comes last: "/papers/.."
  // falls back, while "a/../b" gives "b". Invalid UTF-8 falls back too, as the name goes into the
  // JSON reply.
  if (last.empty() || last == ".." || !text::is_valid_utf8(last)) return std::string(retained_source_fallback_name);
  return std::string(last);
}

}  // namespace ledvik::workpapers
