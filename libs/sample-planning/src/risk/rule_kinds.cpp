/*
 * Evaluates risk rules over a population of units and explains each match with a reason, evidence
 * and source rows. prepare() parses amounts and dates once into flat arrays; line_presence()
 * counts the inputs a rule finds on a line, and find_matches() hands the rule to the matcher for
 * its kind. Most matchers run through by_lines(), whose test and build callbacks share a captured
 * set of evidence texts. A text that does not parse is only recorded, and becomes a RiskError when
 * a matcher reads it. Prepared data points into the PopulationResult, which must outlive it and
 * stay unchanged.
 */
#include "risk/rule_kinds.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning::risk_kinds {

namespace {

// Records a failed parse instead of raising it, so an unreadable amount troubles only the rules
// that read it. The result keeps a pointer to the given text for the later error message, so the
// caller must pass a string that outlives the result, not a temporary.
Parsed<Decimal> read_decimal(const std::string& text) {
  Parsed<Decimal> out;
  out.text = &text;
  if (auto parsed = Decimal::parse(text)) {
    out.valid = true;
    out.value = *parsed;
  }
  return out;
}

// Works like read_decimal: the text pointer is set even when parsing fails, so date_of can quote
// the bad text.
Parsed<Date> read_date(const std::string& text) {
  Parsed<Date> out;
  out.text = &text;
  if (auto parsed = parse_iso(text)) {
    out.valid = true;
    out.value = *parsed;
  }
  return out;
}

// The enum's numeric value is the slot in a line's dates. prepare() fills the slots and the
// matchers read them through this one mapping, so enumerator values must stay within the bounds of
// that array.
std::size_t date_index(DateField field) { return static_cast<std::size_t>(field); }

// Returns null when the line does not carry the field. JournalNumber leaves the switch by break
// and is handled by the final return, so an enumerator added without its own case would read the
// journal number too.
const std::string* exact_set_text(const NormalizedFields& n, ExactSetField field) {
  switch (field) {
    case ExactSetField::Preparer: return present_text(n.preparer);
    case ExactSetField::AccountCode: return present_text(n.account_code);
    case ExactSetField::AccountName: return present_text(n.account_name);
    case ExactSetField::Counterparty: return present_text(n.counterparty);
    case ExactSetField::CounterpartyCode: return present_text(n.counterparty_code);
    case ExactSetField::SourceType: return present_text(n.source_type);
    case ExactSetField::JournalNumber: break;
  }
  return present_text(n.journal_number);
}

// The names go into the reason text of a match, so changing one changes what readers of the
// results see. The cases must stay in step with exact_set_text.
std::string_view exact_set_field_name(ExactSetField field) {
  switch (field) {
    case ExactSetField::Preparer: return "Preparer";
    case ExactSetField::AccountCode: return "AccountCode";
    case ExactSetField::AccountName: return "AccountName";
    case ExactSetField::Counterparty: return "Counterparty";
    case ExactSetField::CounterpartyCode: return "CounterpartyCode";
    case ExactSetField::SourceType: return "SourceType";
    case ExactSetField::JournalNumber: break;
  }
  return "JournalNumber";
}

const std::string* keyword_text(const NormalizedFields& n, KeywordField field) {
  switch (field) {
    case KeywordField::Description: return present_text(n.description);
    case KeywordField::Counterparty: return present_text(n.counterparty);
    case KeywordField::SourceType: break;
  }
  return present_text(n.source_type);
}

// Shared by line_presence and rare_counterparty, so coverage and matching read the same field for
// a given setting.
const std::string* counterparty_text(const NormalizedFields& n, CounterpartyField field) {
  return present_text(field == CounterpartyField::Name ? n.counterparty : n.counterparty_code);
}

std::string_view date_field_name(DateField field) {
  switch (field) {
    case DateField::Transaction: return "Transaction";
    case DateField::Posting: return "Posting";
    case DateField::Document: break;
  }
  return "Document";
}

// Distinct texts in byte order, joined by ", ".
std::string join(const std::set<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) {
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

// The configured side goes through the same normalise_text as the line's text, or the two could
// not be compared. Values that become equal merge: without case sensitivity, "Acme" and "ACME "
// leave the single entry "acme".
std::set<std::string> normalise_all(const std::set<std::string>& values, bool case_sensitive) {
  std::set<std::string> out;
  for (const std::string& v : values) out.insert(normalise_text(v, case_sensitive));
  return out;
}

// Steps by the length of each decoded character, so it counts Unicode characters and not bytes:
// "é" stored as two bytes in UTF-8 counts as one.
std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += text::decode_utf8_at(text, pos).length) ++count;
  return count;
}

using Hits = std::vector<const PreparedLine*>;

// Keeps one entry per matching line, so a source row that stands behind two lines is listed twice.
// rows_by_row_id is the variant that removes such repeats.
std::vector<SourceIdentity> rows_in_line_order(const Hits& lines) {
  std::vector<SourceIdentity> out;
  out.reserve(lines.size());
  for (const PreparedLine* line : lines) out.push_back(*line->source_row);
  return out;
}

// Each normalised row identifier once, in byte order of that identifier.
std::vector<SourceIdentity> rows_by_row_id(const Hits& lines) {
  std::vector<const SourceIdentity*> rows;
  rows.reserve(lines.size());
  for (const PreparedLine* line : lines) rows.push_back(line->source_row);
  // The stable sort keeps line order among equal identifiers, so the identity that survives the
  // loop below is the one from the earliest matching line.
  std::stable_sort(rows.begin(), rows.end(), [](const SourceIdentity* a, const SourceIdentity* b) {
    return a->normalized_row_id < b->normalized_row_id;
  });
  std::vector<SourceIdentity> out;
  out.reserve(rows.size());
  for (const SourceIdentity* row : rows) {
    // Comparing with the last kept row is enough only because the rows are sorted; equal
    // identifiers are neighbours here.
    if (!out.empty() && out.back().normalized_row_id == row->normalized_row_id) continue;
    out.push_back(*row);
  }
  return out;
}

// Used by the kinds that judge a unit as a whole: no single line caused the match, so each line's
// row is cited, in line order and with repeats kept.
std::vector<SourceIdentity> all_rows(const PreparedPopulation& p, const PreparedUnit& unit) {
  std::vector<SourceIdentity> out;
  out.reserve(unit.line_count);
  for (std::size_t i = 0; i < unit.line_count; ++i) out.push_back(*p.lines[unit.first_line + i].source_row);
  return out;
}

// Leaves the unit index unset. The caller must assign m.unit before the match is handed out, as
// by_lines does after calling build.
UnitMatch make_match(std::string reason, std::map<std::string, std::string> evidence,
                     std::vector<SourceIdentity> rows) {
  UnitMatch m;
  m.reason = std::move(reason);
  m.evidence = std::move(evidence);
  m.affected_source_rows = std::move(rows);
  return m;
}

// A per-line kind: `test` says whether a line matches (and may note
// evidence); `build` makes the unit's match from its matching lines.
template <class Test, class Build>
Result<std::vector<UnitMatch>, RiskError> by_lines(const PreparedPopulation& p, Test&& test,
                                                   Build&& build) {
  // Matches come out in population order, at most one per unit. If test returns an error the whole
  // rule ends with it, and matches already gathered for earlier units are dropped.
  std::vector<UnitMatch> out;
  Hits hits;
  for (std::size_t u = 0; u < p.units.size(); ++u) {
    const PreparedUnit& unit = p.units[u];
    hits.clear();
    for (std::size_t i = 0; i < unit.line_count; ++i) {
      const PreparedLine& line = p.lines[unit.first_line + i];
      LEDVIK_TRY(bool hit, test(line));
      if (hit) hits.push_back(&line);
    }
    // build is skipped for a unit without hits, and build is also where the callers clear their
    // evidence sets. A test must therefore add evidence only for a line it reports as a hit;
    // otherwise texts from this unit would show up in the match of a later one.
    if (hits.empty()) continue;
    UnitMatch m = build(hits);
    m.unit = u;
    out.push_back(std::move(m));
  }
  return out;
}

// ---- The per-unit kinds ---------------------------------------------------------------------

Result<std::vector<UnitMatch>, RiskError> individually_significant(const PreparedPopulation& p,
                                                                   const IndividuallySignificant& d) {
  // The threshold is read before the loop, so a malformed one refuses the rule even for an empty
  // population.
  LEDVIK_TRY(Decimal threshold, require_canonical_risk_decimal(d.absolute_threshold));
  const std::string threshold_text = decimal_text(threshold);
  std::vector<UnitMatch> out;
  for (std::size_t u = 0; u < p.units.size(); ++u) {
    const PreparedUnit& unit = p.units[u];
    LEDVIK_TRY(Decimal exposure, decimal_of(unit.absolute_exposure));
    // Equality counts as a match: with a threshold of 1000, an exposure of 1000 is reported and
    // 999.99 is not.
    if (exposure < threshold) continue;
    const std::string exposure_text = decimal_text(exposure);
    UnitMatch m = make_match("Absolute exposure " + exposure_text +
                                 " meets the user-provided individually-significant threshold " +
                                 threshold_text + ".",
                             {{"absolute_exposure", exposure_text}, {"threshold", threshold_text}},
                             all_rows(p, unit));
    m.unit = u;
    out.push_back(std::move(m));
  }
  return out;
}

Result<std::vector<UnitMatch>, RiskError> period_end_window(const PreparedPopulation& p,
                                                            const PeriodEndWindow& d) {
  // Both ends belong to the window. For 2024-12-28 to 2025-01-03, a line dated 2025-01-03 matches
  // and one dated 2025-01-04 does not. If from lies after to, no date can satisfy both comparisons
  // and the rule finds nothing.
  LEDVIK_TRY(Date from, parse_risk_date(d.from));
  LEDVIK_TRY(Date to, parse_risk_date(d.to));
  const std::size_t role = date_index(d.date_field);
  const std::string reason =
      "Transaction date falls within configured period-end window " + d.from + " to " + d.to + ".";
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        // A missing date just means no hit, while a date that is given but did not parse makes
        // date_of refuse the whole rule. The other date kinds draw the same line.
        if (!line.dates[role].present()) return false;
        LEDVIK_TRY(Date date, date_of(line.dates[role]));
        return from <= date && date <= to;
      },
      [&](const Hits& hits) {
        return make_match(reason, {{"window", d.from + "/" + d.to}}, rows_in_line_order(hits));
      });
}

Result<std::vector<UnitMatch>, RiskError> weekend(const PreparedPopulation& p, const Weekend& d) {
  const std::size_t role = date_index(d.date_field);
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        if (!line.dates[role].present()) return false;
        LEDVIK_TRY(Date date, date_of(line.dates[role]));
        // The weekday is computed from the calendar date alone, with Saturday and Sunday fixed as
        // the weekend; no holiday or regional calendar is consulted.
        const Weekday day = date.day_of_week();
        return day == Weekday::Saturday || day == Weekday::Sunday;
      },
      [&](const Hits& hits) {
        return make_match("Configured date falls on a weekend.",
                          {{"date_field", std::string(date_field_name(d.date_field))}},
                          rows_in_line_order(hits));
      });
}

Result<std::vector<UnitMatch>, RiskError> exact_set(const PreparedPopulation& p, const ExactSet& d) {
  const std::set<std::string> values = normalise_all(d.values, d.case_sensitive);
  const std::string reason =
      "Configured high-risk " + std::string(exact_set_field_name(d.field)) + " exact value matched.";
  // Filled by the test callback and emptied by the build callback, so it holds the evidence of one
  // unit at a time.
  std::set<std::string> matched;
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        const auto& text = exact_set_text(line.line->normalized, d.field);
        if (!text || !values.contains(normalise_text(*text, d.case_sensitive))) return false;
        // Stores the text as the line carries it, not its normalised form, so "ACME" and "Acme"
        // can both be listed although they matched the same configured value.
        matched.insert(*text);
        return true;
      },
      [&](const Hits& hits) {
        UnitMatch m = make_match(reason, {{"matched_values", join(matched)}}, rows_by_row_id(hits));
        matched.clear();
        return m;
      });
}

Result<std::vector<UnitMatch>, RiskError> keywords(const PreparedPopulation& p, const Keywords& d) {
  const std::set<std::string> words = normalise_all(d.keywords, d.case_sensitive);
  std::set<std::string> found;
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        bool hit = false;
        // Neither loop stops at the first hit, because the evidence has to name each keyword found
        // in any selected field of the line.
        for (KeywordField field : d.fields) {
          const auto& text = keyword_text(line.line->normalized, field);
          if (!text) continue;
          const std::string normal = normalise_text(*text, d.case_sensitive);
          for (const std::string& word : words) {
            // This is a plain substring search without word boundaries, so the keyword "fee" is
            // also found in "coffee".
            if (normal.find(word) == std::string::npos) continue;
            // Unlike exact_set, the evidence holds the normalised keyword and not the text it was
            // found in.
            found.insert(word);
            hit = true;
          }
        }
        return hit;
      },
      [&](const Hits& hits) {
        UnitMatch m = make_match("Configured keyword matched a selected text field.",
                                 {{"keyword_hits", join(found)}}, rows_by_row_id(hits));
        found.clear();
        return m;
      });
}

// Does no detection of its own: it relies on issues already attached to the lines, and one issue
// with the given code is enough. The duplicate row and duplicate reference kinds differ only in
// the arguments that find_matches passes.
Result<std::vector<UnitMatch>, RiskError> import_issue(const PreparedPopulation& p, ImportIssueCode code,
                                                       const char* reason, const char* name) {
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        for (const ImportIssue& issue : line.line->issues) {
          if (issue.code == code) return true;
        }
        return false;
      },
      [&](const Hits& hits) {
        return make_match(reason, {{"import_issue", name}}, rows_in_line_order(hits));
      });
}

Result<std::vector<UnitMatch>, RiskError> unusual_sign(const PreparedPopulation& p, const UnusualSign& d) {
  const bool debit = d.expected_sign == ExpectedSign::Debit;
  const std::string reason = std::string("Amount sign differs from explicitly expected ") +
                             (debit ? "Debit" : "Credit") + " sign.";
  std::set<std::string> amounts;
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        // A line without an amount has no sign to judge and is passed over; an amount that is
        // there but unreadable ends the rule with an error.
        if (!line.signed_amount.present()) return false;
        LEDVIK_TRY(Decimal amount, decimal_of(line.signed_amount));
        const bool hit = debit ? (amount.is_negative() || (amount.is_zero() && d.include_zero))
                               : !amount.is_negative();
        // The set keeps each amount once, ordered by the bytes of its text and not by value, so
        // "-10" is listed before "-5".
        if (hit) amounts.insert(decimal_text(amount));
        return hit;
      },
      [&](const Hits& hits) {
        UnitMatch m = make_match(reason, {{"signed_amounts", join(amounts)}}, rows_by_row_id(hits));
        amounts.clear();
        return m;
      });
}

Result<std::vector<UnitMatch>, RiskError> blank_description(const PreparedPopulation& p,
                                                            const BlankDescription& d) {
  const std::string minimum = std::to_string(d.minimum_trimmed_length);
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        const auto& description = line.line->normalized->description;
        // A missing description is itself the finding here, so it is a hit, where other kinds
        // treat a missing field as no match.
        if (!description) return true;
        const std::string_view trimmed = text::trim_white_space(*description);
        // The empty check matters when the minimum is 0, since 0 < 0 is false and a blank text
        // would otherwise slip through. With a minimum of 5, " Fee " trims to 3 characters and
        // matches, while "Rents" has exactly 5 and does not.
        return trimmed.empty() || scalar_count(trimmed) < d.minimum_trimmed_length;
      },
      [&](const Hits& hits) {
        return make_match("Description is blank or shorter than configured minimum " + minimum + ".",
                          {{"minimum_trimmed_length", minimum}}, rows_in_line_order(hits));
      });
}

Result<std::vector<UnitMatch>, RiskError> round_amount(const PreparedPopulation& p, const RoundAmount& d) {
  LEDVIK_TRY(Decimal multiple, require_canonical_risk_decimal(d.multiple));
  Decimal minimum;
  // When no minimum is configured, the default-constructed Decimal stays in place as the floor for
  // the comparison below.
  if (d.minimum_absolute) {
    LEDVIK_TRY(Decimal given, require_canonical_risk_decimal(*d.minimum_absolute));
    minimum = given;
  }
  const std::string multiple_text = decimal_text(multiple);
  std::set<std::string> amounts;
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        if (!line.absolute_amount.present()) return false;
        LEDVIK_TRY(Decimal amount, decimal_of(line.absolute_amount));
        // Zero is excluded explicitly because it is a multiple of every number. With a multiple of
        // 1000 and a minimum of 5000, 6000 matches, 3000 is too small and 6500 is not a multiple.
        const bool hit = amount >= minimum && !amount.is_zero() && amount.is_multiple_of(multiple);
        if (hit) amounts.insert(decimal_text(amount));
        return hit;
      },
      [&](const Hits& hits) {
        UnitMatch m = make_match(
            "Absolute amount is an exact multiple of configured value " + multiple_text + ".",
            {{"multiple", multiple_text}, {"matched_amounts", join(amounts)}}, rows_in_line_order(hits));
        amounts.clear();
        return m;
      });
}

Result<std::vector<UnitMatch>, RiskError> custom_column(const PreparedPopulation& p, const CustomColumn& d) {
  // The predicate's configured side, normalised once.
  std::string wanted;
  std::set<std::string> wanted_set;
  bool case_sensitive = false;
  // Prepares the configured side for the three text predicates. For the two blank predicates
  // nothing is set, and the visitor below does not look at these variables in those cases.
  if (const auto* e = std::get_if<TextEquals>(&d.predicate)) {
    case_sensitive = e->case_sensitive;
    wanted = normalise_text(e->value, case_sensitive);
  } else if (const auto* c = std::get_if<TextContains>(&d.predicate)) {
    case_sensitive = c->case_sensitive;
    wanted = normalise_text(c->value, case_sensitive);
  } else if (const auto* s = std::get_if<TextInSet>(&d.predicate)) {
    case_sensitive = s->case_sensitive;
    wanted_set = normalise_all(s->values, case_sensitive);
  }
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        const auto& columns = line.line->normalized->custom_risk;
        const auto found = columns.find(d.column);
        // Null stands for a column the line does not have, which keeps it apart from a column that
        // is there with an empty text.
        const std::string* value = found == columns.end() ? nullptr : &found->second;
        return std::visit(
            [&](const auto& predicate) -> bool {
              using P = std::decay_t<decltype(predicate)>;
              if constexpr (std::is_same_v<P, IsBlank>) {
                // A missing column counts as blank, so IsBlank and IsNotBlank give opposite
                // answers for every line.
                return value == nullptr || text::is_blank(*value);
              } else if constexpr (std::is_same_v<P, IsNotBlank>) {
                return value != nullptr && !text::is_blank(*value);
              } else {
                // A text predicate cannot hold for a column that is not there; line_presence
                // counts such a line as lacking its input.
                if (value == nullptr) return false;
                const std::string normal = normalise_text(*value, case_sensitive);
                if constexpr (std::is_same_v<P, TextEquals>) return normal == wanted;
                if constexpr (std::is_same_v<P, TextContains>) return normal.find(wanted) != std::string::npos;
                if constexpr (std::is_same_v<P, TextInSet>) return wanted_set.contains(normal);
              }
            },
            d.predicate);
      },
      [&](const Hits& hits) {
        return make_match("Configured predicate matched custom column '" + d.column + "'.",
                          {{"custom_column", d.column}}, rows_in_line_order(hits));
      });
}

Result<std::vector<UnitMatch>, RiskError> date_comparison(const PreparedPopulation& p,
                                                          const DateComparison& d) {
  LEDVIK_TRY(Date boundary, parse_risk_date(d.boundary));
  const bool before = d.comparison == DateComparisonKind::Before;
  const std::string word = before ? "Before" : "After";
  const std::size_t role = date_index(d.date_field);
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        if (!line.dates[role].present()) return false;
        LEDVIK_TRY(Date date, date_of(line.dates[role]));
        // Both comparisons are strict, so a date equal to the boundary matches neither Before nor
        // After.
        return before ? date < boundary : boundary < date;
      },
      [&](const Hits& hits) {
        return make_match("Configured date is " + word + " boundary " + d.boundary + ".",
                          {{"comparison", word}, {"boundary", d.boundary}}, rows_in_line_order(hits));
      });
}

// ---- The population kinds -------------------------------------------------------------------

// The distinct non-absent texts of one member over a unit's lines, sorted.
template <class Member>
std::vector<std::string_view> unit_texts(const PreparedPopulation& p, const PreparedUnit& unit,
                                         Member member) {
  // The views point into the population's own strings, so nothing is copied, but they are valid
  // only as long as the population is. The sorted, duplicate-free result is what share_any and the
  // reversal index depend on.
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < unit.line_count; ++i) {
    const auto& text = p.lines[unit.first_line + i].line->normalized.get().*member;
    if (text) out.push_back(*text);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Walks both lists once, advancing the side with the smaller text, so both must be sorted. For {A,
// C} and {B, C} it passes A, then B, and stops at the shared C. An empty list shares nothing.
bool share_any(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

// Finds units whose net amounts cancel exactly. Units with a date in the window are grouped by net
// amount, each positive group is matched with its negative twin, and required keys narrow the
// pairs. With nets A = 100, B = -100 and C = 100, A and C each get B as counterpart, and B gets
// both.
Result<std::vector<UnitMatch>, RiskError> reversal_pair(const PreparedPopulation& p, const ReversalPair& d) {
  LEDVIK_TRY(Date from, parse_risk_date(d.from));
  LEDVIK_TRY(Date to, parse_risk_date(d.to));
  const std::size_t role = date_index(d.date_field);

  // Candidates by the canonical text of their net amount, in population order.
  std::map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t u = 0; u < p.units.size(); ++u) {
    const PreparedUnit& unit = p.units[u];
    LEDVIK_TRY(Decimal net, decimal_of(unit.net_amount));
    // Zero has no opposite sign and would otherwise pair with itself. Such a unit is skipped
    // before its dates are read, so an unreadable date in it raises no error.
    if (net.is_zero()) continue;
    bool in_window = false;
    for (std::size_t i = 0; i < unit.line_count; ++i) {
      const Parsed<Date>& date = p.lines[unit.first_line + i].dates[role];
      if (!date.present()) continue;
      LEDVIK_TRY(Date day, date_of(date));
      // One line dated inside the window qualifies the whole unit. The loop still goes through the
      // remaining lines, so an unreadable date among them is reported wherever it stands.
      in_window = in_window || (from <= day && day <= to);
    }
    if (in_window) groups[decimal_text(net)].push_back(u);
  }

  // The account codes and document numbers of a candidate, read once.
  std::map<std::size_t, std::vector<std::string_view>> accounts;
  std::map<std::size_t, std::vector<std::string_view>> documents;
  // Fills the cache on first use. Returning a reference is sound because std::map does not move
  // its elements on insertion; the share_any call below holds one reference from documents_of
  // while a second call may insert.
  const auto codes_of = [&](std::size_t u) -> const std::vector<std::string_view>& {
    auto [at, fresh] = accounts.try_emplace(u);
    if (fresh) at->second = unit_texts(p, p.units[u], &NormalizedFields::account_code);
    return at->second;
  };
  const auto documents_of = [&](std::size_t u) -> const std::vector<std::string_view>& {
    auto [at, fresh] = documents.try_emplace(u);
    if (fresh) at->second = unit_texts(p, p.units[u], &NormalizedFields::document_number);
    return at->second;
  };

  std::vector<std::vector<std::size_t>> counterparts(p.units.size());
  // Records the link on both sides, so each of the two units later produces its own match naming
  // the other.
  const auto pair = [&](std::size_t u, std::size_t t) {
    counterparts[u].push_back(t);
    counterparts[t].push_back(u);
  };
  for (const auto& [amount, positives] : groups) {
    // Starting from the positive side only visits each pair of groups once; starting from both
    // would record every link twice.
    if (amount.front() == '-') continue;
    const auto twin = groups.find("-" + amount);
    if (twin == groups.end()) continue;
    const std::vector<std::size_t>& negatives = twin->second;
    if (!d.require_same_account && !d.require_same_document_reference) {
      for (std::size_t u : positives) {
        for (std::size_t t : negatives) pair(u, t);
      }
      continue;
    }
    // An index of the negative side by the first required key, so each
    // positive candidate meets only the candidates that share one.
    const bool by_account = d.require_same_account;
    // Each negative unit is entered under every key it carries. A unit without the required key is
    // entered nowhere and so cannot pair.
    std::map<std::string_view, std::vector<std::size_t>> index;
    for (std::size_t t : negatives) {
      for (std::string_view key : by_account ? codes_of(t) : documents_of(t)) index[key].push_back(t);
    }
    std::vector<std::size_t> met;
    for (std::size_t u : positives) {
      met.clear();
      for (std::string_view key : by_account ? codes_of(u) : documents_of(u)) {
        const auto found = index.find(key);
        if (found != index.end()) met.insert(met.end(), found->second.begin(), found->second.end());
      }
      // Two units that share several keys meet once per key. With accounts 4000 and 5000 in
      // common, t is gathered twice, and removing repeats leaves a single link.
      std::sort(met.begin(), met.end());
      met.erase(std::unique(met.begin(), met.end()), met.end());
      for (std::size_t t : met) {
        // Needed only when both keys are required: the index then covered the account, and the
        // document number remains to be checked. When only the document is required, the index
        // itself was built on it.
        if (by_account && d.require_same_document_reference &&
            !share_any(documents_of(u), documents_of(t))) {
          continue;
        }
        pair(u, t);
      }
    }
  }

  std::vector<std::size_t> matched;
  for (std::size_t u = 0; u < p.units.size(); ++u) {
    if (!counterparts[u].empty()) matched.push_back(u);
  }
  const auto id_of = [&](std::size_t u) -> const std::string& { return p.units[u].unit->unit_id; };
  // Results are ordered by unit identifier here, not by population order as in the other kinds, so
  // callers must go by m.unit and not by position.
  std::stable_sort(matched.begin(), matched.end(),
                   [&](std::size_t a, std::size_t b) { return id_of(a) < id_of(b); });
  const std::string reason = "Unit has an exact opposite-sign candidate within configured reversal window " +
                             d.from + " to " + d.to + ".";
  std::vector<UnitMatch> out;
  out.reserve(matched.size());
  for (std::size_t u : matched) {
    std::set<std::string> ids;
    for (std::size_t t : counterparts[u]) ids.insert(id_of(t));
    UnitMatch m = make_match(reason, {{"counterpart_unit_ids", join(ids)}}, all_rows(p, p.units[u]));
    m.unit = u;
    out.push_back(std::move(m));
  }
  return out;
}

// Works in two passes: the first counts in how many units each normalised counterparty occurs, and
// the second reports the lines whose counterparty is at or below the maximum. The counts must be
// complete before any line can be judged.
Result<std::vector<UnitMatch>, RiskError> rare_counterparty(const PreparedPopulation& p,
                                                            const RareCounterparty& d) {
  struct Occurrence {
    std::uint64_t units = 0;
    std::size_t last_unit = 0;  // one past the last unit counted
  };
  std::map<std::string, Occurrence> occurrences;
  // Remembers each line's entry so the second pass needs no new normalising or lookup. The
  // pointers stay valid while the map grows because std::map keeps its nodes in place; a container
  // that moves its elements would break this.
  std::vector<const std::pair<const std::string, Occurrence>*> of_line(p.lines.size(), nullptr);
  for (std::size_t u = 0; u < p.units.size(); ++u) {
    const PreparedUnit& unit = p.units[u];
    for (std::size_t i = 0; i < unit.line_count; ++i) {
      const std::size_t at = unit.first_line + i;
      const auto& text = counterparty_text(p.lines[at].line->normalized, d.field);
      if (!text) continue;
      auto entry = occurrences.try_emplace(normalise_text(*text, d.case_sensitive)).first;
      // Counts units, not lines. Three lines in unit 0 set last_unit to 1 and count once; a line
      // in unit 4 then sets it to 5 and brings the count to 2. The + 1 leaves 0 free to mean not
      // counted yet.
      if (entry->second.last_unit != u + 1) {
        ++entry->second.units;
        entry->second.last_unit = u + 1;
      }
      of_line[at] = &*entry;
    }
  }
  const std::string reason = "Counterparty occurrence count is at or below user-provided threshold " +
                             std::to_string(d.maximum_population_occurrences) + ".";
  std::set<std::string> entries;
  return by_lines(
      p,
      [&](const PreparedLine& line) -> Result<bool, RiskError> {
        // Recovers the line's index from its address, which works only because by_lines passes a
        // reference to the element in p.lines itself and not to a copy.
        const auto* entry = of_line[static_cast<std::size_t>(&line - p.lines.data())];
        if (entry == nullptr || entry->second.units > d.maximum_population_occurrences) return false;
        // Shows the line's own spelling beside the shared count. Without case sensitivity, "ACME"
        // in one unit and "Acme" in another give "ACME (2)" and "Acme (2)".
        entries.insert(*counterparty_text(line.line->normalized, d.field) + " (" +
                       std::to_string(entry->second.units) + ")");
        return true;
      },
      [&](const Hits& hits) {
        UnitMatch m = make_match(reason, {{"counterparties_and_counts", join(entries)}}, rows_by_row_id(hits));
        entries.clear();
        return m;
      });
}

}  // namespace

// ---- Preparation ---------------------------------------------------------------------------

PreparedPopulation prepare(const PopulationResult& population) {
  const auto& units = population.units.get();
  PreparedPopulation out;
  std::size_t line_total = 0;
  for (const PopulationUnit& unit : units) line_total += unit.underlying_lines.size();
  out.units.reserve(units.size());
  out.lines.reserve(line_total);
  for (const PopulationUnit& unit : units) {
    PreparedUnit prepared;
    prepared.unit = &unit;
    prepared.absolute_exposure = read_decimal(unit.metrics.absolute_exposure);
    prepared.net_amount = read_decimal(unit.metrics.net_amount);
    // A unit refers to its lines by start index and count, so its lines must be appended together,
    // before the next unit begins. A unit with no lines gets a count of 0.
    prepared.first_line = out.lines.size();
    prepared.line_count = unit.underlying_lines.size();
    for (const PopulationLine& line : unit.underlying_lines) {
      PreparedLine l;
      l.line = &line;
      // Prefers the row identity kept with the normalised fields and falls back to the line's own.
      // Either way it is a pointer into the population, so source_row is never null.
      l.source_row = line.normalized->source_row_identity ? &*line.normalized->source_row_identity
                                                         : &line.identity;
      // Roles the line does not mention keep their default slot, which the matchers read as an
      // absent date.
      for (const auto& [role, text] : line.normalized->dates) l.dates[date_index(role)] = read_date(text);
      if (line.normalized->amount) {
        l.signed_amount = read_decimal(line.normalized->amount->signed_amount);
        l.absolute_amount = read_decimal(line.normalized->amount->absolute);
      }
      out.lines.push_back(l);
    }
    out.units.push_back(prepared);
  }
  return out;
}

// Turns a recorded parse failure into an error that quotes the original text. A value that was
// never given also fails, with an empty text, so matchers test present() first where absence is
// allowed.
Result<Decimal, RiskError> decimal_of(const Parsed<Decimal>& value) {
  if (!value.valid) return fail(RiskError::invalid_decimal(value.text ? *value.text : std::string()));
  return value.value;
}

Result<Date, RiskError> date_of(const Parsed<Date>& value) {
  if (!value.valid) return fail(RiskError::invalid_date(value.text ? *value.text : std::string()));
  return value.value;
}

// White space around the text is dropped in both modes; the flag governs letter case only. Both
// sides of a comparison must use the same flag.
std::string normalise_text(std::string_view value, bool case_sensitive) {
  const std::string_view trimmed = text::trim_white_space(value);
  return case_sensitive ? std::string(trimmed) : text::lower_case_in_context(trimmed);
}

// ---- Coverage ------------------------------------------------------------------------------

LinePresence line_presence(const RiskRuleDefinition& definition, const PreparedLine& line) {
  const NormalizedFields& n = line.line->normalized;
  LinePresence out;
  const auto need = [&](bool present) {
    ++out.needed;
    if (present) ++out.present;
  };
  std::visit(
      [&](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, PeriodEndWindow> || std::is_same_v<D, Weekend> ||
                      std::is_same_v<D, DateComparison>) {
          need(line.dates[date_index(d.date_field)].present());
        } else if constexpr (std::is_same_v<D, ExactSet>) {
          need(exact_set_text(n, d.field) != nullptr);
        } else if constexpr (std::is_same_v<D, Keywords>) {
          // Each selected field counts separately: with description and counterparty selected and
          // only the description given, the line needs 2 and has 1.
          for (KeywordField f : d.fields) need(keyword_text(n, f) != nullptr);
        } else if constexpr (std::is_same_v<D, DuplicateReferences>) {
          need(n.document_number.has_value());
        } else if constexpr (std::is_same_v<D, UnusualSign> || std::is_same_v<D, RoundAmount>) {
          need(n.amount.has_value());
        } else if constexpr (std::is_same_v<D, CustomColumn>) {
          // The blank predicates can be answered for a missing column too, so only the text
          // predicates count the column as a needed input.
          if (!std::holds_alternative<IsBlank>(d.predicate) &&
              !std::holds_alternative<IsNotBlank>(d.predicate)) {
            need(n.custom_risk.contains(d.column));
          }
        } else if constexpr (std::is_same_v<D, ReversalPair>) {
          // The date is needed in any case, and each required key adds one, so a line can need up
          // to 3 inputs.
          need(line.dates[date_index(d.date_field)].present());
          if (d.require_same_account) need(n.account_code.has_value());
          if (d.require_same_document_reference) need(n.document_number.has_value());
        } else if constexpr (std::is_same_v<D, RareCounterparty>) {
          need(counterparty_text(n, d.field) != nullptr);
        }
      },
      definition);
  return out;
}

// ---- Matching ------------------------------------------------------------------------------

Result<std::vector<UnitMatch>, RiskError> find_matches(const PreparedPopulation& p,
                                                       const RiskRuleDefinition& definition) {
  // Selects the matcher by the type the definition holds. Each branch returns, and a kind added to
  // the variant needs its own branch here, since the lambda would otherwise end without a result.
  return std::visit(
      [&](const auto& d) -> Result<std::vector<UnitMatch>, RiskError> {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, IndividuallySignificant>) return individually_significant(p, d);
        if constexpr (std::is_same_v<D, PeriodEndWindow>) return period_end_window(p, d);
        if constexpr (std::is_same_v<D, Weekend>) return weekend(p, d);
        if constexpr (std::is_same_v<D, ExactSet>) return exact_set(p, d);
        if constexpr (std::is_same_v<D, Keywords>) return keywords(p, d);
        if constexpr (std::is_same_v<D, DuplicateRows>) {
          return import_issue(p, ImportIssueCode::DuplicateRow,
                              "Source row was identified as a probable duplicate.", "DuplicateRow");
        }
        if constexpr (std::is_same_v<D, DuplicateReferences>) {
          return import_issue(p, ImportIssueCode::DuplicateDocumentReference,
                              "Document reference occurs on multiple source rows.",
                              "DuplicateDocumentReference");
        }
        if constexpr (std::is_same_v<D, UnusualSign>) return unusual_sign(p, d);
        if constexpr (std::is_same_v<D, BlankDescription>) return blank_description(p, d);
        if constexpr (std::is_same_v<D, RoundAmount>) return round_amount(p, d);
        if constexpr (std::is_same_v<D, CustomColumn>) return custom_column(p, d);
        if constexpr (std::is_same_v<D, DateComparison>) return date_comparison(p, d);
        if constexpr (std::is_same_v<D, ReversalPair>) return reversal_pair(p, d);
        if constexpr (std::is_same_v<D, RareCounterparty>) return rare_counterparty(p, d);
      },
      definition);
}

}  // namespace ledvik::sample_planning::risk_kinds
