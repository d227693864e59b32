/*
 * Decides whether the bytes of a procedure library may be installed for one statement kind.
 * validate_procedure_library runs the stages in order, from raw bytes through JSON value and typed
 * records to format, catalogue and procedure checks, and the first failure returns at once as a
 * refusal. Later stages lean on earlier ones: check_value settles the kind and version before the
 * records are read, and ids are checked before they are quoted in messages. Success yields the
 * catalogue, a SHA-256 of the file and whether it uses the older format.
 */
#include "library/procedure_library.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <set>
#include <utility>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {

namespace {

using errors::CommandError;
using Refused = Failure<CommandError>;

// The leading space matters, because this is joined straight onto a sentence that already ends in
// a full stop.
constexpr std::string_view nothing_installed = " Nothing was installed.";

Refused refuse_library(std::string message) { return {library_refusal(std::move(message))}; }
// Adds the closing sentence. A message that already says nothing was installed, such as the
// wrong-kind one in check_value, goes through refuse_library instead.
Refused refuse_sentence(std::string sentence) { return refuse_library(sentence + std::string(nothing_installed)); }

// ---- Stage 1 ------------------------------------------------------------------------

// The greatest nesting of arrays and objects, outside strings. Inside a
// string a backslash escapes the byte after it, so a quotation mark ends the
// string when an even number of backslashes stands right before it.
std::size_t nesting_depth(std::string_view text) {
  // A single pass with no check that brackets match, so it works on malformed text too. For
  // {"a":[1]} the brace gives 1 and the bracket 2, so the result is 2.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (const char* p = begin; p < end; ++p) {
    switch (*p) {
      case '"': {
        const char* close = p;
        while (true) {
          close = static_cast<const char*>(std::memchr(close + 1, '"', static_cast<std::size_t>(end - close - 1)));
          if (close == nullptr) return deepest;  // the string never ends
          std::size_t backslashes = 0;
          // Counting stops at the opening quotation mark. In "a\"b" the second mark has one
          // backslash before it, so the search goes on; in "a\\" the last mark has two, so the
          // string ends there.
          for (const char* b = close - 1; b > p && *b == '\\'; --b) ++backslashes;
          if (backslashes % 2 == 0) break;
        }
        // The loop's own increment then steps past the closing mark, so brackets inside the string
        // are never counted.
        p = close;
        break;
      }
      case '[':
      case '{':
        deepest = std::max(deepest, ++depth);
        break;
      case ']':
      case '}':
        // A stray closing bracket is ignored; without the test the unsigned depth would wrap round
        // to a huge number.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

// ---- Stage 2 ------------------------------------------------------------------------

constexpr std::string_view at_line = " at line ";

// The reader's message without its position.
std::string without_position(std::string_view message) {
  // Cuts at the first match, and a message without a position is kept whole.
  const auto cut = message.find(at_line);
  return std::string(cut == std::string_view::npos ? message : message.substr(0, cut));
}

// Used both for a repeated key found by the JSON reader and for a failed record read. The position
// is dropped before the excerpt is taken, so it does not use up the 160 characters.
Refused field_refusal(std::string_view reader_message) {
  return refuse_sentence("That library has a field Ledvik does not accept: " +
                         display_excerpt(without_position(reader_message), 160) + ".");
}

Refused syntax_refusal(std::string_view reader_message) {
  // "... at line L column C": the position is the last one in the message.
  std::string line = "1";
  std::string column = "0";
  const auto at = reader_message.rfind(at_line);
  if (at != std::string_view::npos) {
    std::string_view rest = reader_message.substr(at + at_line.size());
    const auto space = rest.find(" column ");
    if (space != std::string_view::npos) {
      line = std::string(rest.substr(0, space));
      // The 8 is the length of " column " with both spaces. From "12 column 7" the split is at 2,
      // giving line "12" and column "7".
      column = std::string(rest.substr(space + 8));
    }
  }
  return refuse_sentence("That file is not valid JSON (line " + line + ", column " + column + ").");
}

bool is_known_feature(std::string_view feature) {
  return feature == procedure_applicability_feature || feature == effective_dates_feature;
}

// Looks at the loose JSON value before any record is read, so a library for another paper or a
// newer format gets a message that says so rather than a complaint about a field. Apart from
// schema and schemaVersion, values of an unexpected type are passed over here without a refusal.
Result<void, CommandError> check_value(const json::Value& value, const StatementKindDescriptor& kind) {
  const json::Object* top = value.as_object();
  if (top == nullptr) return refuse_sentence("That file is not a Ledvik procedure library.");

  // The kind the schema names.
  std::optional<StatementKindDescriptor> named;
  if (const json::Value* schema = value.find("schema")) {
    if (const std::string* text = schema->as_text()) {
      for (const StatementKindRow& row : statement_kinds()) {
        const StatementKindDescriptor candidate = statement_kind_descriptor(row.kind);
        if (candidate.catalogue_schema == *text) named = candidate;
      }
    }
  }
  // A missing schema, one that is not text and one that matches no statement kind all end here.
  if (!named) {
    return refuse_sentence("That file is not a Ledvik " + std::string(kind.library_noun) + " procedure library.");
  }
  // The schema is a known one but belongs to another paper. This comes before the version test, so
  // the wrong kind is reported first.
  if (named->kind_number != kind.kind_number) {
    return refuse_library("That is a library for " + std::string(named->library_noun) + " papers. This window is the " +
                  std::string(kind.library_noun) + " paper, so nothing was installed.");
  }

  if (const json::Value* version = value.find("schemaVersion")) {
    const std::uint64_t* number = version->as_unsigned();
    // An absent schemaVersion passes and is treated as format 1 later. Zero, and anything the
    // reader does not hold as an unsigned number, is refused; 1 and 2 go on.
    if (number == nullptr || *number == 0) {
      return refuse_sentence("That library's schemaVersion is not a supported whole number.");
    }
    if (*number >= 3) {
      return refuse_sentence("That library uses format " + std::to_string(*number) +
                             ", which is newer than this version of Ledvik reads (format 2). Update Ledvik before "
                             "installing it.");
    }
  }

  const json::Value* package_value = value.find("package");
  const json::Object* package = package_value ? package_value->as_object() : nullptr;
  // Whether a package is required depends on the format, which validate_procedure_library decides
  // after the records are read.
  if (package == nullptr) return ok();
  // The key alone is enough to refuse, whatever its value.
  if (package->contains("signature")) {
    return refuse_sentence(
        "That library carries a signature. This version of Ledvik cannot verify signatures, so it will not treat "
        "the file as signed.");
  }
  if (const json::Value* module = package_value->find("module")) {
    if (const std::string* text = module->as_text(); text && *text != statement_working_paper_module) {
      return refuse_sentence("That library is for the \u201c" + display_excerpt(*text, 60) +
                             "\u201d module, not statement working papers.");
    }
  }
  if (const json::Value* package_kind = package_value->find("kind")) {
    const std::string_view wanted = statement_kind_id(static_cast<StatementKind>(kind.kind_number));
    // The schema already matches this paper's kind, so a difference here means the file
    // contradicts itself.
    if (const std::string* text = package_kind->as_text(); text && *text != wanted) {
      return refuse_sentence("That library says it is for \u201c" + display_excerpt(*text, 60) +
                             "\u201d papers, but its schema is for " + std::string(kind.library_noun) + ".");
    }
  }
  if (const json::Value* features = package_value->find("requires")) {
    if (const json::Array* list = features->as_array()) {
      std::string unknown;
      for (const json::Value& element : *list) {
        const std::string* text = element.as_text();
        // Only text that names an unknown feature is collected. All such names are gathered first,
        // so one refusal lists them together, separated by commas.
        if (text == nullptr || is_known_feature(*text)) continue;
        if (!unknown.empty()) unknown += ", ";
        unknown += display_excerpt(*text, 60);
      }
      if (!unknown.empty()) {
        return refuse_sentence("That library needs features this version of Ledvik does not have (" + unknown +
                               "). Update Ledvik before installing it.");
      }
    }
  }
  return ok();
}

// ---- Stages 4 to 6 ------------------------------------------------------------------

bool is_lower_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || text::is_ascii_digit(c); }

// 1 to 64 bytes, each a lower-case letter, a digit or one of `extra`; the first a letter or digit.
bool is_identifier(std::string_view id, std::string_view extra) {
  // Length is counted in bytes, which equals characters for every id that passes, since only ASCII
  // is let through. The first character may not come from extra, so "-a" fails.
  if (id.empty() || id.size() > 64 || !is_lower_letter_or_digit(id.front())) return false;
  return std::ranges::all_of(id, [&](char c) { return is_lower_letter_or_digit(c) || extra.find(c) != extra.npos; });
}

// One to four parts of one to four digits each. "2026.9.1" passes with three parts; "1..2" and
// "1." fail on an empty part, and "1.2.3.4.5" fails at the fifth.
bool is_dotted_version(std::string_view version) {
  std::size_t parts = 0;
  std::size_t start = 0;
  while (true) {
    const auto dot = version.find('.', start);
    const std::string_view part = version.substr(start, dot == version.npos ? version.npos : dot - start);
    if (part.empty() || part.size() > 4 || !text::is_all_ascii_digits(part)) return false;
    if (++parts > 4) return false;
    if (dot == version.npos) return true;
    start = dot + 1;
  }
}

Result<void, CommandError> check_package(const LibraryPackage& package) {
  if (!is_identifier(package.id, ".-")) {
    return refuse_sentence("The package id must be lower-case letters, digits, dots and hyphens.");
  }
  if (!is_dotted_version(package.version)) {
    return refuse_sentence("The package version must be dotted numbers, for example 2026.9.1.");
  }
  LEDVIK_TRY_VOID(check_library_text("publisher", package.publisher, true, 80, false));
  if (!parse_calendar_date(package.published)) {
    return refuse_sentence("The package publication date must be a real date written YYYY-MM-DD.");
  }
  if (package.required_features.size() > 10) {
    return refuse_sentence("That library lists too many required features.");
  }
  return ok();
}

// The set holds views into the ids, not copies, so the catalogue's procedures must not be changed
// or destroyed while it is still in use.
Result<void, CommandError> check_procedure(const CatalogueProcedure& procedure, std::set<std::string_view>& seen) {
  const std::string& id = procedure.id;
  if (!is_identifier(id, "-")) {
    return refuse_sentence("Procedure id \u201c" + display_excerpt(id, 64) +
                           "\u201d must be lower-case letters, digits and hyphens (at most 64).");
  }
  if (id.starts_with("custom-")) {
    // The id can be quoted whole from here on, because is_identifier has limited it to 64 plain
    // ASCII characters.
    return refuse_sentence("Procedure id \u201c" + id +
                           "\u201d starts with \u201ccustom-\u201d, which is kept for procedures a clerk adds on a "
                           "paper.");
  }
  if (!seen.insert(id).second) {
    return refuse_sentence("Procedure id \u201c" + id + "\u201d appears more than once. Each procedure needs its own id.");
  }
  LEDVIK_TRY_VOID(check_library_text("number of " + id, procedure.number, true, 16, false));
  // Of the three texts only the wording may contain line breaks and tabs, and only the reference
  // may be left empty.
  LEDVIK_TRY_VOID(check_library_text("wording of " + id, procedure.wording, true, 2000, true));
  LEDVIK_TRY_VOID(check_library_text("reference of " + id, procedure.source, false, 300, false));
  if (procedure.applicability) LEDVIK_TRY_VOID(check_procedure_applicability(id, *procedure.applicability));
  return ok();
}

// Which ASCII bytes are hidden, without and with line breaks allowed.
constexpr std::array<std::array<bool, 128>, 2> make_hidden_ascii() {
  std::array<std::array<bool, 128>, 2> table{};
  for (std::size_t allowed = 0; allowed < 2; ++allowed) {
    for (std::size_t b = 0; b < 0x20; ++b) table[allowed][b] = true;
    table[allowed][0x7F] = true;
  }
  // Row 1 is the one used when line breaks are allowed; it differs from row 0 in these three
  // characters only.
  table[1]['\t'] = table[1]['\n'] = table[1]['\r'] = false;
  return table;
}
constexpr auto hidden_ascii = make_hidden_ascii();

// Covers the control characters, the text-direction embeddings, overrides and isolates, and the
// byte order mark. check_library_text answers ASCII from hidden_ascii and comes here for the rest,
// so the two must keep the same rule for ASCII.
bool is_hidden(char32_t c, bool line_breaks_allowed) {
  if (line_breaks_allowed && (c == U'\t' || c == U'\n' || c == U'\r')) return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0xFEFF;
}

template <class T>
bool has_repeat(const std::vector<T>& values) {
  // Compares each value with those after it, which needs only equality from T, not an order or a
  // hash. Empty and one-element lists have no repeat.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (std::find(values.begin() + static_cast<std::ptrdiff_t>(i) + 1, values.end(), values[i]) != values.end()) {
      return true;
    }
  }
  return false;
}

// An empty list counts as no restriction, so it lacks nothing. A procedure may therefore name IFRS
// for SMEs editions without listing any framework.
bool lacks(const std::vector<ReportingFramework>& frameworks, ReportingFramework framework) {
  return !frameworks.empty() && std::ranges::find(frameworks, framework) == frameworks.end();
}

}  // namespace

// Every refusal made here carries the same code; only the message tells them apart.
errors::CommandError library_refusal(std::string message) {
  return {std::string(procedure_library_refused_code), std::move(message)};
}

std::string display_excerpt(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Tested only while text remains, so a text of exactly the limit comes back whole. With a
    // limit of 60, a text of 61 characters gives the first 60 and an ellipsis. Cutting at pos
    // keeps a multi-byte character from being split.
    if (characters == limit) return std::string(text.substr(0, pos)) + "\u2026";
    pos += text::decode_utf8_at(text, pos).length;
    ++characters;
  }
  return std::string(text);
}

std::optional<Date> parse_calendar_date(std::string_view text) noexcept {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  const auto digits = [&](std::size_t from, std::size_t count, auto& into) {
    const std::string_view part = text.substr(from, count);
    // Needed before from_chars, which would accept a minus sign in the signed year and would stop
    // quietly at the first non-digit.
    if (!text::is_all_ascii_digits(part)) return false;
    return std::from_chars(part.data(), part.data() + part.size(), into).ec == std::errc{};
  };
  if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day)) return std::nullopt;
  // Both end years are accepted. Whether the day exists in that month is left to Date::from_ymd.
  if (year < 1900 || year > 2199) return std::nullopt;
  return Date::from_ymd(year, month, day);
}

// The label goes into the message after "The", so callers pass phrases such as "wording of " and
// an id. The limit counts decoded characters, not bytes.
Result<void, errors::CommandError> check_library_text(std::string_view label, std::string_view text, bool required,
                                                      std::size_t most, bool line_breaks_allowed) {
  const std::string name(label);
  // Text made only of white space counts as empty. An optional text may be empty, but the length
  // and hidden-character rules still apply to it.
  if (required && text::trim_white_space(text).empty()) return refuse_sentence("The " + name + " is empty.");
  std::size_t characters = 0;
  bool hidden = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    ++characters;
    if (byte < 0x80) {  // most of every text: no decoding
      hidden |= hidden_ascii[line_breaks_allowed ? 1 : 0][byte];
      ++pos;
      continue;
    }
    const text::Decoded decoded = text::decode_utf8_at(text, pos);
    pos += decoded.length;
    // Bytes that do not decode to a code point are treated as hidden. The loop runs on to the end
    // so that the length refusal, which comes first, can give the full count.
    if (!decoded.code_point || is_hidden(*decoded.code_point, line_breaks_allowed)) hidden = true;
  }
  if (characters > most) {
    return refuse_sentence("The " + name + " is " + std::to_string(characters) + " characters; the most allowed is " +
                           std::to_string(most) + ".");
  }
  if (hidden) return refuse_sentence("The " + name + " contains hidden control or text-direction characters.");
  return ok();
}

Result<void, errors::CommandError> check_procedure_applicability(std::string_view id,
                                                                 const Applicability& applicability) {
  const std::string procedure = "Procedure " + std::string(id);
  const auto& frameworks = applicability.frameworks;
  if (has_repeat(frameworks)) return refuse_sentence(procedure + " lists a framework twice.");
  if (has_repeat(applicability.sme_editions)) return refuse_sentence(procedure + " lists an IFRS for SMEs edition twice.");
  // Editions matter only under IFRS for SMEs, so a framework list without it would leave the
  // procedure with no paper to apply to. The presentation test below does the same for full IFRS.
  if (!applicability.sme_editions.empty() && lacks(frameworks, ReportingFramework::IfrsForSmes)) {
    return refuse_sentence(procedure +
                           " names IFRS for SMEs editions but does not apply to IFRS for SMEs, so it could never apply.");
  }
  if (has_repeat(applicability.presentations)) return refuse_sentence(procedure + " lists a presentation basis twice.");
  if (!applicability.presentations.empty() && lacks(frameworks, ReportingFramework::Ifrs)) {
    return refuse_sentence(procedure +
                           " names an IAS 1 or IFRS 18 presentation but does not apply to full IFRS, so it could never "
                           "apply.");
  }
  // The earlier tests let this pair through when the framework list is empty or names both
  // frameworks, so it needs its own refusal.
  if (!applicability.presentations.empty() && !applicability.sme_editions.empty()) {
    return refuse_sentence(procedure + " names both an IFRS presentation basis and an IFRS for SMEs edition.");
  }
  if (const auto& window = applicability.effective) {
    for (const auto* bound : {&window->from, &window->until}) {
      // An absent bound is fine here; a window that lacks both is refused just below.
      if (*bound && !parse_calendar_date(**bound)) {
        return refuse_sentence(procedure + " has an effective date that is not a real date written YYYY-MM-DD.");
      }
    }
    if (!window->from && !window->until) {
      return refuse_sentence(procedure + " has an effective window without a start or an end date.");
    }
    // Comparing the strings gives date order because both have just been checked as YYYY-MM-DD
    // with fixed widths. Equal dates pass, giving a window of a single day.
    if (window->from && window->until && *window->from > *window->until) {
      return refuse_sentence(procedure + " stops applying before it starts (" + *window->from + " to " +
                             *window->until + ").");
    }
  }
  return ok();
}

Result<ValidatedLibrary, errors::CommandError> validate_procedure_library(std::string_view bytes,
                                                                          const StatementKindDescriptor& kind) {
  // Stage 1: the bytes.
  if (bytes.size() > procedure_library_byte_limit) {
    return refuse_sentence("That file is larger than 512 KB, which is far more than a procedure library needs.");
  }
  std::string_view text = bytes;
  // A leading UTF-8 byte order mark is skipped for reading only; bytes still includes it.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!text::is_valid_utf8(text)) {
    return refuse_sentence("That file is not UTF-8 text, so it is not a procedure library.");
  }
  if (text::is_blank(text)) return refuse_sentence("That file is empty.");
  // Runs before the JSON reader, so text nested beyond the limit never reaches it.
  if (nesting_depth(text) > procedure_library_depth_limit) {
    return refuse_sentence("That file is nested far deeper than a procedure library can be.");
  }

  // Stage 2: the JSON value, read strictly; a repeated key is the records' refusal.
  json::ReadOptions options;
  options.duplicate_keys = json::DuplicateKeys::FieldMessage;
  auto value = json::read_strict_json_value(text, options);
  if (!value) {
    // Tied to the reader's wording: a repeated key is recognised by this prefix, and any other
    // error is reported as invalid JSON with its position.
    if (value.error().starts_with("duplicate field `")) return field_refusal(value.error());
    return syntax_refusal(value.error());
  }
  LEDVIK_TRY_VOID(check_value(*value, kind));

  // Stage 3: the records, from the value just read (the text is not lexed a
  // second time; the value keeps the positions the messages are cut at).
  auto read = records::read_record<ProcedureCatalogue>(*value);
  if (!read) return field_refusal(read.error());
  ProcedureCatalogue catalogue = std::move(read).value();

  // Stage 4: the format.
  const bool legacy = !catalogue.schema_version || *catalogue.schema_version == 1;
  if (!legacy) {
    if (!catalogue.package) {
      return refuse_sentence(
          "A format 2 library must describe its package (id, version, publisher and status).");
    }
    LEDVIK_TRY_VOID(check_package(*catalogue.package));
  } else {
    // Only format 2 may carry a package, applicability or content status, so an older library that
    // has any of them is refused rather than having them ignored.
    const bool format_2_fields =
        catalogue.package || std::ranges::any_of(catalogue.procedures, [](const CatalogueProcedure& p) {
          return p.applicability.has_value() || p.content_status.has_value();
        });
    if (format_2_fields) {
      return refuse_sentence("That library uses format 2 fields without declaring schemaVersion 2.");
    }
  }

  // Stage 5: the catalogue.
  LEDVIK_TRY_VOID(check_library_text("title", catalogue.title, true, 120, false));
  LEDVIK_TRY_VOID(check_library_text("written", catalogue.written, false, 20, false));
  if (catalogue.procedures.empty()) return refuse_sentence("That library has no procedures.");
  // The limit is also written out in the message, so the constant and the text have to change
  // together.
  if (catalogue.procedures.size() > procedure_library_most_procedures) {
    return refuse_sentence("That library has " + std::to_string(catalogue.procedures.size()) +
                           " procedures; the most a library may carry is 300.");
  }

  // Stage 6: each procedure.
  std::set<std::string_view> seen;
  for (const CatalogueProcedure& procedure : catalogue.procedures) LEDVIK_TRY_VOID(check_procedure(procedure, seen));

  // Taken over the original bytes, including any byte order mark, so the same JSON saved with and
  // without the mark gives two different fingerprints.
  auto digest = core::source_sha256_hex(bytes);
  if (!digest) return refuse_sentence("That file could not be fingerprinted.");
  return ValidatedLibrary{std::move(catalogue), std::move(digest).value(), legacy};
}

}  // namespace ledvik::workpapers
