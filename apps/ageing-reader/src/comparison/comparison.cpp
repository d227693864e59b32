/*
 * Compares two ageing reports of one entity, held as JSON, and separately lists the balances of
 * one report that run against the expected direction. compare_reports checks its options, collects
 * the issues that concern the whole report, groups each report's records into parties by account
 * code, and writes one entry for each code found. review_balances uses the same grouping on a
 * single report. document_continuity and name_review_candidates read the records again by
 * themselves; their results stand beside the account entries and do not change them. Doubt about
 * the data is written into the result as reasons, flags or issues, while unusable options refuse
 * the call.
 */
#include "comparison/comparison.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::ageing {

namespace {

using json::Array;
using json::Object;
using json::Value;

// ---- Reading fields ------------------------------------------------------------

const Value kNull;

// A missing name and a stored null look the same to the caller, which lets lookups nest. The
// result points into `value` or at kNull, so `value` must outlive it.
const Value& field(const Value& value, std::string_view name) {
  const Value* found = value.find(name);
  return found == nullptr ? kNull : *found;
}

std::optional<std::string> text_of(const Value& value, std::string_view name) {
  const std::string* text = field(value, name).as_text();
  if (text == nullptr) return std::nullopt;
  return *text;
}

// Missing text, a value that is not text, and text of nothing but white space all count as blank
// here.
bool blank(const std::optional<std::string>& text) { return !text || text::is_blank(*text); }

// A reading without a list of records is treated as one with no records.
const Array& records_of(const Value& reading) {
  static const Array kEmpty;
  const Array* records = field(reading, "records").as_array();
  return records == nullptr ? kEmpty : *records;
}

// Amounts are read from text. One stored as a JSON number gives no value, and for a total that
// means a missing balance.
std::optional<ExactDecimal> decimal_of(const Value& value, std::string_view name) {
  const auto text = text_of(value, name);
  if (!text) return std::nullopt;
  return ExactDecimal::parse(*text);
}

ExactDecimal zero() { return ExactDecimal::from_integer(0); }

// Gives no value both for null and for anything other than +1 or -1. Callers test is_null
// themselves to tell "not given" from "not usable".
std::optional<int> sign_of(const Value& sign) {
  if (const auto* s = sign.as_signed(); s != nullptr && (*s == 1 || *s == -1)) return static_cast<int>(*s);
  if (const auto* u = sign.as_unsigned(); u != nullptr && *u == 1) return 1;
  return std::nullopt;
}

// Tests the shape only: "USD" passes, "usd" and "unknown" do not.
bool currency_code(const std::optional<std::string>& text) {
  return text && text->size() == 3 &&
         std::all_of(text->begin(), text->end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// ---- Parties ---------------------------------------------------------------------

struct Party {
  Object record;  // the party as written
  // The sum in the report's own sign; the normal balance sign is applied later, by the callers of
  // group.
  ExactDecimal total;
  ExactDecimal known_long_positive;
  ExactDecimal known_long_credit;
  // Turns false as soon as one record of the party has no age analysis object.
  bool age_analysis_available = true;
  bool zero_padded = false;
  std::optional<std::string> name;
  // The currency the records agree on, or the report's own when they name none.
  std::optional<std::string> currency;
};

// A code ends up either in parties or in unresolved_codes, not in both. Records without a code
// appear in unresolved alone, so that list can hold entries when the set of codes is empty.
struct Grouping {
  std::map<std::string, Party> parties;
  Array unresolved;
  std::set<std::string> unresolved_codes;
};

// Works in two passes: the first gathers the records of each code, the second adds them up and
// looks for contradictions between them. Contradictions do not stop the adding; they decide at the
// end whether the party is kept.
Grouping group(const Value& reading) {
  Grouping out;
  // Codes match as exact text, so "007" and "7" are two accounts. The sorted map makes the output
  // order independent of the record order. The pointers refer into `reading`.
  std::map<std::string, std::vector<const Value*>> by_code;
  for (const Value& record : records_of(reading)) {
    const auto code = text_of(record, "account_id");
    if (blank(code)) {
      Object item;
      item.emplace("reason", Value("missing_account_code"));
      item.emplace("record_ids", Value(Array{field(record, "id")}));
      out.unresolved.emplace_back(std::move(item));
      continue;
    }
    by_code[*code].push_back(&record);
  }
  const auto report_currency = text_of(reading, "currency");
  for (const auto& [code, records] : by_code) {
    std::vector<std::string> reasons;
    // A reason is listed once however many records give rise to it.
    const auto add_reason = [&](const char* reason) {
      if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.emplace_back(reason);
    };
    const Value& first = *records.front();
    // Several records may share a code when they are all transactions. With a summary among them
    // the same balance could be counted twice.
    if (records.size() > 1 &&
        std::any_of(records.begin(), records.end(),
                    [](const Value* r) { return text_of(*r, "kind") != std::optional<std::string>("transaction"); })) {
      add_reason("duplicate_summary_account");
    }
    Array ids;
    Array rows;
    Party party;
    party.total = zero();
    party.known_long_positive = zero();
    party.known_long_credit = zero();
    for (const Value* record : records) {
      // text_of gives nothing both for null and for a value that is not text; the second test
      // tells those two apart.
      if (text_of(*record, "name") != text_of(first, "name") || field(*record, "name").is_null() != field(first, "name").is_null()) {
        add_reason("inconsistent_account_name");
      }
      if (text_of(*record, "currency") != text_of(first, "currency")) add_reason("mixed_account_currency");
      // The sum is incomplete when a total is missing, but the reason added here keeps the party
      // out of the result.
      const auto total = decimal_of(*record, "total");
      if (!total) add_reason("missing_account_balance");
      else party.total = party.total + *total;
      if (text_of(*record, "account_id_basis") != text_of(first, "account_id_basis")) {
        add_reason("mixed_account_code_basis");
      }
      const Value& ageing = field(*record, "age_analysis");
      // The long amounts below fall back to zero in this case, so the flag is what separates an
      // unknown amount from a real zero.
      if (!ageing.is_object()) party.age_analysis_available = false;
      party.known_long_positive = party.known_long_positive + decimal_of(ageing, "known_long_positive").value_or(zero());
      party.known_long_credit = party.known_long_credit + decimal_of(ageing, "known_long_credit").value_or(zero());
      ids.push_back(field(*record, "id"));
      Object row;
      row.emplace("sheet", field(*record, "sheet"));
      row.emplace("row", field(*record, "row"));
      rows.emplace_back(std::move(row));
    }
    if (!reasons.empty()) {
      Object item;
      Array listed(reasons.begin(), reasons.end());
      item.emplace("reason", Value(std::move(listed)));
      item.emplace("record_ids", Value(std::move(ids)));
      item.emplace("account_id", Value(code));
      out.unresolved.emplace_back(std::move(item));
      // Remembering the code lets compare_reports call the account ambiguous instead of absent or
      // new.
      out.unresolved_codes.insert(code);
      continue;
    }
    party.name = text_of(first, "name");
    party.currency = text_of(first, "currency");
    // The report's currency fills in after the records have agreed with each other. One record in
    // USD beside one without a currency is already mixed, even when the report says USD.
    if (!party.currency) party.currency = report_currency;
    party.zero_padded = text_of(first, "account_id_basis") == std::optional<std::string>("zero_padded_number_format");
    Object& p = party.record;
    p.emplace("account_id", Value(code));
    p.emplace("name", field(first, "name"));
    p.emplace("currency", party.currency ? Value(*party.currency) : Value(nullptr));
    p.emplace("total", Value(plain_text(party.total)));
    p.emplace("known_long_positive", Value(plain_text(party.known_long_positive)));
    p.emplace("known_long_credit", Value(plain_text(party.known_long_credit)));
    p.emplace("age_analysis_available", Value(party.age_analysis_available));
    p.emplace("record_ids", Value(std::move(ids)));
    p.emplace("source_rows", Value(std::move(rows)));
    if (!field(first, "account_id_basis").is_null()) p.emplace("account_id_basis", field(first, "account_id_basis"));
    // The party is moved only now, after its fields have been copied into the record.
    out.parties.emplace(code, std::move(party));
  }
  return out;
}

// The analysis_threshold object takes precedence; the figure in analysis_summary is used when the
// first holds no number.
std::optional<Value> threshold_days(const Value& reading) {
  const Value& days = field(field(reading, "analysis_threshold"), "days");
  if (days.is_number()) return days;
  const Value& summary = field(field(reading, "analysis_summary"), "threshold_days");
  if (summary.is_number()) return summary;
  return std::nullopt;
}

// Brings signed and unsigned storage to one type, so that 90 equals 90 however each was stored.
// Values above the signed 64-bit range give nothing.
std::optional<std::int64_t> whole(const Value& value) {
  if (const auto* s = value.as_signed()) return *s;
  if (const auto* u = value.as_unsigned(); u != nullptr && *u <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(*u);
  }
  return std::nullopt;
}

Value sign_value(const std::optional<int>& sign) { return sign ? Value(*sign) : Value(nullptr); }

}  // namespace

// ---- Comparison ----------------------------------------------------------------------

Reading<Value> compare_reports(const Value& current, const Value& prior, const CompareOptions& options) {
  if (!options.same_entity_confirmed) return review_required("Confirm both reports belong to the same entity before comparing");
  const auto current_sign = sign_of(options.normal_balance_sign);
  const auto prior_sign = sign_of(options.prior_normal_balance_sign);
  // A sign left null is accepted and only prevents the movement from being worked out; a sign that
  // is given but unusable refuses the call.
  if ((!options.normal_balance_sign.is_null() && !current_sign) ||
      (!options.prior_normal_balance_sign.is_null() && !prior_sign)) {
    return review_required("Normal balance sign must be +1 or -1");
  }
  if (options.movement_threshold && options.movement_threshold->is_negative()) {
    return review_required("Movement threshold must be finite and non-negative");
  }

  Array issues;
  // A report without a status counts as not reconciled.
  if (text_of(current, "status") != std::optional<std::string>("reconciled") ||
      text_of(prior, "status") != std::optional<std::string>("reconciled")) {
    issues.emplace_back("source_report_requires_review");
  }
  const auto current_as_of = text_of(current, "as_of");
  const auto prior_as_of = text_of(prior, "as_of");
  const auto current_date = current_as_of ? parse_iso(*current_as_of) : std::nullopt;
  const auto prior_date = prior_as_of ? parse_iso(*prior_as_of) : std::nullopt;
  // Two equal dates raise the second issue as well, since the prior date must be strictly earlier.
  if (!current_date || !prior_date) issues.emplace_back("comparison_dates_unknown");
  else if (!(*prior_date < *current_date)) issues.emplace_back("prior_date_not_before_current");
  static const std::set<std::string> kSides = {"receivables", "payables", "AR", "AP", "debtor", "creditor"};
  const auto current_side = text_of(current, "side");
  // The sides must be the same text, so "AR" against "receivables" raises the issue although both
  // are in the list.
  if (current_side != text_of(prior, "side") || !current_side || !kSides.contains(*current_side)) {
    issues.emplace_back("report_sides_unknown_or_different");
  }
  // Fixed before the accounts are compared: a single report-wide issue withholds the movement of
  // every account and the document continuity.
  const bool report_issues = !issues.empty();

  const Grouping now = group(current);
  const Grouping then = group(prior);
  // The union of both reports' codes, including unresolved ones, so that no account with a code
  // drops out of the result.
  std::set<std::string> codes;
  for (const auto& [code, party] : now.parties) codes.insert(code);
  for (const auto& [code, party] : then.parties) codes.insert(code);
  codes.insert(now.unresolved_codes.begin(), now.unresolved_codes.end());
  codes.insert(then.unresolved_codes.begin(), then.unresolved_codes.end());

  const auto current_threshold = threshold_days(current);
  const auto prior_threshold = threshold_days(prior);
  // The current threshold must itself be a whole number. Otherwise two fractional thresholds would
  // both turn into "no value" and compare as equal.
  const bool same_threshold = current_threshold && prior_threshold && whole(*current_threshold) &&
                              whole(*current_threshold) == whole(*prior_threshold);
  const auto current_basis = text_of(current, "ageing_basis");
  // Two reports that both say "unknown" do not count as having the same basis.
  const bool same_basis = current_basis && *current_basis != "unknown" && current_basis == text_of(prior, "ageing_basis");

  Array accounts;
  for (const std::string& code : codes) {
    const auto a = now.parties.find(code);
    const auto b = then.parties.find(code);
    const Party* cur = a == now.parties.end() ? nullptr : &a->second;
    const Party* pre = b == then.parties.end() ? nullptr : &b->second;
    Object entry;
    Array flags;
    std::string status;
    // Stays null unless the branch for matching accounts reaches a figure.
    Value movement;
    std::optional<Object> long_change;
    // Tested first because a code can be a proper party in one report and unresolved in the other.
    // One side is then filled in, but no match, absence or newness is claimed.
    if (now.unresolved_codes.contains(code) || then.unresolved_codes.contains(code)) {
      status = "ambiguous";
      flags.emplace_back("unresolved_counterpart");
    } else if (cur == nullptr) {
      status = "absent_from_current_report";
      // An unresolved row might be this very account under a missing or doubtful code, so the
      // absence is stated with a reservation.
      if (!now.unresolved.empty()) flags.emplace_back("current_unresolved_rows_may_contain_counterpart");
    } else if (pre == nullptr) {
      status = "new_to_current_report";
      if (!then.unresolved.empty()) flags.emplace_back("prior_unresolved_rows_may_contain_counterpart");
    } else {
      status = "exact_code_match";
      if (cur->name != pre->name) flags.emplace_back("account_name_changed_verify_identity");
      if (cur->zero_padded != pre->zero_padded) flags.emplace_back("account_code_display_format_differs");
      // The obstacles are tested in turn and only the first one met is flagged. A report-wide
      // issue adds no flag here, as it is already listed under issues.
      if (!currency_code(cur->currency) || cur->currency != pre->currency) {
        flags.emplace_back("currency_unknown_or_different");
      } else if (!current_sign || !prior_sign) {
        flags.emplace_back("sign_convention_unconfirmed");
      } else if (!report_issues) {
        // Each total is multiplied by its own report's sign, so that a normal balance is positive
        // on both sides. A current -150 with sign -1 becomes 150; against a prior 100 with sign +1
        // the change is 50.
        const ExactDecimal now_balance = cur->total * ExactDecimal::from_integer(*current_sign);
        const ExactDecimal then_balance = pre->total * ExactDecimal::from_integer(*prior_sign);
        const ExactDecimal change = now_balance - then_balance;
        movement = Value(plain_text(change));
        // The long amounts are subtracted as published, without applying a sign. The difference
        // therefore has a meaning only when both reports share the sign, the threshold and the
        // ageing basis.
        if (cur->age_analysis_available && pre->age_analysis_available && same_threshold && same_basis &&
            *current_sign == *prior_sign) {
          Object published;
          published.emplace("positive", Value(plain_text(cur->known_long_positive - pre->known_long_positive)));
          published.emplace("credit", Value(plain_text(cur->known_long_credit - pre->known_long_credit)));
          published.emplace("note", Value("Compares classified amounts; does not prove the same invoices remained unpaid."));
          long_change = std::move(published);
        } else {
          flags.emplace_back("ageing_movement_not_comparable");
        }
        // The product is negative exactly when the two balances have opposite signs; a zero
        // balance on either side raises no flag.
        if ((now_balance * then_balance).is_negative()) flags.emplace_back("balance_direction_changed");
        // The limit itself counts, and so does a fall: with a threshold of 50, a change of -50 is
        // flagged.
        if (options.movement_threshold && change.absolute() >= *options.movement_threshold) {
          flags.emplace_back("movement_at_or_above_review_threshold");
        }
      }
    }
    // Applies to each status that has a current party, including new and ambiguous accounts,
    // because it needs nothing from the prior report.
    if (cur != nullptr) {
      if (!current_sign) flags.emplace_back("current_balance_direction_unknown");
      else if ((cur->total * ExactDecimal::from_integer(*current_sign)).is_negative()) {
        flags.emplace_back("opposite_direction_balance");
      }
    }
    entry.emplace("account_id", Value(code));
    entry.emplace("current", cur == nullptr ? Value(nullptr) : Value(cur->record));
    entry.emplace("prior", pre == nullptr ? Value(nullptr) : Value(pre->record));
    entry.emplace("match_status", Value(status));
    entry.emplace("movement", std::move(movement));
    entry.emplace("flags", Value(std::move(flags)));
    // The key is left out when there is nothing to compare, whereas movement is present and null.
    if (long_change) entry.emplace("published_long_balance_change", Value(std::move(*long_change)));
    accounts.emplace_back(std::move(entry));
  }

  // Flags on single accounts do not change the overall status; report-wide issues and unresolved
  // records do.
  const bool review = report_issues || !now.unresolved.empty() || !then.unresolved.empty();
  Object out;
  out.emplace("schema_version", Value(1));
  out.emplace("status", Value(review ? "review_required" : "comparison_prepared"));
  out.emplace("current_as_of", field(current, "as_of"));
  out.emplace("prior_as_of", field(prior, "as_of"));
  out.emplace("current_source_sha256", field(current, "source_sha256"));
  out.emplace("prior_source_sha256", field(prior, "source_sha256"));
  out.emplace("normal_balance_sign", sign_value(current_sign));
  out.emplace("prior_normal_balance_sign", sign_value(prior_sign));
  out.emplace("issues", Value(std::move(issues)));
  out.emplace("accounts", Value(std::move(accounts)));
  // The document match is withheld when the reports themselves are in doubt, while the name
  // suggestions are made in either case.
  out.emplace("document_continuity", report_issues ? Value(nullptr) : document_continuity(current, prior));
  out.emplace("name_review", name_review_candidates(current, prior));
  out.emplace("unresolved_current", Value(now.unresolved));
  out.emplace("unresolved_prior", Value(then.unresolved));
  out.emplace("note", Value("New/absent means only presence in these reports, not proof of a new or closed business "
                            "relationship. Review flags are not accounting errors."));
  return Value(std::move(out));
}

// ---- Document continuity ------------------------------------------------------------------

namespace {

using Identity = std::tuple<std::string, std::string, std::string, std::string>;

// The pointers refer into the reading, which must outlive this value. Transactions that lack a
// part of the identity are kept as ids in unkeyed.
struct Documents {
  std::map<Identity, std::vector<const Value*>> keyed;
  Array unkeyed;
};

Documents documents(const Value& reading) {
  Documents out;
  for (const Value& record : records_of(reading)) {
    if (text_of(record, "kind") != std::optional<std::string>("transaction")) continue;
    const auto code = text_of(record, "account_id");
    const auto document = text_of(record, "document_id");
    const auto date = text_of(record, "document_date");
    const auto currency = text_of(record, "currency");
    // The currency must stand on the record itself; the report's currency does not fill in here as
    // it does in group.
    if (blank(code) || blank(document) || blank(date) || blank(currency) || *currency == "unknown") {
      out.unkeyed.push_back(field(record, "id"));
      continue;
    }
    out.keyed[{*code, *document, *date, *currency}].push_back(&record);
  }
  return out;
}

Array ids_of(const std::vector<const Value*>& records) {
  Array out;
  for (const Value* r : records) out.push_back(field(*r, "id"));
  return out;
}

}  // namespace

// Starts from the current documents and looks each one up in the prior report. A document found in
// one report alone is left out of the result.
Value document_continuity(const Value& current, const Value& prior) {
  const Documents now = documents(current);
  const Documents then = documents(prior);
  Array candidates;
  Array ambiguous;
  for (const auto& [identity, records] : now.keyed) {
    const auto other = then.keyed.find(identity);
    if (other == then.keyed.end()) continue;
    Object id;
    id.emplace("account_id", Value(std::get<0>(identity)));
    id.emplace("document_id", Value(std::get<1>(identity)));
    id.emplace("document_date", Value(std::get<2>(identity)));
    id.emplace("currency", Value(std::get<3>(identity)));
    Object entry;
    entry.emplace("identity", Value(std::move(id)));
    // A pair is formed only from one record on each side. With two current records and one prior,
    // nothing tells which of the two belongs to it, so all their ids go to the ambiguous list.
    if (records.size() == 1 && other->second.size() == 1) {
      const Value& a = *records.front();
      const Value& b = *other->second.front();
      entry.emplace("current_record_id", field(a, "id"));
      entry.emplace("prior_record_id", field(b, "id"));
      entry.emplace("current_reported_balance", field(a, "total"));
      entry.emplace("prior_reported_balance", field(b, "total"));
      // The stored values are compared as they are: a due date present on one side only counts as
      // changed, and one missing on both sides does not.
      entry.emplace("due_date_changed", Value(field(a, "due_date") != field(b, "due_date")));
      candidates.emplace_back(std::move(entry));
    } else {
      entry.emplace("current_record_ids", Value(ids_of(records)));
      entry.emplace("prior_record_ids", Value(ids_of(other->second)));
      ambiguous.emplace_back(std::move(entry));
    }
  }
  Object out;
  out.emplace("candidates", Value(std::move(candidates)));
  out.emplace("ambiguous", Value(std::move(ambiguous)));
  out.emplace("unkeyed_current", Value(now.unkeyed));
  out.emplace("unkeyed_prior", Value(then.unkeyed));
  out.emplace("note", Value("Matching account, document reference, document date and currency. Inspect evidence before "
                            "concluding the same debt remained unpaid."));
  return Value(std::move(out));
}

// ---- Name review ------------------------------------------------------------------------------

namespace {

// Makes names comparable across spelling of case and spacing: "  Acme   Ltd " becomes "acme ltd".
// The result serves as a lookup key, and the original spelling is kept beside it.
std::string normalised_name(std::string_view name) {
  const std::string folded = text::fold_case(text::normalise_compatibility(name));
  std::string out;
  bool space = false;
  std::string_view rest = text::trim_white_space(folded);
  while (!rest.empty()) {
    const std::string_view tail = text::trim_white_space_start(rest);
    // A shorter tail means that white space stood here. The run is only remembered, and becomes
    // one space when the next character follows.
    if (tail.size() != rest.size()) {
      space = true;
      rest = tail;
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    // At least one byte is taken, so the loop moves on whatever length is reported. The min below
    // keeps the removal within the text when a sequence is cut short at its end.
    const std::size_t length = std::max<std::size_t>(1, text::utf8_sequence_length(rest, 0));
    out.append(rest.substr(0, length));
    rest.remove_prefix(std::min(length, rest.size()));
  }
  return out;
}

// (code, name) -> record ids, for one normalised name.
using Pairs = std::map<std::pair<std::optional<std::string>, std::string>, Array>;

std::map<std::string, Pairs> names_of(const Value& reading) {
  std::map<std::string, Pairs> out;
  for (const Value& record : records_of(reading)) {
    const auto name = text_of(record, "name");
    if (blank(name)) continue;
    auto code = text_of(record, "account_id");
    // An empty code and a missing one become the same key.
    if (blank(code)) code.reset();
    out[normalised_name(*name)][{code, *name}].push_back(field(record, "id"));
  }
  return out;
}

Array side_of(const Pairs& pairs) {
  Array out;
  for (const auto& [pair, ids] : pairs) {
    Object entry;
    entry.emplace("account_id", pair.first ? Value(*pair.first) : Value(nullptr));
    entry.emplace("name", Value(pair.second));
    entry.emplace("record_ids", Value(ids));
    out.emplace_back(std::move(entry));
  }
  return out;
}

}  // namespace

// Suggests names that occur in both reports but not with the same codes and spellings. "Acme Ltd"
// under code 100 in both is passed over; "ACME LTD" under 100 in one of them is suggested.
Value name_review_candidates(const Value& current, const Value& prior, std::size_t limit) {
  const auto now = names_of(current);
  const auto then = names_of(prior);
  Array candidates;
  bool truncated = false;
  for (const auto& [name, pairs] : now) {
    const auto other = then.find(name);
    if (other == then.end()) continue;
    // Equal sizes are required first, because the loop below tests only the first iterator for its
    // end. Both maps are sorted, so equal sets line up pair by pair. A pair without a code does
    // not count as the same, since the name is then all that links the two.
    bool same = pairs.size() == other->second.size();
    for (auto i = pairs.begin(), j = other->second.begin(); same && i != pairs.end(); ++i, ++j) {
      same = i->first == j->first && i->first.first.has_value();
    }
    if (same) continue;
    // Tested only when another suggestion is due, so truncated means that at least one was left
    // out. A list that just fills the limit is not marked.
    if (candidates.size() >= limit) {
      truncated = true;
      break;
    }
    Object entry;
    entry.emplace("normalized_name", Value(name));
    entry.emplace("current", Value(side_of(pairs)));
    entry.emplace("prior", Value(side_of(other->second)));
    entry.emplace("status", Value("human_identity_review_required"));
    candidates.emplace_back(std::move(entry));
  }
  Object out;
  out.emplace("candidates", Value(std::move(candidates)));
  out.emplace("truncated", Value(truncated));
  out.emplace("note", Value("Names can be shared by unrelated parties. These suggestions never affect matching, movement "
                            "or new/absent classifications."));
  return Value(std::move(out));
}

// ---- Balance review -------------------------------------------------------------------------------

Reading<Value> review_balances(const Value& report, const Value& normal_balance_sign) {
  const auto sign = sign_of(normal_balance_sign);
  if (!normal_balance_sign.is_null() && !sign) return review_required("Normal balance sign must be +1 or -1");
  const Grouping parties = group(report);
  std::vector<std::pair<ExactDecimal, Object>> found;
  // Without a sign no direction can be called opposite: the list stays empty and the status asks
  // for a person to look.
  if (sign) {
    for (const auto& [code, party] : parties.parties) {
      const ExactDecimal normalised = party.total * ExactDecimal::from_integer(*sign);
      // A zero balance is passed over as well. With sign -1, a total of 20 becomes -20 and is
      // listed.
      if (!normalised.is_negative()) continue;
      // Works on a copy, so the added fields do not reach the party's own record.
      Object candidate = party.record;
      candidate.emplace("reason", Value("opposite_direction_net_balance"));
      candidate.emplace("normalized_balance", Value(plain_text(normalised)));
      found.emplace_back(party.total.absolute(), std::move(candidate));
    }
  }
  // The largest amounts come first, and equal ones keep the order of their account codes.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  Array candidates;
  for (auto& [size, candidate] : found) candidates.emplace_back(std::move(candidate));
  // Listed balances alone do not raise the status, as an opposite balance can be valid.
  const bool review = text_of(report, "status") != std::optional<std::string>("reconciled") ||
                      !parties.unresolved.empty() || !sign;
  Object out;
  out.emplace("normal_balance_sign", sign_value(sign));
  out.emplace("opposite_balance_candidates", Value(std::move(candidates)));
  out.emplace("unresolved_accounts", Value(parties.unresolved));
  out.emplace("status", Value(review ? "review_required" : "review_prepared"));
  out.emplace("note", Value("Uses net party balances, so normal payments and credit notes do not automatically become "
                            "exceptions. Opposite balances can be valid."));
  return Value(std::move(out));
}

}  // namespace ledvik::ageing
