/*
 * Decides whether the working papers of an opening balance setup (mappings, explanations, closing
 * basis, movements and procedures) are consistent, answering only true or false. The checks start
 * with vocabulary, size limits and required fields; the mapping, explanation and basis checks then
 * look at source rows, but only when the paper's stored binding equals the one computed from the
 * supplied source. Explanations and movements also carry an event log, which is replayed from an
 * empty paper and must reproduce the stored decisions exactly. No state is kept between calls, and
 * the sets and maps built here hold views into the checked paper, so they must not outlive it.
 */
#include "opening_balance/storage/section_checks.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {

namespace {

// Matches the whole text exactly, case included, so an empty or differently cased value passes
// only if the list holds it.
bool in(std::string_view value, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Empty text counts as blank because all_of is true for an empty range. Besides the space, the
// range from tab to carriage return covers line feed, vertical tab and form feed; one byte outside
// these makes the text non-blank.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// A group may have rows on one side only, but not on neither. The note is required for both
// origins, including exact matches. Uniqueness of rows across groups is left to
// check_mapping_paper, which sees all the groups together.
bool check_mapping_group(const MappingGroup& g) {
  if (g.id.empty() || (g.prior_row_ids.empty() && g.client_row_ids.empty())) return false;
  if (!in(g.origin, {"exact", "manual"}) || blank(g.note)) return false;
  if (g.prior_row_ids.size() > 100'000 || g.client_row_ids.size() > 100'000) return false;
  for (const auto* ids : {&g.prior_row_ids, &g.client_row_ids})
    for (const std::string& id : *ids)
      if (id.empty()) return false;
  return true;
}

// The first row with the id settles the answer: a row that exists but is not accepted gives null,
// just like an unknown id. The result points into source.rows, so it holds only while that vector
// is unchanged. The scan is linear for each lookup.
const SourceRow* accepted_row(const PriorSource& source, std::string_view id) {
  for (const SourceRow& row : source.rows)
    if (row.id == id) return row.disposition == "accepted" ? &row : nullptr;
  return nullptr;
}

// The row's code when it was read, not generated from its name.
const std::string* read_code(const PriorSource& source, const SourceRow& row) {
  if (!row.account_code || row.account_code->empty()) return nullptr;
  // Rows whose identity rests on the name alone are listed by source row number, not by id. Their
  // code is treated as absent, so it can't support an exact mapping.
  if (source.selection.name_only_identity)
    for (const NameRow& named : source.selection.name_only_identity->rows)
      if (named.source_row_number == row.source_row_number) return nullptr;
  return &*row.account_code;
}

// A movement joins two to four distinct groups and must carry a note and a nonzero revision
// whatever its status. Only a confirmed decision needs a treatment; for the other statuses the
// treatment isn't looked at.
bool check_movement_decision(const MovementDecision& d) {
  if (d.candidate_id.empty() || d.group_ids.size() < 2 || d.group_ids.size() > 4) return false;
  std::unordered_set<std::string_view> ids;
  for (const std::string& id : d.group_ids)
    if (id.empty() || !ids.insert(id).second) return false;
  if (!in(d.status, {"confirmed", "rejected", "unconfirmed"})) return false;
  if (blank(d.note) || d.note.size() > 4'096 || d.revision == 0) return false;
  return d.status != "confirmed" || (d.treatment && in(*d.treatment, {"reclassification", "auditAdjustment"}));
}

// Works in two stages. Vocabulary and size limits hold for every response, so unfinished work can
// be stored; the sign-off rules further down apply only once a confirmation key is present.
bool check_procedure_response(const ProcedureResponse& r) {
  if (!in(r.applicability, {"applicable", "notApplicable", "undetermined"})) return false;
  if (!in(r.status, {"notStarted", "performed", "exception", "notApplicable"})) return false;
  if (r.applicability_reason.size() > 8'000 || r.note.size() > 32'000 || r.evidence_refs.size() > 100) return false;
  for (const std::string& e : r.evidence_refs)
    if (e.size() > 4'096) return false;
  if (r.preparer.size() > 8'000 || r.reviewer.size() > 8'000 || r.review_extent.size() > 8'000) return false;
  if (r.prepared_on.size() > 32 || r.reviewed_on.size() > 32) return false;
  // Without a key the response is still open, and blank names, dates or evidence are accepted.
  if (!r.confirmation_key) return true;
  if (r.confirmation_key->empty() || r.confirmation_key->size() > 16'000'000) return false;
  if (blank(r.preparer) || blank(r.prepared_on) || blank(r.reviewer) || blank(r.reviewed_on) || blank(r.review_extent))
    return false;
  // A keyed response can't be unstarted. One marked notApplicable needs matching applicability and
  // a reason, but no evidence, which is why it returns before the evidence test. A performed or
  // exception response needs at least one non-blank reference, and an exception also needs a note.
  if (r.status == "notStarted") return false;
  if (r.status == "notApplicable") return r.applicability == "notApplicable" && !blank(r.applicability_reason);
  const bool evidence = std::any_of(r.evidence_refs.begin(), r.evidence_refs.end(),
                                    [](const std::string& e) { return !blank(e); });
  if (!evidence) return false;
  return r.status != "exception" || !blank(r.note);
}

constexpr std::string_view kExplanationsV1 = "opening-balance-explanations-v1";
constexpr std::string_view kExplanationsV3 = "opening-balance-explanations-v3";
constexpr std::string_view kClosingV2 = "opening-balance-closing-basis-v2";

// Lets an unreviewed item keep an empty date; text that is present must still parse.
bool valid_or_empty_date(std::string_view text) { return text.empty() || parse_iso_date(text); }

// Lets callers compare sizes after they have dealt with the sign, as when an allocation of -300 is
// held against a difference of -500.
AmountUnits magnitude_of(AmountUnits v) { return v < 0 ? -v : v; }

// Adds without overflow of the signed 128-bit sum.
bool add_amount(AmountUnits& total, AmountUnits value) {
  // The builtin stores the wrapped result in total even when it reports overflow, so a caller must
  // drop the total once this returns false.
  return !__builtin_add_overflow(total, value, &total);
}

// Checks one decision by itself, using the paper's method to choose how amounts are parsed. Drafts
// get looser rules, and the balancing and evidence rules at the end apply to confirmed decisions
// only. Agreement between decisions is left to confirmed_members_agree, and agreement with the
// source rows to member_rows_agree.
bool check_explanation_decision(const ExplanationDecision& d, bool precise) {
  if (d.id.empty() || d.id.size() > 16'384) return false;
  if (!in(d.kind, {"reclassification", "priorYearAdjustment"}) || !in(d.origin, {"suggested", "auditorSelected"}) ||
      !in(d.status, {"confirmed", "rejected", "unconfirmed", "draft"}))
    return false;
  const bool draft = d.status == "draft";
  // A draft may have no members yet. Otherwise a reclassification needs two and a
  // priorYearAdjustment one, though confirming takes at least two in either case, because the
  // nonzero amounts must cancel to zero.
  const std::size_t least = draft ? 0 : d.kind == "reclassification" ? 2 : 1;
  if (d.members.size() > 20 || d.members.size() < least) return false;
  std::unordered_set<std::string_view> keys;
  for (const ExplanationMember& m : d.members) {
    if (m.key.empty() || m.key.size() > 4'096 || !keys.insert(m.key).second) return false;
    if (m.audited_row_ids.empty() && m.client_row_ids.empty()) return false;
    if (m.audited_row_ids.size() + m.client_row_ids.size() > 10'000) return false;
    for (const auto* ids : {&m.audited_row_ids, &m.client_row_ids})
      for (const std::string& id : *ids)
        if (id.empty()) return false;
    const auto difference = parse_amount_text(m.difference, precise);
    // A zero difference leaves nothing to explain, so only a draft may hold one.
    if (!difference || (!draft && *difference == 0)) return false;
    if (m.allocated) {
      const auto allocated = parse_amount_text(*m.allocated, precise);
      // An allocation takes part or all of the difference in the same direction. With a difference
      // of 500, an allocation of 300 or 500 passes, while 0, -300 and 600 are refused.
      if (!allocated || *allocated == 0 || (*allocated < 0) != (*difference < 0) ||
          magnitude_of(*allocated) > magnitude_of(*difference))
        return false;
    }
  }
  if ((!draft && blank(d.note)) || d.note.size() > 4'096 || d.reference.size() > 256 || d.revision == 0) return false;
  // Draft amounts are kept as typed: the values are limited in length but not parsed, and each key
  // must name a member of this decision. This has to follow the member loop, which fills the key
  // set.
  if (d.draft_amounts) {
    if (d.draft_amounts->size() > 20) return false;
    for (const auto& [key, value] : *d.draft_amounts)
      if (!keys.contains(key) || value.size() > 256) return false;
  }
  if (d.evidence && (d.evidence->reference.size() > 4'096 || d.evidence->reviewed_by.size() > 256 ||
                     d.evidence->reviewed_on.size() > 10))
    return false;
  if (d.status != "confirmed") return true;
  AmountUnits sum = 0;
  bool any_allocated = false;
  for (const ExplanationMember& m : d.members) {
    // An allocation replaces the full difference in the sum. Members with differences of 500 and
    // -300 balance if the first allocates 300: 300 - 300 = 0.
    const auto amount = parse_amount_text(m.allocated ? *m.allocated : m.difference, precise);
    if (!amount || !add_amount(sum, *amount)) return false;
    any_allocated = any_allocated || m.allocated.has_value();
  }
  if (sum != 0 || d.needs_evidence == true) return false;
  // Allocating any member, even in full, calls for evidence with a reference, a reviewer and a
  // valid review date. A decision that uses whole differences doesn't need it.
  if (any_allocated && (!d.evidence || blank(d.evidence->reference) || blank(d.evidence->reviewed_by) ||
                        !parse_iso_date(d.evidence->reviewed_on)))
    return false;
  // A prior year adjustment must also cite a reference and touch at least one member flagged as
  // income statement.
  if (d.kind == "priorYearAdjustment") {
    if (blank(d.reference)) return false;
    if (std::none_of(d.members.begin(), d.members.end(), [](const ExplanationMember& m) { return m.income_statement; }))
      return false;
  }
  return true;
}

// Ties each event action to the one status it may leave behind. Both unconfirm and discard end as
// unconfirmed. An unknown action matches nothing, so this also serves as the vocabulary check for
// explanation events.
bool event_matches_status(std::string_view action, std::string_view status) {
  if (action == "confirm") return status == "confirmed";
  if (action == "reject") return status == "rejected";
  if (action == "unconfirm" || action == "discard") return status == "unconfirmed";
  if (action == "draft") return status == "draft";
  return false;
}

// The first method has no drafts, evidence, draft amounts or partial allocations, so an event
// using any of them can't belong to a paper of that version.
bool first_method_decision(const ExplanationDecision& d) {
  if (d.status == "draft" || d.evidence || d.draft_amounts || d.needs_evidence) return false;
  return std::none_of(d.members.begin(), d.members.end(), [](const ExplanationMember& m) { return m.allocated; });
}

// Looks across decisions. Ids must be unique among all of them, but the remaining rules cover
// confirmed decisions only, so rejected, unconfirmed and draft ones may overlap freely.
bool confirmed_members_agree(const std::vector<ExplanationDecision>& decisions, bool precise) {
  std::unordered_set<std::string_view> ids;
  for (const ExplanationDecision& d : decisions)
    if (!ids.insert(d.id).second) return false;
  struct Key {
    const ExplanationMember* first;
    AmountUnits sum;
  };
  std::map<std::string_view, Key> by_key;
  std::map<std::string_view, std::string_view> row_owner;
  for (const ExplanationDecision& d : decisions) {
    if (d.status != "confirmed") continue;
    for (const ExplanationMember& m : d.members) {
      // The first confirmed use of a key becomes the reference for later ones. They must repeat
      // its difference text, row lists and income statement flag exactly, or the running sum would
      // mix unlike items.
      auto [it, fresh] = by_key.try_emplace(m.key, Key{&m, 0});
      const ExplanationMember& f = *it->second.first;
      if (!fresh && (f.difference != m.difference || f.audited_row_ids != m.audited_row_ids ||
                     f.client_row_ids != m.client_row_ids || f.income_statement != m.income_statement))
        return false;
      const auto amount = parse_amount_text(m.allocated ? *m.allocated : m.difference, precise);
      const auto difference = parse_amount_text(m.difference, precise);
      if (!amount || !difference || !add_amount(it->second.sum, *amount)) return false;
      // Several decisions may share one difference but not use more than all of it. For a
      // difference of 500, allocations of 300 and 200 pass; 300 and 300 reach 600 and fail.
      if (magnitude_of(it->second.sum) > magnitude_of(*difference)) return false;
      for (const auto* list : {&m.audited_row_ids, &m.client_row_ids})
        for (const std::string& id : *list) {
          // A row belongs to one member key. It may recur under that key in another decision, but
          // under a second key its amount would be explained twice. Ids from both sides go into
          // the same map.
          auto [owner, added] = row_owner.try_emplace(id, m.key);
          if (!added && owner->second != m.key) return false;
        }
    }
  }
  return true;
}

// The sum of the rows' amounts in the explanation's mode, or none.
std::optional<AmountUnits> rows_sum(const PriorSource& source, const std::vector<std::string>& ids, bool precise) {
  AmountUnits sum = 0;
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : ids) {
    // A repeated id would count the row's amount twice, so it voids the sum. An empty list is fine
    // and sums to zero, which lets a member have rows on one side only.
    if (!seen.insert(id).second) return std::nullopt;
    const SourceRow* row = nullptr;
    for (const SourceRow& r : source.rows)
      if (r.id == id) row = &r;
    if (row == nullptr || row->disposition != "accepted" || !row->amount) return std::nullopt;
    // Each amount is parsed at its source's own precision first. If the paper is precise and the
    // source is not, the value is then scaled up so that both sides share a unit. The opposite mix
    // never gets here, since check_explanation_paper refuses it beforehand.
    auto amount = parse_amount_text(*row->amount, source.precision_version.has_value());
    if (!amount) return std::nullopt;
    AmountUnits value = *amount;
    if (precise && !source.precision_version && __builtin_mul_overflow(value, kPreciseUnitsPerHundredth, &value))
      return std::nullopt;
    if (!add_amount(sum, value)) return std::nullopt;
  }
  return sum;
}

// Recomputes a member's difference from the source as audited minus client: audited rows of 1200
// and client rows of 700 must give 500, and client rows of 700 alone must give -700. Papers of the
// first method are only checked for accepted rows, not for amounts.
bool member_rows_agree(const ExplanationMember& m, const PriorSource& prior, const PriorSource& client, bool precise,
                       bool first_method) {
  for (const std::string& id : m.audited_row_ids)
    if (accepted_row(prior, id) == nullptr) return false;
  for (const std::string& id : m.client_row_ids)
    if (accepted_row(client, id) == nullptr) return false;
  if (first_method) return true;
  const auto audited = rows_sum(prior, m.audited_row_ids, precise);
  const auto client_sum = rows_sum(client, m.client_row_ids, precise);
  const auto difference = parse_amount_text(m.difference, precise);
  AmountUnits expected = 0;
  if (!audited || !client_sum || !difference || __builtin_sub_overflow(*audited, *client_sum, &expected)) return false;
  return expected == *difference;
}

// Takes any iterable of ids and passes an empty one.
template <class List>
bool all_accepted(const PriorSource& source, const List& ids) {
  for (const auto& id : ids)
    if (accepted_row(source, id) == nullptr) return false;
  return true;
}

// Runs in three layers: limits and vocabulary for every review, completeness rules once it is
// confirmed, then a comparison with the source rows if the binding matches. The strict flag adds a
// single rule, for closed ledgers with a reported profit.
bool check_basis_review(const BasisReview& r, const PriorSource* source, bool precise, bool strict) {
  if (r.source_binding.empty() || r.profit_portions.size() > 100'000 || r.profit_ownership.size() > 100'000)
    return false;
  const std::unordered_set<std::string_view> profit_rows(r.profit_row_ids.begin(), r.profit_row_ids.end());
  for (const auto& [row_id, portion] : r.profit_portions) {
    // A portion may only be given for a row listed as profit. Its amount can stay unparsable until
    // the review is confirmed.
    if (!profit_rows.contains(row_id) || portion.amount.size() > 128 || portion.evidence.size() > 16'384) return false;
    if (r.confirmed && (!parse_amount_text(portion.amount, precise) || blank(portion.evidence))) return false;
  }
  for (const ProfitOwnership& o : r.profit_ownership) {
    if (o.summary_row_id.size() > 4'096 || o.detail_row_ids.size() > 100'000 || o.evidence.size() > 16'384)
      return false;
    if (!r.confirmed) continue;
    if (o.summary_row_id.empty() || o.detail_row_ids.empty() || blank(o.evidence)) return false;
    // A summary can't own itself as a detail. Nor may a summary and one of its details both be
    // listed as profit rows, since the same profit would be counted twice.
    if (std::find(o.detail_row_ids.begin(), o.detail_row_ids.end(), o.summary_row_id) != o.detail_row_ids.end())
      return false;
    if (profit_rows.contains(o.summary_row_id))
      for (const std::string& d : o.detail_row_ids)
        if (profit_rows.contains(d)) return false;
  }
  if (!parse_iso_date(r.period) || !in(r.scope, {"completeLedger", "balanceSheetOnly", "subset", "unknown"}) ||
      !in(r.representation, {"detail", "ledgerControl", "none", "reportOnly"}) ||
      !in(r.basis, {"unclosed", "partlyClosed", "closed", "uncertain"}))
    return false;
  // One set spans the three lists, so a row has a single role: retained, profit or equity. The
  // size limit below therefore applies to their combined count.
  std::unordered_set<std::string_view> ids;
  for (const auto* list : {&r.retained_row_ids, &r.profit_row_ids, &r.equity_row_ids})
    for (const std::string& id : *list)
      if (id.empty() || !ids.insert(id).second) return false;
  if (ids.size() > 100'000 || r.equity_evidence.size() > 100'000 || r.account_classes.size() > 100'000) return false;
  for (const auto& [key, cls] : r.account_classes)
    if (key.empty() || !in(cls, {"incomeStatement", "retainedIncome", "otherEquity", "balanceSheet", "unknown"}))
      return false;
  if (!valid_or_empty_date(r.reviewed_on)) return false;
  if (r.report_only && (r.report_only->amount.size() > 128 || !parse_iso_date(r.report_only->period) ||
                        r.report_only->reference.size() > 4'096))
    return false;
  if (r.confirmed) {
    if (r.retained_row_ids.empty() || !r.coverage_confirmed || r.basis == "uncertain" || r.scope == "unknown") return false;
    if (blank(r.evidence) || blank(r.actor) || !parse_iso_date(r.reviewed_on)) return false;
    for (const std::string& id : r.equity_row_ids) {
      auto e = r.equity_evidence.find(id);
      if (e == r.equity_evidence.end() || blank(e->second)) return false;
    }
    // The representation fixes how many profit rows there are: none for "none" and "reportOnly",
    // at least one for "detail", exactly one for "ledgerControl". Report details are required,
    // approved and dated to the review's own period for "reportOnly", and must be absent for the
    // rest.
    const std::size_t profits = r.profit_row_ids.size();
    if (r.representation == "none" && profits != 0) return false;
    if (r.representation == "detail" && profits == 0) return false;
    if (r.representation == "ledgerControl" && profits != 1) return false;
    if (r.representation == "reportOnly") {
      const auto& ro = r.report_only;
      if (profits != 0 || !ro || !ro->approved || !parse_amount_text(ro->amount, false) || blank(ro->reference) ||
          blank(ro->rationale) || blank(ro->assurance_status) || ro->period != r.period)
        return false;
    } else if (r.report_only) {
      return false;
    }
    // A closed ledger has no separate profit rows left, which rules out detail and ledgerControl.
    // In strict mode a reported profit must then be zero as well. Reading report_only here relies
    // on the reportOnly branch above having required it.
    if (r.basis == "closed" && profits != 0) return false;
    if (strict && r.basis == "closed" && r.representation == "reportOnly" &&
        parse_amount_text(r.report_only->amount, false) != AmountUnits{0})
      return false;
  }
  // With no source, or one that has a different binding, the row ids can't be judged, so the
  // review passes on its own content. The rules below assume the review describes exactly this
  // source.
  if (source == nullptr || r.source_binding != source_binding(*source)) return true;
  // A precise source can't be reviewed under the older method, whose amounts are parsed at the
  // coarser precision.
  if (source->precision_version && !precise) return false;
  if (r.period != source->selection.balance_date) return false;
  for (const auto* list : {&r.retained_row_ids, &r.profit_row_ids, &r.equity_row_ids})
    if (!all_accepted(*source, *list)) return false;
  for (const auto& [key, cls] : r.account_classes)
    if (accepted_row(*source, key) == nullptr) return false;
  if (!r.confirmed) return true;
  for (const auto& [row_id, portion] : r.profit_portions) {
    const SourceRow* row = accepted_row(*source, row_id);
    if (row == nullptr || !row->amount) return false;
    const auto portion_amount = parse_amount_text(portion.amount, precise);
    auto row_amount = parse_amount_text(*row->amount, source->precision_version.has_value());
    if (!portion_amount || !row_amount) return false;
    AmountUnits scaled = *row_amount;
    if (precise && !source->precision_version && __builtin_mul_overflow(scaled, kPreciseUnitsPerHundredth, &scaled))
      return false;
    // A portion may be zero; otherwise it has the row's sign and stays within its amount. For a
    // row of 800, 300 passes while -300 and 900 fail. The row is scaled first when only the review
    // is precise, so the two compare in one unit.
    if (*portion_amount != 0 && ((*portion_amount < 0) != (scaled < 0) || magnitude_of(*portion_amount) > magnitude_of(scaled)))
      return false;
  }
  // Across all ownership entries a summary row appears once and a detail row belongs to one
  // summary only, so no detail is claimed twice.
  std::unordered_set<std::string_view> summaries, details;
  for (const ProfitOwnership& o : r.profit_ownership) {
    if (accepted_row(*source, o.summary_row_id) == nullptr || !summaries.insert(o.summary_row_id).second) return false;
    for (const std::string& d : o.detail_row_ids)
      if (accepted_row(*source, d) == nullptr || !details.insert(d).second) return false;
  }
  return true;
}

// A paper may still refer to a source that has since been replaced, so the history counts as well
// as the current source.
bool binding_known(std::string_view binding, const std::optional<PriorSource>& current,
                   const std::vector<PriorSource>& history) {
  if (current && source_binding(*current) == binding) return true;
  return std::any_of(history.begin(), history.end(),
                     [&](const PriorSource& s) { return source_binding(s) == binding; });
}

}  // namespace

// Checks groups and events by themselves, then rows against the two sources if both are given and
// both bindings match. Null sources limit the check to the paper's own content.
bool check_mapping_paper(const MappingPaper& m, const PriorSource* prior, const PriorSource* client) {
  if (m.prior_binding.empty() || m.client_binding.empty()) return false;
  if (m.groups.size() > 100'000 || m.events.size() > 200'000) return false;
  for (const MappingGroup& g : m.groups)
    if (!check_mapping_group(g)) return false;
  for (std::size_t i = 0; i < m.events.size(); ++i) {
    const MappingEvent& e = m.events[i];
    if (e.revision < 1 || e.revision > m.revision || !in(e.action, {"group", "unmap"})) return false;
    // Event revisions run 1, 2, 3 without gaps, and the paper's revision equals the number of
    // events: three events mean revision 3.
    if (!check_mapping_group(e.group) || e.revision != i + 1) return false;
  }
  if (m.events.size() != m.revision) return false;
  // Each side has its own set, so a row is in at most one group per side while the same id text
  // may occur on both sides.
  std::unordered_set<std::string_view> ids, prior_ids, client_ids;
  for (const MappingGroup& g : m.groups) {
    if (!ids.insert(g.id).second) return false;
    for (const std::string& id : g.prior_row_ids)
      if (!prior_ids.insert(id).second) return false;
    for (const std::string& id : g.client_row_ids)
      if (!client_ids.insert(id).second) return false;
  }
  if (prior == nullptr || client == nullptr) return true;
  // If either source differs from the one mapped, the row ids refer to other data and are not
  // looked up.
  if (m.prior_binding != source_binding(*prior) || m.client_binding != source_binding(*client)) return true;
  for (const MappingGroup& g : m.groups) {
    for (const std::string& id : g.prior_row_ids)
      if (accepted_row(*prior, id) == nullptr) return false;
    for (const std::string& id : g.client_row_ids)
      if (accepted_row(*client, id) == nullptr) return false;
    if (g.origin != "exact") continue;
    // An exact match pairs one row with one row, and both must carry the same code as read from
    // the source. Manual groups skip this. The lookups below can't return null, because both rows
    // were found accepted just above.
    if (g.prior_row_ids.size() != 1 || g.client_row_ids.size() != 1) return false;
    const SourceRow* p = accepted_row(*prior, g.prior_row_ids[0]);
    const SourceRow* c = accepted_row(*client, g.client_row_ids[0]);
    const std::string* pc = read_code(*prior, *p);
    const std::string* cc = read_code(*client, *c);
    if (pc == nullptr || cc == nullptr || *pc != *cc) return false;
  }
  return true;
}

// Checks stored decisions and logged events separately, then confirmed decisions against each
// other, then members against the sources when both bindings match. Finally the log is replayed to
// prove that it leads to the stored decisions.
bool check_explanation_paper(const ExplanationPaper& e, const PriorSource* prior, const PriorSource* client) {
  if (!in(e.method_version, {kExplanationsV1, "opening-balance-explanations-v2", kExplanationsV3})) return false;
  const bool precise = e.method_version == kExplanationsV3;
  const bool first_method = e.method_version == kExplanationsV1;
  if (e.prior_binding.empty() || e.client_binding.empty()) return false;
  if (e.decisions.size() > 10'000 || e.events.size() > 20'000 || e.events.size() != e.revision) return false;
  for (const ExplanationDecision& d : e.decisions)
    if (!check_explanation_decision(d, precise) || d.revision > e.events.size()) return false;
  for (std::size_t i = 0; i < e.events.size(); ++i) {
    const ExplanationEvent& event = e.events[i];
    // An event and the decision it records carry the same revision, equal to the event's place in
    // the log counted from 1. This shows which event produced a stored decision.
    if (event.revision != i + 1 || event.decision.revision != event.revision) return false;
    if (!check_explanation_decision(event.decision, precise)) return false;
    if (!event_matches_status(event.action, event.decision.status)) return false;
    if (first_method && !first_method_decision(event.decision)) return false;
  }
  if (!confirmed_members_agree(e.decisions, precise)) return false;
  if (prior != nullptr && client != nullptr && e.prior_binding == source_binding(*prior) &&
      e.client_binding == source_binding(*client)) {
    if ((prior->precision_version || client->precision_version) && !precise) return false;
    for (const ExplanationDecision& d : e.decisions)
      for (const ExplanationMember& m : d.members)
        if (!member_rows_agree(m, *prior, *client, precise, first_method)) return false;
  }
  // The replay starts at the first method version because explanation_extends lets that one move
  // to any later version.
  ExplanationPaper empty;
  empty.method_version = std::string(kExplanationsV1);
  empty.prior_binding = e.prior_binding;
  empty.client_binding = e.client_binding;
  return explanation_extends(e, empty);
}

// Tests whether the newer paper is the earlier one plus appended events: same bindings, an
// unchanged start of the log, and decisions that follow from replaying the added events. It
// doesn't validate the decisions themselves; check_explanation_paper does that.
bool explanation_extends(const ExplanationPaper& newer, const ExplanationPaper& earlier) {
  if (newer.prior_binding != earlier.prior_binding || newer.client_binding != earlier.client_binding) return false;
  // This size test must come before the comparison below, which reads as many newer events as
  // there are earlier ones.
  if (newer.events.size() < earlier.events.size()) return false;
  if (!std::equal(earlier.events.begin(), earlier.events.end(), newer.events.begin())) return false;
  // Takes the version from the last character, so a text ending in "v3" gives 3. A paper may keep
  // its method or move up, from 1 to 2 or 3 and from 2 to 3, but never back.
  const auto method = [](std::string_view v) { return v.empty() ? 0 : v.back() - '0'; };
  const int before = method(earlier.method_version);
  const int after = method(newer.method_version);
  if ((before >= 2 && after == 1) || (before == 3 && after != 3)) return false;
  const std::uint64_t appended = newer.events.size() - earlier.events.size();
  if (newer.revision != earlier.revision + appended) return false;
  std::vector<ExplanationDecision> decisions = earlier.decisions;
  for (std::size_t i = earlier.events.size(); i < newer.events.size(); ++i) {
    const ExplanationEvent& e = newer.events[i];
    auto existing = std::find_if(decisions.begin(), decisions.end(),
                                 [&](const ExplanationDecision& d) { return d.id == e.decision.id; });
    const bool found = existing != decisions.end();
    const bool confirmed = found && existing->status == "confirmed";
    // A confirmed decision is locked: the only event it accepts is unconfirm, and unconfirm is
    // accepted by nothing else. Changing one therefore takes two events, such as unconfirm and
    // then draft.
    if (e.action == "unconfirm") {
      if (!confirmed) return false;
    } else if (confirmed) {
      return false;
    }
    if (e.action == "discard" && !(found && existing->status == "draft")) return false;
    // The replaced decision is removed and the new one goes to the end, so the list is ordered by
    // latest event. Events for A, B and A again give B, A, and the final comparison depends on
    // that order.
    if (found) decisions.erase(existing);
    decisions.push_back(e.decision);
  }
  return decisions == newer.decisions;
}

// Both basis reviews are checked on every call, confirmed or not. Figures and dates of the closing
// itself may stay incomplete until a confirmation key is set.
bool check_closing_paper(const ClosingPaper& c, const PriorSource* prior, const PriorSource* client, bool strict) {
  if (!in(c.method_version, {"opening-balance-closing-basis-v1", kClosingV2}) || c.revision == 0) return false;
  const bool precise = c.method_version == kClosingV2;
  if (!check_basis_review(c.prior_review, prior, precise, strict)) return false;
  if (!check_basis_review(c.client_review, client, precise, strict)) return false;
  const AfsInput& afs = c.afs;
  if (!in(afs.polarity, {"debit", "credit"}) || !in(afs.units, {"whole", "thousands"}) ||
      !in(afs.precision, {"whole", "cents"}) || afs.magnitude.size() > 128)
    return false;
  if (!afs.period.empty() && !parse_iso_date(afs.period)) return false;
  if (c.manual_profit && (c.manual_profit->amount.size() > 128 || !parse_iso_date(c.manual_profit->period) ||
                          c.manual_profit->reference.size() > 4'096))
    return false;
  if (c.note.size() > 16'384) return false;
  if (!c.confirmation_key) return true;
  if (c.confirmation_key->empty() || c.confirmation_key->size() > 16'000'000) return false;
  // The closing can't be confirmed ahead of its parts: both reviews must already be confirmed.
  if (!c.prior_review.confirmed || !c.client_review.confirmed || blank(c.confirmed_by) ||
      !parse_iso_date(c.confirmed_on))
    return false;
  const auto magnitude = parse_amount_text(afs.magnitude, false);
  // The magnitude carries no sign, as the polarity is a separate field, so a negative value is
  // refused. The statements must cover the same period as the prior review.
  if (!magnitude || *magnitude < 0 || afs.period != c.prior_review.period) return false;
  if (blank(afs.currency) || blank(afs.version) || blank(afs.reference) || !afs.version_confirmed) return false;
  if (c.manual_profit && (!parse_amount_text(c.manual_profit->amount, false) || blank(c.manual_profit->reference)))
    return false;
  for (const BasisReview* review : {&c.prior_review, &c.client_review})
    if (review->report_only && review->report_only->approved && !parse_amount_text(review->report_only->amount, false))
      return false;
  return true;
}

bool check_closing_bindings(const ClosingPaper& closing, const SetupPaper& paper) {
  return binding_known(closing.prior_review.source_binding, paper.prior_source, paper.prior_source_history) &&
         binding_known(closing.client_review.source_binding, paper.client_source, paper.client_source_history);
}

// Unlike explanations, movements are not compared with source rows here; the binding only has to
// be present and within its size limit.
bool check_movement_paper(const MovementPaper& m) {
  if (m.method_version != "opening-balance-movements-v1") return false;
  if (m.binding.empty() || m.binding.size() > 16'000'000) return false;
  if (m.decisions.size() > 10'000 || m.events.size() > 20'000 || m.events.size() != m.revision) return false;
  for (const MovementDecision& d : m.decisions)
    if (!check_movement_decision(d) || d.revision > m.events.size()) return false;
  for (std::size_t i = 0; i < m.events.size(); ++i) {
    const MovementEvent& e = m.events[i];
    if (e.revision != i + 1 || e.decision.revision != e.revision) return false;
    if (!in(e.action, {"confirm", "reject", "unconfirm"}) || !check_movement_decision(e.decision)) return false;
    // Each action leaves exactly one status, so the logged decision must already show the result
    // of its own event.
    const std::string_view wanted = e.action == "confirm" ? "confirmed" : e.action == "reject" ? "rejected" : "unconfirmed";
    if (e.decision.status != wanted) return false;
  }
  // There is one decision per candidate, and a group may be used by one confirmed decision only.
  // Rejected and unconfirmed decisions may name the same groups.
  std::unordered_set<std::string_view> candidates, confirmed_groups;
  for (const MovementDecision& d : m.decisions) {
    if (!candidates.insert(d.candidate_id).second) return false;
    if (d.status == "confirmed")
      for (const std::string& g : d.group_ids)
        if (!confirmed_groups.insert(g).second) return false;
  }
  MovementPaper empty;
  empty.method_version = m.method_version;
  empty.binding = m.binding;
  return movement_extends(m, empty);
}

// Replays appended events as explanation_extends does, with looser locking: a confirmed movement
// may be confirmed again, for instance with another treatment, but must be unconfirmed before it
// can be rejected. Replaced decisions again move to the end of the list.
bool movement_extends(const MovementPaper& newer, const MovementPaper& earlier) {
  if (newer.binding != earlier.binding || newer.events.size() < earlier.events.size()) return false;
  if (!std::equal(earlier.events.begin(), earlier.events.end(), newer.events.begin())) return false;
  const std::uint64_t appended = newer.events.size() - earlier.events.size();
  if (newer.revision != earlier.revision + appended) return false;
  std::vector<MovementDecision> decisions = earlier.decisions;
  for (std::size_t i = earlier.events.size(); i < newer.events.size(); ++i) {
    const MovementEvent& e = newer.events[i];
    auto existing = std::find_if(decisions.begin(), decisions.end(), [&](const MovementDecision& d) {
      return d.candidate_id == e.decision.candidate_id;
    });
    const bool confirmed = existing != decisions.end() && existing->status == "confirmed";
    if (e.action == "unconfirm" && !confirmed) return false;
    if (e.action == "reject" && confirmed) return false;
    if (existing != decisions.end()) decisions.erase(existing);
    decisions.push_back(e.decision);
  }
  return decisions == newer.decisions;
}

// Checks the fixed set of responses, the overall conclusion and any added procedures. A conclusion
// other than draft needs text, actor, date and a confirmation key.
bool check_procedure_paper(const ProcedurePaper& p) {
  if (p.method_version != "opening-balance-method-proposed-v1" ||
      p.approval_state != "pending-ostrel-methodology-approval")
    return false;
  if (p.responses.size() != 26 || p.additional.size() > 100) return false;
  const ProcedureConclusion& c = p.conclusion;
  if (!in(c.status, {"draft", "confirmedNoExceptions", "confirmedWithExceptions"})) return false;
  if (c.text.size() > 32'000 || c.actor.size() > 512 || c.date.size() > 32) return false;
  if (c.confirmation_key && (c.confirmation_key->empty() || c.confirmation_key->size() > 16'000'000)) return false;
  if (c.status != "draft" && (blank(c.text) || blank(c.actor) || blank(c.date) || !c.confirmation_key)) return false;
  int expected = 1;
  for (const auto& [key, response] : p.responses) {
    // Keys must come in sequence from M01 to M26 with a padded digit: 9 gives "M09" and 10 gives
    // "M10". Together with the count of 26 this leaves no gap and no extra key, and each response
    // must repeat its own key as id.
    const std::string want = std::string("M") + (expected < 10 ? "0" : "") + std::to_string(expected);
    if (key != want || response.id != key || !check_procedure_response(response)) return false;
    ++expected;
  }
  std::unordered_set<std::string_view> ids;
  for (const AdditionalProcedure& a : p.additional) {
    const std::string& id = a.response.id;
    // An added procedure's id is X followed by at least two digits: "X01" passes and "X1" is too
    // short.
    if (id.size() < 3 || id.front() != 'X') return false;
    std::uint64_t number = 0;
    for (std::size_t i = 1; i < id.size(); ++i) {
      if (id[i] < '0' || id[i] > '9') return false;
      number = number * 10 + static_cast<std::uint64_t>(id[i] - '0');
      // Testing the limit after each digit keeps the 64-bit number from overflowing however long
      // the id is. "X4294967295" is the largest value accepted.
      if (number > 0xFFFF'FFFFULL) return false;
    }
    if (!ids.insert(id).second || blank(a.action) || a.action.size() > 8'000) return false;
    if (!check_procedure_response(a.response)) return false;
  }
  return true;
}

}  // namespace ledvik::engagement_setup::opening_balance
