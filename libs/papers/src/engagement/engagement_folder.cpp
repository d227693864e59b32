/*
 * Turns a client name and year end into an engagement folder path, checks that such a folder
 * belongs to the client asked for, and lists the engagements under a root. The folder name is a
 * lossy form of the client name, so the identity document inside the folder decides whose it is.
 * The listing also prefers that document and falls back to the folder name when it gives no usable
 * pair. The date and test-session checks feed the identity check, and check_name_room measures
 * whether a path leaves space for names still to be added.
 */
#include "ledvik/papers/engagement/engagement_folder.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <system_error>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::papers {

namespace {

namespace fs = std::filesystem;

// The identity document is small; the limit only keeps a stray huge file
// from being read whole.
constexpr std::uint64_t engagement_document_limit = 64U * 1024U * 1024U;

// Windows does not allow these characters in file names. They vanish without ending the word, so
// "A/B" becomes "AB" and not "A-B".
bool is_removed_from_slug(char32_t c) {
  switch (c) {
    case U'\\':
    case U'/':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
      return true;
    default:
      return false;
  }
}

// Covers U+0000 to U+001F, and U+007F together with the C1 range up to U+009F.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool has_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const text::Decoded decoded = text::decode_utf8_at(text, at);
    // Bytes that do not decode have no code point and are stepped over; they do not count as
    // control characters.
    if (decoded.code_point && is_control(*decoded.code_point)) return true;
    at += decoded.length;
  }
  return false;
}

std::optional<json::Value> read_engagement_document(const fs::path& folder) {
  auto bytes = platform::read_regular_file(folder / engagement_document_name,
                                           engagement_document_limit);
  if (!bytes) return std::nullopt;
  auto value = json::read_strict_json_value(*bytes);
  if (!value) return std::nullopt;
  return std::move(value).value();
}

// A member's text, or empty when it is missing or not a text.
std::string member_text(const json::Value& document, std::string_view name) {
  const json::Value* member = document.find(name);
  if (member == nullptr || member->as_text() == nullptr) return {};
  return *member->as_text();
}

// <client>-YYYY-MM-DD read from a folder name: `-` at the 11th, 6th and
// 3rd byte from the end and at least one byte of client.
std::optional<EngagementEntry> entry_from_folder_name(const std::string& name) {
  // More than 11 bytes leaves at least one for the client. "Acme-Ltd-2025-02-28" has 19 bytes,
  // with dashes at 8, 13 and 16, and splits into "Acme-Ltd" and "2025-02-28". Just the dashes are
  // tested, not that the rest are digits.
  if (!text::is_valid_utf8(name) || name.size() <= 11) return std::nullopt;
  const std::size_t n = name.size();
  if (name[n - 11] != '-' || name[n - 6] != '-' || name[n - 3] != '-') return std::nullopt;
  return EngagementEntry{name.substr(0, n - 11), name.substr(n - 10)};
}

}  // namespace

// ---- Naming --------------------------------------------------------------------

std::string client_folder_slug(std::string_view client_name) {
  // Words are collected one at a time and joined by a single dash, so leading, trailing and
  // repeated white space leaves no trace. In "Acme / Sons: Ltd" the slash is dropped, the space
  // after it finds an empty word and adds nothing, and the result is "Acme-Sons-Ltd".
  std::string slug;
  std::string word;
  auto end_word = [&] {
    if (word.empty()) return;
    if (!slug.empty()) slug.push_back('-');
    slug += word;
    word.clear();
  };
  for (std::size_t at = 0; at < client_name.size();) {
    const text::Decoded decoded = text::decode_utf8_at(client_name, at);
    const std::string_view bytes = client_name.substr(at, decoded.length);
    at += decoded.length;
    if (decoded.code_point) {
      if (is_removed_from_slug(*decoded.code_point)) continue;
      if (text::is_white_space(*decoded.code_point)) {
        end_word();
        continue;
      }
    }
    // Bytes that do not decode also end up here and are copied as they are.
    word += bytes;
  }
  end_word();
  return slug;
}

Result<fs::path> engagement_folder(const fs::path& root, std::string_view client_name,
                                   std::string_view year_end) {
  // The slug drops separators from the client name; the year end is used as
  // given, so it must not carry one (nor `..` reached through one). A NUL
  // would cut the name short where the system reads it.
  const bool unsafe = year_end.find_first_of("/\\") != std::string_view::npos ||
                      year_end.find('\0') != std::string_view::npos ||
                      client_name.find('\0') != std::string_view::npos;
  if (unsafe) return fail(std::string(unsafe_engagement_name_message));
  std::string name = client_folder_slug(client_name);
  name.push_back('-');
  name += year_end;
  // The limit applies to the whole name, slug, dash and year end, and counts bytes, so a name with
  // accented letters reaches it with fewer characters.
  if (name.size() > engagement_folder_name_limit) return fail(std::string(engagement_name_too_long_message));
  return root / "engagements" / name;
}

// ---- Dates -----------------------------------------------------------------------

bool has_iso_date_shape(std::string_view text) {
  // Checks the form alone, after trimming: "2025-99-99" passes here, and whether such a day exists
  // is left to is_canonical_date.
  const std::string_view t = text::trim_white_space(text);
  if (t.size() != 10) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const bool dash_place = i == 4 || i == 7;
    if (dash_place ? t[i] != '-' : !text::is_ascii_digit(t[i])) return false;
  }
  return true;
}

bool is_canonical_date(std::string_view text) {
  const std::string_view t = text::trim_white_space(text);
  if (!has_iso_date_shape(t)) return false;
  const std::optional<Date> date = parse_iso(t);
  // The date must also write back as the same text and lie in the years 1900 to 2199, so
  // "1899-12-31" is refused although its form is right.
  return date && date->to_iso() == t && date->year() >= 1900 && date->year() <= 2199;
}

// ---- Checks ------------------------------------------------------------------------

Result<void> check_test_session_client(std::string_view client_name, std::string_view year_end) {
  const std::string slug = client_folder_slug(client_name);
  if (slug.empty() || has_control_character(slug)) {
    return fail(std::string(test_client_unsafe_message));
  }
  // is_canonical_date trims for itself and would accept " 2025-02-28"; the comparison refuses it,
  // since the year end goes into the folder name untrimmed.
  if (text::trim_white_space(year_end) != year_end || !is_canonical_date(year_end)) {
    return fail(std::string(test_year_end_message));
  }
  return ok();
}

Result<void> validate_test_session_client(std::string_view client_name,
                                          std::string_view year_end) {
  LEDVIK_TRY(auto test_root, core::test_session_root());
  // Outside a test session this check accepts any client, and the stricter rules do not apply.
  if (!test_root) return ok();
  return check_test_session_client(client_name, year_end);
}

Result<void> check_engagement_identity(const fs::path& root, std::string_view client_name,
                                       std::string_view year_end) {
  LEDVIK_TRY_VOID(validate_test_session_client(client_name, year_end));
  if (text::is_blank(client_name) || !has_iso_date_shape(year_end)) {
    return fail(std::string(invalid_engagement_message));
  }
  // Different clients can share a folder: "A/B" and "AB" with the same year end both lead to "AB-"
  // and that date. Finding the folder therefore proves nothing until the document in it has been
  // compared.
  LEDVIK_TRY(fs::path folder, engagement_folder(root, client_name, year_end));
  auto bytes =
      platform::read_regular_file(folder / engagement_document_name, engagement_document_limit);
  if (!bytes) return fail(std::string(engagement_unavailable_message));
  auto document = json::read_strict_json_value(*bytes);
  if (!document) return fail(std::string(engagement_unreadable_message));
  const json::Value* client = document->find("clientName");
  const json::Value* year = document->find("yearEnd");
  // Both members must be texts equal to the arguments byte for byte. Nothing is trimmed, unlike in
  // the listing, so a stored "Acme " does not match "Acme".
  const bool same = client != nullptr && client->as_text() != nullptr &&
                    *client->as_text() == client_name && year != nullptr &&
                    year->as_text() != nullptr && *year->as_text() == year_end;
  if (!same) return fail(std::string(engagement_mismatch_message));
  return ok();
}

bool engagement_document_damaged(const fs::path& folder) {
  auto bytes = platform::read_regular_file(folder / engagement_document_name, engagement_document_limit);
  // A document that is not there is no damage; one that exists but cannot be read, or exceeds the
  // size limit, is.
  if (!bytes) return bytes.error().kind != platform::ReadFailure::NotFound;
  auto document = json::read_strict_json_value(*bytes);
  if (!document || !document->is_object()) return true;
  const json::Value* client = document->find("clientName");
  const json::Value* year = document->find("yearEnd");
  // Just the presence and kind of the two members count, so empty texts do not make a document
  // damaged.
  return client == nullptr || client->as_text() == nullptr || year == nullptr || year->as_text() == nullptr;
}

// ---- Listing -----------------------------------------------------------------------

std::vector<EngagementEntry> collect_engagements(const fs::path& root) {
  std::vector<EngagementEntry> entries;
  std::error_code error;
  fs::directory_iterator it(root / "engagements", error);
  // A root without a readable engagements folder gives an empty list, not an error.
  if (error) return entries;
  // A failed step ends the walk, and the entries gathered until then are still sorted and
  // returned.
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    // The status is that of the entry itself, so a link to a directory is not followed and not
    // listed.
    const fs::file_status status = it->symlink_status(error);
    if (error || !fs::is_directory(status)) {
      error.clear();
      continue;  // files, links and entries that cannot be read
    }
    if (auto document = read_engagement_document(it->path())) {
      const std::string client = member_text(*document, "clientName");
      const std::string year = member_text(*document, "yearEnd");
      const std::string_view client_trimmed = text::trim_white_space(client);
      const std::string_view year_trimmed = text::trim_white_space(year);
      // A document with either part blank is passed over as a whole; the pair is then taken from
      // the folder name, not mixed from both sources.
      if (!client_trimmed.empty() && !year_trimmed.empty()) {
        entries.push_back({std::string(client_trimmed), std::string(year_trimmed)});
        continue;
      }
    }
    if (auto from_name = entry_from_folder_name(it->path().filename().native())) {
      entries.push_back(std::move(*from_name));
    }
  }

  struct Keyed {
    std::string lowered;
    EngagementEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (EngagementEntry& entry : entries) {
    // Braced initialisers are evaluated from left to right, so the lowered name is made before the
    // entry is moved away.
    keyed.push_back({text::lower_case(entry.client_name), std::move(entry)});
  }
  // The exact name breaks ties so that equal entries always meet and are
  // listed once, whatever order the folder gave them in.
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.lowered != b.lowered) return a.lowered < b.lowered;
    if (a.entry.year_end != b.entry.year_end) return a.entry.year_end < b.entry.year_end;
    return a.entry.client_name < b.entry.client_name;
  });
  std::vector<EngagementEntry> out;
  out.reserve(keyed.size());
  for (Keyed& k : keyed) {
    // Sorting has put equal entries side by side, so comparing with the last one kept is enough.
    // "Acme" and "acme" with the same year end differ and both stay.
    if (!out.empty() && out.back() == k.entry) continue;
    out.push_back(std::move(k.entry));
  }
  return out;
}

// ---- Room for names ---------------------------------------------------------------
namespace {

// The most a name and a path may hold, in bytes.
constexpr std::size_t name_limit = NAME_MAX;
// PATH_MAX counts the terminating NUL.
constexpr std::size_t path_limit = PATH_MAX - 1;

}  // namespace

// name_room is the number of bytes still to be added to the last component, path_room the number
// to be added to the whole path; both are tested before anything is created.
Result<void> check_name_room(const std::filesystem::path& path, std::size_t name_room, std::size_t path_room) {
  const std::string& text = path.native();
  if (text.size() + path_room > path_limit) return fail(std::string(name_too_long_message));
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - start;
    const bool last = end == text.size();
    // Where NAME_MAX is 255, a last component of 250 bytes leaves room for 5 more and is refused
    // with a name_room of 6. Earlier components are measured without that addition, because
    // nothing will be appended to them.
    if (length > name_limit || (last && length + name_room > name_limit)) {
      return fail(std::string(name_too_long_message));
    }
    // After the last component this goes one past the text's size, which ends the loop.
    start = end + 1;
  }
  return ok();
}

}  // namespace ledvik::papers
