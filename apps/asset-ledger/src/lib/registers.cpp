/*
 * Lists, loads, saves, creates, deletes, backs up and restores asset registers kept as JSON files
 * in the clients folder. Bytes become a register by passing register_of_text, which ends in
 * register_shape_problem; listing, loading and the check given to the save guard share that path.
 * Loading, saving and restoring work under the file's lock. Each stored register carries a
 * revision: a caller hands save_register the one it read, gets the next one back, and is refused
 * if the file has moved on since. Failures come back as text written for the user, not as codes.
 */
#include "lib/registers.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/program_kit/file_names/plain_name.hpp"
#include "ledvik/program_kit/stored_files/save_guard.hpp"

namespace ledvik::asset_ledger {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view no_filename = "Cannot determine filename.";
constexpr std::string_view not_found = "Register file not found.";
// valid_backup searches the strict reader's error for these words, so they must match its wording.
// If the two drift apart, a backup with a repeated member name is reported as no backup at all.
constexpr std::string_view repeated_name_refusal = "Duplicate JSON object key is not supported";

// Writes a register or a backup as the document writer does, but never one
// larger than a stored file is read: it would not open again. Nothing is
// written then and the file keeps its content.
Result<void, std::string> write_stored_document(const fs::path& file, const json::Value& data) {
  // The limit is measured on the finished text, the very bytes that would be written. A text of
  // exactly stored_file_limit bytes still passes.
  Result<std::string> text = json::to_pretty_text(data);
  if (!text) return fail("Serialisation error: " + text.error());
  if (text->size() > stored_file_limit) return fail(stored_document_too_large_text());
  return files::write_file_atomic(file, *text);
}

// The member `name` of `value` when it is a text.
const std::string* text_member(const json::Value& value, std::string_view name) {
  const json::Value* member = value.find(name);
  // An absent member and one of another kind both give null. Code that must tell them apart, such
  // as asset_leaf_problem, looks the member up with find first.
  return member == nullptr ? nullptr : member->as_text();
}

// The first member of `names` that `value` has.
const json::Value* first_member(const json::Value& value, std::initializer_list<std::string_view> names) {
  // The order of `names` is the order of preference, and a member holding JSON null counts as
  // found: a null "registerSettings" hides a filled "register_settings".
  for (std::string_view name : names) {
    if (const json::Value* found = value.find(name)) return found;
  }
  return nullptr;
}

// The value of any JSON number as a double, or nothing for another kind. Integers beyond 2^53 may
// round, which does not disturb the sign and zero tests made on the result.
std::optional<double> number_of(const json::Value& v) {
  if (const auto* u = v.as_unsigned()) return static_cast<double>(*u);
  if (const auto* i = v.as_signed()) return static_cast<double>(*i);
  if (const auto* f = v.as_float()) return *f;
  return std::nullopt;
}

// A number in its shortest form: 0, -5, 2.5.
std::string shortest_number(const json::Value& v) {
  // Whole numbers are printed straight from their integer form, so large ones keep every digit
  // instead of passing through a double.
  if (const auto* u = v.as_unsigned()) return std::to_string(*u);
  if (const auto* i = v.as_signed()) return std::to_string(*i);
  const double* f = v.as_float();
  if (f == nullptr) return {};
  const double d = *f;
  // A float with no fraction prints as an integer, so 5.0 gives "5". The bound keeps the cast well
  // inside the 64-bit range and within what a double holds exactly.
  if (d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<std::int64_t>(d));
  std::string out;
  json::append_shortest_float(out, d);
  return out;
}

// A file time as UTC text in whole seconds: 1706659200 seconds after the epoch gives
// "2024-01-31T00:00:00Z". Times before 1970 are shown as the epoch itself.
std::string utc_stamp(fs::file_time_type when) {
  const auto system = std::chrono::file_clock::to_sys(when);
  std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
  if (seconds < 0) seconds = 0;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  // Six ints of at most 11 characters and six separators come to 72, so even odd values in `parts`
  // fit with the closing NUL.
  char out[96];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return out;
}

// Today by the machine's local calendar, not UTC, so the "in the future" refusals follow the
// user's own day. The C fields count years from 1900 and months from 0, hence the two corrections.
Date local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return *Date::from_ymd(parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                         static_cast<unsigned>(parts.tm_mday));
}

// The kind of JSON value `value` is, in words.
std::string_view kind_in_words(const json::Value& value) {
  if (value.is_null()) return "null";
  if (value.as_array() != nullptr) return "a list";
  if (value.as_object() != nullptr) return "a record";
  if (value.as_text() != nullptr) return "a text";
  if (value.as_bool() != nullptr) return "a true-or-false value";
  // A number is what is left once the five kinds above are ruled out, so a new kind of value would
  // need its own test before this line.
  return "a number";
}

// The stored document at `file` when it is a register, else why it is not
// one (it cannot be read, is blank, does not parse or is not of a
// register's shape).
// The register that `text` holds, or why it holds none.
Outcome<json::Value> register_of_text(std::string_view text) {
  // The first check that fails gives the reason, so the order shapes the message: a blank file is
  // called empty instead of getting a parser error. The shape check comes last because it needs a
  // parsed value.
  if (!text::is_valid_utf8(text)) return fail(std::string("stream did not contain valid UTF-8"));
  if (text::is_blank(text)) return fail(std::string("the file is empty"));
  auto value = json::read_strict_json_value(text);
  if (!value) return fail("it is not readable JSON (" + value.error() + ")");
  if (auto problem = register_shape_problem(*value)) return fail(std::move(*problem));
  return std::move(*value);
}

Outcome<json::Value> read_register_document(const fs::path& file) {
  // A file that cannot be read passes on read_text's own reason; anything read is judged by
  // register_of_text.
  auto text = read_text(file);
  if (!text) return fail(std::move(text.error()));
  return register_of_text(*text);
}

// The same reading with the reason dropped, for the folder listing, which reports damaged files by
// name alone.
std::optional<json::Value> read_document(const fs::path& file) {
  auto doc = read_register_document(file);
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

// The file name of `path` as text, or the refusal.
Outcome<std::string> file_name_of(const fs::path& path) {
  // The name later finds the backup inside the backups folder, so it must be one plain component
  // and not a path.
  const std::string name = path.filename().string();
  if (!program_kit::is_plain_file_name(name) || !text::is_valid_utf8(name)) {
    return fail(std::string(no_filename));
  }
  return name;
}

// The valid backup of the register file named `filename`, when there is one:
// a file that reads as text, is not blank, is JSON and holds a register. One
// the strict reader refuses only for a repeated member name still counts, so
// that restoring it says why it cannot be taken ("Backup file contains
// invalid JSON.") rather than that there is none.
Outcome<std::optional<fs::path>> valid_backup(std::string_view filename) {
  LEDVIK_TRY(fs::path backups, backups_folder());
  // A backup carries the same file name as its register; backup_active_register writes it under
  // that name.
  fs::path backup = backups / filename;
  auto text = read_text(backup);
  // No usable backup is an ordinary answer, a success holding an empty optional. Failure is kept
  // for a backups folder that cannot be found, so callers have two levels to test.
  if (!text || text::is_blank(*text)) return std::optional<fs::path>();
  auto value = json::read_strict_json_value(*text);
  if (!value) {
    // In the repeated-name case there is no parsed value, so the shape check is skipped and the
    // file counts as a backup on the error text alone.
    if (value.error().find(repeated_name_refusal) == std::string::npos) return std::optional<fs::path>();
  } else if (register_shape_problem(*value)) {
    return std::optional<fs::path>();
  }
  return std::optional<fs::path>(std::move(backup));
}

// Whether `inner` lies inside `outer`, comparing their components.
bool lies_inside(const fs::path& outer, const fs::path& inner) {
  // Whole components are compared, not characters: /a/clients holds /a/clients/x.json but not
  // /a/clients2/x.json, which a plain prefix test would let through.
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *o != *i) return false;
  }
  // Something must be left of `inner` after `outer` is used up, so a folder does not lie inside
  // itself.
  return i != inner.end();
}

// Refuses a path that leads out of the clients folder. Both sides are made canonical first, so
// "clients/../other.json" or a link pointing elsewhere is judged by where it really ends.
// Canonical paths need existing files, which is why callers run require_existing before this.
Result<void, std::string> confine(const fs::path& clients, const fs::path& path) {
  std::error_code ec;
  const fs::path canonical_clients = fs::canonical(clients, ec);
  if (ec) return fail("Cannot resolve clients directory: " + ec.message());
  const fs::path canonical_path = fs::canonical(path, ec);
  if (ec) return fail("Cannot resolve register path: " + ec.message());
  if (!lies_inside(canonical_clients, canonical_path)) {
    return fail(std::string("Register path is outside the clients directory."));
  }
  return ok();
}

// A check that itself fails also reads as not found. Run before confine, it gives the plain
// refusal where confine would show a system message.
Result<void, std::string> require_existing(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return fail(std::string(not_found));
  return ok();
}

// The company name shown in the list. Names inside the settings win over one at the top level, and
// the camelCase spelling is tried before the snake_case one. An empty name in the settings does
// not end the search; with no name found the result is empty and the listing falls back to the
// file stem.
std::string summary_company_name(const json::Value& doc) {
  for (std::string_view settings_key : {"registerSettings", "register_settings"}) {
    const json::Value* settings = doc.find(settings_key);
    if (settings == nullptr) continue;
    for (std::string_view name_key : {"companyName", "company_name"}) {
      const std::string* name = text_member(*settings, name_key);
      if (name != nullptr && !name->empty()) return *name;
    }
  }
  const json::Value* top = first_member(doc, {"companyName", "company_name"});
  if (const std::string* name = top == nullptr ? nullptr : top->as_text()) return *name;
  return {};
}

// The financial year-end month, from the settings first and then from the top level. A null or a
// non-integer is passed over instead of ending the search, so a new register, where both places
// hold null, gives nothing.
std::optional<std::uint64_t> summary_fy_end_month(const json::Value& doc) {
  for (std::string_view settings_key : {"registerSettings", "register_settings"}) {
    const json::Value* settings = doc.find(settings_key);
    if (settings == nullptr) continue;
    for (std::string_view month_key : {"financialYearEnd", "financial_year_end"}) {
      const json::Value* month = settings->find(month_key);
      if (month != nullptr && month->as_unsigned() != nullptr) return *month->as_unsigned();
    }
  }
  for (std::string_view month_key : {"fyEndMonth", "fy_end_month"}) {
    const json::Value* month = doc.find(month_key);
    if (month != nullptr && month->as_unsigned() != nullptr) return *month->as_unsigned();
  }
  return std::nullopt;
}

std::string trimmed(std::string_view t) { return std::string(text::trim_white_space(t)); }

// The label an asset is named by in a refusal: its code, its name, or "#n".
std::string asset_label(const json::Value& asset, std::size_t number) {
  // A blank code falls through to the name, and a blank name to the position: the third asset with
  // code "  " and no name is called "#3".
  for (std::string_view key : {"code", "name"}) {
    if (const std::string* v = text_member(asset, key)) {
      std::string t = trimmed(*v);
      if (!t.empty()) return t;
    }
  }
  return "#" + std::to_string(number);
}

// `key` is the member in the JSON and `name` the words a refusal uses for it.
struct DateField {
  std::string_view key;
  std::string_view name;
};
// The order matters: asset_refusal fills its dates by this index and then unpacks them as
// purchase, available and disposal. Swapping rows here would swap the rules.
constexpr DateField date_fields[] = {{"purchaseDate", "purchase date"},
                                     {"availableForUseDate", "available for use date"},
                                     {"disposalDate", "disposal date"}};

// The first rule the asset breaks, as a sentence for the user, or nothing when it passes. `number`
// is its place in the list counted from 1, and `today` is handed in so that a whole register is
// judged against one day.
std::optional<std::string> asset_refusal(const json::Value& asset, std::size_t number, const Date& today) {
  const std::string label = asset_label(asset, number);
  const std::string asset_named = "Asset " + label;
  const std::string* name = text_member(asset, "name");
  if (name == nullptr || text::is_blank(*name)) {
    return asset_named + " is missing a name.";
  }
  // An absent cost, or one that is not a number, passes here; the wrong kind is caught by
  // asset_leaf_problem. A cost of 0 is allowed.
  if (const json::Value* cost = asset.find("cost")) {
    if (auto n = number_of(*cost); n && *n < 0) return asset_named + " has a negative cost. Cost cannot be less than zero.";
  }
  // Unlike cost, zero is refused here: a usefulLife of 0 gives "has a useful life of 0".
  if (const json::Value* life = asset.find("usefulLife")) {
    if (auto n = number_of(*life); n && *n <= 0) {
      return asset_named + " has a useful life of " + shortest_number(*life) +
             ". Useful life must be greater than zero.";
    }
  }
  std::optional<Date> dates[3];
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string* v = text_member(asset, date_fields[k].key);
    // A blank date counts as not given. The rules below compare two dates only when both are
    // present.
    if (v == nullptr || text::is_blank(*v)) continue;
    dates[k] = parse_date(*v, "%Y-%m-%d");
    if (!dates[k]) return asset_named + " has an invalid " + std::string(date_fields[k].name) + ". Use YYYY-MM-DD.";
  }
  const auto& [purchase, available, disposal] = dates;
  const std::string* origin = text_member(asset, "origin");
  const json::Value* imported = asset.find("isImported");
  const bool* imported_flag = imported == nullptr ? nullptr : imported->as_bool();
  // A text `origin` decides by itself; the imported flag is consulted only without one. So origin
  // "import" with isImported false is not manual, and an asset with neither member is not manual
  // either and skips the two future-date checks below.
  const bool manual = origin != nullptr ? *origin == "manual" : (imported_flag != nullptr && !*imported_flag);
  if (manual) {
    if (purchase && *purchase > today) return asset_named + " has a purchase date in the future.";
    if (available && *available > today) return asset_named + " has an available for use date in the future.";
  }
  // Equal dates pass: bought and available on 2024-01-31 is accepted, while available on
  // 2024-01-30 is refused.
  if (purchase && available && *available < *purchase) {
    return asset_named + " has an available for use date before its purchase date.";
  }
  // These rules hold for manual and imported assets alike. A disposal on the very day of purchase
  // or of first availability is accepted.
  if (disposal) {
    if (*disposal > today) return asset_named + " has a disposal date in the future.";
    if (purchase && *disposal < *purchase) return asset_named + " has a disposal date before its purchase date.";
    if (available && *disposal < *available) {
      return asset_named + " has a disposal date before its available for use date.";
    }
  }
  return std::nullopt;
}

// The forms a member of an asset can be required to have; has_leaf_form tests them and
// leaf_form_words names them, so a new form needs a case in both.
enum class LeafForm : std::uint8_t { Text, Number, Boolean };

// One row of the table asset_leaf_problem walks: the JSON member, the form it must have, and the
// words for it in a message.
struct AssetLeaf {
  std::string_view key;
  LeafForm form;
  std::string_view words;
};

// The members of an asset the program reads, with the form it reads them in.
constexpr AssetLeaf asset_leaves[] = {
    {"code", LeafForm::Text, "code"},
    {"name", LeafForm::Text, "name"},
    {"assetClass", LeafForm::Text, "asset class"},
    {"location", LeafForm::Text, "location"},
    {"supplier", LeafForm::Text, "supplier"},
    {"serial", LeafForm::Text, "serial number"},
    {"origin", LeafForm::Text, "origin"},
    {"status", LeafForm::Text, "status"},
    {"purchaseDate", LeafForm::Text, "purchase date"},
    {"availableForUseDate", LeafForm::Text, "available for use date"},
    {"takeOnDate", LeafForm::Text, "take-on date"},
    {"disposalDate", LeafForm::Text, "disposal date"},
    {"depreciationMethod", LeafForm::Text, "depreciation method"},
    {"taxTreatment", LeafForm::Text, "tax treatment"},
    {"cost", LeafForm::Number, "cost"},
    {"residualValue", LeafForm::Number, "residual value"},
    {"usefulLife", LeafForm::Number, "useful life"},
    {"diminishingBalanceRate", LeafForm::Number, "diminishing balance rate"},
    {"takeOnAccDepreciation", LeafForm::Number, "accumulated depreciation at take-on"},
    {"takeOnCarryingAmount", LeafForm::Number, "carrying amount at take-on"},
    {"taxCost", LeafForm::Number, "tax cost"},
    {"taxPeriod", LeafForm::Number, "tax period"},
    {"isImported", LeafForm::Boolean, "imported flag"},
    {"disposed", LeafForm::Boolean, "disposed flag"},
};

bool has_leaf_form(const json::Value& value, LeafForm form) {
  switch (form) {
    case LeafForm::Text: return value.as_text() != nullptr;
    // Unsigned, signed and floating numbers all count, so 1200 and 1200.5 are equally good costs.
    case LeafForm::Number: return number_of(value).has_value();
    case LeafForm::Boolean: return value.as_bool() != nullptr;
  }
  return false;
}

std::string_view leaf_form_words(LeafForm form) {
  switch (form) {
    case LeafForm::Text: return "a text";
    case LeafForm::Number: return "a number";
    case LeafForm::Boolean: return "a yes-or-no value";
  }
  return "";
}

// The first member of an asset held in the wrong form, in words after "it".
std::optional<std::string> asset_leaf_problem(const json::Value& asset, std::size_t number) {
  // The table's order decides which problem is reported when an asset has several.
  for (const AssetLeaf& leaf : asset_leaves) {
    const json::Value* held = asset.find(leaf.key);
    // Absent and null members pass, since a register may leave any of these out. Members not in
    // the table are never looked at, so unknown ones do not make a file unreadable.
    if (held == nullptr || held->is_null() || has_leaf_form(*held, leaf.form)) continue;
    const std::string* code = text_member(asset, "code");
    const std::string label = code != nullptr && !code->empty() ? " (\"" + *code + "\")" : std::string();
    // With the cost of the second asset, code "OE-1", held as a text, this reads: asset 2 ("OE-1")
    // holds its cost (cost) as a text where a number belongs. When the code itself has the wrong
    // form, the bracketed label is left out.
    return "asset " + std::to_string(number) + label + " holds its " + std::string(leaf.words) + " (" +
           std::string(leaf.key) + ") as " + std::string(kind_in_words(*held)) + " where " +
           std::string(leaf_form_words(leaf.form)) + " belongs";
  }
  return std::nullopt;
}

}  // namespace

std::string stored_document_too_large_text() {
  // The shift turns bytes into whole MiB: a limit of 67,108,864 bytes would be shown as 64.
  return "Serialisation error: the register would be larger than " + std::to_string(stored_file_limit >> 20) +
         " MiB, the largest register file the program reads; nothing was written.";
}

// Why `doc` is not a register, or nothing when it is one. Checks run from the outside in, each
// relying on the one before. The reasons have no capital and no full stop because
// damaged_register_text and save_register set them inside their own sentences. A tighter rule here
// also turns files already stored into damaged ones.
std::optional<std::string> register_shape_problem(const json::Value& doc) {
  if (doc.as_object() == nullptr) {
    return "it holds " + std::string(kind_in_words(doc)) + " where a register's record belongs";
  }
  // Either spelling will do, but the settings must be there and be a record; null is refused.
  const json::Value* settings = first_member(doc, {"registerSettings", "register_settings"});
  if (settings == nullptr) return std::string("it has no register settings, so it is not an asset register");
  if (settings->as_object() == nullptr) {
    return "its register settings are " + std::string(kind_in_words(*settings)) + ", not a record";
  }
  const json::Value* assets = doc.find("assets");
  if (assets == nullptr) return std::string("it has no list of assets");
  const json::Array* list = assets->as_array();
  if (list == nullptr) return "its assets are " + std::string(kind_in_words(*assets)) + ", not a list";
  // Positions in messages count from 1, so index 0 is "asset 1". An empty list passes, as a new
  // register needs.
  for (std::size_t k = 0; k < list->size(); ++k) {
    if ((*list)[k].as_object() == nullptr) {
      return "asset " + std::to_string(k + 1) + " is " + std::string(kind_in_words((*list)[k])) + ", not an asset record";
    }
    if (auto problem = asset_leaf_problem((*list)[k], k + 1)) return problem;
  }
  // Lists the page would read as empty, and so drop at the next save.
  for (std::string_view key : {"registerAuditLog", "register_audit_log", "yearHistory", "year_history", "reversedAssets",
                               "reversed_assets"}) {
    const json::Value* member = doc.find(key);
    if (member != nullptr && !member->is_null() && member->as_array() == nullptr) {
      return "its member \"" + std::string(key) + "\" is " + std::string(kind_in_words(*member)) + ", not a list";
    }
  }
  // A register without a revision is fine and counts as 0. One holding null, a text or a negative
  // number is refused, since the save guard could not compare it reliably.
  if (const json::Value* revision = doc.find(revision_member); revision != nullptr && revision->as_unsigned() == nullptr) {
    return "its revision is " + std::string(kind_in_words(*revision)) + ", not a whole number";
  }
  return std::nullopt;
}

// The revision a register carries, or 0 when it has none, so the first save of a new register is
// made with read_at 0 and stores 1.
std::uint64_t stored_revision(const json::Value& doc) {
  const json::Value* revision = doc.find(revision_member);
  const std::uint64_t* number = revision == nullptr ? nullptr : revision->as_unsigned();
  return number == nullptr ? 0 : *number;
}

// `reason` lands in the middle of a sentence, so it must come without a closing stop.
std::string damaged_register_text(const fs::path& path, std::string_view reason) {
  return "The register file " + path_text(path) + " could not be read as a register: " + std::string(reason) +
         ". It is kept as it is and nothing was saved over it. Restore it from its backup on the register list, or "
         "create a new register beside it.";
}

std::string stale_register_text() {
  return "Another window saved this register after this window read it, so this change was not saved over that "
         "window's work. This window now shows what it saved; your changes are kept here: save them again to add "
         "them.";
}

// The first asset rule that `data` breaks, or nothing. This judges the content of assets, while
// register_shape_problem judges the form. A document with no assets member passes here and is
// refused by the shape check in save_register.
std::optional<std::string> register_refusal(const json::Value& data, const Date& today) {
  const json::Value* assets = data.find("assets");
  if (assets == nullptr) return std::nullopt;
  const json::Array* list = assets->as_array();
  if (list == nullptr) return std::string("Register is invalid: \"assets\" must be a list.");
  for (std::size_t k = 0; k < list->size(); ++k) {
    if (auto refusal = asset_refusal((*list)[k], k + 1, today)) return refusal;
  }
  return std::nullopt;
}

// Turns a company name into a file stem: "Acme  Trading (Pty) Ltd" becomes "acme_trading_pty_ltd".
// Letters, digits, '-' and '_' are kept, white space separates words, and other characters vanish
// without leaving a gap, so "A/B" gives "ab". A name with nothing to keep gives "my_register".
std::string register_stem(std::string_view company_name) {
  std::string kept;
  for (std::size_t pos = 0; pos < company_name.size();) {
    const auto decoded = text::decode_utf8_at(company_name, pos);
    // At least one byte is taken each round, so bytes that do not decode are stepped over and the
    // loop still ends.
    const std::size_t length = std::max<std::size_t>(decoded.length, 1);
    if (decoded.code_point) {
      const char32_t c = *decoded.code_point;
      if (text::is_alphanumeric(c) || c == U'-' || c == U'_') kept.append(company_name.substr(pos, length));
      else if (text::is_white_space(c)) kept.push_back(' ');
    }
    pos += length;
  }
  std::string joined;
  std::size_t start = 0;
  while (start < kept.size()) {
    // Without a further space, find gives npos, which min turns into the end of the text. Runs of
    // spaces give empty pieces, skipped below, so no double or leading '_' comes from them.
    const std::size_t end = std::min(kept.find(' ', start), kept.size());
    if (end > start) {
      if (!joined.empty()) joined.push_back('_');
      joined.append(kept, start, end - start);
    }
    start = end + 1;
  }
  // Lower-casing comes before the length test because it can change how many bytes a letter takes.
  std::string stem = text::lower_case(joined);
  if (stem.size() > register_stem_limit) {
    // The limit counts bytes, yet the cut must fall between characters or the name would hold
    // broken UTF-8. With a limit of 9, a stem of two-byte letters is cut to 8.
    std::size_t cut = 0;
    for (std::size_t pos = 0; pos < stem.size();) {
      const std::size_t next = pos + std::max<std::size_t>(text::decode_utf8_at(stem, pos).length, 1);
      if (next > register_stem_limit) break;
      cut = pos = next;
    }
    // The cut may fall just after a word separator, so underscores left at the end are taken off.
    stem.resize(cut);
    while (!stem.empty() && stem.back() == '_') stem.pop_back();
  }
  return stem.empty() ? std::string("my_register") : stem;
}

json::Value default_register_document(std::string_view company_name) {
  // Settings and assets must both be present, or register_shape_problem would refuse the new file
  // on its first read. The null months mean not yet chosen. No revision is stored, which reads as
  // 0.
  json::Object settings{{"companyName", trimmed(company_name)},
                        {"responsiblePerson", ""},
                        {"isFarmingEntity", false},
                        {"depreciationConvention", "Monthly"},
                        {"defaultDepreciationMethod", "StraightLine"},
                        {"financialYearEnd", nullptr}};
  return json::Object{{"schemaVersion", 1},
                      {"fyEndMonth", nullptr},
                      {"registerSettings", std::move(settings)},
                      {"assets", json::Array{}},
                      {"taxRate", nullptr},
                      {"registerAuditLog", json::Array{}}};
}

Outcome<std::vector<RegisterSummary>> list_registers() {
  // The same listing with the names of unreadable and restorable files dropped.
  LEDVIK_TRY(RegisterFolder folder, list_register_folder());
  return std::move(folder.registers);
}

// One pass over the clients folder: good registers become summaries, while a damaged one is
// reported by name and does not fail the listing. Display names can be settled only after the
// pass, because they depend on which names repeat.
Outcome<RegisterFolder> list_register_folder() {
  LEDVIK_TRY(fs::path clients, clients_folder());
  std::vector<std::string> unreadable;
  std::vector<std::string> restorable;
  std::error_code ec;
  fs::directory_iterator it(clients, ec);
  if (ec) return fail("Cannot list clients directory: " + ec.message());
  std::vector<RegisterSummary> out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& file = it->path();
    const std::string name = file.filename().string();
    // The extension test also leaves out copies kept by a restore: "acme.json.corrupt" has the
    // extension ".corrupt".
    if (name.ends_with(".tmp") || file.extension().string() != ".json") continue;
    RegisterSummary summary;
    std::error_code time_error;
    const auto written = fs::last_write_time(file, time_error);
    // A time that cannot be read leaves the stamp unset; the register is still listed.
    if (!time_error) summary.last_modified = utc_stamp(written);
    const std::optional<json::Value> doc = read_document(file);
    if (!doc) {
      unreadable.push_back(name);
      // The first test is that the lookup worked, the second that it found a file. A failed lookup
      // merely leaves the name out of the restorable list.
      if (auto backup = valid_backup(name); backup && *backup) restorable.push_back(name);
      continue;
    }
    summary.path = path_text(file);
    summary.filename = name;
    summary.company_name = summary_company_name(*doc);
    const json::Value* assets = doc->find("assets");
    if (const json::Array* list = assets == nullptr ? nullptr : assets->as_array()) summary.asset_count = list->size();
    summary.fy_end_month = summary_fy_end_month(*doc);
    out.push_back(std::move(summary));
  }
  // Entries that share a duplicate key are told apart by their stems.
  std::map<std::string, std::size_t> sharing;
  // Names are compared trimmed and without regard to case. A register with no company name uses
  // its file name, so nameless ones are not lumped together.
  auto duplicate_key = [](const RegisterSummary& s) {
    const std::string t = trimmed(s.company_name);
    return t.empty() ? s.filename : text::lower_case(t);
  };
  for (const RegisterSummary& s : out) ++sharing[duplicate_key(s)];
  for (RegisterSummary& s : out) {
    // The 5 is the length of ".json", which the extension test above ensures every listed name
    // ends with.
    const std::string stem = s.filename.substr(0, s.filename.size() - 5);
    const std::string t = trimmed(s.company_name);
    const std::string base = t.empty() ? stem : t;
    // "Acme" in acme.json and "ACME" in acme_2.json share a key, so they show as "Acme (acme)" and
    // "ACME (acme_2)". A name used once stays bare.
    s.display_name = sharing[duplicate_key(s)] > 1 ? base + " (" + stem + ")" : base;
  }
  std::vector<std::pair<std::string, RegisterSummary>> keyed;
  keyed.reserve(out.size());
  // std::move here is only a cast; the summary is emptied when the pair is built, after lower_case
  // has made its own text from display_name.
  for (RegisterSummary& s : out) keyed.emplace_back(text::lower_case(s.display_name), std::move(s));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (auto& [key, s] : keyed) out.push_back(std::move(s));
  // A directory yields its entries in no set order, so the names are sorted to give the same
  // answer each time.
  std::sort(unreadable.begin(), unreadable.end());
  std::sort(restorable.begin(), restorable.end());
  return RegisterFolder{std::move(out), std::move(unreadable), std::move(restorable)};
}

// Reads one register for the page. A damaged file is a successful answer with status "corrupted",
// the reason and any backup to offer; failure is left for a bad file name, a lock that cannot be
// taken or a missing backups folder.
Outcome<LoadResponse> load_register(const fs::path& path) {
  LEDVIK_TRY(std::string filename, file_name_of(path));
  LoadResponse response;
  // Read under the lock every save of the file takes: never a save half made.
  Outcome<json::Value> read = fail(std::string());
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as being
  // there and is read under the lock.
  if (fs::exists(fs::symlink_status(path, ec))) {
    auto locked = program_kit::with_own_files_locked({register_own_file(path)},
                                                     [&]() -> Result<void, program_kit::SaveFailure> {
                                                       // The outcome goes into `read` and the callback
                                                       // reports success either way, so a damaged file is
                                                       // not mistaken for a failure to lock.
                                                       read = read_register_document(path);
                                                       return ok();
                                                     });
    if (!locked) return fail("Cannot read the register: " + locked.error().reason);
  } else {
    // Not there: nothing to lock, and no lock file is made beside it.
    read = read_register_document(path);
  }
  if (read) {
    response.status = "ok";
    response.data = std::move(*read);
    return response;
  }
  response.status = "corrupted";
  response.reason = std::move(read).error();
  LEDVIK_TRY(std::optional<fs::path> backup, valid_backup(filename));
  response.backup_available = backup.has_value();
  if (backup) response.backup_path = path_text(*backup);
  return response;
}

namespace {

// `data` with its revision set to `revision`.
json::Value with_revision(json::Value data, std::uint64_t revision) {
  // `data` is a copy, so the caller's document keeps its own revision. A value that is not a
  // record is returned unchanged, and the shape check then refuses it.
  if (json::Object* object = data.as_object()) (*object)[std::string(revision_member)] = revision;
  return data;
}

// The revision of a stored register, as the save guard compares it.
std::string register_revision_of(const program_kit::StoredBytes& stored) {
  // With no stored bytes the answer is the empty text, which equals no number written out. A
  // register without a revision gives "0", matching a caller that read it as 0.
  if (stored.empty() || !stored.front()) return {};
  auto value = json::read_strict_json_value(*stored.front());
  return std::to_string(value ? stored_revision(*value) : 0);
}

// A refused save of the register at `path`, in the program's words.
std::string save_failure_text(const fs::path& path, const program_kit::SaveFailure& failure) {
  using program_kit::SaveRefusal;
  // Refusals with a known cause get the program's own words; the last two kinds keep the reason
  // they came with, such as the one from save_register's composing step.
  switch (failure.kind) {
    case SaveRefusal::Stale: return stale_register_text();
    case SaveRefusal::StoredDamaged: return damaged_register_text(path, failure.reason);
    case SaveRefusal::WouldNotRead: return "Register is invalid: " + failure.reason + ".";
    case SaveRefusal::TooLarge: return stored_document_too_large_text();
    case SaveRefusal::DiskFull:
      return "The register could not be saved: the disk is full. Free some space on it, then save again. No data was "
             "saved.";
    case SaveRefusal::Composing:
    case SaveRefusal::Failed: break;
  }
  return failure.reason;
}

}  // namespace

// Ties a register's path to its size limit and to the test of whether its bytes are a register.
// Loading, saving and restoring all build it here, so they name the same file to the lock and hold
// it to the same rules. The test gives nothing when the bytes are good.
program_kit::OwnFile register_own_file(const fs::path& path) {
  return program_kit::OwnFile{path, stored_file_limit, [](std::string_view bytes) -> std::optional<std::string> {
                                auto doc = register_of_text(bytes);
                                if (!doc) return std::move(doc).error();
                                return std::nullopt;
                              }};
}

// Replaces an existing register and returns its new revision, which the caller must pass as
// `read_at` on its next save. Asset rules come first, then existence, place and form, so each
// refusal arrives before the lock is taken. It does not create files; create_register does.
Outcome<std::uint64_t> save_register(const fs::path& path, const json::Value& data, std::uint64_t read_at) {
  if (auto refusal = register_refusal(data, local_today())) return fail(std::move(*refusal));
  LEDVIK_TRY(fs::path clients, clients_folder());
  // A name that is not there (or too long to be) is refused in words before the lock.
  LEDVIK_TRY_VOID(require_existing(path));
  LEDVIK_TRY_VOID(confine(clients, path));
  // Nothing is written that would not open again as a register.
  if (auto problem = register_shape_problem(with_revision(data, 0))) return fail("Register is invalid: " + *problem + ".");
  // With read_at 4 the stored revision must still be 4, and the file is written with 5. A second
  // window that also read 4 is then refused. Whatever revision `data` itself carries is
  // overwritten.
  const std::uint64_t next = read_at + 1;
  // The guard checks the stored revision and writes in one step, across
  // every window of the program.
  auto saved = program_kit::save_own_file(
      register_own_file(path), register_revision_of, std::to_string(read_at),
      [&](const std::optional<std::string>&) -> Result<std::string, std::string> {
        Result<std::string> text = json::to_pretty_text(with_revision(data, next));
        if (!text) return fail("Serialisation error: " + text.error());
        // Measured after the revision is added, so the size is that of the text handed over for
        // writing.
        if (text->size() > stored_file_limit) return fail(stored_document_too_large_text());
        return std::move(*text);
      });
  if (!saved) return fail(save_failure_text(path, saved.error()));
  return next;
}

Outcome<fs::path> create_register(std::string_view company_name) {
  // Loaded before anything is written, so a configuration that cannot be read stops the call with
  // no new file left behind.
  LEDVIK_TRY(AppConfig config, load_app_config());
  LEDVIK_TRY(fs::path clients, clients_folder());
  const std::string stem = register_stem(company_name);
  fs::path file = clients / (stem + ".json");
  std::error_code ec;
  // Tries acme.json, acme_2.json, acme_3.json and so on until a name is free. A link with a lost
  // target also counts as taken.
  for (unsigned n = 2; fs::exists(fs::symlink_status(file, ec)); ++n) {
    file = clients / (stem + "_" + std::to_string(n) + ".json");
  }
  LEDVIK_TRY_VOID(files::write_json_atomic(file, default_register_document(company_name)));
  // The count rises only after the register has been written, so a failed write is not counted.
  config.total_registers_created += 1;
  LEDVIK_TRY_VOID(save_app_config(config));
  return file;
}

Result<void, std::string> delete_register(const fs::path& path) {
  LEDVIK_TRY(fs::path clients, clients_folder());
  LEDVIK_TRY_VOID(require_existing(path));
  // Without this, a path leading out of the clients folder would delete a file elsewhere.
  LEDVIK_TRY_VOID(confine(clients, path));
  std::error_code ec;
  // remove reports no error for a file that has gone in the meantime, so that counts as deleted.
  // The backup is left in place.
  fs::remove(path, ec);
  if (ec) return fail("Cannot delete register file: " + ec.message());
  fs::path scratch = path;
  // "acme.json" becomes "acme.tmp", in the same folder.
  scratch.replace_extension("tmp");
  fs::remove(scratch, ec);  // a leftover of an older writer; its failure does not matter
  return ok();
}

Result<void, std::string> backup_active_register(std::string_view filename, const json::Value& data) {
  // One plain file name: nothing that reaches outside the backups folder, and
  // no NUL, at which the system would end the name.
  if (!program_kit::is_plain_file_name(filename) || !text::is_valid_utf8(filename)) {
    return fail(std::string(no_filename));
  }
  LEDVIK_TRY(fs::path backups, backups_folder());
  // Takes the place of the earlier backup of that name; there is one backup for each register file
  // name.
  return write_stored_document(backups / filename, data);
}

namespace {

// Keeps the bytes of a register file that a restore replaces beside it, as
// the first free of "<name>.corrupt", "<name>.corrupt.2", ... (".replaced"
// for a file that still read as a register); the name chosen.
Outcome<fs::path> keep_replaced_file(const fs::path& register_path, bool damaged) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(register_path, ec);
  // Stays empty when the size is unknown or above the limit, or when the read fails; the file is
  // then renamed instead of copied.
  std::optional<std::string> bytes;
  if (!ec && size <= stored_file_limit) {
    if (auto read = platform::read_regular_file(register_path, stored_file_limit)) bytes = std::move(*read);
  }
  // The suffix follows the whole name, as in "acme.json.corrupt", so the folder listing does not
  // take the kept copy for a register.
  const std::string base = register_path.filename().string() + (damaged ? ".corrupt" : ".replaced");
  fs::path kept = register_path.parent_path() / base;
  for (unsigned n = 2; fs::exists(fs::symlink_status(kept, ec)); ++n) {
    kept = register_path.parent_path() / (base + "." + std::to_string(n));
  }
  // Copying leaves the register in its place until the restored text replaces it. After a rename,
  // by contrast, the path is empty until that write.
  if (bytes) {
    LEDVIK_TRY_VOID(files::write_file_atomic(kept, *bytes));
    return kept;
  }
  // Too large to copy through memory: the file itself is moved aside.
  fs::rename(register_path, kept, ec);
  if (ec) return fail("Cannot keep the damaged register file aside: " + ec.message() + ". Nothing was restored.");
  return kept;
}

}  // namespace

// Puts the backup in place of the register and returns what was written. The backup is read and
// parsed before the lock is taken, so a bad one is refused with the current file untouched.
Outcome<json::Value> restore_register_from_backup(const fs::path& register_path) {
  LEDVIK_TRY(fs::path clients, clients_folder());
  LEDVIK_TRY_VOID(require_existing(register_path));
  LEDVIK_TRY_VOID(confine(clients, register_path));
  LEDVIK_TRY(std::string filename, file_name_of(register_path));
  LEDVIK_TRY(std::optional<fs::path> backup, valid_backup(filename));
  if (!backup) return fail(std::string("No valid backup found for this register."));
  auto text = read_text(*backup);
  if (!text) return fail("Cannot read backup file: " + text.error());
  auto doc = json::read_strict_json_value(*text);
  if (!doc) return fail(std::string("Backup file contains invalid JSON."));
  // Under the lock every save of the file takes.
  json::Value restored;
  // Carries a refusal out of the callback, which itself reports success, so that it is not worded
  // as a failure to lock.
  std::optional<std::string> refused;
  auto locked = program_kit::with_own_files_locked(
      {register_own_file(register_path)}, [&]() -> Result<void, program_kit::SaveFailure> {
        auto current = read_register_document(register_path);
        // A current file that does not read is kept as ".corrupt", a good one as ".replaced". This
        // must come before the write below, which would destroy the old content, and a failure
        // here ends the restore.
        auto kept = keep_replaced_file(register_path, !current);
        if (!kept) {
          refused = std::move(kept).error();
          return ok();
        }
        // The restored file takes a revision past both, so that a window that
        // read either cannot save over it unseen.
        const std::uint64_t revision = std::max(stored_revision(*doc), current ? stored_revision(*current) : 0) + 1;
        // With the backup at 3 and the current file at 7, the restored one gets 8, so a window
        // that read 7 is refused as stale. With a damaged current file it gets 4.
        restored = with_revision(std::move(*doc), revision);
        // Written directly and not through save_register: the lock is already held, and the stored
        // revision is meant to be overridden.
        if (auto written = write_stored_document(register_path, restored); !written) refused = std::move(written).error();
        return ok();
      });
  if (!locked) return fail("Cannot lock the register for restoring: " + locked.error().reason);
  if (refused) return fail(std::move(*refused));
  return restored;
}

Result<void, std::string> write_binary_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  // A bare file name has no parent, and there is then no folder to create.
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail("Cannot create directory: " + ec.message());
  }
  // Through a temporary file, so a failed write leaves an earlier file whole.
  auto written = files::write_file_atomic(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (written) return ok();
  const std::string& error = written.error();
  if (error.starts_with("Cannot create directory: ")) return fail(error);
  // The writer's text up to the first ": " is replaced by this function's own opening: "Cannot
  // rename: disk full" would become "Cannot write file: disk full". A message without a colon is
  // kept whole.
  const std::size_t colon = error.find(": ");
  return fail("Cannot write file: " + (colon == std::string::npos ? error : error.substr(colon + 2)));
}

Answer summaries_json(const std::vector<RegisterSummary>& list) {
  // The record codec for RegisterSummary decides which members are written, so the JSON changes
  // there and not here.
  auto text = records::codec_to_text(records::list(records::record<RegisterSummary>), list, json::TextStyle::Compact);
  if (!text) return fail("Serialisation error: " + text.error());
  return std::move(*text);
}

Answer register_folder_json(const RegisterFolder& folder) {
  auto text = records::codec_to_text(records::record<RegisterFolder>, folder, json::TextStyle::Compact);
  if (!text) return fail("Serialisation error: " + text.error());
  return std::move(*text);
}

// Writes all five members each time, with null for what is absent, so the page need not test
// whether a member exists. A blank file without a backup gives
// {"status":"corrupted","data":null,"backupAvailable":false,"backupPath":null,"reason":"the file
// is empty"}.
Answer load_response_json(const LoadResponse& response) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("status");
  out.text(response.status);
  out.key("data");
  if (response.data) out.value(*response.data);
  else out.null();
  out.key("backupAvailable");
  out.boolean(response.backup_available);
  out.key("backupPath");
  if (response.backup_path) out.text(*response.backup_path);
  else out.null();
  out.key("reason");
  if (response.reason) out.text(*response.reason);
  else out.null();
  out.end_object();
  // Writing errors surface here, when the writer is finished, so the calls above need no checks of
  // their own.
  auto text = std::move(out).finish();
  if (!text) return fail("Serialisation error: " + text.error());
  return std::move(*text);
}

}  // namespace ledvik::asset_ledger
