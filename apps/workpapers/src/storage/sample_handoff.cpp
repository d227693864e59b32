/*
 * Builds the context a paper opens with from an adopted sample: the engagement already on disk,
 * the trial balance, a receipt of what was taken, and the sample's own figures. A sample with
 * expense groups is completed recursively, group by group, and its trial balance is joined from
 * theirs; one without groups reads its own. The sample is taken by value and emptied at the end,
 * so the steps that read it must come before the moves.
 */
#include "storage/sample_handoff.hpp"

#include <utility>

#include "engagement/client_engagement.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/sample_planning/project/clock.hpp"
#include "lib/command_failures.hpp"
#include "trial_balance/handoff/handoff.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

// Appends lines and readings in group order without merging duplicates. The groups are only read,
// so each keeps its own copy. No groups gives empty lines under version 1 provenance.
JoinedTrialBalance join_group_trial_balances(const std::vector<ExpenseGroupContext>& groups) {
  JoinedTrialBalance joined;
  joined.provenance.version = 1;
  joined.provenance.source = std::string(shared_source);
  for (const ExpenseGroupContext& group : groups) {
    const PaperContext& handoff = group.handoff;
    joined.lines.insert(joined.lines.end(), handoff.trial_balance.begin(), handoff.trial_balance.end());
    if (handoff.trial_balance_provenance) {
      const auto& readings = handoff.trial_balance_provenance->readings;
      joined.provenance.readings.insert(joined.provenance.readings.end(), readings.begin(), readings.end());
    }
    // The first reason wins: with groups giving none, "A" and "B", the result is "A". It can stand
    // beside lines that other groups did supply.
    if (!joined.reason && handoff.trial_balance_unavailable_reason) {
      joined.reason = handoff.trial_balance_unavailable_reason;
    }
  }
  return joined;
}

// Records only the parts that hold something. With 0 sample items and 40 shared trial balance
// lines, the receipt names just the shared file with 40; with 0 of both there is no receipt.
std::optional<ContextReceipt> handoff_receipt(std::string_view sample_file, std::size_t sample_items,
                                              std::size_t trial_balance_lines, std::string_view trial_balance_source,
                                              const records::UtcInstant& taken_at) {
  ContextReceipt receipt;
  if (sample_items > 0) receipt.sample = ReceiptFile{std::string(sample_file), sample_items};
  if (trial_balance_lines > 0) {
    // Any source other than the shared one, an empty one included, is credited to the sample file.
    const std::string_view name = trial_balance_source == shared_source ? shared_trial_balance_file : sample_file;
    receipt.trial_balance = ReceiptFile{std::string(name), trial_balance_lines};
  }
  if (!receipt.sample && !receipt.trial_balance) return std::nullopt;
  receipt.taken_at = records::format_rfc3339_with_offset(taken_at, 0);
  return receipt;
}

Result<PaperContext, CommandError> complete_sample_handoff(AdoptedSample sample, const HandoffContext& context,
                                                           const fs::path& papers_root,
                                                           const records::UtcInstant& taken_at) {
  auto folder = papers::engagement_folder(papers_root, sample.client_name, sample.year_end);
  if (!folder) return fail(engagement_write_failed());
  const fs::path sample_file = *folder / context.kind.sample_packet;

  PaperContext out;
  // Needs the client name and year end, which are moved out of the sample further down.
  LEDVIK_TRY(out.existing_engagement, read_client_engagement(papers_root, sample.client_name, sample.year_end));

  for (AdoptedExpenseGroup& group : sample.expense_groups) {
    // Each group's handoff is a sample in its own right and takes the same path, with the same
    // instant, so nested receipts agree on the time. A failure in any group ends the whole
    // handoff. Only the handoff is moved from, which leaves the group's identity usable below.
    LEDVIK_TRY(PaperContext handoff, complete_sample_handoff(std::move(group.handoff), context, papers_root, taken_at));
    out.expense_groups.push_back(ExpenseGroupContext{group.identity.group_id, group.identity.name,
                                                     group.identity.account_codes, group.identity.procedure_template,
                                                     std::move(handoff)});
  }

  std::string source;
  if (out.expense_groups.empty()) {
    LEDVIK_TRY(TrialBalanceHandoff handoff, read_trial_balance_handoff(papers_root, sample, context.kind.destination));
    out.trial_balance = std::move(handoff.lines);
    out.trial_balance_provenance = std::move(handoff.provenance);
    out.trial_balance_unavailable_reason = std::move(handoff.reason);
    source = std::move(handoff.source);
  } else {
    // With groups present, the sample's own trial balance is not read.
    JoinedTrialBalance joined = join_group_trial_balances(out.expense_groups);
    out.trial_balance = std::move(joined.lines);
    out.trial_balance_provenance = std::move(joined.provenance);
    out.trial_balance_unavailable_reason = std::move(joined.reason);
    source = std::string(shared_source);
  }

  // Counted while the sample still holds its items: 12 credits and 8 debits give 20. After the
  // moves below both lists could be empty.
  out.receipt = handoff_receipt(sample_file.filename().string(), sample.credits.size() + sample.debits.size(),
                                out.trial_balance.size(), source, taken_at);
  LEDVIK_TRY(out.papers_root, workpapers_papers_root_status(context.documents_folder, context.data_folder));
  out.engagement_dir = papers::path_text(*folder);

  // From here the sample is drained field by field; nothing below may read a field already moved.
  out.legacy_alignment_population = std::move(sample.legacy_alignment_population);
  out.signed_source_population = std::move(sample.signed_source_population);
  out.client_name = std::move(sample.client_name);
  out.year_end = std::move(sample.year_end);
  out.overall_materiality = std::move(sample.overall_materiality);
  out.performance_materiality = std::move(sample.performance_materiality);
  out.credits = std::move(sample.credits);
  out.debits = std::move(sample.debits);
  out.account_evidence = std::move(sample.account_evidence);
  out.planner_reconciliation = std::move(sample.planner_reconciliation);
  out.sample_provenance = std::move(sample.sample_provenance);
  out.ppe = std::move(sample.ppe);
  return out;
}

// Reads the clock once for the whole tree; the recursion stays in the overload that is given the
// instant.
Result<PaperContext, CommandError> complete_sample_handoff(AdoptedSample sample, const HandoffContext& context,
                                                           const fs::path& papers_root) {
  return complete_sample_handoff(std::move(sample), context, papers_root, sample_planning::project::utc_now());
}

}  // namespace ledvik::workpapers
