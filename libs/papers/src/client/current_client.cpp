/*
 * Reads and writes the current-client record, reads the preparer record, and gives calendar dates
 * as ISO text. The writer trims its values while the strict reader returns them as stored, so a
 * file from elsewhere may carry spaces. papers_home_record joins the two sources of truth: it
 * lists the engagements first and then accepts the recorded client when that list holds the same
 * pair. There and in the preparer reader, an unreadable record counts as an empty one rather than
 * an error.
 */
#include "ledvik/papers/client/current_client.hpp"

#include <time.h>

#include <algorithm>
#include <cstdint>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::papers {

namespace {

namespace fs = std::filesystem;

// Both records are a few lines; the limit only keeps a stray huge file from
// being read whole.
constexpr std::uint64_t small_record_limit = 1024U * 1024U;

// Any read failure becomes nullopt, so callers cannot tell a missing record from one that is too
// large or unreadable.
std::optional<std::string> read_small_file(const fs::path& file) {
  auto bytes = platform::read_regular_file(file, small_record_limit);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

}  // namespace

// ---- Current client ------------------------------------------------------------

Result<CurrentClient> read_current_client(std::string_view json_text) {
  auto read = json::read_strict_json_value(json_text);
  if (!read) return fail(std::move(read).error());
  const json::Value& value = *read;
  // An array is read by position, client first and year end second; another length is an error, so
  // nothing is padded or dropped.
  if (const json::Array* array = value.as_array()) {
    if (array->size() != 2) {
      return fail(records::invalid_length(value, array->size(), "struct CurrentClient"));
    }
    LEDVIK_TRY(std::string client, records::text.read((*array)[0]));
    LEDVIK_TRY(std::string year, records::text.read((*array)[1]));
    return CurrentClient{std::move(client), std::move(year)};
  }
  return records::read_record<CurrentClient>(value);
}

Result<void> record_current_client(const fs::path& folder, std::string_view client_name,
                                   std::string_view year_end) {
  const CurrentClient record{trimmed(client_name), trimmed(year_end)};
  auto text = records::to_pretty_text(record);
  if (!text) return fail("Cannot record the current client: " + text.error());
  return files::write_file_atomic(folder / current_client_file_name, *text);
}

// ---- Papers home -----------------------------------------------------------------

PapersHome papers_home_record(const fs::path& root, const fs::path& default_parent) {
  PapersHome home;
  home.root = path_text(root);
  home.suggested_default = path_text(default_parent / "Ledvik");
  home.engagements = collect_engagements(root);
  if (auto text = read_small_file(root / current_client_file_name)) {
    if (auto pair = read_current_client(*text)) {
      const bool named = !pair->client_name.empty() && !pair->year_end.empty();
      // The comparison is exact, so "acme" does not match a listed "Acme". The entry holds its own
      // copy of the texts, which leaves the pair free to be moved into the result below.
      const EngagementEntry wanted{pair->client_name, pair->year_end};
      if (named && std::find(home.engagements.begin(), home.engagements.end(), wanted) !=
                       home.engagements.end()) {
        home.current_client = std::move(pair).value();
      }
    }
  }
  return home;
}

// ---- Preparer ----------------------------------------------------------------------

Preparer read_preparer(const fs::path& folder) {
  Preparer preparer;
  auto text = read_small_file(folder / preparer_file_name);
  if (!text) return preparer;
  auto value = json::read_strict_json_value(*text);
  if (!value) return preparer;
  // Each member is judged separately: initials stored as a number stay empty while a proper
  // fullName is still taken.
  if (const json::Value* initials = value->find("initials"); initials && initials->as_text()) {
    preparer.initials = trimmed(*initials->as_text());
  }
  if (const json::Value* full_name = value->find("fullName"); full_name && full_name->as_text()) {
    preparer.full_name = trimmed(*full_name->as_text());
  }
  return preparer;
}

// ---- Dates -----------------------------------------------------------------------

std::string local_date_text(std::chrono::sys_seconds moment, std::chrono::seconds utc_offset) {
  // The offset is added before the day is cut: 2025-02-28 23:30 UTC at +2 h is 01:30 on
  // 2025-03-01. Floor rounds towards the earlier day, so 1970-01-01 00:00 at -1 h gives day -1,
  // 1969-12-31, where truncation would give day 0.
  const auto local = moment + utc_offset;
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const auto date = Date::from_days_since_epoch(day.time_since_epoch().count());
  // Every moment a clock can give lies well inside the supported years.
  return date ? date->to_iso() : std::string();
}

std::string today_local_date_text() {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const time_t seconds = std::chrono::system_clock::to_time_t(now);
  struct tm parts {};
  // The offset is the one in force at this very moment, daylight saving included; if the
  // conversion fails, the UTC date is given.
  if (::localtime_r(&seconds, &parts) == nullptr) {
    return local_date_text(now, std::chrono::seconds(0));
  }
  return local_date_text(now, std::chrono::seconds(parts.tm_gmtoff));
}

}  // namespace ledvik::papers
