/*
 * Turns one sheet of an age analysis into a JSON record of parties or invoices, printed totals,
 * issues and warnings. read_report() picks the sheet and calls parse_grid(), which runs a
 * GridReader; its read() settles headings, date order, separators, currency and scale first, then
 * walks the rows, because each row is interpreted with those settings. The walk appends to a
 * shared list of records, and each printed total is compared with a slice of that list. Anything
 * added to the issues makes the status "review_required", while warnings leave it alone. When the
 * day/month order is ambiguous, parse_grid() reads the sheet again under both orders and keeps one
 * if the age buckets prove it.
 */
#include "engine/grid_reading.hpp"

#include <algorithm>
#include <regex>
#include <set>
#include <vector>

#include "engine/columns.hpp"
#include "engine/money.hpp"
#include "engine/report_facts.hpp"
#include "engine/words.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::ageing {
namespace {

using json::Array;
using json::Object;
using json::Value;
using Amount = std::optional<ExactDecimal>;

// Lives at namespace scope because at() hands out a reference to it; a local empty cell would be
// gone before the caller looked at it.
const CellValue kNone{};

// Rows may be shorter than the heading row, so a position outside the grid reads as an empty cell
// and callers need no bounds checks of their own.
const CellValue& at(const Rows& rows, std::size_t r, std::size_t c) {
  return r < rows.size() && c < rows[r].size() ? rows[r][c] : kNone;
}

ExactDecimal zero() { return ExactDecimal::from_integer(0); }

// Amounts leave as text so that no digit is lost in a floating-point number. An amount that was
// not printed becomes null, which keeps it distinct from a printed zero.
Value amount_value(const Amount& value) {
  if (!value) return nullptr;
  return Value(plain_text(*value));
}

Value date_value(const std::optional<Date>& date) {
  if (!date) return nullptr;
  return Value(date->to_iso());
}

Value text_or_null(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return Value(*text);
}

// Builds the object used for both issues and warnings. The fields go in after the code with
// insert_or_assign, so a field that is itself named "code" would replace it.
Object item(std::string code, std::initializer_list<std::pair<const char*, Value>> fields = {}) {
  Object out;
  out.emplace("code", Value(std::move(code)));
  for (const auto& [name, value] : fields) out.insert_or_assign(name, value);
  return out;
}

// Takes 0-based indexes and gives the name as a spreadsheet shows it: row index 4 ends in 5.
// read() compares these names with the "cell" fields of the loading issues, so the two spellings
// must stay alike.
std::string cell_name(std::size_t row, std::size_t column) { return column_letters(column) + std::to_string(row + 1); }

// An item raised by the loading or column steps, its fields as their texts;
// rows and counts as numbers.
Object item_of(const Issue& issue) {
  Object out;
  out.emplace("code", Value(issue.code));
  for (const auto& [name, value] : issue.fields) {
    // The empty test is needed: an empty string also has no non-digit, and std::stoll would throw
    // on it. Text such as "-3" or "12a" fails the digit test and stays text.
    if ((name == "row" || name == "count") && !value.empty() &&
        value.find_first_not_of("0123456789") == std::string::npos) {
      out.insert_or_assign(name, Value(static_cast<std::int64_t>(std::stoll(value))));
    } else {
      out.insert_or_assign(name, Value(value));
    }
  }
  return out;
}

// The default limit is larger than any list, so it means no limit; callers that quote file text
// pass or prepare at most 8 entries to keep an item short.
Array texts(const std::vector<std::string>& values, std::size_t limit = std::string::npos) {
  Array out;
  for (std::size_t i = 0; i < values.size() && i < limit; ++i) out.emplace_back(values[i]);
  return out;
}

// Reads the object that check_control() builds. A missing or non-object "differences" counts as no
// difference, so renaming that field in one place would silence CONTROL_MISMATCH.
bool has_differences(const Object& control) {
  const auto found = control.find("differences");
  if (found == control.end()) return false;
  const Object* differences = found->second.as_object();
  return differences != nullptr && !differences->empty();
}

// `value` rounded half to even to `places` decimals.
ExactDecimal quantize(const ExactDecimal& value, std::int64_t places) {
  // A value that already has `places` decimals or fewer comes back unchanged and is not padded
  // with zeros. Past this line the exponent is below -places, so the power of ten that follows is
  // at least 1.
  if (value.exponent() >= -places) return value;
  mpz_class divisor;
  mpz_ui_pow_ui(divisor.get_mpz_t(), 10, static_cast<unsigned long>(-places - value.exponent()));
  mpz_class quotient;
  mpz_class remainder;
  mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), value.coefficient().get_mpz_t(), divisor.get_mpz_t());
  // Works on the doubled remainder to stay in whole numbers. 12.345 to 2 places: 12345 divided by
  // 10 gives 1234 remainder 5, and 2 * 5 equals 10, a tie; 1234 is even, so the result is 12.34.
  // 12.355 gives 1235, which is odd, so it becomes 12.36.
  mpz_class twice = abs(remainder) * 2;
  const int against = cmp(twice, divisor);
  if (against > 0 || (against == 0 && mpz_odd_p(quotient.get_mpz_t()) != 0)) {
    // The division truncates towards zero, so rounding up means moving away from zero. The sign
    // comes from the value and not from the quotient, because -0.7 to 0 places has quotient 0,
    // which carries no sign.
    quotient += sgn(value.coefficient()) < 0 ? -1 : 1;
  }
  return ExactDecimal(quotient, -places);
}

// Consulted in read() for the findings of the column step: a code listed here goes to the
// warnings, any other becomes an issue and so forces "review_required". Findings of the other
// steps are sent to one list or the other where they are raised.
const std::set<std::string> kWarningCodes = {
    "TEXT_ENCODING_CP1252",      "FIXED_WIDTH_RULER_LAYOUT", "OLDER_BUCKET_NOT_LAST",     "DATE_ORDER_INFERRED",
    "DATE_ORDER_PROVEN_BY_BUCKETS", "AS_OF_TIME_IGNORED",    "AS_OF_CORROBORATED",
    "SCALE_APPLIED_BY_REVIEWER", "SCALE_NOTE_OTHER_COLUMN",  "NAME_COLUMN_ASSUMED",       "ACCOUNT_CODE_DISPLAY_FORMAT",
    "PARTY_COUNT_LABEL",         "DOCUMENT_DATE_AFTER_AS_OF", "REPEATED_DOCUMENT_REFERENCE", "AGE_BASIS_UNKNOWN",
    "UNREPORTED_BALANCES",       "DUE_DATES_UNAVAILABLE"};

// Bounds in days of a bucket at the as-at date: a month from (as-at minus
// its last day) to (as-at minus its first day); an older bucket after month
// buckets from the day before the earliest month, open.
struct Bounds {
  // An empty bound means that side is open. Both ends are inclusive.
  std::optional<std::int64_t> min;
  std::optional<std::int64_t> max;
};

// With a month whose last day is 60 days and first day 90 days before the as-at date, the result
// is 60 to 90; if it is also the earliest month, the older bucket starts at 91. Without an as-at
// date the stored bounds are returned untouched, so callers must decide for themselves whether a
// month or older bucket can be used then.
Bounds bucket_bounds(const BucketDefinition& bucket, std::optional<Date> as_of, std::optional<Date> earliest_month) {
  Bounds bounds{bucket.min_days, bucket.max_days};
  if (as_of && bucket.kind == "month" && bucket.start && bucket.end) {
    bounds.min = days_between(*bucket.end, *as_of);
    bounds.max = days_between(*bucket.start, *as_of);
  } else if (as_of && bucket.kind == "older_month" && earliest_month) {
    bounds.min = days_between(*earliest_month, *as_of) + 1;
    bounds.max = std::nullopt;
  }
  return bounds;
}

// Looks at month buckets alone and gives nothing when there are none, in which case an
// "older_month" bucket has no starting point and both callers leave it unresolved or untested.
std::optional<Date> earliest_month_start(const std::map<std::size_t, BucketDefinition>& buckets) {
  std::optional<Date> earliest;
  for (const auto& [c, bucket] : buckets) {
    if (bucket.kind == "month" && bucket.start && (!earliest || *bucket.start < *earliest)) earliest = bucket.start;
  }
  return earliest;
}

}  // namespace

// The id depends on nothing but the three parts joined with "|", so reading the same source again
// gives the same ids. Changing the separator, the order or the 1-based row would change the id of
// every record. If the digest fails, the id is an empty string.
std::string record_id(std::string_view source, std::string_view sheet, std::size_t row) {
  core::Sha256Stream digest;
  const std::string text = std::string(source) + "|" + std::string(sheet) + "|" + std::to_string(row);
  digest.update(text);
  auto hex = digest.finish();
  return hex ? *hex : std::string();
}

// Ages one record in one of two ways. With an as-at date and the date named by the basis, the
// exact days decide for the whole total; otherwise each bucket is judged by its printed bounds.
// Both paths must set threshold_met, known_long_positive and known_long_credit, because read()
// looks them up with at() and adds them up.
Object analyse_age(const AgeInput& record, const std::map<std::size_t, BucketDefinition>& buckets,
                   std::optional<Date> as_of, std::string_view basis, std::int64_t threshold) {
  Object out;
  std::optional<Date> anchor;
  // Any other basis leaves the anchor empty, and so does a record that lacks its date. Such a
  // record falls through to the buckets even when the report's basis is known, so one report can
  // hold both kinds of analysis.
  if (basis == "due_date") anchor = record.due_date;
  if (basis == "invoice_date") anchor = record.document_date;
  if (anchor && as_of) {
    const std::int64_t days = days_between(*anchor, *as_of);
    const bool age_met = days >= threshold;
    const ExactDecimal total = record.total.value_or(zero());
    // Old enough is not sufficient: the total must also be printed and not zero. A zero balance of
    // 120 days against a threshold of 90 gives age_threshold_met true and threshold_met false,
    // while an unprinted total gives threshold_met null.
    const bool met = age_met && record.total && !record.total->is_zero();
    const ExactDecimal long_amount = met ? total : zero();
    out.emplace("basis", Value(std::string(basis)));
    out.emplace("exact_days", Value(days));
    out.emplace("age_threshold_met", Value(age_met));
    out.emplace("threshold_met", record.total ? Value(met) : Value(nullptr));
    out.emplace("known_long_amount", Value(plain_text(long_amount)));
    // The long amount is split by sign so that credits cannot hide debts in the report's sums. A
    // total of -250 past the threshold gives 0 here and -250 in known_long_credit.
    out.emplace("known_long_positive", Value(plain_text(long_amount.is_negative() || long_amount.is_zero() ? zero() : long_amount)));
    out.emplace("known_long_credit", Value(plain_text(long_amount.is_negative() ? long_amount : zero())));
    out.emplace("uncertain_amount", Value("0"));
    out.emplace("balance_not_reported", Value(!record.total.has_value()));
    out.emplace("credit_balance", Value(record.total && record.total->is_negative()));
    return out;
  }
  const std::optional<Date> earliest = earliest_month_start(buckets);
  ExactDecimal long_amount = zero();
  ExactDecimal positive = zero();
  ExactDecimal credit = zero();
  ExactDecimal uncertain = zero();
  std::int64_t uncertain_count = 0;
  bool any_meets = false;
  Array evidence;
  for (const auto& [c, value] : record.buckets) {
    // Empty and zero buckets say nothing about age, so they leave no evidence and cannot make a
    // record uncertain.
    if (!value || value->is_zero()) continue;
    const auto found = buckets.find(c);
    if (found == buckets.end()) continue;
    const BucketDefinition& bucket = found->second;
    std::string classification = "cannot_resolve_threshold";
    // These two kinds are not tested against days at all, so an amount in them stays unresolved.
    if (bucket.kind != "other" && bucket.kind != "published_label") {
      const Bounds bounds = bucket_bounds(bucket, as_of, earliest);
      const bool month_ok = bucket.kind != "month" || as_of.has_value();
      const bool older_ok = bucket.kind != "older_month" || (as_of && earliest);
      if (month_ok && older_ok) {
        // With a threshold of 90, a bucket of 91-120 meets it and one of 31-60 is below. 61-90
        // straddles it, since its oldest day is exactly 90, and stays unresolved. A month bucket
        // is the exception: when only its first day reaches the threshold, as with 60 to 90, it
        // counts as below.
        if (bounds.min && *bounds.min >= threshold) {
          classification = "meets_threshold";
        } else if (bounds.max && (*bounds.max < threshold ||
                                  (bucket.kind == "month" && *bounds.max == threshold && bounds.min &&
                                   *bounds.min < threshold))) {
          classification = "below_threshold";
        }
      }
    }
    if (classification == "meets_threshold") {
      any_meets = true;
      long_amount = long_amount + *value;
      if (value->is_negative()) credit = credit + *value;
      else positive = positive + *value;
    } else if (classification == "cannot_resolve_threshold") {
      // The count is kept beside the sum because uncertain amounts of 100 and -100 add up to zero
      // yet still leave the question open.
      uncertain = uncertain + *value;
      ++uncertain_count;
    }
    Object piece;
    piece.emplace("column", Value(column_letters(c)));
    piece.emplace("label", Value(bucket.label));
    piece.emplace("amount", Value(plain_text(*value)));
    piece.emplace("classification", Value(classification));
    evidence.emplace_back(std::move(piece));
  }
  out.emplace("basis", Value(basis == "unknown" ? std::string("published_buckets_only") : std::string(basis)));
  out.emplace("exact_days", Value(nullptr));
  // One bucket that meets the threshold settles it, even when others are unresolved. Null means
  // that unresolved amounts are all that could still meet it; false covers the rest, including a
  // record with no filled buckets.
  out.emplace("threshold_met", any_meets ? Value(true) : uncertain_count > 0 ? Value(nullptr) : Value(false));
  out.emplace("known_long_amount", Value(plain_text(long_amount)));
  out.emplace("known_long_positive", Value(plain_text(positive)));
  out.emplace("known_long_credit", Value(plain_text(credit)));
  out.emplace("uncertain_amount", Value(plain_text(uncertain)));
  out.emplace("uncertain_bucket_count", Value(uncertain_count));
  out.emplace("bucket_evidence", Value(std::move(evidence)));
  out.emplace("note", Value("Uses published bucket bounds, not invented invoice dates."));
  return out;
}

namespace {

// ---- One record ------------------------------------------------------------------

struct Record {
  std::size_t row = 0;  // 1-based
  std::optional<std::string> account_id;
  std::optional<std::string> name;
  std::optional<std::string> group;
  std::optional<std::string> document_id;
  // Filled only for detail rows recognised by a transaction type; a table with its own invoice
  // number and name columns leaves it empty.
  std::optional<std::string> document_type;
  std::optional<Date> document_date;
  std::optional<Date> due_date;
  // add_record() gives this an entry for each bucket column, empty where nothing could be read.
  // The percentage check in walk() relies on that when it uses at().
  std::map<std::size_t, Amount> buckets;
  Amount total;
  Object related_party;
  bool padded = false;
  // Fixed when the row is added, from its own marks or else the currency declared so far; the
  // final currency decision in read() does not rewrite it.
  std::string currency = "unknown";
  Object age_analysis;
};

// ---- One reading -------------------------------------------------------------------

struct OneReading {
  // The finished JSON object. The other fields are evidence that parse_grid() needs to compare two
  // readings of the same sheet.
  Object record;
  std::set<std::size_t> checked_rows;   // rows whose due date was tested against its bucket
  std::set<std::size_t> mismatch_rows;  // rows with a DATE_BUCKET_MISMATCH
  // Set when the sheet has numeric dates but nothing in them shows which part is the day; it is
  // what makes parse_grid() try both orders.
  bool ambiguous = false;
  bool has_as_of = false;
  bool document_after_as_of = false;
};

// The search for "%" spares most cells the regex. The whole cell must be one percentage: "12.5 %"
// and "-3%" pass, "12.5% of total" and "12,5%" do not.
bool percentage_text(const CellValue& value) {
  const auto* text = cell_text(value);
  if (text == nullptr || text->find('%') == std::string::npos) return false;
  static const std::regex pattern("^\\s*[+-]?\\d+(?:\\.\\d+)?\\s*%\\s*$");
  return std::regex_match(*text, pattern);
}

// Compares whole labels after dropping trailing colons and spaces, so "percentage:" matches but a
// party whose name merely contains the word does not. The list is in lower case, so callers pass a
// text_key() result.
bool is_percentage_label(const std::string& k) {
  std::string t = k;
  while (!t.empty() && (t.back() == ':' || t.back() == ' ')) t.pop_back();
  static const std::set<std::string> labels = {"percentage", "percentages", "percent", "%", "percentage of total",
                                               "percent of total", "% of total", "pct of total", "% van totaal",
                                               "persentasie"};
  return labels.contains(t);
}

// With `whole` the text must be nothing but the phrase, as in "page 3 of 12"; without it the
// phrase may close a longer line. The first test is a cheap filter and must name a piece of each
// form in the two patterns, or a new form would never reach the regex.
bool page_phrase(const std::string& k, bool whole) {
  if (!contains_any(k, {"page", "blad", "p.", "-"})) return false;
  static const std::regex exact("^(?:page|blad|bladsy|p\\.) ?\\d+(?: ?(?:of|van|/) ?\\d+)?$|^- ?\\d+ ?-$");
  static const std::regex tail("(?:page|blad|bladsy) ?\\d+(?: ?(?:of|van|/) ?\\d+)?$|- ?\\d+ ?-$");
  return whole ? std::regex_match(k, exact) : std::regex_search(k, tail);
}

// Looks for an amount inside running text, where money() on a whole cell would not find it: a
// currency sign before a digit, digits grouped by spaces as in "12 500", or exactly two decimals
// as in "4.50". walk() uses it so that a footer with money in it is reported and not dropped.
bool text_has_amount(const std::string& text) {
  static const std::regex pattern("(?:[R$\u00a3\u20ac] ?\\d)|(?:\\d{1,3}(?: \\d{3})+)|(?:\\d\\.\\d{2}(?!\\d))");
  return std::regex_search(text, pattern);
}

// Group 2 is the total word and group 3 the text after it, which handle_control() uses to tell a
// total from a name. The lookahead stops "total" from matching the start of a longer word.
// Subtotals do not match and are recognised separately.
const std::regex& total_phrase() {
  static const std::regex pattern(
      "^(?:(grand|report|vendor|customer|branch|tak|region|area|division|group|streek|provinsie|groot|eind|"
      "verslag) ?)?(total|totals|totaal|taktotaal|saldo|groottotaal|eindtotaal|verslagtotaal)(?![a-z])(.*?):?$");
  return pattern;
}

// Matches a count in brackets, bare or with a party word, such as "(12)" or "(12 customers)";
// group 1 is the number.
const std::regex& count_suffix() {
  static const std::regex pattern(
      "\\((\\d+)(?: (?:customers?|vendors?|suppliers?|debtors?|creditors?|parties|party|accounts?|klante|klant|"
      "kli\u00ebnte|kli\u00ebnt|verskaffers?|debiteure|debiteur|krediteure|krediteur|rekeninge|rekenings|"
      "rekening))?\\)");
  return pattern;
}

// Tests the start of the text, so "branch 12" is a section heading while "north branch" is not. In
// walk() this wins over a report title and over joining the line to the name above it.
bool is_section_label(const std::string& k) {
  for (std::string_view word : {"area", "region", "rep", "branch", "tak", "division", "group", "streek", "provinsie",
                                "inter-group", "intergroup", "inter group", "related part"}) {
    if (k.starts_with(word)) return true;
  }
  return false;
}

bool is_report_title(const std::string& k) {
  return contains_any(k, {"age analysis", "ageing analysis", "ouderdomsanalise", "ouderdomsopsomming",
                          "ouderdom debiteure", "ouderdom krediteure", "aged receivables", "aged payables",
                          "soos op", "as at", "as of"});
}

// Words that tend to end up on the second line of a wrapped company name. walk() uses them to tell
// such a line from a new group heading.
bool continuation_words(const std::string& k) {
  return has_any_word(k, {"pty", "ltd", "inc", "llc", "cc", "t/a", "trading as", "tak", "branch", "edms", "bpk",
                          "limited", "holdings", "maatskappy", "beleggings"});
}

bool related_group(const std::string& k) {
  return contains_any(k, {"inter-group", "intergroup", "inter group", "related part"});
}

// Compared with the exact cell text, so lower case does not match. In the detail layout without
// invoice number and name columns, one of these left of the first bucket is what marks a row as a
// document.
const std::set<std::string> kTransactionTypes = {"IN", "CR", "DB", "PY", "PI", "IT", "UC", "MC", "AD",
                                                 "CF", "CT", "DF", "DT", "ED", "GL", "WO", "RD", "RF"};

// Holds the state of a single reading. Records, controls, issues and the walk flags only
// accumulate and are not reset, so each reading needs a fresh object; parse_grid() creates a new
// one for each date order it tries.
class GridReader {
 public:
  // The grid and the options are kept by reference and must outlive the reader.
  GridReader(const Grid& grid, const GridOptions& options) : grid_(grid), options_(options), rows_(grid.rows) {}

  Reading<OneReading> read();

 private:
  // ---- Preparation
  Reading<bool> prepare();
  Reading<bool> apply_overrides();
  Reading<bool> apply_reviewed();
  Reading<bool> decide_scale();
  void currency_metadata();
  void side_metadata();

  // ---- The row walk
  void walk();
  void close_walk();
  std::map<std::size_t, Amount> row_amounts(std::size_t r, bool raise);
  bool row_has_amounts(std::size_t r) const;
  std::vector<std::size_t> amount_columns() const;
  Object check_control(std::size_t r, const std::string& kind, const std::map<std::size_t, Amount>& values,
                       std::size_t from, bool* ties);
  void add_record(std::size_t r, Record record, const std::map<std::size_t, Amount>& values);
  std::vector<std::pair<std::size_t, std::string>> texts_of(std::size_t r) const;
  std::optional<std::string> cell_string(std::size_t r, std::optional<std::size_t> c) const;
  // Returns true when the row was a total and has been dealt with; false tells walk() to go on
  // treating it as a record or a text row.
  bool handle_control(std::size_t r, const std::string& label, bool has_amounts);
  void finish_record_checks();

  void issue(Object value) { issues_.emplace_back(std::move(value)); }
  void warning(Object value) { warnings_.emplace_back(std::move(value)); }

  const Grid& grid_;
  const GridOptions& options_;
  Rows rows_;
  HeaderLayout headers_;
  // The buckets as detected, before apply_older_guard() worked on them; read() needs them later to
  // word the warnings about the demoted ones.
  std::map<std::size_t, BucketDefinition> before_guard_;
  std::vector<std::string> demoted_;
  ColumnRoles roles_;
  DateOrder order_ = DateOrder::dmy;
  bool ambiguous_order_ = false;
  std::optional<std::string> inferred_order_;
  bool conflicting_order_ = false;
  AmountSeparators separators_;
  AsOfFacts as_of_;
  // The date the analysis uses: the source's own, or the reviewed one if the source had none.
  // as_of_ keeps what the file itself said, so later steps can tell the two apart.
  std::optional<Date> as_of_date_;
  std::string basis_ = "unknown";
  std::string side_ = "unknown";
  std::vector<std::string> side_candidates_;
  bool side_from_tab_only_ = false;
  // Currency.
  std::string declared_currency_ = "unknown";
  // Set when a single note names more than one currency.
  bool note_conflict_ = false;
  std::set<std::string> note_codes_;
  std::set<std::string> format_codes_;
  std::set<std::string> line_codes_;
  std::set<std::string> footer_codes_;
  // A "$" without a country does not say which dollar is meant, so it is tracked here and not
  // added to the codes. It counts as USD only when a conflict is listed.
  bool dollar_seen_ = false;
  // Together with unmarked_rows_ this counts records by whether an amount cell carries a "$". Both
  // above zero means that the marking is uneven. A "$" in the currency column does not count here.
  std::size_t dollar_rows_ = 0;
  std::size_t unmarked_rows_ = 0;
  std::optional<std::string> reviewed_currency_;
  std::optional<std::int64_t> reviewed_scale_;
  // Stays 1 unless decide_scale() accepts a reviewed factor; row_amounts() multiplies each amount
  // by it.
  ExactDecimal scale_ = ExactDecimal::from_integer(1);
  Object overrides_;
  Object reviewed_;
  // Walk state.
  std::vector<Record> records_;
  Array controls_;
  // Rows that hold the amounts of a report total. This can be the row below the label, and it is
  // the row that matters when read() looks for formula cells without a saved value.
  std::vector<std::size_t> control_rows_;  // 0-based rows of report controls
  // This and the next two are indexes into records_: the first record the next party, group or
  // region total covers. An index equal to the size means that the scope is still empty.
  std::size_t party_start_ = 0;
  std::size_t group_start_ = 0;
  std::size_t region_start_ = 0;
  std::optional<std::string> open_group_;
  // The open group's heading as text_key() gives it, for comparing with total labels; open_group_
  // keeps the printed text for the output. The two are set and cleared together.
  std::optional<std::string> open_group_key_;
  bool blank_seen_ = false;
  bool page_break_ = false;
  bool footer_since_data_ = false;
  bool data_seen_ = false;
  bool previous_was_data_ = false;
  bool previous_was_control_ = false;
  bool previous_was_group_total_ = false;
  // Once set it stays set: after a second table or a change of side, totals are still read but no
  // further records are added.
  bool ignore_data_ = false;
  bool report_control_seen_ = false;
  bool after_report_total_ = false;
  // A report total with amounts, printed before the first record. It can only be checked when the
  // walk is over.
  std::optional<std::pair<std::size_t, std::map<std::size_t, Amount>>> held_total_;
  // Row of a report total whose label had no amounts; the next row may supply them.
  std::optional<std::size_t> pending_total_;
  // Code and name, in that order, from a row without amounts, waiting for the row that carries
  // them.
  std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> pending_identity_;
  // Code and name of the party under which invoice rows are listed; it fills the gaps in each of
  // them until another party heading replaces it.
  std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> detail_party_;
  std::set<std::size_t> checked_rows_;
  std::set<std::size_t> mismatch_rows_;
  // Whether each row holds an amount: 0 not yet known, 1 yes, 2 no.
  mutable std::vector<char> has_amounts_;

  Array issues_;
  Array warnings_;
};

// The total column is added to the buckets and duplicates are removed, so a column in both roles
// is read once. The list is built from headers_ on each call and therefore follows a change in the
// buckets; walk() relies on the ascending order to find the leftmost amount.
std::vector<std::size_t> GridReader::amount_columns() const {
  std::vector<std::size_t> columns;
  for (const auto& [c, bucket] : headers_.buckets) columns.push_back(c);
  columns.push_back(headers_.total_column);
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  return columns;
}

// Runs first, since the other steps need the headings, the date order and the separators. It
// raises no issues: it sets flags for an unclear order or separator, and read() reports them at
// their place in the list.
Reading<bool> GridReader::prepare() {
  if (options_.threshold_days < 0) return review_required("Threshold must be nonnegative");
  auto headers = detect_headers(rows_);
  if (!headers) return fail(headers.error());
  headers_ = std::move(*headers);
  // Must be copied before the next line, which works on headers_.buckets itself.
  before_guard_ = headers_.buckets;
  demoted_ = apply_older_guard(headers_.buckets, headers_.total_column);

  // The day/month order.
  auto caller_order = date_order_named(options_.date_order);
  // The caller's order is checked even when a forced or inferred one will be used, so a wrong
  // option is refused regardless of what the sheet contains.
  if (!caller_order) return fail(caller_order.error());
  if (options_.forced_order) {
    order_ = *options_.forced_order;
  } else {
    // Holds pointers into rows_, which must not change until the order has been inferred.
    std::vector<const CellValue*> values;
    for (const Row& row : rows_) {
      for (const CellValue& cell : row) {
        if (cell_text(cell)) values.push_back(&cell);
      }
    }
    const auto inferred = infer_numeric_date_order(values);
    if (inferred == "conflict") {
      // Some dates prove one order and others the opposite, so neither is imposed on the sheet;
      // read() reports the conflict.
      order_ = DateOrder::strict;
      conflicting_order_ = true;
    } else if (inferred == "DMY" || inferred == "MDY") {
      order_ = inferred == "DMY" ? DateOrder::dmy : DateOrder::mdy;
      inferred_order_ = inferred;
    } else if (inferred == "either") {
      order_ = DateOrder::dmy;
    } else if (has_numeric_date(values)) {
      // Numeric dates exist but none shows the order. The caller's preference is not used to break
      // the tie; the flag leads parse_grid() to look for proof in the buckets.
      order_ = DateOrder::strict;
      ambiguous_order_ = true;
    } else {
      // Reached only when no text cell holds a numeric date, so the caller's order cannot override
      // evidence in the sheet.
      order_ = *caller_order;
    }
  }

  // The amount separators.
  std::string decimal = options_.decimal_separator;
  // Only the "." setting gives way to what the sheet looks like; another separator chosen by the
  // caller is passed on as it is.
  if (decimal == "." && looks_comma_decimal(rows_)) decimal = ",";
  separators_ = infer_amount_separators(rows_, amount_columns(), headers_.last_header_row + 1, decimal);
  if (separators_.ambiguous) {
    // When the sheet does not settle the separators, the caller's decimal separator is used and no
    // grouping is assumed, so that the guess does not shift any amount by a factor of a thousand.
    // read() then raises AMBIGUOUS_AMOUNT_SEPARATOR.
    separators_.decimal = options_.decimal_separator;
    separators_.grouping.reset();
  }
  has_amounts_.assign(rows_.size(), 0);
  return true;
}

// Replaces the day bounds of detected buckets by the caller's, keyed by column letter. An absent
// or null option changes nothing. The first invalid entry ends the reading with an error, so
// partly applied overrides never reach the output.
Reading<bool> GridReader::apply_overrides() {
  if (!options_.bucket_overrides || options_.bucket_overrides->is_null()) return true;
  const Object* overrides = options_.bucket_overrides->as_object();
  if (overrides == nullptr) return review_required("Bucket overrides must be a column mapping");
  std::map<std::string, std::size_t> by_letter;
  for (const auto& [c, bucket] : headers_.buckets) by_letter[column_letters(c)] = c;
  for (const auto& [letter, bounds] : *overrides) {
    const auto column = by_letter.find(letter);
    const Object* fields = bounds.as_object();
    if (column == by_letter.end() || fields == nullptr) return review_required("Override must target a detected bucket column");
    std::optional<std::int64_t> min_days;
    std::optional<std::int64_t> max_days;
    bool any = false;
    for (const auto& [name, value] : *fields) {
      if (name != "min_days" && name != "max_days") return review_required("Unsupported bucket override property");
      std::optional<std::int64_t> days;
      // A JSON whole number may be stored unsigned or signed. An unsigned value above the signed
      // range matches neither branch and is refused by the last one instead of wrapping to a
      // negative number of days.
      if (const auto* u = value.as_unsigned(); u != nullptr && *u <= static_cast<std::uint64_t>(INT64_MAX)) {
        days = static_cast<std::int64_t>(*u);
      } else if (const auto* s = value.as_signed()) {
        days = *s;
      } else if (!value.is_null()) {
        return review_required("Bucket bounds must be whole days or null");
      }
      if (days) any = true;
      (name == "min_days" ? min_days : max_days) = days;
    }
    // An entry that is empty or holds only nulls would erase the printed bounds without giving new
    // ones. A single bound is enough: with min_days 91 alone, the bucket runs from 91 days with no
    // upper end. The other bound is not taken over from the heading.
    if (!any) return review_required("Override needs at least one bound");
    if (min_days && max_days && *min_days > *max_days) return review_required("Reversed bucket bounds");
    BucketDefinition& bucket = headers_.buckets[column->second];
    // The new kind and the cleared start and end dates matter: bucket_bounds() would otherwise
    // recompute a month bucket from its dates and ignore the reviewed days. The bucket also no
    // longer counts as the earliest month.
    bucket = BucketDefinition{bucket.label, "reviewed_bounds", min_days, max_days, std::nullopt, std::nullopt};
  }
  overrides_ = *overrides;
  return true;
}

// Collects the sides the file points to, each once, from the text down to the last heading row,
// the extra text and the tab name. side_ is set only when they agree; two candidates leave it
// "unknown", and read() reports the conflict.
void GridReader::side_metadata() {
  std::string preamble;
  for (std::size_t r = 0; r <= headers_.last_header_row && r < rows_.size(); ++r) {
    for (const CellValue& cell : rows_[r]) {
      if (const auto* text = cell_text(cell)) preamble += " " + *text;
    }
  }
  std::vector<std::string> candidates;
  auto add = [&](const std::string& side) {
    if (std::find(candidates.begin(), candidates.end(), side) == candidates.end()) candidates.push_back(side);
  };
  if (has_payable_words(preamble)) add("payables");
  if (has_receivable_words(preamble)) add("receivables");
  for (const std::string& text : grid_.extra_text) {
    if (auto side = row_side(text)) add(*side);
  }
  // Must be taken before the tab is added, since it records whether anything besides the tab name
  // points to a side.
  const bool other_evidence = !candidates.empty();
  const auto tab = row_side(grid_.name);
  if (tab) add(*tab);
  if (candidates.size() == 1) side_ = candidates.front();
  side_from_tab_only_ = tab.has_value() && !other_evidence;
  side_candidates_ = candidates;
}

// Reads currency notes from the extra text and from the rows down to the last heading row. Each
// row's cells are joined first, so a note spread over several cells is seen as one. A currency is
// declared only when all notes together give a single code.
void GridReader::currency_metadata() {
  std::vector<std::string> notes = grid_.extra_text;
  for (std::size_t r = 0; r <= headers_.last_header_row && r < rows_.size(); ++r) {
    std::string joined;
    for (const CellValue& cell : rows_[r]) {
      if (const auto* text = cell_text(cell)) joined += (joined.empty() ? "" : " ") + *text;
    }
    if (!joined.empty()) notes.push_back(joined);
  }
  for (const std::string& note : notes) {
    const auto found = currencies_from_text(note);
    if (found.codes.size() > 1) note_conflict_ = true;
    note_codes_.insert(found.codes.begin(), found.codes.end());
  }
  if (note_codes_.size() == 1 && !note_conflict_) declared_currency_ = *note_codes_.begin();
}

// Takes facts that a person has confirmed. They may fill a gap or repeat what the file says, but a
// value that contradicts the file is refused. It therefore has to run after the as-at, side and
// currency metadata are known.
Reading<bool> GridReader::apply_reviewed() {
  if (!options_.reviewed_context || options_.reviewed_context->is_null()) return true;
  const Object* context = options_.reviewed_context->as_object();
  if (context == nullptr) return review_required("Unsupported reviewed report context");
  // Names are checked in a pass of their own, before any value is applied.
  for (const auto& [name, value] : *context) {
    if (name != "as_of" && name != "currency" && name != "ageing_basis" && name != "side" && name != "scale") {
      return review_required("Unsupported reviewed report context");
    }
  }
  if (const Value* scale = options_.reviewed_context->find("scale")) {
    std::optional<std::int64_t> factor;
    if (const auto* u = scale->as_unsigned()) factor = static_cast<std::int64_t>(*u);
    if (const auto* s = scale->as_signed()) factor = *s;
    if (!factor || (*factor != 1 && *factor != 1000 && *factor != 1000000)) {
      return review_required("Reviewed scale must be 1, 1000 or 1000000");
    }
    // Only stored here; decide_scale() compares it with the scale printed in the sheet before
    // using it.
    reviewed_scale_ = factor;
  }
  for (const auto& [name, value] : *context) {
    if (name == "scale") continue;
    const std::string* text = value.as_text();
    // An empty or "unknown" source value conflicts with nothing. The lambda dereferences `text`,
    // so each branch must reject a null text before calling it.
    auto conflicts = [&](const std::string& own) {
      return !(own.empty() || own == "unknown" || own == *text);
    };
    if (name == "as_of") {
      static const std::regex iso("^\\d{4}-\\d{2}-\\d{2}$");
      if (text == nullptr || !std::regex_match(*text, iso) || !parse_iso(*text)) {
        return review_required("Reviewed as-of date must be ISO YYYY-MM-DD");
      }
      // Several dates in the source are a problem to settle in the source, so a reviewed date is
      // not allowed to choose between them, not even when it equals one of them.
      if (as_of_.candidates.size() > 1) return review_required("Resolve conflicting source dates rather than overriding them");
      if (conflicts(as_of_date_ ? as_of_date_->to_iso() : std::string())) {
        return review_required("Reviewed context conflicts with source as_of");
      }
      as_of_date_ = parse_iso(*text);
    } else if (name == "currency") {
      static const std::regex code("^[A-Z]{3}$");
      if (text == nullptr || !std::regex_match(*text, code)) {
        return review_required("Reviewed currency must be a three-letter uppercase code");
      }
      if (conflicts(declared_currency_)) return review_required("Reviewed context conflicts with source currency");
      // Kept apart from the declared currency so that read() can still compare it with the codes
      // found on the rows, which are not known yet at this point.
      reviewed_currency_ = *text;
    } else if (name == "side") {
      if (text == nullptr || (*text != "receivables" && *text != "payables")) {
        return review_required("Invalid reviewed report side");
      }
      if (side_candidates_.size() > 1) return review_required("Resolve conflicting source sides rather than overriding them");
      if (conflicts(side_)) return review_required("Reviewed context conflicts with source side");
      side_ = *text;
    } else if (name == "ageing_basis") {
      if (text == nullptr || (*text != "due_date" && *text != "invoice_date")) {
        return review_required("Invalid reviewed ageing basis");
      }
      if (conflicts(basis_)) return review_required("Reviewed context conflicts with source ageing_basis");
      basis_ = *text;
    }
  }
  reviewed_ = *context;
  return true;
}

// Looks for markers such as thousands in headings, text rows, the tab name and the extra text, and
// decides whether amounts may be multiplied. A marker alone never changes an amount: it raises an
// issue, and only a matching reviewed scale applies it. Must run before the walk, which reads
// amounts with the scale set here.
Reading<bool> GridReader::decide_scale() {
  const auto amounts = amount_columns();
  const std::set<std::size_t> amount_set(amounts.begin(), amounts.end());
  std::vector<std::string> hits;
  std::set<std::int64_t> factors;
  std::set<std::size_t> scaled;
  std::vector<std::string> other_columns;
  std::set<std::size_t> other_set;
  auto add_hit = [&](const std::string& text, const std::set<std::int64_t>& found) {
    if (found.empty()) return;
    hits.push_back(text);
    factors.insert(found.begin(), found.end());
  };
  const std::size_t first_data = headers_.last_header_row + 1;
  for (const auto& [c, label] : headers_.labels) {
    const auto suffix = heading_scale(label);
    std::optional<std::int64_t> factor = suffix;
    if (!factor) {
      const auto words = text_scale_factors(label);
      if (words.size() == 1) factor = *words.begin();
      else if (words.size() > 1) factor = 0;
    }
    if (!factor) continue;
    // A marker on an amount column is noted for the test of whether all amount columns carry one.
    // Its text is collected later, in the scan of the rows.
    if (amount_set.contains(c)) {
      scaled.insert(c);
      continue;
    }
    const std::string hk = heading_key_of_key(text_key(label));
    bool numbers = false;
    // One cell that reads as an amount is enough. Without numbers in the column, the heading's
    // ending is not taken as a scale, and the same goes for name and code headings.
    for (std::size_t r = first_data; r < rows_.size() && !numbers; ++r) {
      auto read = money(at(rows_, r, c));
      numbers = read && read->has_value();
    }
    if (suffix && numbers && !is_name_heading(hk) && !is_code_heading(hk)) {
      // other_set must hold every such column, because the scan below skips their headings; only
      // the list of labels shown in the warning is cut at 8.
      other_set.insert(c);
      if (other_columns.size() < 8) other_columns.push_back(label);
    }
  }
  if (!other_columns.empty()) {
    warning(item("SCALE_NOTE_OTHER_COLUMN",
                 {{"columns", Value(texts(other_columns))},
                  {"message", Value("A scale marker applies only to a column that is not an ageing amount; ageing "
                                    "amounts are read as printed.")}}));
  }
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const bool heading_row = r >= headers_.header_row && r <= headers_.last_header_row;
    // Below the headings only rows without amounts are searched, so wording in a party's row
    // cannot set the scale for the report. This call also fills the has_amounts_ cache, which
    // read() clears again once the columns are assigned.
    if (r > headers_.last_header_row && row_has_amounts(r)) continue;
    for (std::size_t c = 0; c < rows_[r].size(); ++c) {
      const auto* text = cell_text(rows_[r][c]);
      if (text == nullptr) continue;
      // The marker of a column that is not an ageing amount was reported as a warning above;
      // counting it here would turn it into a scale for the amounts.
      if (heading_row && other_set.contains(c)) continue;
      auto found = text_scale_factors(*text);
      // A heading may carry its scale as an ending that text_scale_factors() does not see, so the
      // ending is tried when the words gave nothing.
      if (heading_row && scaled.contains(c) && found.empty()) {
        if (auto suffix = heading_scale(*text)) found.insert(*suffix);
      }
      add_hit(cell_text_of(rows_[r][c]), found);
    }
  }
  add_hit(grid_.name, text_scale_factors(grid_.name));
  for (const std::string& text : grid_.extra_text) add_hit(text, text_scale_factors(text));

  std::vector<std::string> first_hits(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(8, hits.size())));
  if (!hits.empty()) {
    const std::optional<std::int64_t> single = factors.size() == 1 ? std::optional(*factors.begin()) : std::nullopt;
    // Column markers must cover all amount columns or none. With 5 amount columns, a marker on 3
    // is refused, while a single note above the table, with none marked, covers them all.
    const bool every = scaled.empty() || scaled.size() == amount_set.size();
    if (reviewed_scale_) {
      // The reviewed factor must equal the one factor printed. A reviewed 1 against a printed 1000
      // is refused too, so a marker cannot be waved away.
      if (!single || *single != *reviewed_scale_ || !every || *single == 0) {
        return review_required(
            "The reviewed scale does not match the scale printed in the file, or the scale is not printed on every "
            "amount column");
      }
      scale_ = ExactDecimal::from_integer(static_cast<long>(*single));
      warning(item("SCALE_APPLIED_BY_REVIEWER", {{"factor", Value(*single)}, {"text", Value(texts(first_hits))}}));
    } else {
      // Without a reviewed scale the amounts stay as printed and the issue stops the reading from
      // being "reconciled".
      Object note = item("SCALE_NOTE_FOUND", {{"text", Value(texts(first_hits))}});
      if (single) note.insert_or_assign("factor", Value(*single));
      issue(std::move(note));
      if (!every) {
        std::vector<std::string> letters;
        for (std::size_t c : scaled) letters.push_back(column_letters(c));
        issue(item("SCALE_NOT_ON_EVERY_COLUMN", {{"columns", Value(texts(letters))}}));
      }
      if (factors.size() > 1) {
        Array list;
        for (std::int64_t f : factors) list.emplace_back(f);
        issue(item("CONFLICTING_SCALE", {{"factors", Value(std::move(list))}}));
      }
    }
  } else if (reviewed_scale_ && *reviewed_scale_ != 1) {
    return review_required("The file prints no scale marker, so a reviewed scale cannot be applied");
  }
  return true;
}

// Decides whether walk() treats a row as figures or as text. The answer is cached because several
// steps ask for the same row, and handle_control() may scan all the rows that follow.
bool GridReader::row_has_amounts(std::size_t r) const {
  if (r < has_amounts_.size() && has_amounts_[r] != 0) return has_amounts_[r] == 1;
  bool found = false;
  for (std::size_t c : amount_columns()) {
    const CellValue& value = at(rows_, r, c);
    if (is_empty_cell(value)) continue;
    auto read = money(value, separators_.decimal, separators_.grouping);
    if (read && read->has_value()) {
      found = true;
      break;
    }
    // A cell that cannot be read but contains a digit still counts, so a damaged amount leads to
    // INVALID_AMOUNT on a data row instead of the row passing as plain text. Bucket and total
    // headings are excepted, since their digits are day ranges and a repeated heading must not
    // look like data.
    if (!read && !bucket_definition(value) && !is_total_heading(heading_key(value))) {
      if (const auto* text = cell_text(value)) {
        if (std::any_of(text->begin(), text->end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) {
          found = true;
          break;
        }
      }
    }
  }
  if (r < has_amounts_.size()) has_amounts_[r] = found ? 1 : 2;
  return found;
}

// Gives an entry for each amount column, empty both for a blank cell and for one that cannot be
// read. `raise` is false for trial reads, so that a row read twice reports each bad cell once.
std::map<std::size_t, Amount> GridReader::row_amounts(std::size_t r, bool raise) {
  std::map<std::size_t, Amount> out;
  for (std::size_t c : amount_columns()) {
    auto read = money(at(rows_, r, c), separators_.decimal, separators_.grouping);
    if (!read) {
      if (raise) {
        issue(item("INVALID_AMOUNT", {{"cell", Value(cell_name(r, c))}, {"message", Value(read.error().message)}}));
      }
      out[c] = std::nullopt;
      continue;
    }
    Amount value = *read;
    // The one place where the scale is applied. Records and printed totals both come through here,
    // so they are compared in the same unit.
    if (value) value = *value * scale_;
    out[c] = value;
  }
  return out;
}

// Keeps the column with each text, in column order; front() is thus the leftmost text, which
// walk() takes as the row's label. `r` must be a valid row, as it is not checked.
std::vector<std::pair<std::size_t, std::string>> GridReader::texts_of(std::size_t r) const {
  std::vector<std::pair<std::size_t, std::string>> out;
  for (std::size_t c = 0; c < rows_[r].size(); ++c) {
    if (is_empty_cell(rows_[r][c])) continue;
    std::string t = cell_text_of(rows_[r][c]);
    if (!t.empty()) out.emplace_back(c, std::move(t));
  }
  return out;
}

// An unassigned column and an empty cell give the same result, so callers can ask for a role
// without testing whether the sheet has it.
std::optional<std::string> GridReader::cell_string(std::size_t r, std::optional<std::size_t> c) const {
  if (!c) return std::nullopt;
  std::string t = cell_text_of(at(rows_, r, *c));
  if (t.empty()) return std::nullopt;
  return t;
}

// Compares a printed total with the sum of the records from index `from` to the end. Records of
// 200 and 250 under a printed 500 give a difference with reported 500 and computed 450. It neither
// stores the control nor raises an issue, so handle_control() can also use it as a trial.
Object GridReader::check_control(std::size_t r, const std::string& kind, const std::map<std::size_t, Amount>& values,
                                 std::size_t from, bool* ties) {
  Object control;
  control.emplace("row", Value(static_cast<std::int64_t>(r + 1)));
  control.emplace("kind", Value(kind));
  Object shown;
  Object differences;
  bool present = false;
  for (const auto& [c, value] : values) {
    shown.insert_or_assign(column_letters(c), amount_value(value));
    // A blank total cell is shown as null but not compared; it makes no claim that could be wrong.
    if (!value) continue;
    present = true;
    ExactDecimal expected = zero();
    for (std::size_t i = from; i < records_.size(); ++i) {
      const Record& record = records_[i];
      Amount part;
      if (c == headers_.total_column) part = record.total;
      else if (auto found = record.buckets.find(c); found != record.buckets.end()) part = found->second;
      if (part) expected = expected + *part;
    }
    // Exact comparison with no rounding allowance, so a difference of one cent is reported.
    if (expected != *value) {
      Object difference;
      difference.emplace("reported", Value(plain_text(*value)));
      difference.emplace("computed", Value(plain_text(expected)));
      differences.insert_or_assign(column_letters(c), Value(std::move(difference)));
    }
  }
  control.emplace("values", Value(std::move(shown)));
  control.emplace("differences", Value(differences));
  // A row without a single printed value has no differences but proves nothing, so it does not
  // count as a tie.
  if (ties != nullptr) *ties = present && differences.empty();
  return control;
}


// Completes a record from its row, checks it and appends it. The group, the declared currency and
// the flags are taken as they stand at this moment, so walk() must have processed the rows above
// it first. Problems raise issues but do not keep the record out, since the totals are checked
// against all printed rows.
void GridReader::add_record(std::size_t r, Record record, const std::map<std::size_t, Amount>& values) {
  record.row = r + 1;
  // Goes over the headings and not the values, so each bucket column gets an entry even when
  // nothing was read for it.
  for (const auto& [c, bucket] : headers_.buckets) {
    auto found = values.find(c);
    record.buckets[c] = found == values.end() ? Amount() : found->second;
  }
  if (auto found = values.find(headers_.total_column); found != values.end()) record.total = found->second;
  bool any_bucket = false;
  ExactDecimal sum = zero();
  for (const auto& [c, value] : record.buckets) {
    if (!value) continue;
    any_bucket = true;
    sum = sum + *value;
  }
  const auto row_number = Value(static_cast<std::int64_t>(r + 1));
  // Buckets of 100 and 50 beside a total of 160 are reported as 160 against 150. A row that prints
  // only its total has nothing to compare and passes.
  if (record.total && any_bucket && sum != *record.total) {
    issue(item("ROW_TOTAL_MISMATCH", {{"row", row_number}, {"reported", Value(plain_text(*record.total))},
                                      {"computed", Value(plain_text(sum))}}));
  }
  if (!record.total && any_bucket) issue(item("MISSING_ROW_TOTAL", {{"row", row_number}}));

  // The record's currency: marks on its amounts and its currency cell.
  std::set<std::string> codes;
  bool dollar = false;
  // Only text cells can carry a currency mark in their content; marks that come from a number
  // format are handled for the sheet as a whole in read().
  for (std::size_t c : amount_columns()) {
    if (const auto* text = cell_text(at(rows_, r, c))) {
      const auto found = extract_currency_evidence(*text);
      codes.insert(found.codes.begin(), found.codes.end());
      dollar = dollar || found.bare_dollar;
    }
  }
  // Counts marks in the amounts only, before the currency column is looked at.
  if (dollar) ++dollar_rows_;
  else ++unmarked_rows_;
  if (dollar) dollar_seen_ = true;
  if (roles_.currency) {
    const CellValue& cell = at(rows_, r, *roles_.currency);
    if (!is_empty_cell(cell)) {
      if (auto code = normalize_currency_token(cell)) {
        codes.insert(*code);
      } else if (is_bare_dollar_token(cell)) {
        dollar_seen_ = true;
      } else {
        issue(item("UNRECOGNISED_ROW_CURRENCY", {{"row", row_number}, {"value", Value(cell_text_of(cell))}}));
      }
    }
  }
  if (codes.size() > 1) {
    issue(item("CONFLICTING_ROW_CURRENCIES",
               {{"row", row_number}, {"currencies", Value(texts(std::vector<std::string>(codes.begin(), codes.end())))}}));
  }
  // The row's own single code wins over the declared currency. With no code, or with several, the
  // declared one is used, and a code outside the known list becomes "unknown".
  record.currency = codes.size() == 1 ? *codes.begin() : declared_currency_;
  if (!kCurrencyCodes.contains(record.currency)) record.currency = "unknown";

  // The due date against its bucket.
  if (basis_ == "due_date" && as_of_date_ && record.due_date) {
    const std::optional<Date> earliest = earliest_month_start(headers_.buckets);
    const std::int64_t days = days_between(*record.due_date, *as_of_date_);
    for (const auto& [c, value] : record.buckets) {
      // Each filled bucket is tested, so an invoice spread over two buckets can fit one and miss
      // the other. Due 45 days before the as-at date with an amount under 61-90 gives a mismatch
      // with days 45.
      if (!value || value->is_zero()) continue;
      const BucketDefinition& bucket = headers_.buckets.at(c);
      if (bucket.kind == "other") continue;
      const Bounds bounds = bucket_bounds(bucket, as_of_date_, earliest);
      if (bucket.kind == "older_month" && !earliest) continue;
      // A bucket open on both sides would accept any date. Skipping it before the row is marked as
      // checked keeps it from counting as evidence for the date order.
      if (!bounds.min && !bounds.max) continue;
      checked_rows_.insert(r + 1);
      if ((bounds.min && days < *bounds.min) || (bounds.max && days > *bounds.max)) {
        mismatch_rows_.insert(r + 1);
        issue(item("DATE_BUCKET_MISMATCH",
                   {{"row", row_number}, {"column", Value(column_letters(c))}, {"days", Value(days)}}));
      }
    }
  }
  // Records are still accepted after the report total, but each one is flagged, because that total
  // was checked without them.
  if (report_control_seen_) issue(item("DETAIL_AFTER_REPORT_TOTAL", {{"row", row_number}}));

  // Related parties.
  record.related_party.emplace("status", Value("unknown"));
  // The group heading is looked at first; the row's own yes/no cell counts only when the group is
  // not a related-party one. A cell with any other text leaves the status "unknown".
  if (open_group_ && related_group(text_key(*open_group_))) {
    record.related_party.insert_or_assign("status", Value("source_group_requires_review"));
    record.related_party.insert_or_assign("source_label", Value(*open_group_));
  } else if (roles_.related_party) {
    const CellValue& cell = at(rows_, r, *roles_.related_party);
    const std::string k = key(cell);
    const bool yes = k == "yes" || k == "true" || k == "1" || k == "y";
    const bool no = k == "no" || k == "false" || k == "0" || k == "n";
    if (yes || no) {
      record.related_party.insert_or_assign("status", Value(yes ? "source_flagged" : "source_flagged_no"));
      record.related_party.insert_or_assign("source_cell", Value(cell_name(r, *roles_.related_party)));
      record.related_party.insert_or_assign("source_value", Value(cell_text_of(cell)));
    }
  }
  record.group = open_group_;
  record.padded = roles_.padded_rows.contains(r);
  records_.push_back(std::move(record));
  data_seen_ = true;
  previous_was_data_ = true;
  footer_since_data_ = false;
  // Only the footer mode ends here. report_control_seen_ stays set, so later rows are flagged as
  // well.
  after_report_total_ = false;
}

// Decides whether a row is a total, of which kind, and which records it covers, then checks it and
// moves the start of that scope. The kinds are party, group and report. The caller passes the
// row's leftmost text as the label.
bool GridReader::handle_control(std::size_t r, const std::string& label, bool has_amounts) {
  std::string lk = text_key(label);
  while (!lk.empty() && (lk.back() == '*' || lk.ends_with("\u2020") || lk.ends_with("\u2021"))) {
    if (lk.back() == '*') lk.pop_back();
    else lk.resize(lk.size() - 3);
    while (!lk.empty() && lk.back() == ' ') lk.pop_back();
  }
  const bool name_filled = roles_.name && !cell_text_of(at(rows_, r, *roles_.name)).empty();
  const bool code_filled = roles_.code && !cell_text_of(at(rows_, r, *roles_.code)).empty();
  // A row with both a code and a name belongs to a party, even if the name begins with a total
  // word.
  if (roles_.name && roles_.code && name_filled && code_filled) return false;
  // Every control word holds "tot" (total, totaal, subtotal) or is "saldo".
  if (!contains(lk, "tot") && !contains(lk, "saldo")) return false;

  std::smatch count_match;
  const bool counted = std::regex_search(lk, count_match, count_suffix());
  std::optional<std::int64_t> count;
  if (counted) count = std::stoll(count_match[1].str());
  // The count is cut out before the wording is compared: "total (12 customers):" leaves "total"
  // and a count of 12.
  std::string bare = counted ? std::regex_replace(lk, count_suffix(), "") : lk;
  bare = cell_text_of(CellValue{bare});
  while (!bare.empty() && bare.back() == ':') bare.pop_back();
  while (!bare.empty() && bare.back() == ' ') bare.pop_back();

  const bool subtotal = lk.starts_with("sub total") || lk.starts_with("sub-total") || lk.starts_with("subtotal");
  const bool group_total = open_group_key_ && (bare == "total " + *open_group_key_);
  bool is_control = subtotal || group_total;
  std::smatch m;
  if (!is_control && std::regex_match(bare, m, total_phrase())) {
    std::string x = cell_text_of(CellValue{m[3].str()});
    if (counted) {
      is_control = true;
    } else if (name_filled && code_filled) {
      is_control = false;
    } else if (name_filled && !code_filled) {
      // With text in the name column and no code, the row could be a party whose name starts with
      // a total word. It counts as a total only if nothing follows, the open group follows, or the
      // rest starts like "for": "total for north" passes, "total cleaning" does not.
      is_control = x.empty() || (open_group_key_ && x == *open_group_key_) || x.starts_with("vir") ||
                   x.starts_with("for") || x.starts_with("of");
    } else {
      is_control = true;
    }
  }
  if (!is_control) return false;

  static const std::set<std::string> bare_words = {"total",       "totals",      "totaal",         "saldo",
                                                   "groottotaal", "eindtotaal",  "groot totaal",   "eind totaal",
                                                   "verslagtotaal", "verslag totaal"};
  // A total that is neither named for a party nor worded as a report total belongs to a group. A
  // count in brackets also points to the whole report, except on a subtotal.
  std::string kind = "group";
  if (bare.starts_with("vendor total") || bare.starts_with("customer total")) {
    kind = "party";
  } else if (!subtotal && (bare.starts_with("grand") || bare.starts_with("report") || bare.starts_with("groot") ||
                           bare.starts_with("eind") || bare.starts_with("verslag") || bare_words.contains(bare) ||
                           counted)) {
    kind = "report";
  }
  // A label that names the open group overrides the wording tests above.
  if (group_total) kind = "group";
  static const std::regex region_label("^(?:region|area|division|streek|provinsie) ?(?:total|totaal)");
  const bool region = std::regex_search(bare, region_label);

  bool bare_counted_group = false;
  const std::size_t group_records = records_.size() - group_start_;
  // A plain total with a count may close the open group or the whole report, as the words are the
  // same. The figures decide in that case.
  if (kind == "report" && counted && bare_words.contains(bare) && open_group_ && group_records > 0 && has_amounts) {
    bool amounts_follow = false;
    for (std::size_t next = r + 1; next < rows_.size() && !amounts_follow; ++next) amounts_follow = row_has_amounts(next);
    // If the open group holds all the records and no amounts follow, both readings cover the same
    // rows, and the report kind is kept.
    if (group_records < records_.size() || amounts_follow) {
      const auto values = row_amounts(r, false);
      bool ties_group = false;
      bool ties_report = false;
      (void)check_control(r, "group", values, group_start_, &ties_group);
      (void)check_control(r, "report", values, 0, &ties_report);
      // It is the group's when it ties to the group and not to the report, or when more amounts
      // follow. If it ties to neither, the count decides: with 12 records so far and 5 in the
      // group, a count of 5 makes it the group's total.
      if ((ties_group && (!ties_report || amounts_follow)) ||
          (!ties_group && !ties_report && count == static_cast<std::int64_t>(group_records) &&
           count != static_cast<std::int64_t>(records_.size()))) {
        kind = "group";
        bare_counted_group = true;
      }
    }
  }

  const auto row_number = Value(static_cast<std::int64_t>(r + 1));
  if (kind == "report" && records_.empty()) {
    // Before the first record there is nothing to compare with. A total with amounts is held for
    // close_walk(); a label without amounts waits for the next row.
    if (has_amounts) held_total_ = std::make_pair(r, row_amounts(r, true));
    else pending_total_ = r;
    previous_was_control_ = true;
    return true;
  }
  std::size_t from = 0;
  // A party total covers the records since the last party total, a group or region total those
  // since its own start, and a report total everything so far.
  if (kind == "party") from = party_start_;
  if (kind == "group") from = region ? region_start_ : group_start_;
  const std::size_t scope_count = records_.size() - from;
  if (has_amounts) {
    bool ties = false;
    Object control = check_control(r, kind, row_amounts(r, true), from, &ties);
    if (has_differences(control)) {
      issue(item("CONTROL_MISMATCH", {{"row", row_number}, {"differences", control.at("differences")}}));
    }
    controls_.emplace_back(std::move(control));
    if (kind == "report") {
      report_control_seen_ = true;
      after_report_total_ = true;
      control_rows_.push_back(r);
    }
  } else if (kind == "report") {
    pending_total_ = r;
  }
  // The printed count is compared with the number of records in the scope. A difference is only a
  // warning, unlike a difference in the amounts.
  if (count && *count != static_cast<std::int64_t>(scope_count)) {
    Object w = item("PARTY_COUNT_LABEL", {{"row", row_number}, {"reported", Value(*count)},
                                          {"computed", Value(static_cast<std::int64_t>(scope_count))}});
    if (kind != "report") w.insert_or_assign("scope", Value(kind));
    warning(std::move(w));
  }
  if (kind == "party") party_start_ = records_.size();
  if (kind == "group") {
    // The next group starts after this total. The region start moves only on a region total, so
    // that a region can add up several groups.
    group_start_ = records_.size();
    if (region) region_start_ = records_.size();
    // The heading stays open unless the label names the group or is one of the usual closing
    // phrases. Without closing it, the rows that follow would still be filed under a group that
    // has ended.
    bool closes = bare_counted_group;
    if (open_group_key_) {
      const std::string& g = *open_group_key_;
      static const std::set<std::string> closing = {"branch total", "tak totaal", "taktotaal", "region total",
                                                    "area total", "division total", "group total", "streek totaal"};
      closes = closes || closing.contains(bare) || bare == "total " + g || bare == "totaal " + g ||
               bare == "subtotal " + g || bare == "subtotaal " + g || bare == "subtotaal: " + g ||
               ((bare.starts_with("total") || bare.starts_with("totaal") || subtotal) && bare.ends_with(g));
    }
    if (closes) {
      open_group_.reset();
      open_group_key_.reset();
    }
  }
  previous_was_control_ = true;
  previous_was_group_total_ = kind == "group";
  return true;
}

// Goes through the rows below the headings once, giving each to the first rule that fits. The
// order carries meaning: footers, repeated headings and percentage rows contain digits and must be
// taken out before totals, and totals before records, or they would be added up as balances.
void GridReader::walk() {
  const auto amounts = amount_columns();
  const std::set<std::size_t> amount_set(amounts.begin(), amounts.end());
  const std::size_t first_amount = amounts.empty() ? 0 : amounts.front();
  const std::size_t first_bucket = headers_.buckets.empty() ? first_amount : headers_.buckets.begin()->first;
  for (std::size_t r = headers_.last_header_row + 1; r < rows_.size(); ++r) {
    const auto row_texts = texts_of(r);
    const auto row_number = Value(static_cast<std::int64_t>(r + 1));
    if (row_texts.empty()) {
      // A blank line ends the link to the row above, so text after it is not joined to a name. The
      // group-total flag is left alone, because a new group heading often follows such a blank.
      blank_seen_ = true;
      previous_was_data_ = false;
      previous_was_control_ = false;
      continue;
    }
    // The flags describe the previous row. They are copied and cleared before any rule can leave
    // the loop, so a rule that wants to set one for the next row must do so itself.
    const bool was_data = previous_was_data_;
    const bool was_control = previous_was_control_;
    const bool was_group_total = previous_was_group_total_;
    previous_was_data_ = false;
    previous_was_control_ = false;
    previous_was_group_total_ = false;
    std::string joined;
    for (const auto& [c, t] : row_texts) joined += (joined.empty() ? "" : " ") + t;
    const std::string k = text_key(joined);
    const bool has_amounts = row_has_amounts(r);

    // 2. Page footers.
    const bool footer = page_phrase(k, true) || (row_texts.size() == 1 && page_phrase(k, false)) ||
                        (has_print_words(k) && page_phrase(k, false));
    if (footer) {
      bool readable = false;
      // A line that looks like a footer but holds an amount is reported instead of dropped, since
      // dropping it could lose a balance.
      for (std::size_t c : amounts) {
        auto read = money(at(rows_, r, c), separators_.decimal, separators_.grouping);
        readable = readable || (read && read->has_value());
      }
      if (readable || text_has_amount(joined)) {
        issue(item("AMBIGUOUS_TEXT_ROW", {{"row", row_number}, {"text", Value(joined)}}));
      } else {
        page_break_ = true;
        footer_since_data_ = true;
      }
      continue;
    }

    // 4 (looked at first: a page break skips rows up to it). Repeated headings.
    std::size_t bucket_texts = 0;
    // Two or more bucket headings in a row without amounts mark a repeated heading line; one alone
    // could be ordinary text.
    if (!has_amounts) {
      for (const auto& [c, t] : row_texts) {
        if (cell_text(rows_[r][c]) && bucket_definition(rows_[r][c])) ++bucket_texts;
      }
    }
    if (bucket_texts >= 2) {
      bool changed = false;
      for (const auto& [c, t] : row_texts) {
        if (!cell_text(rows_[r][c]) || !bucket_definition(rows_[r][c])) continue;
        const auto label = headers_.labels.find(c);
        // The column must be a known bucket and carry the same heading as at the top. Otherwise
        // the figures below would be read under the wrong age.
        if (!headers_.buckets.contains(c) || label == headers_.labels.end() ||
            heading_key(rows_[r][c]) != heading_key_of_key(text_key(label->second))) {
          changed = true;
        }
      }
      if (changed) issue(item("REPEATED_HEADER_CHANGED", {{"row", row_number}}));
      if (data_seen_) {
        const bool after_footer = footer_since_data_ || page_break_;
        const bool reprint = !changed && was_data;
        // A heading repeated after data is accepted when it is unchanged and follows either a page
        // footer or a data row directly. In any other case it starts a second table, whose rows
        // must not be mixed with the first. The issue is raised once.
        if (changed || (!after_footer && !reprint)) {
          if (!ignore_data_) issue(item("SECOND_TABLE_ON_SHEET", {{"row", row_number}}));
          ignore_data_ = true;
        }
      }
      // The repeated heading marks the start of the new page's rows, so text lines count again
      // from here.
      page_break_ = false;
      continue;
    }

    // 3. Rows without amounts: currency lines, side changes, titles.
    if (!has_amounts) {
      if (row_texts.size() == 1 && kCurrencyCodes.contains(row_texts.front().second)) {
        const std::string& code = row_texts.front().second;
        // A line that holds nothing but a currency code declares the currency for the rows after
        // it if none was known. A different code later raises an issue and leaves the declared
        // currency as it is.
        line_codes_.insert(code);
        if (declared_currency_ == "unknown") {
          declared_currency_ = code;
        } else if (declared_currency_ != code) {
          std::vector<std::string> both = {declared_currency_, code};
          std::sort(both.begin(), both.end());
          issue(item("MIXED_CURRENCIES", {{"currencies", Value(texts(both))}}));
        }
        continue;
      }
      if (side_ != "unknown") {
        // Runs only when the side is known. Rows below a heading for the other side belong to a
        // different report, so their records are left out.
        if (auto other = row_side(joined); other && *other != side_) {
          issue(item("SIDE_CHANGE_ON_SHEET", {{"row", row_number}, {"from", Value(side_)}, {"to", Value(*other)}}));
          ignore_data_ = true;
          continue;
        }
      }
      if (is_report_title(k) && !is_section_label(k)) continue;
      // After a page footer, text lines are taken as the next page's printed heading until the
      // column headings return. Rows with amounts are not affected.
      if (page_break_) continue;
    }

    // 5. Percentage rows.
    {
      bool any_amount_cell = false;
      bool all_percent = true;
      bool all_formatted = true;
      for (std::size_t c : amounts) {
        const CellValue& cell = at(rows_, r, c);
        if (is_empty_cell(cell)) continue;
        any_amount_cell = true;
        if (!percentage_text(cell)) all_percent = false;
        // A cell can hold a plain number that is only displayed as a percentage. Such a row is
        // accepted as percentages only directly below a total, as nothing in the cells themselves
        // says so.
        const auto format = grid_.number_formats.find({r, c});
        if (format == grid_.number_formats.end() || !contains(format->second, "%")) all_formatted = false;
      }
      bool others_empty = true;
      bool others_labels = true;
      for (const auto& [c, t] : row_texts) {
        if (amount_set.contains(c)) continue;
        others_empty = false;
        if (!is_percentage_label(text_key(t))) others_labels = false;
      }
      const bool percentage_row = any_amount_cell && ((all_percent && (others_empty || others_labels)) ||
                                                      (!others_empty && others_labels && all_percent) ||
                                                      (all_formatted && was_control));
      if (percentage_row) {
        // Percentages are shares of the net total of the records read so far.
        ExactDecimal net = zero();
        for (const Record& record : records_) net = net + record.total.value_or(zero());
        for (std::size_t c : amounts) {
          const CellValue& cell = at(rows_, r, c);
          // Only percentages printed as text are checked, and with a net total of zero there is no
          // share to compute.
          if (!percentage_text(cell) || net.is_zero()) continue;
          std::string printed = cell_text_of(cell);
          printed.erase(std::remove_if(printed.begin(), printed.end(), [](char ch) { return ch == '%' || ch == ' '; }),
                        printed.end());
          const auto reported = ExactDecimal::parse(printed);
          if (!reported) continue;
          ExactDecimal sum = zero();
          for (const Record& record : records_) {
            Amount part = c == headers_.total_column ? record.total : record.buckets.at(c);
            sum = sum + part.value_or(zero());
          }
          const auto share = divide(sum, net, kExactContext);
          if (!share) continue;
          // The share is rounded to the number of decimals that is printed. A bucket of 50 out of
          // 150 is 33.33...%, which agrees with a printed 33.3%.
          const std::int64_t places = reported->exponent() < 0 ? -reported->exponent() : 0;
          const ExactDecimal expected = quantize(*share * ExactDecimal::from_integer(100), places);
          if (expected != *reported) {
            issue(item("PERCENTAGE_MISMATCH", {{"cell", Value(cell_name(r, c))}, {"reported", Value(plain_text(*reported))},
                                               {"computed", Value(plain_text(expected))}}));
          }
        }
        continue;
      }
    }

    // 6-8. Controls, and a report total whose amounts follow on the next row.
    const std::string label = row_texts.front().second;
    if (pending_total_) {
      const std::size_t pending = *pending_total_;
      // The wait lasts for one row only and ends here, whether or not that row turns out to hold
      // the amounts.
      pending_total_.reset();
      const bool only_amounts = std::all_of(row_texts.begin(), row_texts.end(),
                                            [&](const auto& t) { return amount_set.contains(t.first); });
      if (has_amounts && only_amounts) {
        bool ties = false;
        Object control = check_control(r, "report", row_amounts(r, true), 0, &ties);
        // The control is filed under the row of its label, where a reader would look for it, while
        // control_rows_ gets this row, because the figures stand here.
        control.insert_or_assign("row", Value(static_cast<std::int64_t>(pending + 1)));
        if (has_differences(control)) {
          issue(item("CONTROL_MISMATCH", {{"row", Value(static_cast<std::int64_t>(pending + 1))},
                                          {"differences", control.at("differences")}}));
        }
        controls_.emplace_back(std::move(control));
        report_control_seen_ = true;
        after_report_total_ = true;
        control_rows_.push_back(r);
        previous_was_control_ = true;
        continue;
      }
    }
    // A row whose first text is already an amount has no label and cannot be recognised by its
    // wording.
    if (!amount_set.contains(row_texts.front().first) && handle_control(r, label, has_amounts)) {
      if (pending_total_ && *pending_total_ == r) {
        // waits for the next row
      }
      continue;
    }

    // 9. After a side change or a second table only controls are read.
    if (ignore_data_) continue;

    if (headers_.detailed) {
      // 10. One row per invoice.
      const std::string lower_label = text_key(label);
      std::optional<std::string> party_code;
      std::optional<std::string> party_name;
      bool party_heading = false;
      // Looks for cells that name the party in words, such as "vendor no.:", with the value in the
      // same cell after the prefix. Such a row is a heading for the invoices below it and not a
      // record.
      for (const auto& [c, t] : row_texts) {
        const std::string tk = text_key(t);
        for (std::string_view prefix : {"vendor no.:", "vendor no:", "vendor number:", "customer no.:"}) {
          if (tk.starts_with(prefix)) {
            party_heading = true;
            std::string rest = cell_text_of(CellValue{t.substr(prefix.size())});
            if (!rest.empty()) party_code = rest;
          }
        }
        for (std::string_view prefix : {"vendor name:", "customer name:"}) {
          if (tk.starts_with(prefix)) {
            party_heading = true;
            std::string rest = cell_text_of(CellValue{t.substr(prefix.size())});
            if (!rest.empty()) party_name = rest;
          }
        }
      }
      (void)lower_label;
      if (party_heading) {
        detail_party_ = std::make_pair(party_code, party_name);
        continue;
      }
      std::optional<std::size_t> type_column;
      for (const auto& [c, t] : row_texts) {
        // Takes the leftmost match, and only left of the buckets, so a two-letter text among the
        // amounts is not mistaken for a type.
        if (c < first_bucket && kTransactionTypes.contains(t)) {
          type_column = c;
          break;
        }
      }
      Record record;
      // With known invoice number and name columns the fields come from their columns. Otherwise
      // the row is interpreted by the position of its transaction type.
      const bool tabular = roles_.invoice_number && roles_.name;
      if (tabular) {
        record.name = cell_string(r, roles_.name);
        record.account_id = cell_string(r, roles_.code);
        record.document_id = cell_string(r, roles_.invoice_number);
        if (!record.document_id) {
          bool bucket_value = false;
          for (const auto& [c, bucket] : headers_.buckets) {
            auto read = money(at(rows_, r, c), separators_.decimal, separators_.grouping);
            bucket_value = bucket_value || (read && read->has_value());
          }
          // No document number and no bucket value means that the row is not an invoice. With a
          // value it is kept and flagged, as leaving it out would break the totals.
          if (!bucket_value) continue;
          issue(item("MISSING_DOCUMENT_ID", {{"row", row_number}}));
        }
      } else {
        if (!type_column) {
          // Two texts left of the buckets, with no amounts and no colon, are read as the code and
          // the name of the party whose invoices follow.
          const bool two_left = row_texts.size() == 2 && row_texts[0].first < first_bucket &&
                                row_texts[1].first < first_bucket && !contains(joined, ":");
          if (!has_amounts && two_left) {
            detail_party_ = std::make_pair(std::optional(row_texts[0].second), std::optional(row_texts[1].second));
          } else if (has_amounts) {
            // A row with figures that cannot be tied to a document is reported, so that it does
            // not vanish without trace.
            issue(item("UNRESOLVED_NUMERIC_ROW", {{"row", row_number}}));
          }
          continue;
        }
        record.document_type = cell_text_of(at(rows_, r, *type_column));
        // The document number is the first text between the type and the buckets that is not in a
        // date, name or code column.
        for (const auto& [c, t] : row_texts) {
          if (c <= *type_column || c >= first_bucket) continue;
          if (std::find(roles_.due_dates.begin(), roles_.due_dates.end(), c) != roles_.due_dates.end()) continue;
          if (std::find(roles_.document_dates.begin(), roles_.document_dates.end(), c) != roles_.document_dates.end()) {
            continue;
          }
          if (roles_.name == c || roles_.code == c) continue;
          record.document_id = t;
          break;
        }
        record.name = cell_string(r, roles_.name);
        record.account_id = cell_string(r, roles_.code);
        if (detail_party_) {
          // What the row itself prints comes first; the party heading only fills what is empty.
          if (!record.account_id) record.account_id = detail_party_->first;
          if (!record.name) record.name = detail_party_->second;
        }
      }
      if (!has_amounts) continue;
      if (record.name && !record.account_id) {
        // Splits a code and a name printed in one cell: "C014 - North Depot" gives "C014" and
        // "North Depot". The code must not be empty, and only the first " - " counts, so later
        // ones stay in the name.
        if (const auto dash = record.name->find(" - "); dash != std::string::npos && dash > 0) {
          record.account_id = record.name->substr(0, dash);
          record.name = record.name->substr(dash + 3);
        }
      }
      if (!roles_.due_dates.empty()) record.due_date = parse_date(at(rows_, r, roles_.due_dates.front()), grid_.epoch, order_);
      if (!roles_.document_dates.empty()) {
        record.document_date = parse_date(at(rows_, r, roles_.document_dates.front()), grid_.epoch, order_);
      }
      if (!record.account_id && !record.name) issue(item("MISSING_PARTY", {{"row", row_number}}));
      add_record(r, std::move(record), row_amounts(r, true));
      continue;
    }

    // 11. Summary layout, a row without amounts.
    if (!has_amounts) {
      // Below the report total, text is expected to be a footer. It is examined only for signs of
      // more records, for money and for currency marks, and it opens no groups.
      if (after_report_total_) {
        static const std::regex code_like("^[A-Za-z0-9][A-Za-z0-9._'/-]{0,15}$");
        // A row with both a code and a name, or with a single short word that looks like a code,
        // suggests that the list goes on after its total. A lone text in a separate name column is
        // not taken for a code.
        const bool late_identity = roles_.code && roles_.name && cell_string(r, roles_.code) && cell_string(r, roles_.name);
        const bool lone_code = row_texts.size() == 1 && std::regex_match(row_texts.front().second, code_like) &&
                               !(roles_.name && cell_string(r, roles_.name) && roles_.code != roles_.name &&
                                 row_texts.front().first == *roles_.name);
        if (late_identity || lone_code) {
          issue(item("DETAIL_AFTER_REPORT_TOTAL", {{"row", row_number}}));
        } else if (text_has_amount(joined)) {
          issue(item("FOOTER_CONTAINS_AMOUNT", {{"row", row_number}, {"text", Value(joined)}}));
        } else {
          const auto found = extract_currency_evidence(joined);
          footer_codes_.insert(found.codes.begin(), found.codes.end());
          dollar_seen_ = dollar_seen_ || found.bare_dollar;
          if (has_any_word(k, {"in rand", "figures in rand"})) footer_codes_.insert("ZAR");
          if (has_any_word(k, {"in usd", "in us$"})) footer_codes_.insert("USD");
        }
        continue;
      }
      if (row_texts.size() == 1 && row_texts.front().first < first_bucket) {
        const std::string& t = row_texts.front().second;
        const bool starts_small = !t.empty() && std::islower(static_cast<unsigned char>(t.front()));
        const bool continuation_like = t.starts_with("(") || starts_small || continuation_words(k);
        // Remarks are reported first. Otherwise the next rules could join "on hold" to a party's
        // name or open a group with it.
        if (t.starts_with("*") || contains_any(k, {"on hold", "note:", "comment:"})) {
          issue(item("AMBIGUOUS_TEXT_ROW", {{"row", row_number}, {"text", Value(t)}}));
        } else if (continuation_like && was_data && !is_section_label(k) && !records_.empty()) {
          Record& last = records_.back();
          // The second line of a wrapped name is added to the record above. The flag on the next
          // line is set again so that a third line can follow.
          last.name = last.name ? *last.name + " " + t : t;
          previous_was_data_ = true;
        } else if (is_section_label(k)) {
          open_group_ = t;
          open_group_key_ = k;
          // A new heading restarts the group's scope, and one that names a region restarts the
          // region's scope too, so the next such total covers the records from here on.
          group_start_ = records_.size();
          if (has_any_word(k, {"region", "streek", "provinsie", "area", "division"})) region_start_ = records_.size();
        } else if (records_.empty() || was_group_total) {
          // Text before the first record or after a group total normally opens a group. Before the
          // first record, a text that looks like part of a name is instead kept as the start of
          // the first party's name.
          const bool name_column_text = roles_.name && row_texts.front().first == *roles_.name && continuation_words(k);
          if (records_.empty() && (continuation_like || name_column_text)) {
            pending_identity_ = std::make_pair(std::optional<std::string>(), std::optional(t));
          } else {
            open_group_ = t;
            open_group_key_ = k;
            group_start_ = records_.size();
          }
        } else {
          issue(item("AMBIGUOUS_TEXT_ROW", {{"row", row_number}, {"text", Value(t)}}));
        }
        continue;
      }
      if (roles_.name || roles_.code) {
        auto code = cell_string(r, roles_.code);
        auto name = cell_string(r, roles_.name);
        // A code or name without figures is held for the next row with amounts, for layouts that
        // print a party on two lines.
        if (code || name) pending_identity_ = std::make_pair(code, name);
      }
      continue;
    }

    // 12. Summary layout, a row with amounts.
    Record record;
    // If no name column was found, the first column is used, unless it is an amount column; the
    // next line then discards what was read.
    record.name = cell_string(r, roles_.name ? roles_.name : std::optional<std::size_t>(0));
    if (record.name && amount_set.contains(roles_.name.value_or(0))) record.name.reset();
    record.account_id = cell_string(r, roles_.code);
    if (pending_identity_) {
      if (!record.account_id) record.account_id = pending_identity_->first;
      if (pending_identity_->second) {
        // The held name was printed first, so it goes in front of the text in this row. A held
        // code is used only if the row has none.
        record.name = record.name ? *pending_identity_->second + " " + *record.name : *pending_identity_->second;
      }
      pending_identity_.reset();
    }
    // A trial read that raises nothing; the amounts are read again with issues on when it is clear
    // whether the row is a total or a record.
    const auto values = row_amounts(r, false);
    if (!record.name && !record.account_id) {
      const Amount total = values.at(headers_.total_column);
      ExactDecimal sum = zero();
      for (const Record& earlier : records_) sum = sum + earlier.total.value_or(zero());
      // A row without code and name is taken as an unlabelled report total when its total equals
      // the sum so far: 350 below records of 100 and 250. Any other amount makes it a record with
      // MISSING_PARTY. The value has an entry, because amount_columns() includes the total column.
      if (!records_.empty() && total && *total == sum) {
        bool ties = false;
        Object control = check_control(r, "report", row_amounts(r, true), 0, &ties);
        if (has_differences(control)) {
          issue(item("CONTROL_MISMATCH", {{"row", row_number}, {"differences", control.at("differences")}}));
        }
        controls_.emplace_back(std::move(control));
        report_control_seen_ = true;
        after_report_total_ = true;
        control_rows_.push_back(r);
        previous_was_control_ = true;
        continue;
      }
      issue(item("MISSING_PARTY", {{"row", row_number}}));
    }
    if (record.name && !record.account_id) {
      if (const auto dash = record.name->find(" - "); dash != std::string::npos && dash > 0) {
        record.account_id = record.name->substr(0, dash);
        record.name = record.name->substr(dash + 3);
      }
    }
    add_record(r, std::move(record), row_amounts(r, true));
  }
}


void GridReader::close_walk() {
  // 1. A total printed above the rows, and one still waiting for its amounts.
  if (held_total_) {
    bool ties = false;
    // All records are known now, so the total printed above them can be compared with the whole
    // list.
    Object control = check_control(held_total_->first, "report", held_total_->second, 0, &ties);
    if (has_differences(control)) {
      issue(item("CONTROL_MISMATCH", {{"row", Value(static_cast<std::int64_t>(held_total_->first + 1))},
                                      {"differences", control.at("differences")}}));
    }
    controls_.emplace_back(std::move(control));
    control_rows_.push_back(held_total_->first);
  }
  if (pending_total_) {
    issue(item("MISSING_CONTROL_VALUES", {{"row", Value(static_cast<std::int64_t>(*pending_total_ + 1))}}));
  }
  // 2. Records and the report control.
  if (records_.empty()) issue(item("NO_RECORDS"));
  // Without a report total nothing printed confirms that the list is complete, so the reading
  // cannot be "reconciled", however well its groups tie.
  const bool report_control = std::any_of(controls_.begin(), controls_.end(), [](const Value& control) {
    const Value* kind = control.find("kind");
    return kind != nullptr && kind->as_text() != nullptr && *kind->as_text() == "report";
  });
  if (!report_control) issue(item("NO_REPORT_CONTROL"));
}

void GridReader::finish_record_checks() {
  // Record checks, in record order.
  std::map<std::string, std::size_t> summary_codes;
  // Holds pointers into records_, so no record may be added while these checks run.
  std::map<std::pair<std::string, std::string>, const Record*> documents;
  for (const Record& record : records_) {
    const auto row_number = Value(static_cast<std::int64_t>(record.row));
    // A document dated after the as-at date is a warning here, but parse_grid() also takes it as a
    // sign that a day/month order is wrong.
    if (record.document_date && as_of_date_ && *record.document_date > *as_of_date_) {
      warning(item("DOCUMENT_DATE_AFTER_AS_OF", {{"row", row_number}}));
    }
    if (record.document_date && record.due_date && *record.due_date < *record.document_date) {
      issue(item("DUE_DATE_BEFORE_DOCUMENT_DATE", {{"row", row_number}}));
    }
    if (!record.account_id) continue;
    if (!headers_.detailed) {
      // In a summary each party should have one line. A second line with the same code may count a
      // balance twice.
      if (summary_codes.contains(*record.account_id)) {
        issue(item("REPEATED_SUMMARY_ACCOUNT", {{"row", row_number}, {"account_id", Value(*record.account_id)}}));
      } else {
        summary_codes.emplace(*record.account_id, record.row);
      }
    } else if (record.document_id) {
      const auto found = documents.find({*record.account_id, *record.document_id});
      if (found == documents.end()) {
        // The first record with a given account and document stays the reference, so a third
        // occurrence is compared with the first and not with the second.
        documents.emplace(std::make_pair(*record.account_id, *record.document_id), &record);
        continue;
      }
      const Record& earlier = *found->second;
      auto same_amounts = [](const std::map<std::size_t, Amount>& a, const std::map<std::size_t, Amount>& b) {
        if (a.size() != b.size()) return false;
        for (const auto& [c, value] : a) {
          const auto other = b.find(c);
          if (other == b.end() || value.has_value() != other->second.has_value()) return false;
          if (value && *value != *other->second) return false;
        }
        return true;
      };
      // Equal dates, total and buckets point to the same document entered twice, which is an
      // issue. If anything differs, the number may have been used again, for a part payment for
      // instance, and a warning is enough.
      const bool same = earlier.document_date == record.document_date && earlier.due_date == record.due_date &&
                        earlier.total.has_value() == record.total.has_value() &&
                        (!record.total || *earlier.total == *record.total) && same_amounts(earlier.buckets, record.buckets);
      if (same) issue(item("DUPLICATE_DOCUMENT_RECORD", {{"row", row_number}}));
      else warning(item("REPEATED_DOCUMENT_REFERENCE", {{"row", row_number}}));
    }
  }
  // Party-count lines: "N customers printed".
  static const std::regex printed("(\\d+) (?:vendors|customers|suppliers|debtors|creditors) printed");
  std::set<std::string> codes;
  // Counts distinct account codes; records without one are left out, and a party with several
  // invoices counts once.
  for (const Record& record : records_) {
    if (record.account_id && !record.account_id->empty()) codes.insert(*record.account_id);
  }
  // Goes over the whole grid and not just the data rows, because such a line can stand in a footer
  // that the walk skipped.
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    for (const CellValue& cell : rows_[r]) {
      const auto* raw = cell_text(cell);
      if (raw == nullptr || !contains_any(*raw, {"printed", "PRINTED", "Printed"})) continue;
      const std::string k = key(cell);
      std::smatch m;
      if (!std::regex_search(k, m, printed)) continue;
      const auto reported = static_cast<std::int64_t>(std::stoll(m[1].str()));
      const auto computed = static_cast<std::int64_t>(codes.size());
      Object control;
      control.emplace("row", Value(static_cast<std::int64_t>(r + 1)));
      control.emplace("kind", Value("party_count"));
      control.emplace("reported", Value(reported));
      control.emplace("computed", Value(computed));
      // These controls are added after close_walk() and carry their own kind, so a party count
      // cannot stand in for a report total.
      controls_.emplace_back(std::move(control));
      if (reported != computed) {
        issue(item("PARTY_COUNT_MISMATCH", {{"row", Value(static_cast<std::int64_t>(r + 1))},
                                            {"reported", Value(reported)}, {"computed", Value(computed)}}));
      }
    }
  }
}

// Runs the steps in an order that matters: the metadata comes before the reviewed facts that may
// fill it in, scale and currency before the walk that applies them, and the record checks after
// it. An error from a step ends the reading with no record, while issues and warnings travel
// inside it.
Reading<OneReading> GridReader::read() {
  // 1-3. Threshold, headings, date order and separators.
  if (auto prepared = prepare(); !prepared) return fail(prepared.error());
  // 4. The caller's bucket bounds.
  if (auto applied = apply_overrides(); !applied) return fail(applied.error());
  // 5. Report metadata.
  as_of_ = read_as_of(rows_, headers_.header_row, headers_.last_header_row, grid_.extra_text, grid_.epoch, order_);
  // Copied so that a reviewed date can fill an empty one without changing what the file itself
  // said.
  as_of_date_ = as_of_.as_of;
  basis_ = as_of_.ageing_basis;
  side_metadata();
  currency_metadata();
  // 6. Reviewed facts.
  if (auto reviewed = apply_reviewed(); !reviewed) return fail(reviewed.error());
  // 7. Loading items; side and as-at reasons.
  for (const Issue& loaded : grid_.issues) {
    // Two loading findings are harmless notes; any other stops the reading from being
    // "reconciled", unless it is moved to the warnings further down.
    if (loaded.code == "TEXT_ENCODING_CP1252" || loaded.code == "FIXED_WIDTH_RULER_LAYOUT") warning(item_of(loaded));
    else issue(item_of(loaded));
  }
  if (side_candidates_.size() > 1) {
    issue(item("CONFLICTING_REPORT_SIDES", {{"sides", Value(texts(side_candidates_))}}));
  }
  if (side_from_tab_only_ && side_candidates_.size() == 1) {
    issue(item("SIDE_FROM_SHEET_TAB", {{"side", Value(side_)}, {"sheet", Value(grid_.name)}}));
  }
  if (as_of_.candidates.size() > 1) {
    Array dates;
    for (const Date& d : as_of_.candidates) dates.emplace_back(d.to_iso());
    issue(item("CONFLICTING_AS_OF_DATES", {{"dates", Value(std::move(dates))}}));
  }
  if (as_of_.title_period_conflict && as_of_.as_of) {
    issue(item("TITLE_PERIOD_CONFLICT", {{"as_of", Value(as_of_.as_of->to_iso())}}));
  }
  // 8. Scale, separators, number formats, older buckets, date order, as-at label and time.
  if (auto scaled = decide_scale(); !scaled) return fail(scaled.error());
  if (separators_.ambiguous) issue(item("AMBIGUOUS_AMOUNT_SEPARATOR"));
  {
    const auto amounts = amount_columns();
    const std::set<std::size_t> amount_set(amounts.begin(), amounts.end());
    std::vector<std::string> scaling;
    for (const auto& [cell, format] : grid_.number_formats) {
      // Only formats of amount cells below the headings count, as a format elsewhere says nothing
      // about the balances.
      if (cell.first <= headers_.last_header_row || !amount_set.contains(cell.second)) continue;
      const auto found = currencies_from_number_format(format);
      format_codes_.insert(found.codes.begin(), found.codes.end());
      dollar_seen_ = dollar_seen_ || found.bare_dollar;
      if (number_format_scales(format) && std::find(scaling.begin(), scaling.end(), format) == scaling.end()) {
        scaling.push_back(format);
      }
    }
    if (format_codes_.size() > 1) {
      issue(item("MIXED_CURRENCIES",
                 {{"currencies", Value(texts(std::vector<std::string>(format_codes_.begin(), format_codes_.end())))}}));
    } else if (format_codes_.size() == 1 && declared_currency_ == "unknown") {
      // Used only when no note declared a currency. It has to happen before the walk, as a record
      // without a mark of its own takes the declared currency.
      declared_currency_ = *format_codes_.begin();
    }
    if (!scaling.empty()) issue(item("SCALING_NUMBER_FORMAT", {{"formats", Value(texts(scaling, 8))}}));
  }
  for (const Issue& older : older_bucket_warnings(before_guard_, demoted_)) warning(item_of(older));
  if (conflicting_order_) issue(item("CONFLICTING_DATE_ORDER"));
  if (ambiguous_order_) issue(item("AMBIGUOUS_DATE_ORDER"));
  // A label was found but no date could be read from it, and no reviewed date replaced it either.
  if (as_of_.saw_asof_label && !as_of_date_ && as_of_.candidates.empty()) issue(item("AS_OF_LABEL_UNPARSED"));
  if (as_of_.has_time && as_of_date_ && as_of_.as_of) {
    warning(item("AS_OF_TIME_IGNORED", {{"as_of", Value(as_of_date_->to_iso())}}));
  }
  // 9. Column roles and account codes as displayed.
  auto roles = assign_columns(rows_, grid_.number_formats, headers_);
  if (!roles) return fail(roles.error());
  roles_ = std::move(*roles);
  has_amounts_.assign(rows_.size(), 0);  // a "cur" column may have joined the buckets
  for (const Issue& raised : roles_.issues) {
    // Held back until after the record checks, so that this warning keeps its place in the list.
    if (raised.code == "NAME_COLUMN_ASSUMED") continue;
    if (kWarningCodes.contains(raised.code)) warning(item_of(raised));
    else issue(item_of(raised));
  }
  // 10. The row walk and the currency decision.
  walk();
  close_walk();
  {
    std::set<std::string> known;
    for (const Record& record : records_) {
      if (kCurrencyCodes.contains(record.currency)) known.insert(record.currency);
    }
    // The reviewed currency is used all the same, but a row with a different code raises an issue.
    if (reviewed_currency_ && std::any_of(known.begin(), known.end(), [&](const std::string& c) { return c != *reviewed_currency_; })) {
      issue(item("REVIEWED_CURRENCY_CONFLICTS_WITH_ROWS"));
    }
    if (known.size() > 1) {
      issue(item("MIXED_CURRENCIES", {{"currencies", Value(texts(std::vector<std::string>(known.begin(), known.end())))}}));
    }
    // Gathers codes from the notes, formats, currency lines, rows and footers. More than one means
    // that the sheet contradicts itself.
    std::set<std::string> evidence = note_codes_;
    if (declared_currency_ != "unknown") evidence.insert(declared_currency_);
    evidence.insert(format_codes_.begin(), format_codes_.end());
    evidence.insert(line_codes_.begin(), line_codes_.end());
    evidence.insert(known.begin(), known.end());
    evidence.insert(footer_codes_.begin(), footer_codes_.end());
    // A bare "$" agrees with USD and clashes with any other code: notes that say ZAR beside
    // amounts with "$" give a conflict and the currency "unknown".
    const bool other_than_usd = std::any_of(evidence.begin(), evidence.end(), [](const std::string& c) { return c != "USD"; });
    std::string currency = declared_currency_;
    if (reviewed_currency_) {
      currency = *reviewed_currency_;
    } else if (note_conflict_ || evidence.size() > 1 || (dollar_seen_ && other_than_usd)) {
      std::set<std::string> listed = evidence;
      if (dollar_seen_) listed.insert("USD");
      const Value list = Value(texts(std::vector<std::string>(listed.begin(), listed.end())));
      issue(item("CONFLICTING_CURRENCY", {{"currencies", list}}));
      if (dollar_seen_ && other_than_usd) issue(item("MIXED_CURRENCIES", {{"currencies", list}}));
      currency = "unknown";
    } else if (dollar_rows_ > 0 && unmarked_rows_ > 0) {
      // Some records carry a "$" and others carry no mark, so the unmarked ones may be in another
      // currency.
      issue(item("MIXED_CURRENCIES", {{"currencies", Value(texts({"USD"}))}}));
      currency = "unknown";
    } else if (evidence.size() == 1) {
      currency = *evidence.begin();
      const bool some_unknown = std::any_of(records_.begin(), records_.end(),
                                            [](const Record& record) { return record.currency == "unknown"; });
      // Some rows carry a code while others have none, so the currency of the report is assumed
      // for the latter, and that needs a look.
      if (!known.empty() && some_unknown) issue(item("PARTIALLY_UNKNOWN_CURRENCY"));
    } else if (dollar_seen_) {
      // A "$" with no code anywhere does not name a currency, so none is claimed.
      currency = "unknown";
    }
    if (currency != "unknown" && !kCurrencyCodes.contains(currency)) {
      issue(item("UNRECOGNISED_CURRENCY", {{"currency", Value(currency)}}));
      currency = "unknown";
    }
    // From here on this is the currency of the report; the records keep the one they were given in
    // the walk.
    declared_currency_ = currency;
  }
  // 11. Formula cells without a saved value.
  std::set<std::string> missing;
  for (const Issue& loaded : grid_.issues) {
    if (loaded.code == "FORMULA_CACHE_MISSING") {
      if (auto cell = loaded.field("cell")) missing.insert(*cell);
    }
  }
  const bool computed = !missing.empty();
  if (computed) {
    const auto amounts = amount_columns();
    // One report total whose amount cells all have saved values is enough. The records were
    // compared with it, so cells without a saved value are then a warning only. If that comparison
    // failed, CONTROL_MISMATCH stays among the issues.
    const bool proven = std::any_of(control_rows_.begin(), control_rows_.end(), [&](std::size_t r) {
      return std::none_of(amounts.begin(), amounts.end(), [&](std::size_t c) { return missing.contains(cell_name(r, c)); });
    });
    if (proven) {
      Array kept;
      for (Value& raised : issues_) {
        const Value* code = raised.find("code");
        if (code != nullptr && code->as_text() != nullptr && *code->as_text() == "FORMULA_CACHE_MISSING") {
          warnings_.emplace_back(std::move(raised));
        } else {
          kept.emplace_back(std::move(raised));
        }
      }
      issues_ = std::move(kept);
    }
  }
  // 12. Record checks, party counts and the closing warnings.
  finish_record_checks();
  for (const Issue& raised : roles_.issues) {
    if (raised.code == "NAME_COLUMN_ASSUMED") warning(item_of(raised));
  }
  if (inferred_order_) warning(item("DATE_ORDER_INFERRED", {{"date_order", Value(*inferred_order_)}}));
  if (!as_of_date_ && !records_.empty()) issue(item("AS_OF_DATE_UNKNOWN"));
  // Concerns a date that stood apart from its label, with blank cells between, and may belong to
  // something else. It needs one independent confirmation. A reviewed date in place of a missing
  // one does not come through here.
  if (as_of_date_ && as_of_.as_of && as_of_.across_blank && as_of_date_ == as_of_.as_of) {
    std::set<std::string> sources(as_of_.corroboration.begin(), as_of_.corroboration.end());
    std::optional<Date> latest_end;
    std::optional<Date> latest_start;
    for (const auto& [c, bucket] : headers_.buckets) {
      // The newest month bucket is compared with the as-at date by year and month only, since the
      // report may be drawn on any day of that month.
      if (bucket.kind == "month" && bucket.start && (!latest_start || *bucket.start > *latest_start)) {
        latest_start = bucket.start;
        latest_end = bucket.end;
      }
    }
    if (latest_end && latest_end->year() == as_of_date_->year() && latest_end->month() == as_of_date_->month()) {
      sources.insert("latest_month_bucket");
    }
    // The invoices confirm the date if at least two were tested and none fell outside its bucket;
    // a single one could fit by chance.
    if (checked_rows_.size() >= 2 && mismatch_rows_.empty()) sources.insert("invoice_buckets");
    if (!sources.empty()) {
      warning(item("AS_OF_CORROBORATED", {{"as_of", Value(as_of_date_->to_iso())},
                                          {"sources", Value(texts(std::vector<std::string>(sources.begin(), sources.end())))}}));
    } else {
      // A date nothing else confirms is not accepted on its own: the reading
      // stops for review rather than carrying a warning only.
      issue(item("AS_OF_NOT_CORROBORATED",
                 {{"as_of", Value(as_of_date_->to_iso())},
                  {"message", Value("The as-at date was found several blank cells away from its \"As at\" label and "
                                    "nothing else in the file (title month, print header or footer, or the age "
                                    "buckets) confirms it. Check the date and confirm it.")}}));
    }
  }
  if (basis_ == "unknown") {
    warning(item("AGE_BASIS_UNKNOWN", {{"message", Value("Published bucket labels retained; overdue basis not invented.")}}));
  }
  // An unprinted total counts as zero in the net total below, so the number of such records is
  // stated.
  const auto unreported = std::count_if(records_.begin(), records_.end(), [](const Record& r) { return !r.total; });
  if (unreported > 0) warning(item("UNREPORTED_BALANCES", {{"count", Value(static_cast<std::int64_t>(unreported))}}));
  if (headers_.detailed) {
    const auto undated = std::count_if(records_.begin(), records_.end(), [](const Record& r) { return !r.due_date; });
    if (undated > 0) warning(item("DUE_DATES_UNAVAILABLE", {{"count", Value(static_cast<std::int64_t>(undated))}}));
  }

  // 13. The record.
  OneReading out;
  Object& rec = out.record;
  rec.emplace("schema_version", Value(1));
  rec.emplace("sheet", Value(grid_.name));
  rec.emplace("header_row", Value(static_cast<std::int64_t>(headers_.header_row + 1)));
  rec.emplace("layout", Value(headers_.detailed ? "detail" : "summary"));
  rec.emplace("date_order", Value(date_order_name(order_)));
  rec.emplace("decimal_separator", Value(separators_.decimal));
  rec.emplace("bucket_overrides", Value(overrides_));
  rec.emplace("side", Value(side_));
  rec.emplace("side_candidates", Value(texts(side_candidates_)));
  rec.emplace("side_from_tab_only", Value(side_from_tab_only_));
  rec.emplace("as_of", date_value(as_of_date_));
  Array candidates;
  for (const Date& d : as_of_.candidates) candidates.emplace_back(d.to_iso());
  rec.emplace("as_of_candidates", Value(std::move(candidates)));
  rec.emplace("saw_asof_label", Value(as_of_.saw_asof_label));
  rec.emplace("title_period_conflict", Value(as_of_.title_period_conflict));
  rec.emplace("document_cutoff", date_value(as_of_.document_cutoff));
  rec.emplace("ageing_basis", Value(basis_));
  rec.emplace("currency", Value(declared_currency_));
  rec.emplace("reviewed_context", Value(reviewed_));
  rec.emplace("computed", Value(computed));
  Object buckets;
  for (const auto& [c, bucket] : headers_.buckets) {
    Object b;
    b.emplace("label", Value(bucket.label));
    b.emplace("kind", Value(bucket.kind));
    b.emplace("min_days", bucket.min_days ? Value(*bucket.min_days) : Value(nullptr));
    b.emplace("max_days", bucket.max_days ? Value(*bucket.max_days) : Value(nullptr));
    if (bucket.kind == "month") {
      b.emplace("start", date_value(bucket.start));
      b.emplace("end", date_value(bucket.end));
    }
    if (bucket.kind == "reviewed_bounds") b.emplace("provenance", Value("explicit_caller_override"));
    // Columns are named by letter, the same keys that the overrides, the records and the controls
    // use.
    buckets.emplace(column_letters(c), Value(std::move(b)));
  }
  rec.emplace("buckets", Value(std::move(buckets)));
  ExactDecimal net = zero();
  ExactDecimal positive = zero();
  ExactDecimal credit = zero();
  std::int64_t qualifying = 0;
  std::int64_t uncertain = 0;
  std::int64_t related = 0;
  Array records;
  for (Record& record : records_) {
    AgeInput input{record.buckets, record.total, record.due_date, record.document_date};
    // Done after the walk, because it needs the final as-at date, basis and buckets; nothing in
    // the walk depends on it.
    record.age_analysis = analyse_age(input, headers_.buckets, as_of_date_, basis_, options_.threshold_days);
    net = net + record.total.value_or(zero());
    // Three states: true counts as qualifying, null as uncertain, and false as neither.
    const Value& met = record.age_analysis.at("threshold_met");
    if (met.as_bool() != nullptr && *met.as_bool()) ++qualifying;
    if (met.is_null()) ++uncertain;
    // The amounts were stored as text, so they are parsed back to be added exactly.
    positive = positive + *ExactDecimal::parse(*record.age_analysis.at("known_long_positive").as_text());
    credit = credit + *ExactDecimal::parse(*record.age_analysis.at("known_long_credit").as_text());
    const std::string status = *record.related_party.at("status").as_text();
    if (status == "source_group_requires_review" || status == "source_flagged") ++related;
    Object r;
    r.emplace("id", Value(record_id(options_.source_id, grid_.name, record.row)));
    r.emplace("sheet", Value(grid_.name));
    r.emplace("row", Value(static_cast<std::int64_t>(record.row)));
    r.emplace("account_id", text_or_null(record.account_id));
    r.emplace("name", text_or_null(record.name));
    r.emplace("group", text_or_null(record.group));
    r.emplace("document_id", text_or_null(record.document_id));
    r.emplace("document_type", text_or_null(record.document_type));
    r.emplace("document_date", date_value(record.document_date));
    r.emplace("due_date", date_value(record.due_date));
    Object amounts;
    for (const auto& [c, value] : record.buckets) amounts.emplace(column_letters(c), amount_value(value));
    r.emplace("buckets", Value(std::move(amounts)));
    r.emplace("total", amount_value(record.total));
    r.emplace("kind", Value(headers_.detailed ? "transaction" : "party_summary"));
    r.emplace("related_party", Value(record.related_party));
    r.emplace("balance_state", Value(record.total ? "reported" : "not_reported"));
    r.emplace("account_id_basis", record.padded ? Value("zero_padded_number_format") : Value(nullptr));
    r.emplace("currency", Value(record.currency));
    r.emplace("age_analysis", Value(record.age_analysis));
    records.emplace_back(std::move(r));
  }
  rec.emplace("record_count", Value(static_cast<std::int64_t>(records_.size())));
  rec.emplace("net_total", Value(plain_text(net)));
  rec.emplace("records", Value(std::move(records)));
  rec.emplace("controls", Value(controls_));
  // Decided by the issues alone, so it must be set after the last one is raised. Warnings do not
  // change it.
  rec.emplace("status", Value(issues_.empty() ? "reconciled" : "review_required"));
  rec.emplace("issues", Value(issues_));
  rec.emplace("warnings", Value(warnings_));
  Object summary;
  summary.emplace("threshold_days", Value(options_.threshold_days));
  summary.emplace("operator", Value(">="));
  summary.emplace("qualifying_records", Value(qualifying));
  summary.emplace("uncertain_records", Value(uncertain));
  summary.emplace("positive_amount", Value(plain_text(positive)));
  summary.emplace("credit_amount", Value(plain_text(credit)));
  summary.emplace("source_labelled_related_party_candidates", Value(related));
  rec.emplace("analysis_summary", Value(std::move(summary)));
  Object threshold;
  threshold.emplace("days", Value(options_.threshold_days));
  threshold.emplace("operator", Value(">="));
  threshold.emplace("note", Value("Age basis preserved; uncertain buckets are not treated as exact overdue days."));
  rec.emplace("analysis_threshold", Value(std::move(threshold)));

  out.checked_rows = checked_rows_;
  out.mismatch_rows = mismatch_rows_;
  out.ambiguous = ambiguous_order_;
  out.has_as_of = as_of_date_.has_value();
  // finish_record_checks() puts this code among the warnings, so the search must look there and
  // not in the issues.
  out.document_after_as_of = std::any_of(warnings_.begin(), warnings_.end(), [](const Value& w) {
    const Value* code = w.find("code");
    return code != nullptr && code->as_text() != nullptr && *code->as_text() == "DOCUMENT_DATE_AFTER_AS_OF";
  });
  return out;
}

}  // namespace

// Reads the sheet once and returns that, unless numeric dates left the day/month order open. It
// then reads twice more, once in each order, and picks a winner only if the buckets show that one
// order fits and the other does not. Otherwise the first reading stands, with its
// AMBIGUOUS_DATE_ORDER issue.
Reading<json::Value> parse_grid(const Grid& grid, const GridOptions& options) {
  return exact_arithmetic([&](DecimalContext) -> Reading<json::Value> {
    auto first = GridReader(grid, options).read();
    if (!first) return fail(first.error());
    if (!first->ambiguous || options.forced_order) return Value(std::move(first->record));

    // The proof of the day/month order by the buckets.
    GridOptions day_first = options;
    day_first.forced_order = DateOrder::dmy;
    GridOptions month_first = options;
    month_first.forced_order = DateOrder::mdy;
    auto dmy = GridReader(grid, day_first).read();
    auto mdy = GridReader(grid, month_first).read();
    if (!dmy || !mdy) return Value(std::move(first->record));
    std::set<std::size_t> checked;
    // Only rows tested in both readings are compared; a date that exists in one order alone gives
    // no contrast.
    std::set_intersection(dmy->checked_rows.begin(), dmy->checked_rows.end(), mdy->checked_rows.begin(),
                          mdy->checked_rows.end(), std::inserter(checked, checked.begin()));
    auto discriminating = [&](const OneReading& own, const OneReading& other) {
      // Counts rows that fit their bucket in this order and miss it in the other. A row that fits
      // both ways, such as one with equal day and month, proves nothing.
      return std::count_if(checked.begin(), checked.end(), [&](std::size_t row) {
        return !own.mismatch_rows.contains(row) && other.mismatch_rows.contains(row);
      });
    };
    auto fits = [&](const OneReading& own, const OneReading& other) {
      // Asks for no mismatch at all, an as-at date, no document dated after it, and at least two
      // rows that tell the orders apart, so that a single typing error cannot decide.
      return own.mismatch_rows.empty() && own.has_as_of && !own.document_after_as_of &&
             discriminating(own, other) >= 2;
    };
    const bool dmy_fits = fits(*dmy, *mdy);
    const bool mdy_fits = fits(*mdy, *dmy);
    const bool dmy_broken = !dmy->mismatch_rows.empty();
    const bool mdy_broken = !mdy->mismatch_rows.empty();
    OneReading* proven = nullptr;
    const OneReading* other = nullptr;
    std::string order;
    // The winner must fit and the loser must contradict the buckets; two plausible readings leave
    // the matter open.
    if (dmy_fits && !mdy_fits && mdy_broken && !dmy_broken) {
      proven = &*dmy;
      other = &*mdy;
      order = "DMY";
    } else if (mdy_fits && !dmy_fits && dmy_broken && !mdy_broken) {
      proven = &*mdy;
      other = &*dmy;
      order = "MDY";
    }
    if (proven == nullptr) return Value(std::move(first->record));
    Array& warnings = *proven->record.at("warnings").as_array();
    // Appended after the record was finished. The status stays right, because a warning does not
    // affect it.
    warnings.emplace_back(item(
        "DATE_ORDER_PROVEN_BY_BUCKETS",
        {{"date_order", Value(order)},
         {"checked_rows", Value(static_cast<std::int64_t>(discriminating(*proven, *other)))},
         {"message", Value("Day/month order taken from the only reading that puts every dated invoice in its printed "
                           "age bucket.")}}));
    return Value(std::move(proven->record));
  });
}

// Picks the sheet, passes the request's settings to parse_grid() and adds to its record which file
// it came from and which sheets were left out. An error from either step is handed back unchanged.
Reading<json::Value> read_report(const ReportRequest& request) {
  return exact_arithmetic([&](DecimalContext) -> Reading<json::Value> {
    auto choice = choose_sheet(request);
    if (!choice) return fail(choice.error());
    GridOptions options;
    // The same value goes into each record id and into source_sha256, so ids from different
    // sources differ even when sheet and row are equal.
    options.source_id = choice->source_sha256;
    options.threshold_days = request.threshold_days;
    options.date_order = request.date_order;
    options.decimal_separator = request.decimal_separator;
    options.bucket_overrides = request.bucket_overrides;
    options.reviewed_context = request.reviewed_context;
    auto reading = parse_grid(choice->grid, options);
    if (!reading) return fail(reading.error());
    Object& record = *reading->as_object();
    record.insert_or_assign("source_sha256", Value(choice->source_sha256));
    record.insert_or_assign("source_file", Value(choice->source_file));
    record.insert_or_assign("other_sheets_not_joined", Value(texts(choice->other_sheets_not_joined)));
    Object reasons;
    for (const auto& [sheet, reason] : choice->unsupported_sheet_reasons) reasons.insert_or_assign(sheet, Value(reason));
    record.insert_or_assign("unsupported_sheet_reasons", Value(std::move(reasons)));
    return std::move(*reading);
  });
}

}  // namespace ledvik::ageing
