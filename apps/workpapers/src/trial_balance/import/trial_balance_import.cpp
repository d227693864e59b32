/*
 * Turns one of two sources into trial-balance lines marked for significant movement: a workbook
 * file, or the sample packet stored in an engagement's folder. The workbook route has two calls,
 * an inspection that reports the measures of every sheet and an import that takes a chosen
 * selection; each opens the file anew, as nothing is kept between them. The packet route works
 * under the engagement's locks and answers with a plain reason when there is nothing to adopt,
 * leaving errors for failures. Both routes end in the same movement test, and the last functions
 * write the answers as JSON.
 */
#include "trial_balance/import/trial_balance_import.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <utility>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/measures/measure_dating.hpp"
#include "ledvik/import/measures/measure_selection.hpp"
#include "ledvik/import/measures/sheet_evidence_writing.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/sample_planning/trialbalance/cells_and_labels.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "lib/command_failures.hpp"
#include "paper/paper_files.hpp"
#include "shared_files/shared_files.hpp"
#include "storage/sample_intake.hpp"

namespace ledvik::workpapers {

namespace {

namespace wb = sample_planning::workbook;
namespace tb = sample_planning::trialbalance;

// One code covers refusals by the workbook opener, the sheet reader and the trial-balance reader;
// their own sentence becomes the message.
errors::CommandError measure_invalid(std::string message) {
  return errors::CommandError(std::string(trial_balance_measure_invalid_code), std::move(message));
}

// Answers both a packet that cannot be read and one whose client or year end differs, so a caller
// cannot tell the two apart.
errors::CommandError packet_unreadable() {
  return errors::CommandError(std::string(sample_read_failed_code), std::string(not_a_planner_packet_message));
}

// An exact decimal from text with its surrounding white space removed; 0
// for text that does not read.
Decimal figure(std::string_view text) {
  auto read = Decimal::parse(text::trim_white_space(text));
  return read ? *read : Decimal{};
}

// A percentage: trailing "%" signs dropped; nothing left gives 10.
Decimal percentage(std::string_view text) {
  std::string_view rest = text::trim_white_space(text);
  while (!rest.empty() && rest.back() == '%') rest.remove_suffix(1);
  // Blank text and a lone "%" both end here; 1000 cents is 10.00. Text that is present but
  // unreadable gives 0 below instead, and any change at all exceeds 0 percent.
  if (rest.empty()) return Decimal::from_cents(1000);
  auto read = Decimal::parse(rest);
  return read ? *read : Decimal{};
}

// a * b > c * d, exactly; a product beyond the decimal range is compared by
// the quotient instead (c * d is never zero there).
bool product_exceeds(const Decimal& a, const Decimal& b, const Decimal& c, const Decimal& d) {
  // The usual path multiplies only, so it is exact: 200 * 100 against 10 * 800 is 20000 > 8000.
  // When either product overflows, both sides are divided by a positive d and a / d * b is
  // compared with c; rounding can enter on that path alone.
  auto left = a.checked_mul(b);
  auto right = c.checked_mul(d);
  if (left && right) return *left > *right;
  auto ratio = a.checked_div(d);
  if (!ratio) return true;  // a / d beyond the range: larger than any stated percentage
  auto scaled = ratio->rounded_mul(b);
  if (!scaled) return true;
  return *scaled > c;
}

// The file name the workbook kind is judged by.
std::string workbook_name(const std::filesystem::path& path) {
  // A path ending in a separator has an empty file name, so the last named part is taken from its
  // parent.
  std::filesystem::path name = path.filename();
  if (name.empty()) name = path.parent_path().filename();
  std::string text = name.string();
  if (text.empty() || !text::is_valid_utf8(text)) return "source.xlsx";
  return text;
}

// The span only points into the string, which must stay alive and unchanged while the span is
// used.
std::span<const std::uint8_t> as_bytes(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// A failure to read the file keeps its own code, while a failure to open its bytes as a workbook
// becomes the measure-invalid error. The name goes along with the bytes because the workbook kind
// is judged by it.
Result<wb::OpenedWorkbook, errors::CommandError> open_import_workbook(const std::filesystem::path& path) {
  LEDVIK_TRY(std::string bytes, read_import_workbook_file(path));
  auto opened = wb::open_source_workbook_bytes(workbook_name(path), as_bytes(bytes));
  if (!opened) return fail(measure_invalid(opened.error().text()));
  return std::move(opened).value();
}

// An amount that was not stated stays an empty string, never "0", because the movement test treats
// a missing balance and a zero balance differently. The significance flag is left for
// mark_significance.
TrialBalanceLine line_of(const tb::TrialBalanceAccountLine& read) {
  TrialBalanceLine line;
  line.account_code = read.code;
  line.account_name = read.name.value_or("");
  if (!read.current_not_stated) line.current = read.current.to_normalized_text();
  if (read.prior) line.prior = read.prior->to_normalized_text();
  return line;
}

void mark_significance(std::vector<TrialBalanceLine>& lines, const MovementTest& test) {
  for (auto& line : lines) line.significant = is_significant_movement(line, test);
}

}  // namespace

// Compares products in place of percentages. For 1000 against a prior 800, with materiality 1000
// and both percentages 10, the change of 200 gives 20000, which exceeds both 10 * 800 = 8000 and
// 1000 * 10 = 10000, so the line is significant.
bool is_significant_movement(const TrialBalanceLine& line, const MovementTest& test) {
  // Blanks must be caught before figure() runs, since it reads unreadable text as 0 and a missing
  // prior would then look like a rise from zero.
  if (text::trim_white_space(line.current).empty() || text::trim_white_space(line.prior).empty()) return false;
  const Decimal current = figure(line.current);
  const Decimal prior = figure(line.prior);
  const Decimal hundred = Decimal::from_cents(10000);
  // Threshold = materiality x percentage / 100, kept as materiality x
  // percentage against a value times 100 so that nothing is rounded.
  const Decimal materiality = figure(test.performance_materiality);
  const Decimal of_pm = percentage(test.movement_of_pm_percent);
  // A zero prior offers no base for a percentage, so only the threshold counts: 150 * 100 = 15000
  // exceeds 1000 * 10 but not 2000 * 10.
  if (prior.is_zero()) {
    if (current.is_zero()) return false;
    return product_exceeds(current.abs(), hundred, materiality, of_pm);
  }
  auto difference = current.checked_sub(prior);
  if (!difference) return true;  // a change beyond the decimal range exceeds any threshold
  const Decimal change = difference->abs();
  const Decimal movement = percentage(test.movement_percent);
  // Both comparisons are strict. A move from 100 to 110 at 10 percent gives 1000 against 1000 and
  // does not pass.
  return product_exceeds(change, hundred, movement, prior.abs()) &&
         product_exceeds(change, hundred, materiality, of_pm);
}

std::vector<TrialBalanceLine> keep_requested_accounts(std::vector<TrialBalanceLine> lines,
                                                      const std::vector<std::string>& requested) {
  if (requested.empty()) return lines;
  std::set<std::string> keys;
  // Loose keys are used whatever the source, so asking for "4000" also keeps a line coded "40-00".
  for (const auto& code : requested) keys.insert(account_match_key(code, false));
  std::erase_if(lines, [&](const TrialBalanceLine& line) {
    return !keys.contains(account_match_key(line.account_code, false));
  });
  return lines;
}

bool same_account_scope(const std::vector<std::string>& requested, const std::vector<std::string>& sampled,
                        bool exact) {
  std::set<std::string> asked;
  for (const auto& code : requested) {
    // A failed insert means the key was already asked for. Exact mode refuses that, while loose
    // mode lets "4000" and "40-00" fall together into one key.
    if (!asked.insert(account_match_key(code, exact)).second && exact) return false;
  }
  std::set<std::string> drawn;
  for (const auto& code : sampled) drawn.insert(account_match_key(code, exact));
  return asked == drawn;
}

Result<std::string, errors::CommandError> inspect_trial_balance_workbook(const std::filesystem::path& path,
                                                                         const std::optional<std::string>& year_end) {
  LEDVIK_TRY(wb::OpenedWorkbook opened, open_import_workbook(path));
  import::WorkbookMeasureInspection inspection;
  inspection.source_fingerprint = opened.fingerprint;
  // Every sheet is read, and the first one that fails ends the whole inspection, so a caller never
  // gets a partial list.
  for (const auto& sheet : opened.book.sheets()) {
    auto read = wb::read_source_sheet(opened, sheet.name());
    if (!read) return fail(measure_invalid(read.error().text()));
    inspection.sheets.push_back(
        import::read_measure_headings(tb::top_of_sheet_cells(read->rows), read->sheet_name, year_end));
  }
  const auto proposal = import::propose_measure_selection(inspection, year_end.value_or(""));

  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("sourceFingerprint");
  out.text(inspection.source_fingerprint);
  out.key("sheets");
  out.begin_array();
  for (const auto& sheet : inspection.sheets) import::write_sheet_measure_evidence(out, sheet);
  out.end_array();
  if (proposal) {
    out.key("proposal");
    records::write_record(out, *proposal);
  }
  out.end_object();
  auto text = std::move(out).finish();
  // The only failure left here is in writing the JSON, so it is not reported as a fault of the
  // workbook.
  if (!text) return fail(background_worker_failed());
  return std::move(text).value();
}

Result<SelectedTrialBalance, errors::CommandError> import_selected_trial_balance(
    const std::filesystem::path& path, const import::Selection& selection, std::string_view year_end,
    const MovementTest& test, const std::vector<std::string>& account_codes) {
  LEDVIK_TRY(wb::OpenedWorkbook opened, open_import_workbook(path));
  auto sheet = wb::read_source_sheet(opened, selection.sheet_name);
  if (!sheet) return fail(measure_invalid(sheet.error().text()));
  // The reader is not told which accounts were requested, so a row it refuses stops the import
  // even if that account would have been filtered out afterwards.
  auto reading = tb::read_trial_balance_workbook(*sheet, selection, year_end, true, true);
  if (!reading) return fail(measure_invalid(std::move(reading).error()));
  std::vector<TrialBalanceLine> lines;
  lines.reserve(reading->lines.size());
  for (const auto& read : reading->lines) lines.push_back(line_of(read));
  // Filtering comes before marking, so only lines that are kept get tested. The measure evidence
  // is passed on as read and does not shrink with the filter.
  lines = keep_requested_accounts(std::move(lines), account_codes);
  mark_significance(lines, test);
  return SelectedTrialBalance{std::move(lines), std::move(reading->measure_evidence)};
}

Result<TrialBalanceHandoff, errors::CommandError> adopt_trial_balance_if_present(
    const std::filesystem::path& root, std::string_view client_name, std::string_view year_end,
    const MovementTest& test, const std::vector<std::string>& account_codes, const StatementKindDescriptor& kind) {
  // Sets the reason alone and leaves the rest at its defaults, which gives an unavailable answer
  // without lines.
  const auto not_available = [](std::string_view reason) {
    TrialBalanceHandoff out;
    out.reason = std::string(reason);
    return out;
  };
  auto folder = papers::engagement_folder(root, client_name, year_end);
  if (!folder) return not_available(no_directed_packet_reason);
  const std::filesystem::path packet = *folder / std::string(kind.sample_packet);
  // The error_code overload does not throw; a path that cannot be examined counts as having no
  // packet.
  std::error_code error;
  if (!std::filesystem::is_regular_file(packet, error)) return not_available(no_directed_packet_reason);

  // The locks stay held by this local until the function returns, so the identity check, the
  // packet read and the handoff read all happen under them.
  auto locks = papers::open_engagement_locks(*folder);
  if (!locks) return fail(engagement_write_failed());
  if (!papers::check_engagement_identity(root, client_name, year_end)) return fail(no_saved_paper_error());
  auto held = read_handoff_pair(packet, [&]() -> Result<std::optional<std::string>, errors::CommandError> {
    // Looked for again because the packet may have gone between the first check and the taking of
    // the locks. An empty optional means absent, which is a reason and not an error.
    if (!std::filesystem::is_regular_file(packet, error)) return std::optional<std::string>();
    auto read = read_file_capped(packet, trade_paper_read_limit);
    if (!read) return fail(packet_unreadable());
    return std::optional<std::string>(std::move(read).value());
  });
  if (!held) return fail(std::move(held).error());
  const std::optional<std::string>& bytes = *held;
  if (!bytes) return not_available(no_directed_packet_reason);
  LEDVIK_TRY(AdoptedSample sample, adopt_planner_sample(*bytes, false, kind.destination));
  // The comparison is exact, so a client name that differs only in its capitals is refused.
  if (sample.client_name != client_name || sample.year_end != year_end) return fail(packet_unreadable());

  // The first frozen trial balance decides for the whole sample; with none, or with another
  // version, codes are compared loosely.
  const bool exact = !sample.frozen_trial_balances.empty() && sample.frozen_trial_balances.front().reading.reading_reference.version == 3;
  // An empty request skips the check and accepts the sample's own scope.
  if (!account_codes.empty() && !same_account_scope(account_codes, sample.account_codes, exact)) {
    return not_available(scope_differs_reason);
  }
  LEDVIK_TRY(TrialBalanceHandoff handoff, read_trial_balance_handoff(root, sample, kind.destination));
  // Marks are set afresh with the figures passed in, replacing whatever the handoff lines carried.
  mark_significance(handoff.lines, test);
  return handoff;
}

Result<std::string> selected_trial_balance_json(const SelectedTrialBalance& read) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("lines");
  out.begin_array();
  for (const auto& line : read.lines) records::write_record(out, line);
  out.end_array();
  out.key("measureEvidence");
  records::write_record(out, read.measure_evidence);
  out.end_object();
  return std::move(out).finish();
}

Result<std::string> trial_balance_lines_json(const std::vector<TrialBalanceLine>& lines) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_array();
  for (const auto& line : lines) records::write_record(out, line);
  out.end_array();
  return std::move(out).finish();
}

// An absent reason or provenance leaves its key out; neither is written as null.
Result<std::string> trial_balance_handoff_json(const TrialBalanceHandoff& handoff) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("available");
  out.boolean(handoff.available);
  out.key("lines");
  out.begin_array();
  for (const auto& line : handoff.lines) records::write_record(out, line);
  out.end_array();
  out.key("source");
  out.text(handoff.source);
  if (handoff.reason) {
    out.key("reason");
    out.text(*handoff.reason);
  }
  if (handoff.provenance) {
    out.key("provenance");
    records::write_record(out, *handoff.provenance);
  }
  out.end_object();
  return std::move(out).finish();
}

}  // namespace ledvik::workpapers
