/*
 * Judges whether a whole set-up paper holds together. validate_setup_paper takes the version gates
 * first, then the journal reviews, the identity and dates, the prior and client sides with their
 * histories, and last the sections that rest on both sides. A current section is checked against
 * the paper's own sources, while entries in the section histories are given null sources and so
 * are not held to the rows of today's. The helpers keep no state and change nothing in the paper;
 * they pass plain pointers into it that need to last no longer than the call.
 */
#include "opening_balance/storage/setup_validation.hpp"

#include <unordered_set>

#include "ledvik/core/date/date.hpp"
#include "opening_balance/source/snapshot_validation.hpp"
#include "opening_balance/source/value_readers.hpp"
#include "opening_balance/storage/section_checks.hpp"

namespace ledvik::engagement_setup::opening_balance {

namespace {

// Method marks that tie a paper's sections to its schema version. Schema 1 takes explanations_v1
// alone, and explanations_v3 and closing_v2 are refused below schema 3. Any other explanation mark
// passes the gates of schema 2 and is left to check_explanation_paper.
constexpr std::string_view explanations_v1 = "opening-balance-explanations-v1";
constexpr std::string_view explanations_v3 = "opening-balance-explanations-v3";
constexpr std::string_view closing_v2 = "opening-balance-closing-basis-v2";

bool is_among(std::string_view value, std::initializer_list<std::string_view> allowed) {
  for (std::string_view a : allowed)
    if (value == a) return true;
  return false;
}

bool date_or_empty(std::string_view text) { return text.empty() || parse_iso_date(text); }

// A journal review's amount: one leading "+" may stand before the digits.
bool journal_amount(std::string_view text, bool precise) {
  // "+12" is read as "12", while "+", "++5" and "+-5" are refused, so the sign cannot be doubled.
  // Text without a plus, such as "-5", goes whole to parse_amount_text.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  }
  return parse_amount_text(text, precise).has_value();
}

// Checks a destination's shape, and also its row when it points into the current client source. If
// it is bound to another source, or no client source is given, a non-empty row id is enough.
// client_binding is read only when client_source is not null, so the two must be passed together.
bool check_destination(const Destination& d, const PriorSource* client_source, const std::string* client_binding) {
  if (d.source_binding.empty() || d.row_id.empty()) return false;
  if (d.evidence.size() > 16'384 || d.reviewed_by.size() > 4'096 || !date_or_empty(d.reviewed_on)) return false;
  if (client_source != nullptr && d.source_binding == *client_binding) {
    // The first row with this id decides: it must be accepted, and an id found in no row is
    // refused after the loop.
    for (const SourceRow& row : client_source->rows)
      if (row.id == d.row_id) return row.disposition == "accepted";
    return false;
  }
  return true;
}

// Applies the limits of one map of reviews and then checks each review in it. An empty map passes;
// an empty key does not.
bool check_review_map(const JournalReviews& reviews, const PriorSource* client_source) {
  if (reviews.size() > journal_review_limit) return false;
  for (const auto& [key, review] : reviews) {
    if (key.empty() || key.size() > 4'096) return false;
    if (!check_journal_review(review, client_source)) return false;
  }
  return true;
}

// A template because it serves both the sources and the review drafts. An absent snapshot counts
// as having no precision.
template <class Snapshot>
bool has_precision(const std::optional<Snapshot>& s) {
  return s && s->precision_version.has_value();
}

bool history_precision(const std::vector<PriorSource>& history) {
  for (const PriorSource& s : history)
    if (s.precision_version) return true;
  return false;
}

bool reviews_have_precision(const JournalReviews& reviews) {
  for (const auto& [key, review] : reviews)
    if (review.precision_version) return true;
  return false;
}

// Looks at both reviews of a closing, the prior and the client one, as a portion or ownership
// entry in either is enough to bar the closing from schema 1.
bool closing_has_profit_detail(const ClosingPaper& c) {
  return !c.prior_review.profit_portions.empty() || !c.prior_review.profit_ownership.empty() ||
         !c.client_review.profit_portions.empty() || !c.client_review.profit_ownership.empty();
}

// Refuses content that is newer than the paper's schema version. Version 3 may hold everything
// tested here, version 2 no precision marks, explanations_v3 or closing_v2, and version 1 also no
// journal reviews or profit detail. Histories are searched as well as current values, so an old
// entry cannot carry newer content into an older schema. A new field that needs a later schema has
// to be tested here in both places.
bool version_gates(const SetupPaper& p) {
  if (p.schema_version == 3) return p.journal_reviews.size() <= journal_review_limit;
  if (has_precision(p.prior_source) || has_precision(p.client_source) || has_precision(p.prior_review_draft) ||
      has_precision(p.client_review_draft) || history_precision(p.prior_source_history) ||
      history_precision(p.client_source_history))
    return false;
  if (reviews_have_precision(p.journal_reviews)) return false;
  for (const JournalReviews& h : p.journal_review_history)
    if (reviews_have_precision(h)) return false;
  if (p.explanation && p.explanation->method_version == explanations_v3) return false;
  for (const ExplanationPaper& e : p.explanation_history)
    if (e.method_version == explanations_v3) return false;
  if (p.closing && p.closing->method_version == closing_v2) return false;
  for (const ClosingPaper& c : p.closing_history)
    if (c.method_version == closing_v2) return false;
  if (p.schema_version == 1) {
    if (!p.journal_reviews.empty() || !p.journal_review_history.empty()) return false;
    if (p.closing && closing_has_profit_detail(*p.closing)) return false;
    for (const ClosingPaper& c : p.closing_history)
      if (closing_has_profit_detail(c)) return false;
    return true;
  }
  return p.journal_reviews.size() <= journal_review_limit;
}

// What the snapshot and draft validators are told to expect of one side of the paper. Keeping it
// in one value means that the current source, its history and its draft are held to the same role,
// status, provider and strictness.
struct Side {
  std::string_view role;
  std::string_view audit_status;
  std::string_view provider;
  bool strict;
};
constexpr Side prior_side{"priorAuditedClosing", "audited", "caseware", false};
constexpr Side client_side{"clientOpeningComparative", "unaudited", "client", true};

// Checks the kept sources of one side, oldest first, against the side's expectations and the order
// of their revisions.
bool check_source_history(const std::vector<PriorSource>& history, const std::optional<PriorSource>& current,
                          const Side& side) {
  if (history.size() > source_history_limit) return false;
  for (std::size_t i = 0; i < history.size(); ++i) {
    const PriorSource& entry = history[i];
    // Each entry is judged by its own balance date and not by the paper's prior closing date, so a
    // kept source remains valid after that date changes.
    if (!validate_source_snapshot(entry, entry.selection.balance_date, side.role, side.audit_status, side.provider,
                                  side.strict))
      return false;
    // Revisions must rise strictly but may skip numbers: 1, 2, 5 passes and 1, 2, 2 does not.
    if (i > 0 && history[i - 1].source_revision >= entry.source_revision) return false;
  }
  // The current source must be newer than the last kept one. With the order above, that makes it
  // newer than the whole history.
  if (current && !history.empty() && history.back().source_revision >= current->source_revision) return false;
  return true;
}

// The same strict order for sections that carry a revision. A history of 1 and 3 allows a current
// revision of 4 but not 3; with no current section, only the history's own order counts.
template <class T>
bool revisions_rise(const std::vector<T>& history, const std::optional<T>& current) {
  for (std::size_t i = 1; i < history.size(); ++i)
    if (history[i - 1].revision >= history[i].revision) return false;
  return !(current && !history.empty() && history.back().revision >= current->revision);
}

}  // namespace

// A year end of 2025-06-30 gives 2024-06-30, and 2025-02-28 gives 2024-02-29, because the end of
// February is kept as the end of February.
std::optional<std::string> derive_prior_closing_date(std::string_view year_end) {
  if (!parse_iso_date(year_end)) return std::nullopt;
  const std::optional<Date> end = parse_iso(year_end);
  if (!end || end->year() < 1901) return std::nullopt;
  const std::optional<Date> prior = prior_year_end(*end);
  if (!prior) return std::nullopt;
  return prior->to_iso();
}

namespace {

// The prior closing date a paper without an override may hold: the derived
// one, or the same month a year before with the day clamped, which papers
// saved by earlier versions hold for a year end on the last day of February.
bool derived_prior_closing_date(std::string_view year_end, const std::string& prior_closing_date) {
  // An empty optional is not equal to any string, so a year end that gives no date fails this test
  // and goes on to the one below.
  if (prior_closing_date == derive_prior_closing_date(year_end)) return true;
  const std::optional<Date> end = parse_iso(year_end);
  if (!end || end->year() < 1901) return false;
  // For the year end 2025-02-28 this gives 2024-02-28, while the derived date is 2024-02-29;
  // either may stand in the paper.
  const std::optional<Date> clamped = end->add_months(-12);
  return clamped && clamped->to_iso() == prior_closing_date;
}

}  // namespace

bool check_journal_review(const JournalReview& review, const PriorSource* client_source) {
  // The precision version is either absent or 1. Its mere presence makes the amounts below be read
  // as precise.
  if (review.precision_version && *review.precision_version != 1) return false;
  const bool precise = review.precision_version.has_value();
  if (!is_among(review.units, {"whole", "thousands", "unknown"})) return false;
  if (review.currency.size() > 64 || review.basis_evidence.size() > 16'384) return false;
  if (review.destinations.size() > 100'000) return false;
  if (review.prior_binding && review.prior_binding->size() > 4'096) return false;
  if (review.explanation_key && review.explanation_key->size() > 16'000'000) return false;
  // Worked out once for the review and compared with every destination. Without a client source it
  // stays empty and check_destination does not read it.
  const std::string binding = client_source != nullptr ? source_binding(*client_source) : std::string();
  if (review.retained_destination && !check_destination(*review.retained_destination, client_source, &binding))
    return false;
  for (const auto& [key, destination] : review.destinations)
    if (!check_destination(destination, client_source, &binding)) return false;
  // The adjustment is optional, and the remaining rules concern nothing else.
  if (!review.adjustment) return true;
  const Adjustment& a = *review.adjustment;
  if (a.split) {
    const Split& s = *a.split;
    if (s.id.size() > 4'096 || s.part_id.size() > 4'096 || s.evidence.size() > 16'384) return false;
    if (s.supported_totals.size() > 100'000) return false;
    for (const auto& [key, total] : s.supported_totals) {
      if (key.size() > 4'096 || total.size() > 128) return false;
      // An empty total is allowed as not filled in; text that is present must be a readable
      // amount.
      if (!total.empty() && !journal_amount(total, precise)) return false;
    }
  }
  if (a.prior_journal_id.size() > 4'096 || a.evidence.size() > 16'384 || a.reviewed_by.size() > 4'096) return false;
  if (a.portions.size() > 100'000 || !date_or_empty(a.reviewed_on)) return false;
  // Declared outside the loop so that an id is unique across all portions of the adjustment, not
  // just within one. The views point into the review's own strings, which outlive the set. An
  // empty id counts too, so two items without an id are refused.
  std::unordered_set<std::string_view> processed_ids;
  for (const auto& [key, portion] : a.portions) {
    if (key.empty() || key.size() > 4'096) return false;
    if (portion.supported.size() > 128 || portion.remaining.size() > 128) return false;
    if (portion.processed.size() > 100'000) return false;
    if (!portion.supported.empty() && !journal_amount(portion.supported, precise)) return false;
    if (!portion.remaining.empty() && !journal_amount(portion.remaining, precise)) return false;
    for (const Processed& item : portion.processed) {
      if (item.id.size() > 4'096 || item.amount.size() > 128 || item.evidence.size() > 16'384) return false;
      if (!processed_ids.insert(item.id).second) return false;
      if (!item.amount.empty() && !journal_amount(item.amount, precise)) return false;
    }
  }
  return true;
}

// The order matters where a later rule builds on an earlier one: the year end must be valid before
// dates are compared with it.
bool validate_setup_paper(const SetupPaper& p, std::string_view client_name, std::string_view year_end) {
  // 1, 2: the schema and what each version may hold.
  if (p.schema_version < 1 || p.schema_version > 3) return false;
  if (!version_gates(p)) return false;
  // 3: journal reviews.
  if (p.schema_version >= 2) {
    // The client source has not had its own snapshot check yet at this point; that follows further
    // down, and the paper must pass both.
    const PriorSource* client = p.client_source ? &*p.client_source : nullptr;
    if (!check_review_map(p.journal_reviews, client)) return false;
    if (p.journal_review_history.size() > journal_review_history_limit) return false;
    // Kept reviews get no client source, so their destinations are checked for shape and not
    // against the current rows.
    for (const JournalReviews& h : p.journal_review_history)
      if (!check_review_map(h, nullptr)) return false;
  }
  // 5: the first explanation method alone in version 1.
  if (p.schema_version == 1) {
    if (p.explanation && p.explanation->method_version != explanations_v1) return false;
    for (const ExplanationPaper& e : p.explanation_history)
      if (e.method_version != explanations_v1) return false;
  }
  // 6 to 9: identity, dates, override, vocabularies.
  if (p.client_name != client_name || p.year_end != year_end || !parse_iso_date(p.year_end)) return false;
  // ISO dates sort as text in date order, so a plain string comparison finds that 2024-06-30 lies
  // before 2025-06-30.
  if (!p.prior_closing_date.empty() && (!parse_iso_date(p.prior_closing_date) || p.prior_closing_date >= p.year_end))
    return false;
  // With the override off, the date must be one that the year end gives, so an empty date fails
  // here. With it on, any valid earlier date will do, but there must be one.
  if (p.prior_year_end_override == false && !derived_prior_closing_date(p.year_end, p.prior_closing_date)) return false;
  if (p.prior_year_end_override == true && p.prior_closing_date.empty()) return false;
  if (!is_among(p.engagement_type, {"", "initial", "continuing"}) || !is_among(p.prior_audit_status, {"", "audited", "unaudited"}) ||
      !is_among(p.provider, {"", "caseware"}) || !is_among(p.comparative_basis, {"", "as-reported", "restated", "unknown"}))
    return false;
  if (!p.provider.empty() && p.prior_audit_status != "audited") return false;
  // 10 to 12: the prior side.
  const bool prior_envelope = p.year_end_confirmed && p.prior_audit_status == "audited" && p.provider == "caseware" &&
                              !p.prior_closing_date.empty();
  if (p.prior_source &&
      (!prior_envelope || !validate_source_snapshot(*p.prior_source, p.prior_closing_date, prior_side.role,
                                                    prior_side.audit_status, prior_side.provider, prior_side.strict)))
    return false;
  // Kept sources do not depend on those answers, so a history may remain when the current source
  // is gone.
  if (!check_source_history(p.prior_source_history, p.prior_source, prior_side)) return false;
  if (p.prior_review_draft &&
      (!prior_envelope || !validate_review_draft(*p.prior_review_draft, p.prior_closing_date, prior_side.role,
                                                 prior_side.audit_status, prior_side.provider, prior_side.strict)))
    return false;
  // 13 to 15: the client side.
  const bool client_envelope = p.year_end_confirmed && !p.prior_closing_date.empty();
  if (p.client_source &&
      (!client_envelope ||
       !validate_source_snapshot(*p.client_source, p.prior_closing_date, client_side.role, client_side.audit_status,
                                 client_side.provider, client_side.strict)))
    return false;
  if (!check_source_history(p.client_source_history, p.client_source, client_side)) return false;
  if (p.client_review_draft &&
      (!client_envelope ||
       !validate_review_draft(*p.client_review_draft, p.prior_closing_date, client_side.role,
                              client_side.audit_status, client_side.provider, client_side.strict)))
    return false;
  // 16 to 20: the sections.
  const PriorSource* prior = p.prior_source ? &*p.prior_source : nullptr;
  const PriorSource* client = p.client_source ? &*p.client_source : nullptr;
  // A current mapping, explanation or closing compares the two sides, so it cannot stand with one
  // source missing.
  const bool both = prior != nullptr && client != nullptr;
  if (p.mapping && (!both || !check_mapping_paper(*p.mapping, prior, client))) return false;
  if (p.mapping_history.size() > source_history_limit) return false;
  for (const MappingPaper& m : p.mapping_history)
    if (!check_mapping_paper(m, nullptr, nullptr)) return false;
  if (p.explanation && (!both || !check_explanation_paper(*p.explanation, prior, client))) return false;
  if (p.explanation_history.size() > source_history_limit) return false;
  for (const ExplanationPaper& e : p.explanation_history)
    if (!check_explanation_paper(e, nullptr, nullptr)) return false;
  // A closing also rests on the mapping. Its bindings are checked against the whole paper, and
  // those of the kept closings below are too.
  if (p.closing && (!both || !p.mapping || !check_closing_paper(*p.closing, prior, client, false) ||
                    !check_closing_bindings(*p.closing, p)))
    return false;
  if (p.closing_history.size() > event_history_limit) return false;
  for (const ClosingPaper& c : p.closing_history)
    if (!check_closing_paper(c, nullptr, nullptr, false) || !check_closing_bindings(c, p)) return false;
  if (!revisions_rise(p.closing_history, p.closing)) return false;
  // Movement is the last link of the chain: it needs the closing, which needs the mapping, which
  // needs both sources.
  if (p.movement && (!p.mapping || !p.closing || !check_movement_paper(*p.movement))) return false;
  if (p.movement_history.size() > source_history_limit) return false;
  for (const MovementPaper& m : p.movement_history)
    if (!check_movement_paper(m)) return false;
  // The procedure section depends on no other section here and may stand in a paper without
  // sources.
  if (p.procedure && !check_procedure_paper(*p.procedure)) return false;
  if (p.procedure_history.size() > event_history_limit) return false;
  for (const ProcedurePaper& pr : p.procedure_history)
    if (!check_procedure_paper(pr)) return false;
  return revisions_rise(p.procedure_history, p.procedure);
}

}  // namespace ledvik::engagement_setup::opening_balance
