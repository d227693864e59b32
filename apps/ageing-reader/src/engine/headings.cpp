/*
 * Works out where an age analysis has its headings and what each column holds. A cell is turned
 * into text, then into a folded key, then into a heading key stripped of units and marks, and the
 * word sets and patterns below are matched against that last form. detect_headers runs these
 * readings over the top rows of the grid, merges a heading split over two rows, settles on one
 * total column and keeps the row with the most buckets. apply_older_guard then edits a bucket map
 * in place, so older_bucket_warnings needs a copy of the map taken before that call.
 */
#include "engine/headings.hpp"

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <utility>

#include "engine/money.hpp"
#include "engine/words.hpp"
#include "ledvik/core/date/month_names.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::ageing {
namespace {

// The characters are listed out because std::isspace depends on the C locale and is undefined for
// negative char values, which UTF-8 bytes can be.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A space is written only when another character follows it, so leading and trailing runs vanish
// without a separate trim. "  Over \t 90 " becomes "Over 90".
std::string collapse_spaces(std::string_view text) {
  std::string out;
  bool pending = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The no-break space takes two bytes in UTF-8, C2 A0. Both must match, since C2 also starts
    // other characters, and both are consumed together so that no stray A0 is left in the text.
    const bool no_break = c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0';
    if (is_ascii_space(c) || no_break) {
      if (no_break) ++i;
      pending = !out.empty();
      continue;
    }
    if (pending) out.push_back(' ');
    pending = false;
    out.push_back(c);
  }
  return out;
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, because an empty pattern matches at every position.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Returns a view into the caller's characters, so the text behind it must outlive the result. It
// drops ASCII white space only; a no-break space stays.
std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

// Trailing pieces a heading may carry that say nothing of the column's role:
// scale suffixes, bracketed currencies and units.
const std::vector<std::string>& heading_suffixes() {
  // Built once, on first use. The entries are compared with folded keys, so a new one must be in
  // lower case or it will never match.
  static const std::vector<std::string> suffixes = [] {
    std::vector<std::string> out = {
        "(r)",        "(zar)",      "(usd)",     "(eur)",     "(gbp)",      "(aud)",       "(nzd)",
        "(cad)",      "(rand)",     "(rands)",   "(rande)",   "(thousands)", "(duisend)",  "(duisende)",
        "(million)",  "(millions)", "(miljoen)", "(000)",     "(000s)",      "(r000)",     "(r'000)",
        "(zar 000)",  "(rand 000)", "(thousand)", "(rm)",     "(r mil)",     " r000",      " r'000",
        " zar 000",   " r thousands", " rand duisende", " rm", " r mil",     " r millions", " rand miljoen",
        "r'000",      "'000"};
    // Adds the twelve bracketed pairs of currency and scale word, such as "(r thousand)" and "(zar
    // duisende)".
    for (const char* word : {"thousand", "thousands", "duisend", "duisende"}) {
      for (const char* prefix : {"r ", "zar ", "rand "}) out.push_back(std::string("(") + prefix + word + ")");
    }
    return out;
  }();
  return suffixes;
}

// Entries here and in the sets below are looked up by heading key, so they are written in lower
// case. std::less<> lets contains() take a string_view without building a string.
const std::set<std::string, std::less<>> kTotalHeadings = {
    "total",      "totals",           "total due",         "total payables", "total receivables",
    "total balance", "total outstanding", "balance",       "balance due",    "amount due",
    "amount outstanding", "outstanding", "outstanding amount", "totaal",     "totaals",
    "totaal uitstaande", "totaal verskuldig", "totale skuld", "saldo"};

// "contact" is also in kAuxiliaryHeadings, so is_name_heading and is_auxiliary_heading both accept
// it; a caller that must tell them apart has to choose an order.
const std::set<std::string, std::less<>> kNameHeadings = {
    "name",         "contact",       "supplier",      "customer",      "account name",  "supplier name",
    "customer name", "vendor name",  "debtor name",   "creditor name", "debtor",        "creditor",
    "client",       "client name",   "naam",          "beskrywing",    "klant",         "klant naam",
    "kliënt",       "kliënt naam",   "kliëntnaam",    "klient",        "klient naam",   "klientnaam",
    "verskaffer",   "debiteur",      "kontak",        "kontaknaam",    "klantnaam",     "debiteurnaam",
    "verskaffernaam", "leweransier", "leweransiernaam", "krediteur",   "krediteure",    "krediteurnaam",
    "krediteur naam", "krediteurenaam", "krediteure naam"};

const std::set<std::string, std::less<>> kPrimaryNameHeadings = {
    "name",   "naam",      "customer", "supplier",   "debtor",     "creditor",  "client",    "klant",
    "kliënt", "kliëntnaam", "klient",  "klientnaam", "beskrywing", "verskaffer", "debiteur", "krediteur",
    "krediteure"};

const std::set<std::string, std::less<>> kAuxiliaryHeadings = {
    "contact", "phone", "telephone", "tel", "cell", "email", "e-mail", "fax", "notes", "rep", "region",
    "terms",   "credit limit"};

const std::set<std::string, std::less<>> kCodeHeadings = {
    "code",          "account",        "customer code",  "vendor code",    "supplier code",  "account code",
    "account reference", "client code", "acc",           "kode",           "kontakkode",     "cust #",
    "cust no",       "cust no.",       "account #",      "customer #",     "supplier #",     "acc no",
    "acc no.",       "acc #",          "acc number",     "a/c no",         "a/c no.",        "rekening",
    "rekeningnr",    "rekeningno",     "rekening nr",    "rekening no",    "rekening nommer", "rekeningnummer",
    "rekeningnommer", "rek nr",        "rek no",         "rek. nr",        "klant nr",       "klant no",
    "kliëntkode",    "kliënt kode",    "klientkode",     "klient kode",    "kliëntnommer",   "kliënt nommer",
    "klientnommer",  "klient nommer",  "klientnr",       "kliëntnr",       "klient nr",      "kliënt nr",
    "klientno",      "klient no",      "verskafferkode", "verskaffer kode", "debiteurkode",  "debiteur kode",
    "leweransierkode", "leweransier kode", "krediteurkode", "krediteur kode", "krediteurekode",
    "krediteure kode"};

const std::set<std::string, std::less<>> kOtherHeadings = {"unallocated", "unallocated receipts", "retention",
                                                            "other", "sundry"};
const std::set<std::string, std::less<>> kCurrentHeadings = {"current", "not due", "not yet due", "huidig"};
// These match as the whole heading, so a bare "over" or "+" lands here, while "over 90" and "90+"
// carry a number and are read by the patterns in bucket_definition.
const std::set<std::string, std::less<>> kOlderWords = {
    "older", "previous", "prior", "ouer", "more", "meer", "over", "+", ">", "prior period", "previous period",
    "& older", "and older", "en ouer"};

// English month names and abbreviations, and "sept", to their month number.
std::optional<unsigned> english_month(std::string_view word) {
  if (word == "sept") return 9;
  return month_of_english_name(word);
}

// Leaves the start and end dates unset; the month branch of bucket_definition fills them in
// afterwards.
BucketDefinition make(std::string label, std::string kind, std::optional<std::int64_t> min_days = std::nullopt,
                      std::optional<std::int64_t> max_days = std::nullopt) {
  return BucketDefinition{std::move(label), std::move(kind), min_days, max_days, std::nullopt, std::nullopt};
}

std::int64_t number(const std::ssub_match& match) { return std::stoll(match.str()); }

// The groups in kDays and kOverdue do not capture, so in the patterns built from these pieces m[1]
// and m[2] are the numbers. Making either group capture would shift those indexes.
const std::string kDays = "(?:days?|dae)";
// The six-digit limit keeps number() within range of std::stoll. A longer run of digits makes the
// whole pattern fail instead of overflowing.
const std::string kN = "(\\d{1,6})";
const std::string kOverdue = "(?: overdue)?";

}  // namespace

// ---- Texts and keys ----------------------------------------------------------

std::string cell_text_of(const CellValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return collapse_spaces(*text);
  if (const auto* whole = std::get_if<WholeNumber>(&value)) return plain_text(whole->value);
  if (const auto* decimal = std::get_if<ExactDecimal>(&value)) return plain_text(*decimal);
  if (const auto* real = std::get_if<double>(&value)) {
    // A real number with no exact decimal form gives empty text, so the rest of the heading code
    // sees it as it sees a blank cell.
    auto exact = ExactDecimal::from_double_shortest(*real);
    return exact ? plain_text(*exact) : std::string();
  }
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
  if (const auto* date = std::get_if<Date>(&value)) return date->to_iso();
  return {};
}

std::string text_key(std::string_view text) { return text::fold_case(text::normalise_compatibility(collapse_spaces(text))); }

std::string key(const CellValue& value) { return text_key(cell_text_of(value)); }

// Strips from the end until a whole pass changes nothing, since removing one piece can expose
// another. "total (r'000) (zar)" loses "(zar)" first; the space left behind hides "(r'000)" until
// the trim, and the next pass removes it to give "total". Each pass that changes the text also
// shortens it, so the loop ends.
std::string heading_key_of_key(std::string_view key_text) {
  std::string text = replace_all(replace_all(std::string(key_text), "\u2013", "-"), "\u2014", "-");
  text = replace_all(replace_all(replace_all(text, "\u2019", "'"), "\u2018", "'"), "`", "'");
  text = std::string(trim_ascii(text));
  for (bool changed = true; changed;) {
    changed = false;
    for (const char* mark : {"*", "\u2020", "\u2021", "."}) {
      // Marks have no length guard, so a heading made up only of marks, such as "*", ends as an
      // empty key.
      while (ends_with(text, mark)) {
        text.resize(text.size() - std::string_view(mark).size());
        changed = true;
      }
    }
    for (const std::string& suffix : heading_suffixes()) {
      // The strict comparison keeps a heading that is nothing but a suffix: "(000)" stays as it is
      // instead of becoming empty.
      if (text.size() > suffix.size() && ends_with(text, suffix)) {
        text.resize(text.size() - suffix.size());
        changed = true;
      }
    }
    const std::string trimmed(trim_ascii(text));
    if (trimmed != text) changed = true;
    text = trimmed;
  }
  return text;
}

std::string heading_key(const CellValue& value) { return heading_key_of_key(key(value)); }

// Counts in base 26 without a zero digit, which is why 1 is subtracted before each remainder and
// division. Column 27 gives n = 28: 27 % 26 = 1 writes "B", n becomes 1, and "A" goes in front for
// "AB".
std::string column_letters(std::size_t column) {
  std::string letters;
  std::size_t n = column + 1;
  while (n > 0) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return letters;
}

// ---- Heading words -----------------------------------------------------------

bool is_total_heading(std::string_view heading) { return kTotalHeadings.contains(heading); }
bool is_name_heading(std::string_view heading) { return kNameHeadings.contains(heading); }
// Accepts a whole match or a first word that is in the set, so "customer name" passes through
// "customer". The words after the first space are not looked at.
bool is_primary_name_heading(std::string_view heading) {
  if (kPrimaryNameHeadings.contains(heading)) return true;
  const auto space = heading.find(' ');
  return space != std::string_view::npos && kPrimaryNameHeadings.contains(heading.substr(0, space));
}
bool is_code_heading(std::string_view heading) { return kCodeHeadings.contains(heading); }
bool is_auxiliary_heading(std::string_view heading) { return kAuxiliaryHeadings.contains(heading); }

// ---- Age buckets -------------------------------------------------------------

std::optional<BucketDefinition> bucket_definition(const CellValue& heading) {
  // Only text can name a bucket. The text "30" reads as a published label, while a numeric cell
  // holding 30 gives nothing, which keeps numeric amounts in data rows from passing as headings.
  if (!std::holds_alternative<std::string>(heading)) return std::nullopt;
  const std::string label = cell_text_of(heading);
  const std::string k = heading_key(heading);
  if (k.empty()) return std::nullopt;
  // The patterns are static so that they are compiled once, not for each cell. They expect heading
  // keys, where en and em dashes are already "-" and trailing points are gone.
  static const std::regex days_range("^" + kDays + " " + kN + " ?(?:to|-) ?" + kN + kOverdue + "$");
  static const std::regex range("^" + kN + " ?(?:to|-) ?" + kN + "(?: " + kDays + ")?" + kOverdue + "$");
  static const std::regex under_month("^(?:< ?1 month|less than 1 month|minder as 1 maand)$");
  static const std::regex over("^(?:over|older than|more than|ouer as|meer as|>) ?" + kN + "(?: " + kDays +
                               ")?(?: (?:&|and) older)?" + kOverdue + "$");
  static const std::regex days_plus("^" + kDays + " " + kN + " ?\\+$");
  static const std::regex n_days_plus("^" + kN + " " + kDays + " ?\\+$");
  static const std::regex n_plus("^" + kN + " ?(?:\\+|and over|& over|or more|en ouer|en meer|& ouer)(?: " +
                                 kDays + ")?$");
  static const std::regex n_units("^" + kN + " (?:days?|dae|months?|maande?)$");
  // A bare number counts as a bucket only when it is one of these six; a text cell holding "45"
  // gives none.
  static const std::regex bare_published("^(?:30|60|90|120|150|180)$");
  static const std::regex older_than("^(?:older than|ouer as|more than|meer as)(?: ?(?:\\.\\.\\.|\u2026))?$");
  static const std::regex older_than_month("^(?:older than|ouer as|before|prior to) ([a-z]+)\\.? (\\d{4})$");
  static const std::regex n_days_older("^" + kN + "(?: ?\\+)? " + kDays + " (?:&|and|en) (?:older|ouer)$");
  static const std::regex period("^period " + kN + "$");
  static const std::regex month_older("^([a-z]+)\\.? (\\d{4}) (?:&|and) older$");
  static const std::regex month("^([a-z]{3,9}) (\\d{4})$");

  // The match results hold iterators into k, so k has to stay a named, unchanged string for as
  // long as m is read.
  std::smatch m;
  // The order of the tests from here on decides the result where patterns overlap. "over 2026"
  // also has the shape of a word and a year, but is taken as a day count before the month pattern
  // is tried.
  if (kOtherHeadings.contains(k)) return make(label, "other");
  if (kCurrentHeadings.contains(k)) return make(label, "current", std::nullopt, 0);
  if (std::regex_match(k, m, days_range) || std::regex_match(k, m, range)) {
    const auto low = number(m[1]);
    const auto high = number(m[2]);
    // A range that runs backwards, such as "60-31", is refused and not swapped.
    if (low > high) return std::nullopt;
    return make(label, "days", low, high);
  }
  if (std::regex_match(k, under_month)) return make(label, "published_label");
  // "Over" excludes its own number and the plus forms below include it: "over 120" starts at day
  // 121, "120+" at day 120. Neither has an upper bound.
  if (std::regex_match(k, m, over)) return make(label, "days", number(m[1]) + 1);
  if (std::regex_match(k, m, days_plus) || std::regex_match(k, m, n_days_plus) || std::regex_match(k, m, n_plus)) {
    return make(label, "days", number(m[1]));
  }
  // One number with a unit does not say where the bucket starts or ends, so the label is kept
  // without day bounds.
  if (std::regex_match(k, n_units) || std::regex_match(k, bare_published)) return make(label, "published_label");
  if (kOlderWords.contains(k) || std::regex_match(k, older_than)) return make(label, "older_month");
  if (std::regex_match(k, m, older_than_month) && english_month(m[1].str())) return make(label, "older_month");
  if (std::regex_match(k, m, n_days_older)) return make(label, "days", number(m[1]));
  // Must come before the month pattern: "period 2026" fits that shape too, and would be refused
  // there because "period" is not a month.
  if (std::regex_match(k, period)) return make(label, "published_label");
  if (std::regex_match(k, m, month_older) && english_month(m[1].str())) return make(label, "older_month");
  if (std::regex_match(k, m, month)) {
    const auto month_number = english_month(m[1].str());
    const int year = std::stoi(m[2].str());
    if (!month_number) return std::nullopt;
    auto first = Date::from_ymd(year, *month_number, 1);
    // The last day follows the month and year, so "feb 2024" runs from 2024-02-01 to 2024-02-29. A
    // year that Date does not accept gives no bucket.
    auto last = Date::from_ymd(year, *month_number, days_in_month(year, *month_number));
    if (!first || !last) return std::nullopt;
    BucketDefinition definition = make(label, "month");
    definition.start = first;
    definition.end = last;
    return definition;
  }
  return std::nullopt;
}

// ---- The heading row ---------------------------------------------------------

namespace {

const CellValue kNoCell{};

// Rows may have different lengths, so a column past the end reads as the shared default cell. The
// result is a reference: it stays valid for kNoCell, but otherwise only as long as the row does.
const CellValue& at(const Row& row, std::size_t column) { return column < row.size() ? row[column] : kNoCell; }

// One total or current heading is enough, but bucket headings must number two, because a single
// text such as "30" can also turn up in a data row.
bool next_row_looks_like_headings(const Row& row) {
  std::size_t buckets = 0;
  for (const CellValue& cell : row) {
    const std::string k = heading_key(cell);
    if (is_total_heading(k) || kCurrentHeadings.contains(k)) return true;
    if (bucket_definition(cell)) ++buckets;
  }
  return buckets >= 2;
}

// Empty, a number, or a text of digits with an optional sign, point and comma
// grouping; the amount, zero for an empty cell.
std::optional<ExactDecimal> readable_amount(const CellValue& value) {
  if (is_empty_cell(value)) return ExactDecimal::from_integer(0);
  if (const auto* text = cell_text(value)) {
    // Comma grouping must be regular: "1,234.50" is read, while "1,23" and "1234,567" are refused,
    // as is text with brackets or a currency sign.
    static const std::regex plain("^[+-]?(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d+)?$");
    const std::string t(trim_ascii(*text));
    if (t.empty()) return ExactDecimal::from_integer(0);
    if (!std::regex_match(t, plain)) return std::nullopt;
  } else if (std::holds_alternative<bool>(value) || std::holds_alternative<Date>(value)) {
    return std::nullopt;
  }
  auto read = money(value);
  if (!read) return std::nullopt;
  // Two levels are unwrapped here: a failed reading was refused above, while a reading that
  // succeeded without an amount counts as zero.
  return read->value_or(ExactDecimal::from_integer(0));
}

// Whether the total column equals the sum of the bucket columns on every
// readable row below the headings, compared on at least one.
bool column_casts(const Rows& grid, std::size_t first_row, std::size_t total,
                  const std::vector<std::size_t>& bucket_columns) {
  // Counts the rows that really tested the total. Rows that cannot be read are passed over, but a
  // single mismatch rejects the column.
  std::size_t compared = 0;
  for (std::size_t r = first_row; r < grid.size(); ++r) {
    const Row& row = grid[r];
    auto total_value = readable_amount(at(row, total));
    if (!total_value) continue;
    ExactDecimal sum = ExactDecimal::from_integer(0);
    bool readable = true;
    bool any_bucket = false;
    for (std::size_t c : bucket_columns) {
      auto value = readable_amount(at(row, c));
      if (!value) {
        readable = false;
        break;
      }
      // Tracked apart from the sum because buckets can cancel out: 50 and -50 with a total of 0 is
      // a real comparison, while a row of zeros is not.
      if (!value->is_zero()) any_bucket = true;
      sum = add(sum, *value, kExactContext);
    }
    // readable_amount turns an empty total into zero, so without this check and the next one a row
    // with bucket amounts but no total would count as a mismatch.
    if (!readable || is_empty_cell(at(row, total))) continue;
    if (const auto* text = cell_text(at(row, total)); text && trim_ascii(*text).empty()) continue;
    if (total_value->is_zero() && !any_bucket) continue;
    ++compared;
    if (ExactDecimal::compare(sum, *total_value) != 0) return false;
  }
  // With no row compared there is no evidence, so the column does not cast.
  return compared > 0;
}

}  // namespace

// Tries each of the first kHeadingSearchRows rows as the heading row. A candidate needs two
// buckets and a total; the one with the most buckets wins, and a tie goes to the higher row
// because the comparison is strict.
Reading<HeaderLayout> detect_headers(const Rows& grid) {
  std::optional<HeaderLayout> best;
  const std::size_t rows = std::min(grid.size(), kHeadingSearchRows);
  for (std::size_t r = 0; r < rows; ++r) {
    const Row& row = grid[r];
    const Row* next = r + 1 < grid.size() ? &grid[r + 1] : nullptr;
    std::map<std::size_t, BucketDefinition> buckets;
    std::vector<std::string> row_keys(row.size());
    for (std::size_t c = 0; c < row.size(); ++c) {
      row_keys[c] = heading_key(row[c]);
      if (auto definition = bucket_definition(row[c])) buckets.emplace(c, std::move(*definition));
    }
    if (buckets.empty()) continue;
    const std::size_t own = buckets.size();
    bool next_has_bucket = false;
    if (next != nullptr && next_row_looks_like_headings(*next)) {
      for (std::size_t c = 0; c < next->size(); ++c) {
        auto definition = bucket_definition((*next)[c]);
        if (!definition) continue;
        // Set before the column is accepted or skipped, because it records that the next row holds
        // bucket headings at all, which later decides whether the labels of the two rows are
        // joined.
        next_has_bucket = true;
        const std::string& above = c < row_keys.size() ? row_keys[c] : std::string();
        const bool above_is_heading = (c < row.size() && bucket_definition(row[c])) || is_total_heading(above) ||
                                      is_name_heading(above) || is_code_heading(above);
        // A heading in the upper row outranks the one below it, so "Current" under "Total" does
        // not turn the total column into a bucket.
        if (above_is_heading || buckets.contains(c)) continue;
        buckets.emplace(c, std::move(*definition));
      }
    }
    std::string joined;
    // Uses key() and not heading_key(), which strips trailing points and would lose the "doc."
    // looked for below.
    for (const CellValue& cell : row) joined += key(cell) + " ";
    if (next != nullptr) {
      for (const CellValue& cell : *next) joined += key(cell) + " ";
    }
    const bool detailed =
        contains(joined, "doc.") || contains(joined, "document type") || contains(joined, "doc date") ||
        (contains(joined, "due date") && (has_word(joined, "invoice") || contains(joined, "document no") ||
                                          contains(joined, "document number") || contains(joined, "document #")));
    std::set<std::size_t> totals;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (is_total_heading(row_keys[c])) totals.insert(c);
    }
    if (detailed && next != nullptr) {
      for (std::size_t c = 0; c < next->size(); ++c) {
        if (is_total_heading(heading_key((*next)[c]))) totals.insert(c);
      }
      // A total with "overdue" directly beneath it covers only part of the debt, so it is dropped
      // as a candidate. erase() returns the next iterator, since the erased one can no longer be
      // advanced.
      for (auto it = totals.begin(); it != totals.end();) {
        const std::string below = next != nullptr ? key(at(*next, *it)) : std::string();
        it = (below == "overdue" || below == "over due") ? totals.erase(it) : std::next(it);
      }
    }
    if (own < 1 || buckets.size() < 2 || totals.empty()) continue;

    HeaderLayout layout;
    layout.header_row = r;
    layout.last_header_row = r;
    layout.detailed = detailed;
    for (std::size_t c = 0; c < row.size(); ++c) {
      std::string text = cell_text_of(row[c]);
      if (!text.empty()) layout.labels[c] = std::move(text);
    }
    // Joins the two rows column by column, so "Due" above "30 days" becomes "Due 30 days". Only
    // these labels are joined; a bucket's own label keeps the text of its single cell.
    if (detailed && next_has_bucket) {
      for (std::size_t c = 0; c < next->size(); ++c) {
        const std::string below = cell_text_of((*next)[c]);
        if (below.empty()) continue;
        std::string& label = layout.labels[c];
        label = label.empty() ? below : label + " " + below;
      }
      layout.last_header_row = r + 1;
    }
    // Several totals are settled by arithmetic. With buckets of 100 and 50, a balance of 150 casts
    // and an outstanding of 120 does not, so the balance is taken. If none or more than one casts,
    // the whole search ends in a refusal, even when an earlier row had already given a layout.
    if (totals.size() > 1) {
      std::vector<std::size_t> bucket_columns;
      for (const auto& [c, definition] : buckets) {
        if (!totals.contains(c)) bucket_columns.push_back(c);
      }
      std::vector<std::size_t> casting;
      for (std::size_t t : totals) {
        if (column_casts(grid, layout.last_header_row + 1, t, bucket_columns)) casting.push_back(t);
      }
      if (casting.size() != 1) return review_required("Multiple total columns require explicit resolution");
      layout.total_column = casting.front();
    } else {
      layout.total_column = *totals.begin();
    }
    // In a split heading the chosen total can also be a bucket from the other row. It is removed
    // so that it is not counted twice, and the minimum of two is then checked again.
    buckets.erase(layout.total_column);
    if (buckets.size() < 2) continue;
    layout.buckets = std::move(buckets);
    if (!best || layout.buckets.size() > best->buckets.size()) best = std::move(layout);
  }
  if (!best) return review_required("No unambiguous ageing header found");
  return std::move(*best);
}

std::vector<std::string> apply_older_guard(std::map<std::size_t, BucketDefinition>& buckets,
                                           std::size_t total_column) {
  static const std::set<std::string, std::less<>> not_older = {
      "current",   "not due",     "not yet due", "huidig",      "unallocated", "unallocated receipts",
      "not allocated", "unapplied", "future",    "not overdue", "on account",  "balance",
      "total",     "balance due", "amount due",  "amount outstanding", "outstanding", "outstanding amount"};
  std::vector<std::string> demoted;
  if (buckets.empty()) return demoted;
  // The map is ordered by column, so its ends are the outermost buckets. Both reads need the check
  // for an empty map above.
  const std::size_t rightmost = buckets.rbegin()->first;
  const std::size_t leftmost = buckets.begin()->first;
  for (auto& [column, definition] : buckets) {
    if (definition.kind != "older_month") continue;
    bool dated_left = false;
    for (const auto& [other, other_definition] : buckets) {
      // Kinds are read as they stand now. Columns are visited from left to right, so one demoted
      // earlier in this pass already counts as a published label for those to its right.
      if (other < column && (other_definition.kind == "month" || other_definition.kind == "days" ||
                             other_definition.kind == "published_label")) {
        dated_left = true;
      }
    }
    const std::string heading = heading_key_of_key(text_key(definition.label));
    const bool means_older = !heading.empty() && !not_older.contains(heading) && !is_total_heading(heading);
    // The total must lie right of this column or left of all the buckets. With buckets in columns
    // 2 to 5, a total in 6 or 1 passes for column 5, and one in 3 does not.
    const bool total_placed = total_column > column || total_column < leftmost;
    const bool keep = column == rightmost && dated_left && column != total_column && total_placed && means_older;
    if (keep) continue;
    definition.kind = "published_label";
    definition.min_days.reset();
    definition.max_days.reset();
    demoted.push_back(column_letters(column));
  }
  return demoted;
}

std::vector<Issue> older_bucket_warnings(const std::map<std::size_t, BucketDefinition>& before_guard,
                                         const std::vector<std::string>& demoted) {
  auto joined = [](const std::vector<std::string>& letters) {
    std::string out;
    for (const std::string& letter : letters) out += (out.empty() ? "" : ", ") + letter;
    return out;
  };
  std::vector<Issue> warnings;
  if (!demoted.empty()) warnings.push_back(Issue{"OLDER_BUCKET_NOT_LAST", {{"columns", joined(demoted)}}});
  std::vector<std::string> older;
  bool older_not_last = false;
  const std::size_t last = before_guard.empty() ? 0 : before_guard.rbegin()->first;
  for (const auto& [column, definition] : before_guard) {
    const std::string k = text_key(definition.label);
    // The wording is checked as well as the kind, because "90 days & older" is stored as a days
    // bucket. "120+" has neither and is not counted as older.
    if (definition.kind == "older_month" || k.find("& older") != std::string::npos ||
        k.find("and older") != std::string::npos || k.find("en ouer") != std::string::npos) {
      older.push_back(column_letters(column));
      if (column != last) older_not_last = true;
    }
  }
  // Independent of the first warning, so both can be returned under the same code. With "90 days &
  // older" in column 3 and another bucket in column 4, this one lists "D".
  if (older.size() > 1 || older_not_last) warnings.push_back(Issue{"OLDER_BUCKET_NOT_LAST", {{"columns", joined(older)}}});
  return warnings;
}

}  // namespace ledvik::ageing
