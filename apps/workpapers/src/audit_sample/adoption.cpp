/*
 * Turns the bytes of a packet into one `AdoptedSample`, or into a refusal. `adopt_planner_sample`
 * settles the packet's form first; an expense-groups packet goes to `adopt_expense_groups`, which
 * calls `adopt_planner_sample` again for each embedded packet, and `combine_groups` joins the
 * results. For a single packet, `read_side` runs over the sides in order and builds up a shared
 * `Sides` record: the first side fixes the header that later sides must match, and
 * `read_completeness` merges their account evidence. What depends on the whole set, such as the
 * fallback scope and `check_frozen`, waits until the last side has been read.
 */
#include "audit_sample/adoption.hpp"

#include <map>
#include <set>
#include <utility>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"

namespace ledvik::workpapers {
namespace {

using errors::CommandError;
using text::MatchFold;
using Refusal = Failure<CommandError>;

// Required only of a packet that carries neither a signed nor a legacy population.
constexpr std::string_view plain_sample_schema = "ledvik.auditSample.v1";
constexpr std::string_view operating_expenses = "operating-expenses";
// Looked for anywhere in a side's project id: "opex::expenses::travel" belongs to a single expense
// group.
constexpr std::string_view expense_group_marker = "::expenses::";

// The refusal does not say which check failed, so a maintainer has to trace the packet through the
// checks to find out.
Refusal unreadable() {
  return fail(CommandError(std::string(sample_read_failed_code), std::string(not_a_planner_packet_message)));
}

// Null passes straight through, so lookups can be nested without a test at each level, as the
// `projectId` lookup in `adopt_planner_sample` does.
const json::Value* member(const json::Value* value, std::string_view name) {
  return value == nullptr ? nullptr : value->find(name);
}
const json::Object* object_member(const json::Value* value, std::string_view name) {
  const json::Value* m = member(value, name);
  return m == nullptr ? nullptr : m->as_object();
}
const std::string* text_member(const json::Value* value, std::string_view name) {
  const json::Value* m = member(value, name);
  return m == nullptr ? nullptr : m->as_text();
}
std::string text_or_empty(const json::Value* value, std::string_view name) {
  const std::string* t = text_member(value, name);
  return t == nullptr ? std::string() : *t;
}
// A text that is not blank, taken as written.
std::optional<std::string> filled_text(const json::Value* value, std::string_view name) {
  const std::string* t = text_member(value, name);
  if (t == nullptr || text::is_blank(*t)) return std::nullopt;
  return *t;
}

// A number in its decimal form, a text that is not blank as it stands,
// anything else "0".
std::string number_or_text(const json::Value* value) {
  if (value == nullptr) return "0";
  if (const std::uint64_t* u = value->as_unsigned()) return std::to_string(*u);
  if (const std::int64_t* i = value->as_signed()) return std::to_string(*i);
  if (const double* d = value->as_float()) {
    std::string shortest;
    // The shortest form may be written with an exponent, which is why it goes through
    // `parse_with_exponent` and comes back as decimal text. If that parse fails, the shortest form
    // is returned as it is.
    json::append_shortest_float(shortest, *d);
    auto exact = Decimal::parse_with_exponent(shortest);
    return exact ? exact->to_text() : shortest;
  }
  if (const std::string* t = value->as_text()) {
    if (!text::is_blank(*t)) return *t;
  }
  return "0";
}

// The text trimmed and read as an exact decimal; zero when it does not read.
Decimal decimal_or_zero(std::string_view text) {
  auto parsed = Decimal::parse(text::trim_white_space(text));
  return parsed ? *parsed : Decimal(0);
}

// Expects lower-cased text. "credit notes" matches by its substring, "cr" only as the whole name;
// every other name, an empty one included, counts as a debit side.
bool is_credit_side(std::string_view lowered) {
  return lowered.find("credit") != std::string_view::npos || lowered == "cr";
}
std::string side_label(bool credit) { return credit ? "credits" : "debits"; }

// The first key present decides, even when its value is not a text. An item with `selectedItemId`
// 5 and `sampleReference` "R-1" therefore gets "item", not "R-1".
std::string item_id(const json::Value& item) {
  for (std::string_view key : {std::string_view("selectedItemId"), std::string_view("sampleReference")}) {
    if (const json::Value* id = item.find(key)) {
      const std::string* t = id->as_text();
      return t == nullptr ? std::string("item") : *t;
    }
  }
  return "item";
}

Result<SampleTransaction, CommandError> transaction_of(const json::Value& item, bool credit,
                                                       const Decimal& performance_materiality) {
  // These defaults are what an item that is not an object ends up with. It still yields a line, so
  // the number of lines equals the number of selected items.
  SampleTransaction line;
  line.id = "item";
  line.side = side_label(credit);
  line.amount = "0";
  line.difference = "0";
  if (!item.is_object()) return line;
  // A null occurrence counts as absent, but one that is present and does not read refuses the
  // whole packet, because the line would otherwise lose its source evidence.
  if (const json::Value* legacy = item.find("sourceLegacyOccurrence"); legacy != nullptr && !legacy->is_null()) {
    auto occurrence = core::read_legacy_occurrence_from_value(*legacy);
    if (!occurrence) return unreadable();
    line.source_legacy_occurrence = std::move(occurrence).value();
  }
  if (const json::Value* signed_ = item.find("sourceSignedOccurrence"); signed_ != nullptr && !signed_->is_null()) {
    auto occurrence = core::signed_occurrence_from_value(*signed_);
    if (!occurrence) return unreadable();
    line.source_signed_occurrence = std::move(occurrence).value();
  }
  line.id = item_id(item);
  line.population_item_id = filled_text(&item, "populationItemId");
  line.date = text_or_empty(&item, "transactionDate");
  line.entry_type = text_or_empty(&item, "selectionMethod");
  line.description = text_or_empty(&item, "description");
  line.reference = text_or_empty(&item, "reference");
  line.account = text_or_empty(&item, "account");
  // Absent, null, blank and unreadable amounts all end as zero, and trailing zeros go: " 100.00 "
  // is written "100".
  const Decimal amount = decimal_or_zero(number_or_text(item.find("amount"))).normalized();
  line.amount = amount.to_text();
  // The sign is ignored and the limit itself counts: with 1000, an amount of -1000 is material and
  // 999.99 is not. A figure of zero, which is also what unreadable text gives, marks nothing as
  // material.
  line.material = performance_materiality.is_positive() && amount.abs() >= performance_materiality;
  return line;
}

// The values come from three places: most from the memo, the preparer from `plainSummary` and the
// reviewer from `project`. Blank texts become absent values, and the rest are kept as written, so
// an interval of "250.00" keeps its zeros.
PlannerRunProvenance provenance_of(const json::Value& workbook, const json::Value& memo, bool credit) {
  PlannerRunProvenance p;
  p.side = side_label(credit);
  p.run_id = filled_text(&memo, "runId");
  p.seed = filled_text(&memo, "seed");
  p.method = filled_text(&memo, "method");
  p.sampling_interval = filled_text(memo.find("musDerivation"), "samplingInterval");
  p.finalised_at = filled_text(&memo, "finalisedAt");
  p.finalised_by = filled_text(workbook.find("plainSummary"), "preparer");
  p.reviewer = filled_text(workbook.find("project"), "reviewer");
  p.finalised_snapshot_fingerprint = filled_text(&memo, "finalisedSnapshotFingerprint");
  p.sample_run_record_fingerprint = filled_text(&memo, "sampleRunRecordFingerprint");
  p.selection_fingerprint = filled_text(&memo, "selectionFingerprint");
  return p;
}

// A side's materiality figure: from `selectionMemo` (the workbook without
// one) when it holds the key, else from `project` (the workbook without one).
std::string materiality_of(const json::Value& workbook, std::string_view key) {
  const json::Value* memo = workbook.find("selectionMemo");
  if (memo == nullptr || !memo->is_object()) memo = &workbook;
  // Presence of the key is enough to stop the search. A memo that holds it with a null or blank
  // value gives "0" and `project` is not consulted.
  if (const json::Value* v = memo->find(key)) return number_or_text(v);
  const json::Value* project = workbook.find("project");
  if (project == nullptr || !project->is_object()) project = &workbook;
  return number_or_text(project->find(key));
}

// Buckets must read without an exponent because `bucket_sum` parses them the same way when two
// sides are merged.
bool reads_as_amount(const std::string& text) { return Decimal::parse(text).has_value(); }
// Balances may be absent or carry an exponent, such as "1e2"; they are compared between sides as
// text and are not added up.
bool reads_as_optional_amount(const std::optional<std::string>& text) {
  return !text || Decimal::parse_with_exponent(*text).has_value();
}

// Adds exactly and writes the result normalised: "100" and "50.5" give "150.5". A sum that does
// not fit the decimal type refuses the packet.
Result<std::string, CommandError> bucket_sum(const std::string& held, const std::string& added) {
  auto a = Decimal::parse(held);
  auto b = Decimal::parse(added);
  if (!a || !b) return unreadable();
  auto sum = a->checked_add(*b);
  if (!sum) return unreadable();
  return sum->to_normalized_text();
}

// Everything the sides build up, in side order.
struct Sides {
  AdoptedSample sample;
  // Set by the first side that is read. If it is still false at the end, the packet had no sides
  // and is refused.
  bool header = false;
  // Together with `unfrozen` this tells whether every side was frozen: `frozen` above zero and
  // `unfrozen` false.
  std::size_t frozen = 0;
  bool unfrozen = false;
  // The first side's fold, which `check_frozen` applies to the codes of the packet as a whole.
  MatchFold first_fold = MatchFold::Compact;
  // The folded key lets two spellings of one code meet, and the map's order decides the order of
  // the evidence and of a scope derived from it.
  std::map<std::string, PlannerAccountEvidence> evidence;  // by folded code
};

// Each side is read with its own `fold`, while `into.evidence` is shared by all sides. Values are
// checked in full before duplicates and codes out of scope are dropped, so a bad amount refuses
// the packet even on an entry that would have been skipped.
Result<void, CommandError> read_completeness(const json::Object& completeness, MatchFold fold,
                                             const std::vector<std::string>& scope, Sides& into) {
  if (auto found = completeness.find("accounts"); found != completeness.end()) {
    const json::Array* accounts = found->second.as_array();
    if (accounts == nullptr) return unreadable();
    // Created before the loop, so an empty accounts list gives evidence that is present but empty,
    // which differs from a packet with no evidence at all.
    if (!into.sample.account_evidence) into.sample.account_evidence.emplace();
    std::set<std::string> folded_scope;
    for (const std::string& code : scope) folded_scope.insert(text::fold_match_text(code, fold));
    std::set<std::string> seen;
    for (const json::Value& element : *accounts) {
      // The key itself must be there; this is tested on the raw value before the record is read.
      if (element.is_object() && element.find("outcome") == nullptr) return unreadable();
      auto read = records::read_record_from_value<PlannerAccountEvidence>(element);
      if (!read) return unreadable();
      PlannerAccountEvidence account = std::move(read).value();
      if (!reads_as_amount(account.material_debits) || !reads_as_amount(account.material_credits) ||
          !reads_as_amount(account.non_material_debits) || !reads_as_amount(account.non_material_credits) ||
          !reads_as_optional_amount(account.trial_balance) || !reads_as_optional_amount(account.prior_balance) ||
          !reads_as_optional_amount(account.ledger_movement) ||
          !reads_as_optional_amount(account.expected_closing) || !reads_as_optional_amount(account.difference)) {
        return unreadable();
      }
      std::string folded = text::fold_match_text(account.account_code, fold);
      if (folded.empty()) return unreadable();
      // `seen` covers this side alone. A second entry for a code on the same side is skipped,
      // while the same code on another side is merged below. If "41-00" and "4100" both fold to
      // "4100", the first one listed counts.
      if (!seen.insert(folded).second) continue;
      // An empty scope lets every code in.
      if (!folded_scope.empty() && !folded_scope.contains(folded)) continue;
      auto held = into.evidence.find(folded);
      if (held == into.evidence.end()) {
        // The first side to hold a code supplies the whole record, including the spelling of its
        // code.
        into.evidence.emplace(std::move(folded), std::move(account));
        continue;
      }
      PlannerAccountEvidence& h = held->second;
      // Both sides describe the same account, so its balances must agree, and they are compared as
      // text: "-1000.00" and "-1000" would be refused as different.
      if (h.trial_balance != account.trial_balance || h.prior_balance != account.prior_balance ||
          h.ledger_movement != account.ledger_movement || h.expected_closing != account.expected_closing) {
        return unreadable();
      }
      // The buckets hold each side's own share, so they are added where the balances had to be
      // equal.
      LEDVIK_TRY(h.material_debits, bucket_sum(h.material_debits, account.material_debits));
      LEDVIK_TRY(h.material_credits, bucket_sum(h.material_credits, account.material_credits));
      LEDVIK_TRY(h.non_material_debits, bucket_sum(h.non_material_debits, account.non_material_debits));
      LEDVIK_TRY(h.non_material_credits, bucket_sum(h.non_material_credits, account.non_material_credits));
    }
  }
  if (auto recon = completeness.find("recon"); recon != completeness.end() && !recon->second.is_null()) {
    auto& kept = into.sample.planner_reconciliation;
    bool already = false;
    // Compares by value, so a reconciliation repeated on both sides is kept once, while differing
    // ones are all kept in side order.
    for (const json::Value& v : kept) already = already || v == recon->second;
    if (!already) kept.push_back(recon->second);
  }
  return ok();
}

// Reads one side into `into`. The frozen reading comes first because its version picks the fold
// for the evidence, and the header is settled before any evidence or items are added.
Result<void, CommandError> read_side(const json::Value& side, const std::vector<std::string>& scope, Sides& into) {
  const json::Value* workbook = side.find("workbook");
  if (workbook == nullptr) return unreadable();
  const std::string* name = text_member(&side, "side");
  const std::string lowered = name == nullptr ? std::string() : text::lower_case(*name);
  const bool credit = is_credit_side(lowered);

  MatchFold fold = MatchFold::Compact;
  if (const json::Value* frozen = workbook->find("frozenTrialBalance")) {
    auto reading = sample_planning::shared_reading_verification::decode_frozen_reading_context(*frozen);
    if (!reading || reading->version != 1 || reading->context.version != 1) return unreadable();
    const auto reading_version = reading->reading_reference.version;
    // The reading version fixes how account codes are matched: 3 uses the plain fold, 2 the
    // compact one. A side with no frozen reading also uses the compact fold.
    if (reading_version != 2 && reading_version != 3) return unreadable();
    fold = reading_version == 3 ? MatchFold::Plain : MatchFold::Compact;
    // `reading_version` is a copy taken beforehand, since the reading is moved away here.
    into.sample.frozen_trial_balances.push_back(FrozenSide{lowered, std::move(reading).value(), *workbook});
    ++into.frozen;
  } else {
    into.unfrozen = true;
  }

  const json::Value* memo = workbook->find("selectionMemo");
  if (memo != nullptr && memo->is_object()) into.sample.sample_provenance.push_back(provenance_of(*workbook, *memo, credit));

  const json::Value* project = workbook->find("project");
  const bool has_project = project != nullptr && project->is_object();
  // The entity name falls back to the workbook whenever `project` has no text for it. The year end
  // is looked up in the workbook only when `project` is not an object.
  std::string entity;
  if (const std::string* t = text_member(project, "entityName")) {
    entity = *t;
  } else if (const std::string* own = text_member(workbook, "entityName")) {
    entity = *own;
  }
  const std::string year_end = text_or_empty(has_project ? project : workbook, "financialYearEnd");
  if (text::is_blank(entity) || text::is_blank(year_end)) return unreadable();
  // Worked out for each side, so a side's items are measured against its own figure even though
  // the sample keeps the first side's.
  const std::string performance_text = materiality_of(*workbook, "performanceMateriality");
  if (!into.header) {
    into.header = true;
    into.first_fold = fold;
    into.sample.client_name = entity;
    into.sample.year_end = year_end;
    into.sample.overall_materiality = materiality_of(*workbook, "materiality");
    into.sample.performance_materiality = performance_text;
  } else if (entity != into.sample.client_name || year_end != into.sample.year_end) {
    return unreadable();
  }

  if (const json::Object* completeness = object_member(workbook, "completeness")) {
    LEDVIK_TRY_VOID(read_completeness(*completeness, fold, scope, into));
  }

  const json::Value* items_value = workbook->find("selectedItems");
  // A missing list, or one that is not an array, adds no lines and is not an error.
  if (const json::Array* items = items_value == nullptr ? nullptr : items_value->as_array(); items != nullptr) {
    const Decimal performance = decimal_or_zero(performance_text);
    // Appends, because several sides can fall on the same list: two names without "credit" both go
    // to the debits.
    auto& lines = credit ? into.sample.credits : into.sample.debits;
    lines.reserve(lines.size() + items->size());
    for (const json::Value& item : *items) {
      LEDVIK_TRY(SampleTransaction line, transaction_of(item, credit, performance));
      lines.push_back(std::move(line));
    }
  }
  return ok();
}

// Whether two sides were frozen on the one reading. Each side of a pair is
// finalised as its own snapshot, so its context names that snapshot (its id
// and fingerprint); everything else must be the same.
bool same_frozen_reading(const TrialBalanceReading& first, const TrialBalanceReading& other) {
  // Copies the other reading and gives it the first one's snapshot names, so the full comparison
  // covers every remaining field, including fields added to the record later.
  TrialBalanceReading as_first = other;
  as_first.context.snapshot_id = first.context.snapshot_id;
  as_first.context.snapshot_fingerprint = first.context.snapshot_fingerprint;
  return as_first == first;
}

// Only when every side carried a frozen trial balance.
Result<void, CommandError> check_frozen(const json::Value& packet, std::string_view paper_kind, const Sides& sides) {
  // Stricter than the earlier test in `adopt_planner_sample`, which lets a missing or non-text
  // destination through.
  const std::string* destination = text_member(&packet, "destination");
  if (destination == nullptr || *destination != paper_kind) return unreadable();
  const json::Value* codes_value = packet.find("accountCodes");
  const json::Array* codes = codes_value == nullptr ? nullptr : codes_value->as_array();
  if (codes == nullptr) return unreadable();
  std::set<std::string> folded;
  for (const json::Value& code : *codes) {
    const std::string* t = code.as_text();
    if (t == nullptr) return unreadable();
    // Two codes that fold alike are refused. "AB-12" and "ab 12" clash under the compact fold but
    // stay apart under the plain one.
    std::string f = text::fold_match_text(*t, sides.first_fold);
    if (f.empty() || !folded.insert(std::move(f)).second) return unreadable();
  }
  // There is a first reading here because the caller runs this check only when at least one side
  // was frozen.
  const TrialBalanceReading& first = sides.sample.frozen_trial_balances.front().reading;
  // Both lists go through the same fold, so differences in spelling that the fold removes do not
  // count as a different scope.
  if (core::canonical_account_codes(sides.sample.account_codes, sides.first_fold) !=
      core::canonical_account_codes(first.reading_reference.scope_account_codes, sides.first_fold)) {
    return unreadable();
  }
  // Besides matching the first reading, each one must agree with itself (context against
  // reference) and with the header and paper kind of this packet.
  for (const FrozenSide& side : sides.sample.frozen_trial_balances) {
    const TrialBalanceReading& r = side.reading;
    const auto& reference = r.reading_reference;
    if (!same_frozen_reading(first, r) || r.context.project_id != reference.project_id ||
        r.context.account_id != reference.account_id || reference.client_name != sides.sample.client_name ||
        reference.year_end != sides.sample.year_end || reference.destination != paper_kind) {
      return unreadable();
    }
  }
  return ok();
}

// `groups` must not be empty; `adopt_expense_groups` refuses an empty list before it gets here.
Result<AdoptedSample, CommandError> combine_groups(std::vector<AdoptedExpenseGroup> groups) {
  // Starts from a copy of the first group. Fields that are neither cleared nor appended to below,
  // such as the materiality figures, stay as that group had them.
  AdoptedSample combined = groups.front().handoff;
  combined.credits.clear();
  combined.debits.clear();
  combined.account_codes.clear();
  combined.frozen_trial_balances.clear();
  combined.planner_reconciliation.clear();
  combined.sample_provenance.clear();
  // Present from the start, so the combined sample has an evidence list even when no group brought
  // any.
  combined.account_evidence.emplace();
  combined.pair_id.reset();
  for (const AdoptedExpenseGroup& group : groups) {
    const AdoptedSample& g = group.handoff;
    if (g.client_name != combined.client_name || g.year_end != combined.year_end) return unreadable();
    combined.credits.insert(combined.credits.end(), g.credits.begin(), g.credits.end());
    combined.debits.insert(combined.debits.end(), g.debits.begin(), g.debits.end());
    combined.account_codes.insert(combined.account_codes.end(), g.account_codes.begin(), g.account_codes.end());
    combined.planner_reconciliation.insert(combined.planner_reconciliation.end(), g.planner_reconciliation.begin(),
                                           g.planner_reconciliation.end());
    combined.sample_provenance.insert(combined.sample_provenance.end(), g.sample_provenance.begin(),
                                      g.sample_provenance.end());
    if (g.account_evidence) {
      combined.account_evidence->insert(combined.account_evidence->end(), g.account_evidence->begin(),
                                        g.account_evidence->end());
    }
  }
  // Moved last, since the loop above still reads the groups. Frozen readings and pair ids are
  // found only in here, under their own group.
  combined.expense_groups = std::move(groups);
  return combined;
}

}  // namespace

Result<std::vector<AdoptedExpenseGroup>, CommandError> adopt_expense_groups(
    const std::vector<core::ExpenseGroupEntry>& groups, std::string_view paper_kind) {
  // This is what allows `combine_groups` to take the first group without a test.
  if (groups.empty()) return unreadable();
  std::vector<AdoptedExpenseGroup> adopted;
  adopted.reserve(groups.size());
  for (const core::ExpenseGroupEntry& group : groups) {
    const json::Value* packet = group.value.find("packet");
    if (packet == nullptr) return unreadable();
    // The embedded packet is written back to text because `adopt_planner_sample` takes bytes; each
    // group thus passes through the same strict reader and checks as a packet opened from a file.
    auto bytes = json::to_compact_text(*packet);
    if (!bytes) return unreadable();
    LEDVIK_TRY(AdoptedSample handoff, adopt_planner_sample(*bytes, true, paper_kind));
    adopted.push_back(AdoptedExpenseGroup{group.identity, std::move(handoff)});
  }
  return adopted;
}

// The order of the checks decides which refusal is given: the groups form first, then the
// signed-source check with its own code, then the plain form, and last the partial expense group.
Result<AdoptedSample, CommandError> adopt_planner_sample(std::string_view bytes, bool nested,
                                                         std::string_view paper_kind) {
  auto parsed = json::read_strict_json_value(bytes);
  if (!parsed) return unreadable();
  const json::Value& packet = *parsed;

  auto groups = core::check_expense_groups_packet(packet);
  if (!groups) return unreadable();
  if (*groups) {
    // Tested before any group is adopted, so a packet opened in the wrong window gets this refusal
    // and not one that comes from inside a group.
    if (paper_kind != operating_expenses) return unreadable();
    LEDVIK_TRY(auto adopted, adopt_expense_groups(**groups, paper_kind));
    return combine_groups(std::move(adopted));
  }

  auto signed_population = import::check_signed_sample_packet(packet);
  if (!signed_population) {
    return fail(CommandError(std::string(signed_source_unsupported_code), std::move(signed_population).error()));
  }
  std::optional<core::LegacyPopulation> legacy_population;
  if (const json::Value* legacy = packet.find("legacyAlignmentPopulation"); legacy != nullptr && !legacy->is_null()) {
    auto read = core::read_legacy_population_from_value(*legacy);
    if (!read) return unreadable();
    legacy_population = std::move(read).value();
  }

  if (!packet.is_object()) return unreadable();
  // A signed or legacy population exempts the packet from the plain schema rule.
  if (!*signed_population && !legacy_population) {
    const std::string* schema = text_member(&packet, "schema");
    if (schema == nullptr || *schema != plain_sample_schema) return unreadable();
  }
  if (const std::string* destination = text_member(&packet, "destination")) {
    // Only a text destination is compared here. A missing or numeric one passes unless
    // `check_frozen` later asks for it.
    if (*destination != paper_kind) return unreadable();
  }
  const json::Value* sides_value = packet.find("sides");
  const json::Array* sides = sides_value == nullptr ? nullptr : sides_value->as_array();
  if (sides == nullptr) return unreadable();

  // An embedded group packet carries the same marker, so `nested` must be true for it to be
  // accepted.
  if (!nested && paper_kind == operating_expenses) {
    for (const json::Value& side : *sides) {
      const std::string* project_id = text_member(member(member(&side, "workbook"), "project"), "projectId");
      if (project_id != nullptr && project_id->find(expense_group_marker) != std::string::npos) {
        return fail(CommandError(std::string(expense_partial_sample_code), std::string(expense_partial_sample_message)));
      }
    }
  }

  Sides read;
  AdoptedSample& sample = read.sample;
  if (const std::string* pair = text_member(&packet, "pairId")) sample.pair_id = *pair;
  if (const json::Value* codes = packet.find("accountCodes"); codes != nullptr && codes->is_array()) {
    for (const json::Value& code : *codes->as_array()) {
      const std::string* t = code.as_text();
      // Values that are blank or not texts are dropped silently, so [" 4200 ", "", 7] gives a
      // scope of "4200" alone.
      if (t != nullptr && !text::is_blank(*t)) sample.account_codes.emplace_back(text::trim_white_space(*t));
    }
  }
  // A copy, so the scope does not alias the sample that `read_side` is writing to.
  const std::vector<std::string> scope = sample.account_codes;

  for (const json::Value& side : *sides) {
    if (!side.is_object()) return unreadable();
    LEDVIK_TRY_VOID(read_side(side, scope, read));
  }

  if (read.sample.account_evidence) {
    // Runs in folded-code order. Moving out the accounts leaves the map's keys intact, and the
    // scope below may still need them.
    for (auto& [folded, account] : read.evidence) sample.account_evidence->push_back(std::move(account));
  }
  // First fallback for the scope: the evidence codes, in their folded form and not as the packet
  // spelled them.
  if (sample.account_codes.empty()) {
    for (const auto& [folded, account] : read.evidence) sample.account_codes.push_back(folded);
  }
  if (sample.account_codes.empty()) {
    std::set<std::string> seen;
    // Second fallback: the accounts on the items, credits before debits, trimmed and listed once
    // each. They are not folded, so two spellings of one code both stay.
    for (const auto* lines : {&sample.credits, &sample.debits}) {
      for (const SampleTransaction& line : *lines) {
        std::string code(text::trim_white_space(line.account));
        if (!code.empty() && seen.insert(code).second) sample.account_codes.push_back(std::move(code));
      }
    }
  }

  // One side without a frozen reading switches these checks off for the whole packet, though the
  // readings that were found are still kept.
  if (read.frozen > 0 && !read.unfrozen) LEDVIK_TRY_VOID(check_frozen(packet, paper_kind, read));

  if (const json::Value* codes = packet.find("samplingAccountCodes"); codes != nullptr && !codes->is_null()) {
    auto list = records::read_from_value(records::list(records::text), *codes);
    if (!list) return unreadable();
    sample.sampling_account_codes = std::move(list).value();
  }
  if (const json::Value* ppe = packet.find("ppe"); ppe != nullptr && !ppe->is_null()) {
    auto plan = records::read_record_from_value<PpeSamplePlan>(*ppe);
    if (!plan) return unreadable();
    sample.ppe = std::move(plan).value();
  }
  if (!read.header) return unreadable();
  sample.legacy_alignment_population = std::move(legacy_population);
  sample.signed_source_population = std::move(*signed_population);
  // `sample` is a reference into `read`, so without the explicit move the whole sample would be
  // copied.
  return std::move(sample);
}

}  // namespace ledvik::workpapers
