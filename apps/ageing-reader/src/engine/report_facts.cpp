/*
 * Draws side, currency and scale from the words of a text or from a spreadsheet number format.
 * Text is folded before its words are compared, so the lists below are written in lower case with
 * straight apostrophes. Currency and scale findings are gathered in sets, which lets a caller see
 * when a text gives conflicting evidence. A dollar sign without a country is kept apart in
 * bare_dollar and adds no code. Nothing is shared between calls except constant tables and
 * patterns.
 */
#include "engine/report_facts.hpp"

#include <regex>
#include <vector>

#include "engine/headings.hpp"
#include "engine/words.hpp"

namespace ledvik::ageing {
namespace {

// The case-folded text with curly and grave apostrophes as straight ones.
std::string folded(std::string_view text) {
  const std::string k = text_key(text);
  std::string out;
  out.reserve(k.size());
  for (std::size_t i = 0; i < k.size(); ++i) {
    // A curly quote takes three bytes in UTF-8, so i moves on by two here and by one in the loop.
    // Near the end compare sees a shorter piece, which cannot match, so nothing is read past the
    // text.
    if (k.compare(i, 3, "\u2019") == 0 || k.compare(i, 3, "\u2018") == 0) {
      out.push_back('\'');
      i += 2;
    } else {
      out.push_back(k[i] == '`' ? '\'' : k[i]);
    }
  }
  return out;
}

std::string lower_code(const std::string& code) {
  std::string out = code;
  // The cast matters because std::tolower is undefined for negative char values other than EOF,
  // and bytes of non-ASCII letters can be negative.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool payable_words(const std::string& k) {
  if (has_any_word(k, {"payables", "supplier", "suppliers", "creditor", "creditors", "vendor", "vendors",
                       "krediteur", "krediteure", "crediteure", "verskaffer", "verskaffers", "leweransier", "leweransiers",
                       "a/p"})) {
    return true;
  }
  // The singular is matched apart from the list so that a following " in" can rule it out:
  // "accounts payable" counts, "payable in 30 days" does not.
  static const std::regex payable("(^|[^a-z0-9])payable(?![a-z0-9])(?! in)");
  return std::regex_search(k, payable);
}

bool receivable_words(const std::string& k) {
  return has_any_word(k, {"receivable", "receivables", "customer", "customers", "debtor", "debtors", "debiteure",
                          "debiteur", "klante", "kli\u00ebnt", "kli\u00ebnte", "klient", "kliente", "a/r"});
}

// A lone "R" that marks rand, not the R of A/R, CR or DR.
bool standalone_rand(const std::string& k) {
  // A credit or debit marker anywhere in the text rules out rand, even if another R stands alone.
  if (has_any_word(k, {"cr", "dr"})) return false;
  // Forms such as "a/r", "a.r" and "a/p" are blanked first, with the character before them kept by
  // $1. "a/r 500" then has no R left, while "a/r r 500" still shows the second one.
  static const std::regex abbreviation("(^|[^a-z])a[ ./\\-]*[rp](?![a-z])");
  const std::string text = std::regex_replace(k, abbreviation, "$1 ");
  // Tested on its own because the pattern below does not accept ")" after the letter.
  if (contains(text, "(r)")) return true;
  // The letter may not follow a letter, digit or slash, and needs a space, digit, "(", ".", "-" or
  // the end after it. So "r1,250" counts and "r'000" does not.
  static const std::regex lone("(^|[^a-z0-9/])r(?=[ 0-9(.\\-]|$)");
  return std::regex_search(text, lone);
}

void add_symbols(const std::string& k, CurrencyEvidence& evidence) {
  if (contains(k, "\u00a3")) evidence.codes.insert("GBP");
  if (contains(k, "\u20ac")) evidence.codes.insert("EUR");
}

}  // namespace

bool has_payable_words(std::string_view text) { return payable_words(folded(text)); }
bool has_receivable_words(std::string_view text) { return receivable_words(folded(text)); }

// Words of both kinds cancel out: "customers and suppliers" gives no side, just like a text with
// neither.
std::optional<std::string> row_side(std::string_view text) {
  const std::string k = folded(text);
  const bool payable = payable_words(k);
  const bool receivable = receivable_words(k);
  if (payable && !receivable) return std::string("payables");
  if (receivable && !payable) return std::string("receivables");
  return std::nullopt;
}

// Running text may hold a code by accident, so a code counts just when it is the whole text or
// part of a phrase such as "in usd" or "(usd)". A "$" is not recorded here;
// extract_currency_evidence does that for amount cells.
CurrencyEvidence currencies_from_text(std::string_view text) {
  CurrencyEvidence evidence;
  const std::string k = folded(text);
  if (has_any_word(k, {"south african rand", "south african rands", "sa rand", "sa rands", "in rand", "in rands",
                       "figures in rand", "amount in rand", "amounts in rand", "amount in rands", "amounts in rands",
                       "values in rand", "rand amount", "rand amounts", "(rand)", "(rands)"})) {
    evidence.codes.insert("ZAR");
  }
  if (has_any_word(k, {"us dollar", "us dollars"})) evidence.codes.insert("USD");
  for (const std::string& code : kCurrencyCodes) {
    const std::string c = lower_code(code);
    const bool found = k == c ||
                       has_any_word(k, {"in " + c, "(" + c + ")", c + " amount", c + " amounts", c + " equivalent",
                                        c + " equivalents", c + " figure", c + " figures", c + " value",
                                        c + " values", "currency: " + c, "ccy = " + c}) ||
                       has_word(k, "currency:" + c);
    if (found) evidence.codes.insert(code);
  }
  if (standalone_rand(k)) evidence.codes.insert("ZAR");
  add_symbols(k, evidence);
  return evidence;
}

CurrencyEvidence extract_currency_evidence(std::string_view text) {
  CurrencyEvidence evidence;
  // A plain number ("1 234.50", "(12.00)") carries no currency mark.
  if (text.find_first_not_of("0123456789.,-+() ") == std::string_view::npos) return evidence;
  std::string k = folded(text);
  for (const std::string& code : kCurrencyCodes) {
    if (has_word(k, lower_code(code))) evidence.codes.insert(code);
  }
  static const std::vector<std::pair<std::string, std::string>> prefixed = {
      {"us$", "USD"}, {"nz$", "NZD"}, {"a$", "AUD"}, {"c$", "CAD"}};
  for (const auto& [mark, code] : prefixed) {
    for (std::size_t at = k.find(mark); at != std::string::npos; at = k.find(mark, at + 1)) {
      // A letter before the mark means it is the tail of a longer word: in "aus$" the "us$" is
      // passed over, and its "$" is later counted as bare.
      if (at > 0 && std::isalpha(static_cast<unsigned char>(k[at - 1]))) continue;
      evidence.codes.insert(code);
      // Blanking the mark keeps its "$" from being counted as bare below. Equal length keeps the
      // other positions in k unchanged. "us$ 5 or $6" thus gives USD and also a bare dollar.
      k.replace(at, mark.size(), std::string(mark.size(), ' '));
    }
  }
  if (contains(k, "$")) evidence.bare_dollar = true;
  if (standalone_rand(k)) evidence.codes.insert("ZAR");
  add_symbols(k, evidence);
  return evidence;
}

// The whole cell must equal a name, with or without its dots: "Z.A.R." becomes "zar" and gives
// ZAR, but "usd total" gives none.
std::optional<std::string> normalize_currency_token(const CellValue& value) {
  std::string k = folded(cell_text_of(value));
  if (k.empty()) return std::nullopt;
  static const std::vector<std::pair<std::string, std::string>> names = {
      {"zar", "ZAR"}, {"r", "ZAR"}, {"rand", "ZAR"}, {"rands", "ZAR"}, {"rande", "ZAR"}, {"sa rand", "ZAR"},
      {"sa rands", "ZAR"}, {"south african rand", "ZAR"}, {"south african rands", "ZAR"}, {"usd", "USD"},
      {"us dollar", "USD"}, {"us dollars", "USD"}, {"eur", "EUR"}, {"euro", "EUR"}, {"euros", "EUR"},
      {"gbp", "GBP"}, {"pound", "GBP"}, {"pounds", "GBP"}, {"sterling", "GBP"}, {"pound sterling", "GBP"},
      {"aud", "AUD"}, {"australian dollar", "AUD"}, {"australian dollars", "AUD"}, {"nzd", "NZD"},
      {"new zealand dollar", "NZD"}, {"cad", "CAD"}, {"canadian dollar", "CAD"}, {"\u00a3", "GBP"},
      {"\u20ac", "EUR"}};
  std::string plain;
  for (char c : k) {
    if (c != '.') plain.push_back(c);
  }
  for (const auto& [name, code] : names) {
    if (k == name || plain == name) return code;
  }
  return std::nullopt;
}

// Tells a dollar of unknown country from an unknown word, as normalize_currency_token returns none
// for both.
bool is_bare_dollar_token(const CellValue& value) {
  const std::string k = folded(cell_text_of(value));
  return k == "dollar" || k == "dollars" || k == "$";
}

CurrencyEvidence currencies_from_number_format(std::string_view format) {
  CurrencyEvidence evidence;
  if (format.empty() || format == "General" || format == "0" || format == "@") return evidence;
  std::string rest(format);
  // Captures the symbol and the optional locale of a block such as [$R-1C09]: token "R", locale
  // "1C09". That token is no code itself, so it goes through extract_currency_evidence and gives
  // ZAR.
  static const std::regex block("\\[\\$([^\\]\\-]*)(?:-([^\\]]*))?\\]");
  std::smatch m;
  while (std::regex_search(rest, m, block)) {
    const std::string token = m[1].str();
    const std::string locale = m[2].matched ? m[2].str() : std::string();
    std::string upper = token;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (kCurrencyCodes.contains(upper)) {
      evidence.codes.insert(upper);
    } else if (token == "$") {
      // Leading zeros are dropped so that "0409" and "00000409" both compare as "409". A dollar
      // with another locale, or with none, stays bare.
      std::string digits = locale;
      while (digits.size() > 1 && digits.front() == '0') digits.erase(0, 1);
      std::string folded_locale = locale;
      for (char& c : folded_locale) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (digits == "409" || folded_locale == "en-us") evidence.codes.insert("USD");
      else evidence.bare_dollar = true;
    } else {
      const auto found = extract_currency_evidence(token);
      evidence.codes.insert(found.codes.begin(), found.codes.end());
      evidence.bare_dollar = evidence.bare_dollar || found.bare_dollar;
    }
    // Taking the block out lets the loop end and stops its "$" from being counted again below. The
    // new string is complete before rest is overwritten, so m is still valid while it is read.
    rest = m.prefix().str() + m.suffix().str();
  }
  static const std::regex quoted("\"([^\"]*)\"");
  std::string unquoted;
  auto begin = rest.cbegin();
  while (std::regex_search(begin, rest.cend(), m, quoted)) {
    const auto found = extract_currency_evidence(m[1].str());
    evidence.codes.insert(found.codes.begin(), found.codes.end());
    evidence.bare_dollar = evidence.bare_dollar || found.bare_dollar;
    // The match position is relative to begin, so this collects just the stretch between two
    // quoted literals.
    unquoted += std::string(begin, begin + m.position(0));
    begin += m.position(0) + m.length(0);
  }
  unquoted += std::string(begin, rest.cend());
  if (contains(unquoted, "$")) evidence.bare_dollar = true;
  return evidence;
}

bool number_format_scales(std::string_view format) {
  static const std::regex quoted("\"([^\"]*)\"");
  const std::string text(format);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it) {
    const std::string inside = folded((*it)[1].str());
    const std::string trimmed = cell_text_of(CellValue{inside});
    if (trimmed == "k" || trimmed == "m" || has_any_word(inside, {"k", "m", "bn", "thousand", "million"})) return true;
  }
  // Quoted literals, padding, escaped characters and bracket blocks go first, so a comma or
  // semicolon inside them is not taken for a scaling comma or a section break.
  std::string plain = std::regex_replace(text, quoted, "");
  static const std::regex escapes("(?:_.|\\\\.|\\[[^\\]]*\\])");
  plain = std::regex_replace(plain, escapes, "");
  // A comma after the last digit placeholder scales, one between placeholders groups: "#,##0,"
  // matches and "#,##0" does not. Closing brackets may follow, as in "(#,##0,)".
  static const std::regex section_end("[0#?],+[ )]*$");
  std::size_t start = 0;
  // Positive, negative and further sections are tested one by one; a single scaled section is
  // enough.
  while (start <= plain.size()) {
    const std::size_t end = plain.find(';', start);
    const std::string section = plain.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (std::regex_search(section, section_end)) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

std::optional<std::int64_t> heading_scale(std::string_view heading) {
  const std::string k = cell_text_of(CellValue{folded(heading)});
  // The heading must be longer than the tail, so "(000)" with nothing before it gives no scale.
  auto ends = [&](std::string_view tail) { return k.size() > tail.size() && k.ends_with(tail); };
  static const std::vector<std::string> thousands = [] {
    std::vector<std::string> out = {"(r'000)", " r000", " r'000", " zar 000", " r thousands", " rand duisende"};
    // Crosses six words with five prefixes. "Total (R 000)" matches through "r " and "000", giving
    // 1000.
    for (const char* inner : {"000", "000s", "thousand", "thousands", "duisend", "duisende"}) {
      for (const char* prefix : {"", "r", "r ", "zar ", "rand "}) out.push_back(std::string("(") + prefix + inner + ")");
    }
    return out;
  }();
  for (const std::string& tail : thousands) {
    if (ends(tail)) return 1000;
  }
  for (const char* tail : {"(millions)", "(miljoen)", "(rm)", "(r mil)", " rm", " r mil", " r millions",
                           " rand miljoen"}) {
    if (ends(tail)) return 1000000;
  }
  return std::nullopt;
}

std::set<std::int64_t> text_scale_factors(std::string_view text) {
  std::set<std::int64_t> factors;
  const std::string k = folded(text);
  if (has_any_word(k, {"r'000", "r 000", "r000", "(000)", "(r000)", "r thousands", "r duisend", "'000",
                       "in thousands", "amounts in thousands", "bedrae in duisende", "(thousands)", "(duisende)",
                       "rand thousands", "rand duisende"})) {
    factors.insert(1000);
  }
  if (has_any_word(k, {"(rm)", "(r mil)", "(r millions)", "(r miljoen)", "in rm", "amounts in r mil", "r millions",
                       "r miljoen", "r mil", "in millions", "in miljoen", "(millions)", "(miljoen)"})) {
    factors.insert(1000000);
  }
  // These loose fragments count only after a clear phrase was found, so "Thousand Hills Trading"
  // gives nothing. "In millions, not thousands" gives both factors, which leaves the conflict
  // visible to the caller.
  if (!factors.empty()) {
    if (contains_any(k, {"000", "thousand", "duisend"})) factors.insert(1000);
    if (contains_any(k, {"million", "miljoen"})) factors.insert(1000000);
  }
  return factors;
}

}  // namespace ledvik::ageing
