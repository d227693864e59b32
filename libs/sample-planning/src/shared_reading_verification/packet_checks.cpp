/*
 * Ties a sample packet, a JSON document describing frozen sample selections, back to the native
 * snapshots saved in an engagement, and refuses it on a mismatch. A packet is either an
 * expense-group packet, whose groups are each checked against the current expense partition, or a
 * plain list of sides; both routes go through verify_packet_sides and verify_side. Each side must
 * lead to exactly one finalised snapshot, from which the expected rows are rebuilt and compared
 * with the packet's JSON. The resolved runs keep pointers into the engagement data, and the
 * workbook checks later use those runs to compare the spreadsheet bytes with the same rebuilt
 * evidence.
 */
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

namespace sw = selection_workbook;

namespace {

constexpr std::string_view expense_destination = "operating-expenses";

CommandError shared_error(std::string message) {
  return CommandError(std::string(shared_context_invalid), std::move(message));
}

// The explicit template argument names the Result type of the calling function, so one helper
// serves callers that return a run, a list of runs or nothing. The resulting error carries the
// shared_context_invalid code; checks that need a code of their own build a CommandError directly.
template <class T = void>
Result<T, CommandError> refuse_packet(std::string message) {
  return fail(shared_error(std::move(message)));
}

// Accepts a null parent, so lookups can be nested without a test at each level: a missing
// "workbook" simply makes the later "project" and "projectId" lookups yield null too.
const json::Value* member(const json::Value* value, std::string_view key) {
  return value == nullptr ? nullptr : value->find(key);
}

// Null covers both a missing key and a value that is not text. The pointer refers to storage
// inside the JSON tree, so it must not outlive the packet.
const std::string* text_member(const json::Value* value, std::string_view key) {
  const json::Value* found = member(value, key);
  return found == nullptr ? nullptr : found->as_text();
}

bool text_equals(const json::Value* value, std::string_view key, std::string_view expected) {
  const std::string* found = text_member(value, key);
  return found != nullptr && *found == expected;
}

// Compares amounts as parsed decimals instead of character by character. Text that fails to parse
// on either side counts as a mismatch, even if both strings are identical.
bool decimal_text_equals(const json::Value* value, std::string_view key, std::string_view expected) {
  const std::string* found = text_member(value, key);
  if (found == nullptr) return false;
  const auto a = Decimal::parse(*found);
  const auto b = Decimal::parse(expected);
  return a && b && *a == *b;
}

// Present, and null when nothing is expected, else the expected text.
bool optional_text_equals(const json::Value* value, std::string_view key, const std::optional<std::string>& expected) {
  const json::Value* found = member(value, key);
  if (found == nullptr) return false;
  if (!expected) return found->is_null();
  const std::string* text = found->as_text();
  return text != nullptr && *text == *expected;
}

// A number that as_unsigned does not deliver as an unsigned integer is a mismatch, so a row number
// written as text is refused.
bool unsigned_equals(const json::Value* value, std::string_view key, std::uint64_t expected) {
  const json::Value* found = member(value, key);
  const std::uint64_t* number = found == nullptr ? nullptr : found->as_unsigned();
  return number != nullptr && *number == expected;
}

// Builds the expected array with the same u32 list codec the records use, so source_matches can
// compare whole JSON values rather than walk the elements.
json::Value continuation_value(const RowIdentity& identity) {
  return records::list(records::u32).to_value(identity.continuation_rows);
}

// Checks where a row came from: workbook, sheet, row id, workbook fingerprint, row number and the
// extra rows it spans. A missing or non-object source fails.
bool source_matches(const json::Value* source, const RowIdentity& identity, std::string_view workbook_name) {
  if (source == nullptr || !source->is_object()) return false;
  if (!text_equals(source, "workbookName", workbook_name) || !text_equals(source, "worksheetName", identity.sheet_name) ||
      !text_equals(source, "sourceRowId", identity.normalized_row_id) ||
      !text_equals(source, "workbookFingerprint", identity.workbook_fingerprint.hex) ||
      !unsigned_equals(source, "rowNumber", identity.original_row_number)) {
    return false;
  }
  // This key must be present even when the row has no continuation rows; the expected value is
  // then an empty list, and leaving the key out is a mismatch.
  const json::Value* continuation = member(source, "continuationRows");
  if (continuation == nullptr || *continuation != continuation_value(identity)) return false;
  const json::Value* csv = member(source, "csvRecords");
  // Unlike continuationRows, this key must be absent when there are no CSV records. Writing it as
  // null or as an empty list fails the check.
  if (identity.csv_records.empty()) return csv == nullptr;
  return csv != nullptr && *csv == records::list(records::record<core::CsvRecordSource>).to_value(identity.csv_records);
}

// Shared by selected items and underlying lines. The first four fields must exist in the JSON and
// be null where nothing is expected, while currency is required text. An empty method skips the
// selectionMethod test, which is how underlying lines, having no method of their own, are passed
// through.
bool texts_match(const json::Value* row, const std::optional<std::string>& account,
                 const std::optional<std::string>& reference, const std::optional<std::string>& date,
                 const std::optional<std::string>& description, std::string_view currency,
                 const std::optional<std::string>& method) {
  return optional_text_equals(row, "account", account) && optional_text_equals(row, "reference", reference) &&
         optional_text_equals(row, "transactionDate", date) && optional_text_equals(row, "description", description) &&
         text_equals(row, "currency", currency) && (!method || text_equals(row, "selectionMethod", *method));
}

// Gives the text as it appears between the quotes of a JSON string, so it can be searched for
// inside serialised JSON. For example, a"b is written as "a\"b" and comes back as a\"b once the
// outer quotes are cut off. The length test keeps the subtraction from wrapping below zero.
std::string json_escaped(std::string_view text) {
  std::string quoted;
  json::append_quoted_text(quoted, text);
  if (quoted.size() < 2) return quoted;
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

// Searches the compact JSON text of the whole packet. The text is built on the first uncached
// question and kept, and each answer is remembered by needle, because the same currency or header
// tends to recur on many rows. Later changes to the packet would not be seen, so it must stay
// unchanged while this object is in use.
bool PacketSearchText::holds_raw(std::string_view needle) {
  const auto known = answers_.find(needle);
  if (known != answers_.end()) return known->second;
  if (!text_) {
    // A packet that cannot be written holds nothing.
    auto text = json::to_compact_text(*packet_);
    text_ = text ? std::move(*text) : std::string();
  }
  const bool found = text_->find(needle) != std::string::npos;
  answers_.emplace(std::string(needle), found);
  return found;
}

// Use this for cell values and headers: a quote or backslash in them is escaped in the serialised
// packet, so a raw search would miss it. Use holds_raw for needles that already carry JSON syntax,
// such as a key with its quotes.
bool PacketSearchText::holds_escaped(std::string_view needle) { return holds_raw(json_escaped(needle)); }

// Looks at the frozen rows alone, without the packet. Rows without an amount basis pass untouched;
// a row with one must be labelled ZAR or LCY and must carry at least one raw amount cell.
// verify_side runs this before check_qualified_basis_packet, which skips rows lacking evidence and
// so depends on this check to refuse them.
Result<void, CommandError> check_qualified_amount_evidence(std::span<const ImportedRow> rows) {
  for (const ImportedRow& row : rows) {
    const auto& basis = row.normalized.source_amount_basis;
    if (!basis) continue;
    if (basis->currency != "ZAR" && basis->currency != "LCY") {
      return fail(CommandError("AUDIT_QUALIFIED_AMOUNT_EXPORT_UNSUPPORTED",
                               "This frozen run's amount basis is labelled " + basis->currency +
                                   ". This export only preserves explicit ZAR or LCY amounts as shown. Nothing is "
                                   "converted. Keep the sealed Planner evidence."));
    }
    const auto& evidence = row.normalized.source_amount_evidence;
    if (!evidence || evidence->cells.empty()) {
      return fail(CommandError("AUDIT_QUALIFIED_AMOUNT_EVIDENCE_MISSING",
                               "This frozen run is missing the raw source amount cells beside its selected basis. "
                               "The export will not drop them."));
    }
  }
  return ok();
}

// Confirms that the packet text still carries the qualified amounts of the frozen rows. The search
// covers the whole packet, so a hit shows that a value is present, not that it sits under a
// particular row.
Result<void, CommandError> check_qualified_basis_packet(std::span<const ImportedRow> rows, PacketSearchText& packet) {
  constexpr std::string_view code = "AUDIT_QUALIFIED_BASIS_PACKET_INCOMPLETE";
  for (const ImportedRow& row : rows) {
    const auto& basis = row.normalized.source_amount_basis;
    const auto& evidence = row.normalized.source_amount_evidence;
    if (!basis || !evidence) continue;
    // The quotes are part of the needle, so that the key itself is looked for and not a longer
    // name or a sentence that happens to contain the word.
    if (!packet.holds_raw("\"sourceAmountBasis\"") || !packet.holds_raw("\"sourceAmountEvidence\"")) {
      return fail(CommandError(std::string(code),
                               "This frozen run's companion JSON must keep the selected amount basis and the raw "
                               "source cells. The export will not drop them."));
    }
    if (!packet.holds_escaped(basis->currency)) {
      return fail(CommandError(std::string(code),
                               "The companion JSON does not name the selected qualifier " + basis->currency + "."));
    }
    for (const core::AmountCell& cell : evidence->cells) {
      // An empty cell has no text to look for, so neither its text nor its header is demanded from
      // the packet.
      if (cell.text.empty()) continue;
      if (!packet.holds_escaped(cell.text) || !packet.holds_escaped(cell.header)) {
        return fail(CommandError(std::string(code), "The companion JSON is missing the raw source cell " + cell.header +
                                                        " on row " + std::to_string(evidence->source_row) + " (" +
                                                        cell.text + ")."));
      }
    }
  }
  return ok();
}

// Rebuilds the expected rows from the snapshot and compares them with the packet's workbook JSON,
// from the project header down to each line's source. Nothing in the packet is used to build the
// expectation. Every comparison that differs gives the same general message, so a failure does not
// say which field was at fault.
Result<void, CommandError> verify_selection_evidence(std::string_view project_id,
                                                     const FinalisedSelectionSnapshot& snapshot,
                                                     const json::Value& workbook) {
  LEDVIK_TRY(const SelectionEvidence evidence, selection_evidence_rows(project_id, snapshot));
  const auto differs = []() -> Result<void, CommandError> {
    return fail(CommandError(std::string(selection_evidence_invalid),
                             "The sample rows or source evidence differ from the intended frozen run."));
  };
  const std::string& workbook_name = snapshot.accepted_import.import.file_name;

  const json::Value* legacy = member(&workbook, "legacyAlignmentPopulation");
  // Presence is checked in both directions: an expected legacy population must be there and equal,
  // and one that is not expected must be absent altogether. A null value under the key also counts
  // as present.
  if (evidence.side.legacy_population) {
    if (legacy == nullptr || *legacy != records::record_to_value(*evidence.side.legacy_population)) return differs();
  } else if (legacy != nullptr) {
    return differs();
  }

  const json::Value* project = member(&workbook, "project");
  if (project == nullptr || !text_equals(project, "sourceWorkbookName", evidence.source_workbook_name) ||
      !text_equals(project, "sourceWorksheetName", evidence.source_worksheet_name) ||
      !text_equals(project, "sourceWorkbookHash", evidence.source_workbook_hash)) {
    return differs();
  }
  const sw::ManifestValues& manifest = evidence.side.manifest;
  const json::Value* memo = member(&workbook, "selectionMemo");
  if (memo == nullptr || !text_equals(memo, "selectionFingerprint", manifest.selection_fingerprint) ||
      !text_equals(memo, "populationFingerprint", manifest.population_fingerprint) ||
      !text_equals(memo, "mappingFingerprint", manifest.mapping_fingerprint)) {
    return differs();
  }
  const json::Value* items_value = member(&workbook, "selectedItems");
  const json::Value* lines_value = member(&workbook, "underlyingLines");
  const json::Array* items = items_value == nullptr ? nullptr : items_value->as_array();
  const json::Array* lines = lines_value == nullptr ? nullptr : lines_value->as_array();
  // The counts must agree before the loops below, which use one index for both the JSON rows and
  // the expected rows. Without this, extra expected rows would go unnoticed and extra JSON rows
  // would index past the end.
  if (items == nullptr || lines == nullptr || items->size() != evidence.side.selected_items.size() ||
      lines->size() != evidence.side.underlying_lines.size()) {
    return differs();
  }
  // Rows are matched by position, so the same items in another order are refused. item_line_counts
  // and item_sources are indexed along with selected_items and must be at least as long;
  // selection_evidence_rows has to supply them that way, since their lengths are not tested here.
  for (std::size_t k = 0; k < items->size(); ++k) {
    const json::Value* row = &(*items)[k];
    const sw::ExpectedSelectedItem& item = evidence.side.selected_items[k];
    if (!text_equals(row, "selectedItemId", item.selected_item_id) ||
        !text_equals(row, "populationItemId", item.population_item_id) ||
        !decimal_text_equals(row, "amount", item.amount) ||
        !texts_match(row, item.account, item.reference, item.transaction_date, item.description, item.currency,
                     item.selection_method) ||
        !unsigned_equals(row, "underlyingLineCount", evidence.item_line_counts[k]) ||
        !source_matches(member(row, "source"), evidence.item_sources[k], workbook_name)) {
      return differs();
    }
  }
  // The same positional comparison for the ledger lines under the items. Each line must also name
  // the selected item it belongs to, so moving a line to another item is a mismatch even when its
  // amount and texts are unchanged.
  for (std::size_t k = 0; k < lines->size(); ++k) {
    const json::Value* row = &(*lines)[k];
    const sw::ExpectedUnderlyingLine& line = evidence.side.underlying_lines[k];
    if (!text_equals(row, "selectedItemId", line.selected_item_id) ||
        !text_equals(row, "populationItemId", line.population_item_id) || !text_equals(row, "lineId", line.line_id) ||
        !decimal_text_equals(row, "amount", line.amount) ||
        !texts_match(row, line.account, line.reference, line.transaction_date, line.description, line.currency,
                     std::nullopt) ||
        !source_matches(member(row, "source"), evidence.line_sources[k], workbook_name)) {
      return differs();
    }
  }
  return ok();
}

namespace {

// State shared by all sides of one packet. Sharing the search text means the packet is serialised
// at most once, and the resolved set lets a later side notice that its snapshot was already used
// by an earlier one. It holds the engagement by reference and must not outlive it.
struct PacketContext {
  const EngagementView& engagement;
  std::string_view destination;
  std::optional<std::string> pair_id;
  PacketSearchText search;
  std::unordered_set<const FinalisedSelectionSnapshot*> resolved;
};

// One side; `given` is the originating account when the caller knows it.
Result<ResolvedFrozenRun, CommandError> verify_side(PacketContext& context, const json::Value& side,
                                                    const EngagementAccountView* given) {
  const json::Value* workbook = side.is_object() ? side.find("workbook") : nullptr;
  if (workbook == nullptr) return refuse_packet<ResolvedFrozenRun>("The frozen workbook metadata is missing.");
  const json::Value* project = member(workbook, "project");
  const std::string* project_id = text_member(project, "projectId");
  if (project_id == nullptr) return refuse_packet<ResolvedFrozenRun>("The originating native project identity is missing.");

  const EngagementAccountView* account = nullptr;
  // A caller that knows the account, as the expense-group path does, pins the side to it, and a
  // different project id leaves account null. Otherwise the engagement is searched and two
  // accounts with the same project id are as bad as none, since either choice would be a guess.
  if (given != nullptr) {
    if (given->project != nullptr && given->project->project_id == *project_id) account = given;
  } else {
    std::size_t matches = 0;
    for (const EngagementAccountView& candidate : context.engagement.accounts) {
      if (candidate.project != nullptr && candidate.project->project_id == *project_id) {
        account = &candidate;
        ++matches;
      }
    }
    if (matches != 1) account = nullptr;
  }
  if (account == nullptr) return refuse_packet<ResolvedFrozenRun>("The originating native project is missing or ambiguous.");

  const json::Value* memo = member(workbook, "selectionMemo");
  if (memo == nullptr) return refuse_packet<ResolvedFrozenRun>("The frozen selection identity is missing.");
  const std::string* run_id = text_member(memo, "runId");
  if (run_id == nullptr) return refuse_packet<ResolvedFrozenRun>("The native run identity is missing.");

  const FinalisedSelectionSnapshot* snapshot = nullptr;
  std::size_t runs = 0;
  // Counts the hits instead of stopping at the first, so that a run id occurring on two snapshots
  // is refused rather than settled by their order.
  for (const FinalisedSelectionSnapshot& candidate : account->project->finalised_snapshots) {
    if (candidate.sample_run.run_id == *run_id) {
      snapshot = &candidate;
      ++runs;
    }
  }
  if (runs != 1) return refuse_packet<ResolvedFrozenRun>("The intended native frozen run is missing or ambiguous.");

  // A matching run id is not enough: the snapshot and run record fingerprints must agree too,
  // which catches a run whose saved content changed while its id stayed the same.
  if (!text_equals(memo, "finalisedSnapshotFingerprint", snapshot->snapshot_fingerprint) ||
      !text_equals(memo, "sampleRunRecordFingerprint", snapshot->sample_run.record_fingerprint)) {
    return refuse_packet<ResolvedFrozenRun>("The directed sample's native frozen identity changed.");
  }
  const auto& details = snapshot->engagement.details;
  if (!text_equals(project, "entityName", details.entity_name) ||
      !text_equals(project, "financialYearEnd", details.financial_year_end.to_iso())) {
    return refuse_packet<ResolvedFrozenRun>("The directed sample belongs to another client or reporting year.");
  }
  // The destination is compared only when the snapshot recorded a purpose; a run frozen without
  // one is accepted for whichever working paper the caller names.
  if (snapshot->project_details.purpose && *snapshot->project_details.purpose != context.destination) {
    return refuse_packet<ResolvedFrozenRun>("The frozen run is directed at another working paper.");
  }
  // Any scope other than Credits has to be labelled "debits" in the packet, which includes a run
  // covering all signs. Letter case is ignored.
  const bool credits = snapshot->population_definition.sign_scope == SignScope::Credits;
  const std::string* side_name = text_member(&side, "side");
  if (side_name == nullptr || !text::equals_ignore_ascii_case(*side_name, credits ? "credits" : "debits")) {
    return refuse_packet<ResolvedFrozenRun>("The directed sample side differs from its frozen run.");
  }
  // Both sides of this comparison are optional, so a paired run cannot appear in an unpaired
  // packet, nor the reverse. The insert fails when an earlier side already resolved to this
  // snapshot, which stops one run from standing in for both halves of a pair.
  if (context.pair_id != snapshot->pair_id || !context.resolved.insert(snapshot).second) {
    return refuse_packet<ResolvedFrozenRun>("The directed sample's native pair identity changed.");
  }
  const std::vector<ImportedRow>& rows = snapshot->accepted_import.import.rows.get();
  // These two checks pass on their own error codes, whereas a failure of verify_selection_evidence
  // below is wrapped again under the shared code and keeps just its message. Callers that branch
  // on the code see that difference.
  LEDVIK_TRY_VOID(check_qualified_amount_evidence(rows));
  LEDVIK_TRY_VOID(check_qualified_basis_packet(rows, context.search));
  if (auto evidence = verify_selection_evidence(*project_id, *snapshot, *workbook); !evidence) {
    return refuse_packet<ResolvedFrozenRun>(std::move(evidence).error().message);
  }
  return ResolvedFrozenRun{account, account->project, snapshot, account->project->project_id};
}

}  // namespace

// Verifies the sides in packet order and then the pair as a whole. The result has one run per side
// in that same order, and it is never empty on success. Passing `given` forces each side to belong
// to that account; passing null makes verify_side search the engagement.
Result<std::vector<ResolvedFrozenRun>, CommandError> verify_packet_sides(const EngagementView& engagement,
                                                                         const json::Value& packet,
                                                                         std::string_view destination,
                                                                         const EngagementAccountView* given,
                                                                         const core::EvidenceMembers* found) {
  // The packet's own structure is checked first, before any native data is consulted. The evidence
  // members are handed on only when the caller has them.
  const auto legacy = found != nullptr ? import::check_legacy_sample_packet(packet, *found)
                                       : import::check_legacy_sample_packet(packet);
  if (!legacy) {
    return refuse_packet<std::vector<ResolvedFrozenRun>>(legacy.error());
  }
  const json::Value* sides_value = packet.find("sides");
  const json::Array* sides = sides_value == nullptr ? nullptr : sides_value->as_array();
  if (sides == nullptr) return refuse_packet<std::vector<ResolvedFrozenRun>>("The sample sides are missing.");
  if (sides->empty()) return refuse_packet<std::vector<ResolvedFrozenRun>>("The sample contains no frozen sides.");

  std::optional<std::string> pair_id;
  // A missing pairId and a null one both mean an unpaired packet. A value that is present but
  // blank or not text is refused, so that a damaged pair is not taken for a single run.
  if (const json::Value* pair = packet.find("pairId"); pair != nullptr && !pair->is_null()) {
    const std::string* text = pair->as_text();
    if (text == nullptr || text::is_blank(*text)) {
      return refuse_packet<std::vector<ResolvedFrozenRun>>("The native pair identity is invalid.");
    }
    pair_id = *text;
  }

  PacketContext context{engagement, destination, pair_id, PacketSearchText(packet), {}};
  std::vector<ResolvedFrozenRun> runs;
  for (const json::Value& side : *sides) {
    LEDVIK_TRY(ResolvedFrozenRun run, verify_side(context, side, given));
    runs.push_back(run);
  }

  // The per-side checks cannot see a side that was left out, so the pair is compared here with all
  // snapshots in the project that carry its id. Taking front() is valid because an empty list of
  // sides was refused earlier and each verified side added one run.
  if (pair_id) {
    const std::string& project_id = runs.front().snapshot_project_id;
    const AuditProject& project = *runs.front().project;
    const bool one_project = std::all_of(runs.begin(), runs.end(), [&](const ResolvedFrozenRun& r) {
      return r.snapshot_project_id == project_id;
    });
    // Collects the ids in saved order, which is then the order required of the packet. With A and
    // B saved as a pair, a packet holding A alone fails on the count, and one holding B then A
    // fails at the first position.
    std::vector<std::string> stored;
    for (const FinalisedSelectionSnapshot& snapshot : project.finalised_snapshots) {
      if (snapshot.pair_id == pair_id) stored.push_back(snapshot.snapshot_id);
    }
    if (!one_project || stored.size() != runs.size()) {
      return refuse_packet<std::vector<ResolvedFrozenRun>>(
          "The directed sample does not contain the complete native frozen pair.");
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
      if (runs[k].snapshot->snapshot_id != stored[k]) {
        return refuse_packet<std::vector<ResolvedFrozenRun>>("The directed pair order differs from the saved frozen pair.");
      }
    }
  } else if (runs.size() != 1) {
    return refuse_packet<std::vector<ResolvedFrozenRun>>("An unpaired packet must identify one native frozen run.");
  }
  return runs;
}

namespace {

const EngagementAccountView* find_account(const EngagementView& engagement, std::string_view account_id) {
  for (const EngagementAccountView& account : engagement.accounts) {
    if (account.account_id == account_id) return &account;
  }
  return nullptr;
}

}  // namespace

// Entry point for a packet whose kind is not yet known. check_expense_groups_packet gives an error
// for a bad group packet, a list of groups for a good one, and an empty optional for an ordinary
// packet, which continues to the plain side checks.
Result<std::vector<ResolvedFrozenRun>, CommandError> verify_sample_packet(const EngagementView& engagement,
                                                                          const json::Value& packet,
                                                                          std::string_view destination,
                                                                          const core::EvidenceMembers* found) {
  auto grouped = core::check_expense_groups_packet(packet);
  if (!grouped) return refuse_packet<std::vector<ResolvedFrozenRun>>(std::move(grouped).error());
  if (grouped->has_value()) return verify_expense_group_packet(engagement, packet, destination, **grouped);

  // An ungrouped packet aimed at the expense paper must not contain the project of a single group,
  // as it would then replace the whole paper with one part. Group projects are recognised by a
  // projectId equal to the id that expense_group_account_id builds, with the general group added
  // for each plan because it is not listed in plan.groups.
  if (destination == expense_destination) {
    std::unordered_set<std::string> group_projects;
    for (const engagement::ExpensePlan& plan : engagement.expense_plans) {
      group_projects.insert(expense_group_account_id(plan.parent_account_id, general_group_id));
      for (const engagement::ExpenseGroup& group : plan.groups) {
        group_projects.insert(expense_group_account_id(plan.parent_account_id, group.group_id));
      }
    }
    const json::Value* sides_value = packet.find("sides");
    const json::Array* sides = sides_value == nullptr ? nullptr : sides_value->as_array();
    // The conditional produces an array by value, so this loop walks a copy or an empty array. The
    // range-for keeps that temporary alive until the loop ends.
    for (const json::Value& side : sides == nullptr ? json::Array{} : *sides) {
      const std::string* id = text_member(member(member(&side, "workbook"), "project"), "projectId");
      if (id != nullptr && group_projects.contains(*id)) {
        return refuse_packet<std::vector<ResolvedFrozenRun>>(
            "Save the complete expense paper from its group overview; one group cannot replace the whole paper.");
      }
    }
  }
  return verify_packet_sides(engagement, packet, destination, nullptr, found);
}

// Maps version 3 to true and version 2 to false; any other number is an error, not a default.
// build_expense_partition uses the flag to choose how account codes are folded, so supporting a
// new version means deciding its folding as well.
Result<bool, CommandError> reading_identity_version_flag(std::uint64_t version) {
  if (version == 3) return true;
  if (version == 2) return false;
  return fail(shared_error("The shared trial-balance schema or evidence version is unsupported."));
}

// Derives the account id of a group from its parent: parent P and group travel give
// P::expenses::travel. Lookups and the single-group refusal both rely on this exact form, so
// changing the separator would detach accounts already stored under such ids.
std::string expense_group_account_id(std::string_view parent_account_id, std::string_view group_id) {
  return std::string(parent_account_id) + "::expenses::" + std::string(group_id);
}

// Turns a plan into a full partition of the selected account codes: the named groups in plan
// order, then a general group with whatever is left. Each selected code ends up in exactly one
// group. The general group is added even when it is empty, so callers that want groups with
// content must filter with populated().
Result<std::vector<PartitionGroup>> build_expense_partition(const engagement::ExpensePlan& plan,
                                                            const EngagementView& engagement) {
  const EngagementAccountView* parent = find_account(engagement, plan.parent_account_id);
  if (parent == nullptr || parent->project == nullptr) return fail("The expense section is missing.");
  // Decides when two codes count as the same. Compact folding applies when there is no reading
  // reference or its version is 2, and Plain folding when the version is 3. The parent's
  // reconciliation is consulted so that grouping follows the reading it was based on.
  text::MatchFold fold = text::MatchFold::Compact;
  const auto& recon = parent->project->trial_balance_reconciliation;
  if (recon && recon->reading_reference) {
    auto plain = reading_identity_version_flag(recon->reading_reference->version);
    if (!plain) return fail(std::move(plain).error().message);
    if (*plain) fold = text::MatchFold::Plain;
  }
  if (plan.version != 1 || text::is_blank(plan.parent_account_id)) return fail("This expense group plan is not supported.");
  if (plan.selected_account_codes.empty()) return fail("Choose the expense accounts tested in this paper first.");
  std::unordered_set<std::string> exact;
  std::unordered_set<std::string> folded;
  for (const std::string& code : plan.selected_account_codes) {
    // The exact set is needed later to test group membership, and the folded set catches codes
    // that differ as written but fold to the same text. Such codes would be ambiguous, so the plan
    // is refused rather than one of them being chosen.
    if (text::is_blank(code) || !exact.insert(code).second || !folded.insert(text::fold_match_text(code, fold)).second) {
      return fail("Resolve blank, duplicate or ambiguous expense account codes before grouping.");
    }
  }
  std::vector<PartitionGroup> partition;
  std::unordered_set<std::string> ids;
  std::unordered_set<std::string> names;
  std::unordered_set<std::string> claimed;
  for (const engagement::ExpenseGroup& group : plan.groups) {
    if (group.procedure_template) LEDVIK_TRY_VOID(core::check_expense_template_choice(*group.procedure_template));
    // An id may hold ASCII letters, digits and hyphens only and may not be the reserved general
    // id. The colon is therefore excluded, which keeps the group part distinct from the "::"
    // separators in expense_group_account_id. The insert comes last, so only well-formed ids are
    // recorded.
    const bool id_ok = !group.group_id.empty() && group.group_id != general_group_id &&
                       std::all_of(group.group_id.begin(), group.group_id.end(),
                                   [](char c) { return text::is_ascii_alphanumeric(c) || c == '-'; }) &&
                       ids.insert(group.group_id).second;
    // Names are compared trimmed and in lower case, so " Travel" and "travel" clash, but the
    // partition keeps the name as the plan wrote it. Later comparisons with packet entries
    // therefore use the untrimmed form.
    const std::string_view name = text::trim_white_space(group.name);
    const bool name_ok = !name.empty() && !text::equals_ignore_ascii_case(name, general_group_name) &&
                         names.insert(text::lower_case(name)).second;
    if (!id_ok || !name_ok) return fail("Give each named expense group a distinct name and stable identity.");
    for (const std::string& code : group.account_codes) {
      // A code outside the plan's selection fails the first test, and one claimed by an earlier
      // group, or listed twice in the same group, fails the second. Both tests use the exact
      // spelling, not the folded one.
      if (!exact.contains(code) || !claimed.insert(code).second) {
        return fail("Each selected account must belong to exactly one expense group.");
      }
    }
    partition.push_back({group.group_id, group.name, group.account_codes, group.procedure_template});
  }
  PartitionGroup general{std::string(general_group_id), std::string(general_group_name), {}, std::nullopt};
  // Follows the order of the selection, so the result is repeatable. With 100, 200 and 300
  // selected and 200 claimed by a named group, the general group receives 100 and 300.
  for (const std::string& code : plan.selected_account_codes) {
    if (!claimed.contains(code)) general.account_codes.push_back(code);
  }
  partition.push_back(std::move(general));
  return partition;
}

// Builds a lighter view in which each account points at its project, or at nothing when it has
// none. The engagement must outlive the view, and its accounts must not be moved or have their
// projects replaced meanwhile, or those pointers dangle.
EngagementView engagement_view(const engagement::Engagement& engagement) {
  EngagementView view;
  view.accounts.reserve(engagement.accounts.size());
  for (const engagement::EngagementAccount& account : engagement.accounts) {
    view.accounts.push_back({account.account_id, account.project ? &*account.project : nullptr, account.gl_account_codes});
  }
  view.expense_plans = engagement.expense_plans;
  return view;
}

// Works out the population definition a group's run should have had. Sampling unit, source scope
// and the full-balance request come from the parent, with fallbacks when the parent has no
// definition: the accepted import's sampling unit, or Line without an import. The control total is
// unavailable, and the account codes are the group's own.
PopulationDefinition expected_group_definition(const AuditProject& parent_project, std::vector<std::string> group_codes) {
  PopulationDefinition expected;
  if (parent_project.population_definition) {
    expected.sampling_unit = parent_project.population_definition->sampling_unit;
    expected.source_scope = parent_project.population_definition->source_scope;
    expected.request_full_gl_balance_check = parent_project.population_definition->request_full_gl_balance_check;
  } else {
    expected.sampling_unit = parent_project.accepted_import ? parent_project.accepted_import->import.requirements.sampling_unit
                                                            : SamplingUnitKind::Line;
    expected.source_scope = SourceScope::AccountOrFilteredExtract;
    expected.request_full_gl_balance_check = false;
  }
  expected.control_total = ControlTotalUnavailable{};
  expected.account_codes = std::move(group_codes);
  expected.sign_scope = SignScope::All;
  return expected;
}

// Sign scope is deliberately absent from the comparison's terms: the expected definition says All,
// while a run from a pair covers one sign and must still match. Account codes are compared in
// order as well as in content.
bool matches_group_definition(const PopulationDefinition& actual, const PopulationDefinition& expected) {
  return actual.sampling_unit == expected.sampling_unit && actual.source_scope == expected.source_scope &&
         actual.request_full_gl_balance_check == expected.request_full_gl_balance_check &&
         std::holds_alternative<ControlTotalUnavailable>(actual.control_total) &&
         actual.account_codes == expected.account_codes;
}

// Checks an expense packet against the plan as it stands now, not just against what was frozen.
// Every populated group must be present, finalised, verified through verify_packet_sides and still
// based on the parent's import and measure. The runs come back group by group and side by side, an
// order verify_expense_workbook_evidence relies on for its prefixes.
Result<std::vector<ResolvedFrozenRun>, CommandError> verify_expense_group_packet(
    const EngagementView& engagement, const json::Value& packet, std::string_view destination,
    const std::vector<core::ExpenseGroupEntry>& groups) {
  using Runs = std::vector<ResolvedFrozenRun>;
  const std::string* parent_id = packet.find("expenseParentAccountId") ? packet.find("expenseParentAccountId")->as_text() : nullptr;
  if (parent_id == nullptr) return refuse_packet<Runs>("The expense parent identity is missing.");
  const engagement::ExpensePlan* plan = nullptr;
  for (const engagement::ExpensePlan& candidate : engagement.expense_plans) {
    if (candidate.parent_account_id == *parent_id) {
      plan = &candidate;
      break;
    }
  }
  if (plan == nullptr) return refuse_packet<Runs>("The saved expense partition is missing.");
  const EngagementAccountView* parent = find_account(engagement, *parent_id);
  if (parent == nullptr || parent->project == nullptr) return refuse_packet<Runs>("The current expense scope is missing.");
  const AuditProject& parent_project = *parent->project;
  if (!parent_project.trial_balance_reconciliation) return refuse_packet<Runs>("Reconcile the complete expense scope first.");
  const auto& parent_recon = *parent_project.trial_balance_reconciliation;

  if (!parent_project.accepted_import) return refuse_packet<Runs>("Accept the expense ledger first.");

  // The partition is rebuilt from the saved plan, so a change in grouping after the packet was
  // made shows up in the comparisons below. These errors are plain text and receive the shared
  // code here.
  auto partition = build_expense_partition(*plan, engagement);
  if (!partition) return refuse_packet<Runs>(std::move(partition).error());
  std::vector<const PartitionGroup*> populated;
  for (const PartitionGroup& group : *partition) {
    if (group.populated()) populated.push_back(&group);
  }
  const json::Value* codes = packet.find("accountCodes");
  // Equal counts make it valid to index populated with the packet's group number in the loop
  // below. The account codes must match the plan's selection in order, so reordering the selection
  // also makes the packet out of date.
  if (populated.size() != groups.size() || codes == nullptr ||
      *codes != records::list(records::text).to_value(plan->selected_account_codes)) {
    return refuse_packet<Runs>("Finish every current expense group before final handoff.");
  }

  Runs result;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const core::ExpenseGroupEntry& entry = groups[g];
    const PartitionGroup& group = *populated[g];
    if (entry.identity.group_id != group.group_id || entry.identity.name != group.name ||
        entry.identity.account_codes != group.account_codes ||
        entry.identity.procedure_template != group.procedure_template) {
      return refuse_packet<Runs>("The expense partition changed; review the affected selections.");
    }
    const EngagementAccountView* account = find_account(engagement, expense_group_account_id(*parent_id, group.group_id));
    if (account == nullptr) return refuse_packet<Runs>("An expense group is missing.");
    if (account->project == nullptr) return refuse_packet<Runs>("Finish selection for every populated expense group.");
    const AuditProject& project = *account->project;
    // The codes held by the group's account are compared with the fresh partition too, because the
    // account may still carry an earlier grouping even when the packet and the plan agree.
    if (project.status != project::ProjectStatus::Finalised || account->gl_account_codes != group.account_codes) {
      return refuse_packet<Runs>("An expense selection needs review.");
    }
    const json::Value* inner = entry.value.find("packet");
    if (inner == nullptr) return refuse_packet<Runs>("The expense partition changed; review the affected selections.");
    // The group's account is passed as the given one, so an inner packet that names another
    // project of the same engagement is refused instead of being resolved there.
    LEDVIK_TRY(Runs runs, verify_packet_sides(engagement, *inner, destination, account));
    if (project.finalised_snapshots.empty()) return refuse_packet<Runs>("The finalised expense run is missing.");
    const FinalisedSelectionSnapshot& latest = project.finalised_snapshots.back();
    const PopulationDefinition expected_group = expected_group_definition(parent_project, group.account_codes);
    for (const ResolvedFrozenRun& run : runs) {
      const FinalisedSelectionSnapshot& snapshot = *run.snapshot;
      // The last snapshot in the list is taken as the newest. If it belongs to a pair, both halves
      // count as the latest, although only one of them is last; otherwise the snapshot id itself
      // must match.
      const bool is_latest = latest.pair_id ? snapshot.pair_id == latest.pair_id : snapshot.snapshot_id == latest.snapshot_id;
      if (!is_latest) return refuse_packet<Runs>("Use the latest finalised expense selection, not a superseded run.");
      const auto& recon = snapshot.trial_balance_reconciliation;
      const auto selection_of = [](const std::optional<core::SelectedEvidence>& evidence) {
        return evidence ? std::optional<core::Selection>(evidence->selection) : std::nullopt;
      };
      const auto version_of = [](const std::optional<import::ReadingReference>& reference) {
        return reference ? std::optional<std::uint8_t>(reference->version) : std::nullopt;
      };
      // The group's run must rest on the same full import, measure selection and reading version
      // as the parent's current state. The helpers keep absence as an empty optional, so missing
      // on both sides is equal while missing on one side is a change. Only the selection and the
      // version are compared, not the whole evidence or reference.
      if (snapshot.accepted_import.full_import_fingerprint != parent_project.accepted_import->full_import_fingerprint ||
          !recon || selection_of(recon->measure_evidence) != selection_of(parent_recon.measure_evidence) ||
          version_of(recon->reading_reference) != version_of(parent_recon.reading_reference)) {
        return refuse_packet<Runs>("The expense source or measure changed. Review affected selections before final handoff.");
      }
      if (!matches_group_definition(snapshot.population_definition, expected_group)) {
        return refuse_packet<Runs>(
            "The expense population definition changed. Review affected selections before final handoff.");
      }
    }
    result.insert(result.end(), runs.begin(), runs.end());
  }
  return result;
}

namespace {

// The workbook a caller opened, or the bytes opened here.
class OpenedWorkbook {
 public:
  OpenedWorkbook(std::span<const std::uint8_t> bytes, const OpenedSampleWorkbook* given) : given_(given) {
    if (given_ == nullptr) own_.emplace(sw::open_selection_workbook(bytes));
  }
  // Dereferencing own_ is valid because the constructor fills it exactly when no workbook was
  // given.
  [[nodiscard]] const OpenedSampleWorkbook& opened() const { return given_ != nullptr ? *given_ : *own_; }

 private:
  const OpenedSampleWorkbook* given_;
  std::optional<OpenedSampleWorkbook> own_;
};

}  // namespace

// Compares the workbook bytes with evidence rebuilt from the verified runs of an expense packet.
// The groups and runs must come in the same order, as verify_expense_group_packet returns them,
// since prefixes are assigned to runs by position and only the totals are compared.
Result<void, CommandError> verify_expense_workbook_evidence(std::span<const ResolvedFrozenRun> runs,
                                                            const std::vector<core::ExpenseGroupEntry>& groups,
                                                            std::span<const std::uint8_t> workbook,
                                                            const OpenedSampleWorkbook* opened) {
  std::vector<std::string> prefixes;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const json::Value* sides = member(groups[g].value.find("packet"), "sides");
    const json::Array* list = sides == nullptr ? nullptr : sides->as_array();
    for (const json::Value& side : list == nullptr ? json::Array{} : *list) {
      const std::string* name = text_member(&side, "side");
      const bool credits = name != nullptr && text::equals_ignore_ascii_case(*name, "credits");
      // Group numbers start at 1 in the prefix. A first group with credits and debits and a second
      // with debits alone give G1CR, G1DR and G2DR. A side whose name is missing or not "credits"
      // gets DR.
      prefixes.push_back("G" + std::to_string(g + 1) + (credits ? "CR" : "DR"));
    }
  }
  if (prefixes.size() != runs.size()) return fail(CommandError("EXPENSE_EXPORT_INVALID", "Expense evidence is incomplete."));
  std::vector<sw::ExpectedSide> sides;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    LEDVIK_TRY(SelectionEvidence record, selection_evidence_rows(runs[k].snapshot_project_id, *runs[k].snapshot));
    record.side.label = prefixes[k];
    sides.push_back(std::move(record.side));
  }
  const OpenedWorkbook book(workbook, opened);
  if (!book.opened()) return fail(book.opened().error());
  LEDVIK_TRY_VOID(sw::verify_selection_workbook(*book.opened(), workbook, sw::ExportExpectation{std::move(sides)}));
  // The amount basis sheet is checked once per run, against that run's own imported rows, after
  // the selection sheets have been accepted.
  for (const ResolvedFrozenRun& run : runs) {
    LEDVIK_TRY_VOID(sw::verify_source_amount_basis_sheet(run.snapshot->accepted_import.import.rows.get(), *book.opened()));
  }
  return ok();
}

// The counterpart for packets without expense groups. The records are collected first because
// export_expectation decides on the labelling from the whole list, and the order of the runs is
// carried into it.
Result<void, CommandError> verify_sample_workbook_evidence(std::span<const ResolvedFrozenRun> runs,
                                                           std::span<const std::uint8_t> workbook,
                                                           const OpenedSampleWorkbook* opened) {
  std::vector<SelectionEvidence> records;
  for (const ResolvedFrozenRun& run : runs) {
    LEDVIK_TRY(SelectionEvidence record, selection_evidence_rows(run.snapshot_project_id, *run.snapshot));
    records.push_back(std::move(record));
  }
  // One unpaired run is checked without a prefix even when a later export
  // would pair it; any other list is checked side by side.
  sw::ExportExpectation expected = export_expectation(records);
  const OpenedWorkbook book(workbook, opened);
  if (!book.opened()) return fail(book.opened().error());
  LEDVIK_TRY_VOID(sw::verify_selection_workbook(*book.opened(), workbook, expected));
  for (const ResolvedFrozenRun& run : runs) {
    LEDVIK_TRY_VOID(sw::verify_source_amount_basis_sheet(run.snapshot->accepted_import.import.rows.get(), *book.opened()));
  }
  return ok();
}

// Returns a copy of the first frozen trial balance found in side order, so the result does not
// depend on the packet staying alive. Sides without a workbook object or without the key are
// passed over. A null stored under the key counts as found, which differs from the empty optional
// returned when no side has one.
std::optional<json::Value> first_frozen_trial_balance(const json::Value& sides) {
  const json::Array* list = sides.as_array();
  if (list == nullptr) return std::nullopt;
  for (const json::Value& side : *list) {
    const json::Value* workbook = side.find("workbook");
    if (workbook == nullptr || !workbook->is_object()) continue;
    if (const json::Value* frozen = workbook->find("frozenTrialBalance")) return *frozen;
  }
  return std::nullopt;
}

}  // namespace ledvik::sample_planning::shared_reading_verification
