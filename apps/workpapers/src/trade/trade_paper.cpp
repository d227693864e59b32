/*
 * Reads a saved trade paper from disk, checks its identity, shape, trial balance lead and retained
 * sources, and refuses it with a message at the first thing that does not hold. A file goes
 * through a size cap, a digest that becomes its token, a strict parse that passes over `bytes`
 * values, a second walk that reads those values, a split into parts, and validation. The three
 * public validators differ in where a source's bytes come from and share one sequence of checks,
 * handed a callback for a single source. When the main file fails, its `.bak` copy is tried just
 * to word the message and is not returned in its place.
 */
#include "trade/trade_paper.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <system_error>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/passing_over.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/held_sources.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

Result<void> refuse(std::string_view message) { return fail(std::string(message)); }

// The member, or none when `v` is none or not an object.
const json::Value* member(const json::Value* v, std::string_view key) {
  // None in gives none out, so lookups can be nested, as in `member(member(source, "evidence"),
  // "selection")`, with one test at the end.
  return v == nullptr ? nullptr : v->find(key);
}
// The member unless it is missing or null.
const json::Value* present(const json::Value* v, std::string_view key) {
  const json::Value* m = member(v, key);
  return m == nullptr || m->is_null() ? nullptr : m;
}
bool is_object(const json::Value* v) { return v != nullptr && v->is_object(); }
bool is_array(const json::Value* v) { return v != nullptr && v->is_array(); }
// A missing value or one that is not text compares as unequal, so a number 1 does not match "1".
bool text_equals(const json::Value* v, std::string_view expected) {
  return v != nullptr && v->is_text() && *v->as_text() == expected;
}
// Anything but an array gives an empty span, so loops need no check of their own. The span points
// into the value and must not outlive it.
std::span<const json::Value> elements(const json::Value* v) {
  const json::Array* array = v == nullptr ? nullptr : v->as_array();
  if (array == nullptr) return {};
  return {array->data(), array->size()};
}

bool has_identity(const json::Value& paper, std::string_view kind, std::string_view client,
                  std::string_view year_end) {
  const json::Value* schema = paper.find("schema");
  if (!paper.is_object() || !(text_equals(schema, trade_paper_schema_v1) || text_equals(schema, trade_paper_schema_v2))) {
    return false;
  }
  // The trim refuses a blank client even when the paper holds the same blank text and so would
  // match.
  return text_equals(paper.find("kind"), kind) && text_equals(paper.find("client"), client) &&
         text_equals(paper.find("yearEnd"), year_end) && !text::trim_white_space(client).empty();
}

bool has_shape(const json::Value& paper) {
  // A paper always holds its own `source` (null before an import): one without it holds its source elsewhere.
  const json::Value* source = paper.find("source");
  if (source == nullptr || !(source->is_null() || source->is_object())) return false;
  return is_object(paper.find("scope")) && is_object(paper.find("work")) && is_object(paper.find("lead")) &&
         is_object(paper.find("liabilities")) && is_array(member(paper.find("liabilities"), "rows"));
}

// A TB amount: exact decimal text (plain or with an exponent) of at most two
// places; `prior` may be blank.
Result<void> check_tb_amount(const json::Value* v, bool blank_allowed) {
  // Refusals come in two kinds: text that is no amount, and an amount with more than two places.
  // The blank test comes before parsing, so an empty `prior` passes while an empty `current` goes
  // on to the parser.
  if (v == nullptr || !v->is_text()) return refuse(tb_amount_message);
  const std::string& text = *v->as_text();
  if (blank_allowed && text.empty()) return ok();
  auto amount = Decimal::parse_with_exponent(text);
  if (!amount) {
    // The parser can itself refuse an amount as too precise; that gets the same message as a
    // parsed amount with more than two places.
    return refuse(amount.error() == DecimalError::TooPrecise ? tb_precision_message : tb_amount_message);
  }
  if (amount->scale() > 2) return refuse(tb_precision_message);
  return ok();
}

// Checks structure first, then the chosen sign, role, date and fingerprint, then the lines, and
// last the selected accounts, which need the full set of line codes. None or a null `lead` fails
// at the first test, since it has no lines.
Result<void> check_tb_lead(const json::Value* lead, std::string_view year_end) {
  const json::Value* source = member(lead, "source");
  const json::Value* lines = member(source, "lines");
  if (!is_array(lines)) return refuse(tb_lines_message);
  const json::Value* accounts = member(lead, "accounts");
  if (!is_array(accounts)) return refuse(tb_accounts_message);

  const json::Value* sign = member(lead, "sign");
  const json::Value* selection = member(member(source, "evidence"), "selection");
  const json::Value* fingerprint = member(source, "fingerprint");
  // The sign is compared as text, at least one account must be selected, and the closing date must
  // equal the paper's year end exactly as written.
  const bool presented = (text_equals(sign, "1") || text_equals(sign, "-1")) && !elements(accounts).empty() &&
                         text_equals(member(selection, "currentRole"), "closing") &&
                         text_equals(member(selection, "currentDate"), year_end) && fingerprint != nullptr &&
                         fingerprint->is_text() && !fingerprint->as_text()->empty();
  if (!presented) return refuse(tb_source_message);

  std::set<std::string, std::less<>> codes;
  for (const json::Value& line : elements(lines)) {
    const json::Value* code = line.find("accountCode");
    if (code == nullptr || !code->is_text()) return refuse(tb_account_code_message);
    // A repeated code is refused because a selected account is matched to its line by code alone.
    if (!codes.insert(*code->as_text()).second) return refuse(tb_duplicate_code_message);
    LEDVIK_TRY_VOID(check_tb_amount(line.find("current"), false));
    LEDVIK_TRY_VOID(check_tb_amount(line.find("prior"), true));
  }
  std::set<std::string, std::less<>> selected;
  for (const json::Value& account : elements(accounts)) {
    if (!account.is_text()) return refuse(tb_selected_account_message);
    // With line codes 100 and 200, a selection of 100, 300 is refused because no line has 300, and
    // 100, 100 is refused at the second insert.
    if (!codes.contains(*account.as_text()) || !selected.insert(*account.as_text()).second) {
      return refuse(tb_missing_or_duplicate_message);
    }
  }
  return ok();
}

// What a member named `bytes` holds, from its value (none when there is no member).
using BytesOf = std::function<RetainedBytes(const json::Value* bytes)>;
// The check of one place where a source stands (none: an empty place).
using SourceCheck = std::function<Result<void>(const json::Value* source)>;

// The digest of bytes of a retained source, when there are not too many of them.
std::optional<std::string> digest_of(const RetainedBytes& held, std::string_view content) {
  // Over the limit, a caller may pass content that was cut short or not decoded, so a digest of it
  // would not be the source's.
  if (!held.held || held.count > retained_source_byte_limit) return std::nullopt;
  auto digest = core::source_sha256_hex(content);
  if (!digest) return std::nullopt;
  return std::move(digest).value();
}

// Base64 text held as the bytes it stands for; nothing held when it is not strict base64.
RetainedBytes bytes_of_base64(std::string_view text) {
  RetainedBytes held;
  // Larger than any source allowed: not decoded, only counted.
  if (text.size() / 4 * 3 > retained_source_byte_limit + 3) {
    // Four characters stand for at most three bytes and padding removes up to two, so 8 characters
    // count as 6 though they may decode to 4. The margin of 3 in the test keeps a source just
    // within the limit from being turned away by this estimate. The result is marked held but has
    // no digest, so `verify_source` calls it damaged, not missing.
    held.held = true;
    held.count = text.size() / 4 * 3;
    return held;
  }
  const std::optional<std::vector<std::uint8_t>> decoded = platform::decode_base64(text);
  if (!decoded) return held;
  held.held = true;
  held.count = decoded->size();
  held.sha256 = digest_of(held, std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()));
  return held;
}

// Reads both saved forms, base64 text and a list of numbers. Any other value, or none, comes back
// as not held.
RetainedBytes bytes_of_value(const json::Value* bytes) {
  if (bytes != nullptr && bytes->is_text()) return bytes_of_base64(*bytes->as_text());
  RetainedBytes held;
  if (!is_array(bytes)) return held;
  held.held = true;
  std::string content;
  content.reserve(std::min<std::size_t>(elements(bytes).size(), retained_source_byte_limit + 1));
  for (const json::Value& b : elements(bytes)) {
    const std::uint64_t* u = b.as_unsigned();
    // One element that is not a whole number from 0 to 255 discards the whole list, including what
    // was counted before it.
    if (u == nullptr || *u > 255) return RetainedBytes{};
    ++held.count;
    // Content stops growing at one byte past the limit while the count goes on, so memory stays
    // bounded and the count still shows that the list is too long.
    if (content.size() <= retained_source_byte_limit) content.push_back(static_cast<char>(*u));
  }
  held.sha256 = digest_of(held, content);
  return held;
}

// The digest is worked out from the bytes and then compared with the one the source states. A none
// source has no `bytes` member and so ends as missing bytes.
Result<void> verify_source(const json::Value* source, const BytesOf& bytes_of) {
  const RetainedBytes held = bytes_of(member(source, "bytes"));
  if (!held.held) return refuse(source_bytes_missing_message);
  if (held.count > retained_source_byte_limit || !held.sha256) return refuse(source_damaged_message);
  const std::string& digest = *held.sha256;
  const json::Value* report = member(source, "report");
  // A report without `source_sha256`, or with a null one, is accepted; one that states a digest
  // must agree with the bytes.
  const json::Value* report_digest = present(report, "source_sha256");
  const bool intact = text_equals(member(source, "sha256"), digest) && is_object(report) &&
                      is_array(report->find("records")) &&
                      (report_digest == nullptr || text_equals(report_digest, digest));
  if (!intact) return refuse(source_damaged_message);
  return ok();
}

Result<void> validate_paper(const json::Value& paper, std::string_view kind, std::string_view client,
                            std::string_view year_end, const SourceCheck& check);

// Finds, in a text the strict reader accepted, every member named `bytes`
// and reads what its value holds (base64 text, or a list of bytes as papers
// were once saved), by where the value ends.
class BytesFinder {
 public:
  // `begin_` points into the caller's text, so that text must stay in place until `find` has
  // returned.
  explicit BytesFinder(std::string_view text) : begin_(text.data()), lex_(text) {}

  // Callable on a temporary or moved finder only, because it uses up the lexer and moves the
  // results out.
  std::map<std::pair<std::uint32_t, std::uint32_t>, RetainedBytes> find() && {
    value();
    return std::move(found_);
  }

 private:
  // Calls itself through `members` and `elements_of_list` to reach `bytes` at any depth. Read
  // results are ignored here and below because the strict reader has already accepted the same
  // text.
  void value() {
    lex_.skip_white_space();
    if (lex_.peek() == '{') return members();
    if (lex_.peek() == '[') return elements_of_list();
    json::Value scalar;
    (void)lex_.read_scalar(scalar);
  }
  // After an element or member: past its `,`, or its container's close (then true).
  bool closed(char close) {
    // In `[1,2]` the `,` gives false and the loop goes on; the `]` gives true and ends it.
    lex_.skip_white_space();
    const char c = lex_.peek();
    lex_.advance();
    return c == close;
  }
  void members() {
    lex_.advance();
    lex_.skip_white_space();
    // Empty containers return here, since the loop below expects a name at once.
    if (lex_.peek() == '}') return lex_.advance();
    do {
      lex_.skip_white_space();
      name_.clear();
      (void)lex_.read_text(name_);
      lex_.skip_white_space();
      lex_.advance();  // the `:`
      // `name_` is one buffer shared by all depths, so it has to be compared before going into the
      // value, where nested names overwrite it.
      if (name_ == "bytes") {
        bytes_list();
      } else {
        value();
      }
    } while (!closed('}'));
  }
  void elements_of_list() {
    lex_.advance();
    lex_.skip_white_space();
    if (lex_.peek() == ']') return lex_.advance();
    do value();
    while (!closed(']'));
  }
  // One element of a list of bytes: a whole number 0 to 255 is taken as a
  // byte; any other value is passed and makes the list no list of bytes.
  void byte_element(RetainedBytes& held, std::string& content) {
    lex_.skip_white_space();
    const char* start = lex_.cursor();
    unsigned number = 0;
    int digits = 0;
    // Stopping at four digits keeps `number` at 9999 or less, so a very long number cannot
    // overflow it.
    while (!lex_.at_end() && digits < 4 && lex_.peek() >= '0' && lex_.peek() <= '9') {
      number = number * 10 + static_cast<unsigned>(lex_.peek() - '0');
      lex_.advance();
      ++digits;
    }
    // Looks at the character after the digits, so 12.5 and 1e2 are not taken as the bytes 12 and
    // 1.
    const bool whole = lex_.at_end() || (lex_.peek() != '.' && lex_.peek() != 'e' && lex_.peek() != 'E' &&
                                         (lex_.peek() < '0' || lex_.peek() > '9'));
    // 255 is taken; 256 fails on its value, 1000 on its digit count, and -1 has no leading digit
    // at all.
    if (digits > 0 && digits <= 3 && number <= 255 && whole) {
      ++held.count;
      if (content.size() <= retained_source_byte_limit) content.push_back(static_cast<char>(number));
      return;
    }
    // Nothing sets this back to true, so one stray element rules out the list. The lexer returns
    // to the element's start and `value` passes it whole, which keeps the walk in step with the
    // text.
    held.held = false;
    lex_.pass_to(start);
    value();
  }
  // Records one `bytes` value, whatever its type. A value that is neither text nor a list is still
  // walked and entered as not held, so a later lookup finds an answer for it.
  void bytes_list() {
    lex_.skip_white_space();
    const char* start = lex_.cursor();
    RetainedBytes held;
    std::string content;
    bool listed = false;
    if (lex_.peek() == '"') {
      std::string text;
      (void)lex_.read_text(text);
      held = bytes_of_base64(text);
      // The original text is kept only when it decoded within the limit.
      if (held.held && held.count <= retained_source_byte_limit) held.base64 = std::move(text);
    } else if (lex_.peek() != '[') {
      value();
    } else {
      held.held = true;
      listed = true;
      lex_.advance();
      lex_.skip_white_space();
      if (lex_.peek() == ']') {
        lex_.advance();
      } else {
        do byte_element(held, content);
        while (!closed(']'));
      }
    }
    // Drops the bytes counted around a stray element, so a value that is not held reports none.
    if (!held.held) held.count = 0;
    if (!held.sha256) held.sha256 = digest_of(held, content);
    // Lists are encoded again so that both saved forms end up carrying base64: `[72,105]` becomes
    // "SGk=".
    if (listed && held.held && held.count <= retained_source_byte_limit) {
      held.base64 = platform::encode_base64(
          std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
    }
    // Position and length are offsets into the text, starting after any white space, so they stay
    // right when the text is later moved.
    held.at = static_cast<std::size_t>(start - begin_);
    held.size = static_cast<std::size_t>(lex_.cursor() - start);
    const json::SourcePos end = lex_.here();
    // Keyed by where the value ends, which is what `validate_trade_paper` looks up from the
    // outline. Two `bytes` values cannot share an end, because an outer one closes after any it
    // contains.
    found_.insert_or_assign({end.line, end.column}, std::move(held));
  }

  const char* begin_;
  json::Lexer lex_;
  std::string name_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, RetainedBytes> found_;
};

}  // namespace

// Checks the comparison's shape and appends its sources to `sources`; it verifies none of them, so
// the caller must still do that.
Result<void> check_retained_comparison(const json::Value* comparison, std::vector<const json::Value*>& sources) {
  // `prior` must be there but may be null, meaning there is no source to collect; a missing
  // `prior` makes the comparison incomplete.
  const bool complete = is_object(comparison) && comparison->find("prior") != nullptr &&
                        is_object(comparison->find("assumptions")) && is_object(comparison->find("reviews")) &&
                        is_array(comparison->find("archives"));
  if (!complete) return refuse(comparison_incomplete_message);
  if (const json::Value* prior = present(comparison, "prior")) sources.push_back(prior);
  for (const json::Value& archive : elements(comparison->find("archives"))) {
    // An archive that is not an object is passed over, not refused.
    if (!archive.is_object()) continue;
    if (const json::Value* current = present(&archive, "current")) sources.push_back(current);
    if (const json::Value* prior = present(&archive, "prior")) sources.push_back(prior);
  }
  return ok();
}

Result<void> verify_retained_ageing_source(const json::Value* source) {
  return verify_source(source, bytes_of_value);
}

// An object counts as a reference only when its single member holds 64 lowercase hex digits; an
// extra member or a capital letter gives none, and the value is then treated as a full source. The
// result points into `v`.
const std::string* retained_reference(const json::Value& v) {
  const json::Object* members = v.as_object();
  if (members == nullptr || members->size() != 1) return nullptr;
  const json::Value* digest = v.find(retained_member);
  const std::string* text = digest != nullptr ? digest->as_text() : nullptr;
  const bool hex = text != nullptr && text->size() == 64 &&
                   std::ranges::all_of(*text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  return hex ? text : nullptr;
}

// For a paper held whole: the bytes are read from its own values.
Result<void> validate_trade_paper(const json::Value& paper, std::string_view kind, std::string_view client,
                                  std::string_view year_end) {
  return validate_paper(paper, kind, client, year_end,
                        [](const json::Value* source) { return verify_source(source, bytes_of_value); });
}

Result<void> validate_trade_paper(const TradePaperText& paper, std::string_view kind, std::string_view client,
                                  std::string_view year_end) {
  // The outline was parsed without its `bytes` contents, so they are found by the value's end
  // position. A value with no entry is read from the outline itself.
  const BytesOf bytes_of = [&](const json::Value* bytes) {
    if (bytes == nullptr) return RetainedBytes{};
    const auto found = paper.bytes.find({bytes->end.line, bytes->end.column});
    return found == paper.bytes.end() ? bytes_of_value(bytes) : found->second;
  };
  return validate_paper(paper.outline, kind, client, year_end,
                        [&](const json::Value* source) { return verify_source(source, bytes_of); });
}

// For a paper split into parts: a reference is looked up by digest among the kept sources, while a
// source still written in place is verified from its own bytes.
Result<void> validate_trade_paper(const TradePaperParts& paper, std::string_view kind, std::string_view client,
                                  std::string_view year_end) {
  return validate_paper(paper.paper, kind, client, year_end, [&](const json::Value* source) -> Result<void> {
    const std::string* digest = source != nullptr ? retained_reference(*source) : nullptr;
    if (digest == nullptr) return verify_source(source, bytes_of_value);
    const auto kept = paper.sources.find(*digest);
    if (kept == paper.sources.end()) return refuse(source_bytes_missing_message);
    // The outcome recorded with the kept source is reused, so its bytes are not digested again
    // here.
    if (kept->second.problem) return fail(*kept->second.problem);
    return ok();
  });
}

namespace {

// Structure is checked before any source, so digests are worked out only for a paper that is
// otherwise acceptable. Sources are gathered first and verified in that order, which decides which
// failure is reported when several are damaged.
Result<void> validate_paper(const json::Value& paper, std::string_view kind, std::string_view client,
                            std::string_view year_end, const SourceCheck& check) {
  if (!has_identity(paper, kind, client, year_end)) return refuse(trade_identity_message);
  if (!has_shape(paper)) return refuse(trade_incomplete_message);
  // A paper may leave `tbLead` out, but a null one is still checked and is refused for having no
  // lines.
  if (paper.find("tbLead") != nullptr) LEDVIK_TRY_VOID(check_tb_lead(paper.find("tbLead"), year_end));
  const json::Value* history = paper.find("history");
  if (!is_array(history)) return refuse(history_missing_message);

  // Retained sources in the order they are verified; a none is an empty
  // place (a history entry without a source) that fails its verification.
  std::vector<const json::Value*> sources;
  for (const json::Value& entry : elements(history)) sources.push_back(member(&entry, "source"));
  // A null `source` is a paper before its import and adds nothing to verify, unlike a history
  // entry, where a source is required.
  if (const json::Value* own = present(&paper, "source")) sources.push_back(own);

  // The comparison is required by the schema of the paper or entry that holds it, so a
  // first-schema paper can still have history entries whose comparisons are checked.
  if (text_equals(paper.find("schema"), trade_paper_schema_v2)) {
    LEDVIK_TRY_VOID(check_retained_comparison(paper.find("comparison"), sources));
  }
  for (const json::Value& entry : elements(history)) {
    if (entry.is_object() && text_equals(entry.find("schema"), trade_paper_schema_v2)) {
      LEDVIK_TRY_VOID(check_retained_comparison(entry.find("comparison"), sources));
    }
  }
  // A source referred to from many places is checked once.
  std::set<std::string_view> checked;
  // The set holds views into the paper's own text, which outlives this loop. Sources without a
  // reference have no digest to compare here and are checked each time they appear.
  for (const json::Value* source : sources) {
    const std::string* digest = source != nullptr ? retained_reference(*source) : nullptr;
    if (digest != nullptr && !checked.insert(*digest).second) continue;
    LEDVIK_TRY_VOID(check(source));
  }
  return ok();
}

}  // namespace

// The order matters: the strict read comes first because `BytesFinder` does not handle malformed
// text, and the text is moved last because both steps read it.
Result<TradePaperText> read_trade_paper_text(std::string text) {
  TradePaperText paper;
  LEDVIK_TRY(paper.outline, json::read_strict_json_value_passing_over(text, "bytes"));
  paper.bytes = BytesFinder(text).find();
  paper.text = std::move(text);
  return paper;
}

namespace {

// The file at `path` read and validated, with its token.
Result<SavedTradePaper> read_checked_file(const fs::path& path, std::string_view kind, std::string_view client,
                                     std::string_view year_end) {
  LEDVIK_TRY(std::string bytes, read_file_capped(path, trade_paper_read_limit));
  // The token is the digest of the file exactly as read, so it must be taken before `bytes` is
  // moved into the parse.
  auto token = core::source_sha256_hex(bytes);
  if (!token) return fail(std::string(trade_check_failed_message));
  auto text = read_trade_paper_text(std::move(bytes));
  // The parser's own error is replaced by one general message, while a refusal from validation
  // below keeps its specific reason.
  if (!text) return fail(std::string(trade_unreadable_message));
  auto paper = paper_parts(std::move(text).value());
  if (!paper) return fail(std::string(trade_unreadable_message));
  LEDVIK_TRY_VOID(validate_trade_paper(*paper, kind, client, year_end));
  return SavedTradePaper{std::move(token).value(), std::move(paper).value()};
}

}  // namespace

// Puts the reason first, then says the file is left alone, then gives one of two ways forward
// depending on whether the backup could be read.
std::string damaged_trade_paper_message(const fs::path& path, std::string_view reason, bool backup_reads) {
  const std::string name = path.filename().string();
  std::string text = std::string(reason) + " The saved paper \"" + path.string() +
                     "\" is kept as it is, and nothing is saved over it. ";
  if (backup_reads) {
    text += "Its backup \"" + path.string() + ".bak\" reads as this paper: to go back to it, move the damaged file "
            "aside (keep it), copy the backup to \"" + name + "\" and open the paper again.";
  } else {
    text += "No backup of it can be read: move the damaged file aside (keep it) to start the paper again, or put "
            "back an earlier copy of it.";
  }
  return text;
}

// Three outcomes: a failure, an empty optional when there is no file, or the checked paper. The
// backup is not looked at here.
Result<std::optional<SavedTradePaper>> read_trade_paper_as_it_is(const fs::path& path, std::string_view kind,
                                                                 std::string_view client, std::string_view year_end) {
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  // A path that cannot be examined is a failure, so it is not mistaken for a paper that does not
  // exist yet.
  if (ec) return fail(std::string(trade_check_failed_message));
  if (!exists) return std::optional<SavedTradePaper>();
  LEDVIK_TRY(SavedTradePaper saved, read_checked_file(path, kind, client, year_end));
  return std::optional<SavedTradePaper>(std::move(saved));
}

Result<std::optional<SavedTradePaper>> read_trade_paper(const fs::path& path, std::string_view kind,
                                                        std::string_view client, std::string_view year_end) {
  auto saved = read_trade_paper_as_it_is(path, kind, client, year_end);
  // A missing file counts as success and returns empty even if a backup exists. A failed check
  // goes back unchanged, since it does not show that the paper is damaged.
  if (saved || saved.error() == trade_check_failed_message) return saved;
  fs::path backup = path;
  // Appends to the full name without a separator, so `paper.json` gives `paper.json.bak`.
  backup += ".bak";
  const auto kept = read_trade_paper_as_it_is(backup, kind, client, year_end);
  // The backup must pass the same checks for the same kind, client and year end to be offered; a
  // missing backup reads as success but empty, hence the second test.
  return fail(damaged_trade_paper_message(path, saved.error(), kept && kept->has_value()));
}

}  // namespace ledvik::workpapers
