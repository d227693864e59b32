#include "ledvik/sample_planning/shared_reading_verification/bound_sample.hpp"

#include <set>
#include <unordered_set>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

namespace {

template <class T = std::vector<BoundSide>>
Result<T, CommandError> refuse(std::string message) {
  return fail(CommandError(std::string(shared_context_invalid), std::move(message)));
}

const json::Value* member(const json::Value* value, std::string_view key) {
  return value == nullptr ? nullptr : value->find(key);
}

const json::Value* frozen_of(const json::Value& side) {
  const json::Value* workbook = side.find("workbook");
  if (workbook == nullptr || !workbook->is_object()) return nullptr;
  return workbook->find("frozenTrialBalance");
}

const EngagementAccountView* account_named(const EngagementView& engagement, std::string_view account_id) {
  for (const EngagementAccountView& account : engagement.accounts) {
    if (account.account_id == account_id && account.project != nullptr) return &account;
  }
  return nullptr;
}

const FinalisedSelectionSnapshot* snapshot_named(const AuditProject& project, std::string_view snapshot_id) {
  for (const FinalisedSelectionSnapshot& snapshot : project.finalised_snapshots) {
    if (snapshot.snapshot_id == snapshot_id) return &snapshot;
  }
  return nullptr;
}

// The rich rows of one side against its context's comparisons.
Result<void, CommandError> check_rich_rows(const json::Array& rows, const FrozenTrialBalanceEvidence& evidence,
                                           text::MatchFold fold) {
  if (!evidence.comparisons) return refuse<void>("The native frozen comparison is missing.");
  const auto& comparisons = *evidence.comparisons;
  if (rows.size() != comparisons.size()) return refuse<void>("The rich frozen account scope changed.");
  std::unordered_set<std::string> seen;
  for (const json::Value& row : rows) {
    const json::Value* code_value = row.find("accountCode");
    const std::string* code = code_value == nullptr ? nullptr : code_value->as_text();
    const std::string folded = text::fold_match_text(code == nullptr ? std::string_view() : std::string_view(*code), fold);
    const FrozenTrialBalanceAccount* native = nullptr;
    for (const FrozenTrialBalanceAccount& candidate : comparisons) {
      if (text::fold_match_text(candidate.account_code, fold) == folded) {
        native = &candidate;
        break;
      }
    }
    if (native == nullptr) return refuse<void>("A rich account is outside its native frozen scope.");
    if (!seen.insert(folded).second) return refuse<void>("The rich frozen account scope is ambiguous.");
    const auto figure_agrees = [&row](std::string_view key, const std::optional<std::string>& expected) {
      const json::Value* found = row.find(key);
      const std::string* text = found == nullptr ? nullptr : found->as_text();
      return expected ? text != nullptr && *text == *expected : text == nullptr;
    };
    if (!figure_agrees("trialBalance", native->current) || !figure_agrees("priorBalance", native->prior) ||
        !figure_agrees("ledgerMovement", native->ledger_movement) ||
        !figure_agrees("expectedClosing", native->expected_closing)) {
      return refuse<void>("The rich frozen figures differ from the native comparison.");
    }
    const json::Value* flag_value = row.find("openingBlankReadAsNil");
    const bool* flag = flag_value == nullptr ? nullptr : flag_value->as_bool();
    if ((flag != nullptr ? *flag : false) != native->opening_blank_read_as_nil) {
      return refuse<void>("The frozen blank opening marker changed.");
    }
  }
  return ok();
}

enum class RichState : std::uint8_t { Undecided, With, Without };

Result<std::vector<BoundSide>, CommandError> verify_bound_packet(const EngagementView& engagement,
                                                                 const json::Value& packet,
                                                                 std::string_view destination,
                                                                 const BoundChecks& checks) {
  if (auto signed_source = core::refuse_signed_source_artifacts(packet); !signed_source) {
    return refuse(std::move(signed_source).error());
  }
  const json::Value* sides_value = packet.find("sides");
  const json::Array* sides = sides_value == nullptr ? nullptr : sides_value->as_array();
  if (sides == nullptr) return refuse("The sample sides are missing.");
  if (sides->empty()) return refuse("The sample contains no frozen sides.");
  const std::size_t bound = static_cast<std::size_t>(
      std::count_if(sides->begin(), sides->end(), [](const json::Value& side) { return frozen_of(side) != nullptr; }));
  if (bound == 0) return std::vector<BoundSide>{};
  const json::Value* schema = packet.find("schema");
  const json::Value* packet_destination = packet.find("destination");
  if (bound != sides->size() || schema == nullptr || schema->as_text() == nullptr ||
      *schema->as_text() != "ledvik.auditSample.v1" || packet_destination == nullptr ||
      packet_destination->as_text() == nullptr || *packet_destination->as_text() != destination) {
    return refuse("Every new frozen side needs the same explicit destination and bound context.");
  }
  std::optional<std::string> pair_id;
  if (const json::Value* pair = packet.find("pairId"); pair != nullptr && !pair->is_null()) {
    if (pair->as_text() == nullptr || text::is_blank(*pair->as_text())) return refuse("The paired frozen identity is invalid.");
    pair_id = *pair->as_text();
  }
  const json::Value* codes_value = packet.find("accountCodes");
  const json::Array* codes = codes_value == nullptr ? nullptr : codes_value->as_array();
  if (codes == nullptr) return refuse("The confirmed sample account scope is missing.");

  const json::Value* version_value = member(member(frozen_of(sides->front()), "readingReference"), "version");
  const std::uint64_t* version = version_value == nullptr ? nullptr : version_value->as_unsigned();
  if (version == nullptr || *version > 255) return refuse("Missing reading identity version.");
  LEDVIK_TRY(const bool plain, reading_identity_version_flag(*version));
  const text::MatchFold fold = plain ? text::MatchFold::Plain : text::MatchFold::Compact;

  std::set<std::string> packet_scope;
  for (const json::Value& code : *codes) {
    if (code.as_text() == nullptr) return refuse("The sample account scope is invalid.");
    std::string folded = text::fold_match_text(*code.as_text(), fold);
    if (folded.empty() || !packet_scope.insert(std::move(folded)).second) {
      return refuse("The sample account scope is empty or ambiguous.");
    }
  }

  std::vector<BoundSide> result;
  std::unordered_set<std::string> snapshots;
  RichState rich = RichState::Undecided;
  std::optional<FrozenTrialBalanceEvidence> first_given;  // the first side's evidence as the sample gives it
  for (const json::Value& side : *sides) {
    LEDVIK_TRY(FrozenTrialBalanceEvidence evidence,
               require_valid_reading_context(decode_frozen_reading_context(*frozen_of(side))));
    const EngagementAccountView* account = account_named(engagement, evidence.context.account_id);
    if (account == nullptr) return refuse("The frozen originating account is missing.");
    if (!snapshots.insert(evidence.context.snapshot_id).second) return refuse("A paired sample repeats a frozen snapshot.");
    const FinalisedSelectionSnapshot* snapshot = snapshot_named(*account->project, evidence.context.snapshot_id);
    if (snapshot == nullptr) return refuse("The native frozen snapshot is missing.");
    const json::Value* side_name = side.find("side");
    const bool credits = snapshot->population_definition.sign_scope == SignScope::Credits;
    if (side_name == nullptr || side_name->as_text() == nullptr ||
        text::lower_case(*side_name->as_text()) != (credits ? "credits" : "debits")) {
      return refuse("The directed side differs from its native frozen population.");
    }

    // The bound reading: versions, then the caller's retained reading checks,
    // then the frozen selection.
    if (evidence.version != 1 || evidence.context.version != 1) {
      return refuse("The frozen reading metadata version is unsupported.");
    }
    LEDVIK_TRY_VOID(checks.retained_reading(*account, *snapshot, evidence));
    const json::Value* workbook = side.find("workbook");
    LEDVIK_TRY(FrozenTrialBalanceEvidence rebuilt,
               verify_frozen_selection(*account->project, evidence, *workbook, pair_id));

    if (evidence.reading_reference.version != *version) return refuse("The sample mixes reading identity versions.");
    if (snapshot->section_scope) LEDVIK_TRY_VOID(checks.ppe_scope(packet, *snapshot, packet_scope, fold));
    const auto& reference = evidence.reading_reference;
    if (core::canonical_account_codes(reference.scope_account_codes, fold) != packet_scope ||
        reference.destination != destination) {
      return refuse("The sample scope or destination differs from its accepted reading.");
    }
    if (first_given) {
      const FrozenTrialBalanceEvidence& first = *first_given;
      if (!(evidence.reading_reference == first.reading_reference) ||
          !(evidence.measure_evidence == first.measure_evidence) || evidence.comparisons != first.comparisons) {
        return refuse("The paired sides carry incompatible readings or comparison figures.");
      }
    }
    const json::Value* completeness = workbook->find("completeness");
    const json::Value* rows = completeness != nullptr && completeness->is_object() ? completeness->find("accounts") : nullptr;
    if (rows == nullptr) {
      if (rich == RichState::With) return refuse("Only part of the paired sample carries rich frozen accounts.");
      rich = RichState::Without;
    } else {
      if (rich == RichState::Without) return refuse("Only part of the paired sample carries rich frozen accounts.");
      if (!rows->is_array()) return refuse("The rich frozen account rows are invalid.");
      LEDVIK_TRY_VOID(check_rich_rows(*rows->as_array(), evidence, fold));
      rich = RichState::With;
    }
    if (!first_given) first_given = evidence;
    result.push_back(BoundSide{account, snapshot, std::move(rebuilt)});
  }

  const AuditProject& first_project = *result.front().account->project;
  const std::size_t expected = pair_id ? static_cast<std::size_t>(std::count_if(
                                             first_project.finalised_snapshots.begin(),
                                             first_project.finalised_snapshots.end(),
                                             [&](const FinalisedSelectionSnapshot& s) { return s.pair_id == pair_id; }))
                                       : 1;
  if (result.size() != expected) return refuse("The directed sample does not contain the complete native frozen pair.");
  return result;
}

}  // namespace

Result<std::vector<BoundSide>, CommandError> verify_bound_sample(const EngagementView& engagement,
                                                                 const json::Value& packet,
                                                                 std::string_view destination,
                                                                 const BoundChecks& checks) {
  auto grouped = core::check_expense_groups_packet(packet);
  if (!grouped) return refuse(std::move(grouped).error());
  if (!grouped->has_value()) return verify_bound_packet(engagement, packet, destination, checks);
  std::vector<BoundSide> all;
  for (const core::ExpenseGroupEntry& entry : **grouped) {
    const json::Value* inner = entry.value.find("packet");
    if (inner == nullptr) return refuse("The sample sides are missing.");
    LEDVIK_TRY(std::vector<BoundSide> sides, verify_bound_packet(engagement, *inner, destination, checks));
    all.insert(all.end(), sides.begin(), sides.end());
  }
  return all;
}

}  // namespace ledvik::sample_planning::shared_reading_verification
