#include "ledvik/sample_planning/storage/shared_client_paper.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/files/rename.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"

namespace ledvik::sample_planning::storage {

namespace fs = std::filesystem;

namespace {

bool blank_after_trimming(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  }
  return true;
}

Result<void, CommandError> copy_held(std::string_view message) {
  return fail(coded_error("AUDIT_ENGAGEMENT_SHARED_COPY_HELD", message));
}

constexpr std::string_view shared_client_file_message =
    "That file is the shared client paper \u2014 the name, year end and materiality. The Sample Planner keeps its "
    "own work in audit-engagement.json in the same folder. Open or create that file, then import "
    "cleaned-gl.interchange.json.";

// The member's text trimmed; empty when it is missing or not a text.
std::string trimmed_text(const json::Value* object, std::string_view key) {
  const json::Value* member = object != nullptr ? object->find(key) : nullptr;
  const std::string* text = member != nullptr ? member->as_text() : nullptr;
  return text != nullptr ? std::string(text::trim_white_space(*text)) : std::string();
}

const json::Value null_value{nullptr};

const json::Value& member_or_null(const json::Value* object, std::string_view key) {
  const json::Value* member = object != nullptr && object->is_object() ? object->find(key) : nullptr;
  return member != nullptr ? *member : null_value;
}

bool json_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the text ends with a member written "schemaVersion" (no escapes)
// holding a whole number, just before the text's last closing brace, as the
// planner writes its file (its members in the order of their names, the
// version last). In a strict JSON text that brace closes the document's
// object, so the member is one of its own and the document is never the
// shared paper; a text that is not strict JSON is not the paper either. On
// anything else it answers no and the whole reading decides.
bool ends_naming_schema_version(std::string_view text) {
  std::size_t end = text.size();
  const auto back_over_white = [&] {
    while (end > 0 && json_white(text[end - 1])) --end;
  };
  back_over_white();
  if (end == 0 || text[end - 1] != '}') return false;
  --end;
  back_over_white();
  const std::size_t digits_end = end;
  while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9') --end;
  if (end == digits_end) return false;
  back_over_white();
  if (end == 0 || text[end - 1] != ':') return false;
  --end;
  back_over_white();
  constexpr std::string_view name = "\"schemaVersion\"";
  if (end < name.size() || text.substr(end - name.size(), name.size()) != name) return false;
  // Its opening quote is not itself escaped (an even run of backslashes before it).
  std::size_t slashes = 0;
  for (std::size_t at = end - name.size(); at > 0 && text[at - 1] == '\\'; --at) ++slashes;
  return slashes % 2 == 0;
}

// Whether the text is an object one of whose own members is written
// "schemaVersion" (no escapes), found by walking its members' text alone:
// strings skipped over their escapes, nested values by their brackets. Such a
// document is never the shared paper: either it is not strict JSON or it has
// the planner's schema version. The walk stops at the first such member; on
// anything it does not expect it answers no and the whole reading decides.
bool names_schema_version(std::string_view text) {
  std::size_t at = 0;
  const auto white = [&] {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  };
  // Past a string whose opening quote is at `at`; false when it never closes.
  const auto skip_string = [&] {
    for (++at; at < text.size(); ++at) {
      if (text[at] == '\\') {
        ++at;
      } else if (text[at] == '"') {
        ++at;
        return true;
      }
    }
    return false;
  };
  white();
  if (at >= text.size() || text[at] != '{') return false;
  ++at;
  for (;;) {
    white();
    if (at >= text.size() || text[at] != '"') return false;
    const std::size_t name_start = at;
    if (!skip_string()) return false;
    if (text.substr(name_start, at - name_start) == "\"schemaVersion\"") {
      white();
      return at < text.size() && text[at] == ':';
    }
    white();
    if (at >= text.size() || text[at] != ':') return false;
    ++at;
    // Over the value: to the comma or brace that ends it at this level.
    std::size_t depth = 0;
    for (;;) {
      if (at >= text.size()) return false;
      const char c = text[at];
      if (c == '"') {
        if (!skip_string()) return false;
        continue;
      }
      if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (depth == 0) return false;  // the object's end: no such member
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
      ++at;
    }
    ++at;  // the `,`
  }
}

}  // namespace

bool is_shared_client_paper(std::string_view bytes) {
  // The planner's own engagement (hundreds of MiB) is told by its last
  // member, or else by walking its members to its version.
  if (ends_naming_schema_version(bytes) || names_schema_version(bytes)) return false;
  auto value = json::read_strict_json_value(bytes);
  if (!value) return false;
  const json::Object* object = value->as_object();
  if (object == nullptr || object->contains("schemaVersion")) return false;
  const auto client = object->find("clientName");
  const auto year_end = object->find("yearEnd");
  if (client == object->end() || year_end == object->end()) return false;
  const std::string* name = client->second.as_text();
  return name != nullptr && !blank_after_trimming(*name) && year_end->second.is_text();
}

namespace {

enum class FileEnd : std::uint8_t { Opening, Ending };

// The first (or the last) `size` bytes of the regular file at `path` (a link
// at it followed where `follow` says so), fewer where it is shorter; nothing
// where it cannot be opened and read or is not a regular file.
std::optional<std::string> regular_file_part(const fs::path& path, std::size_t size, platform::FollowLinks follow,
                                             FileEnd part) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow == platform::FollowLinks::No ? O_NOFOLLOW : 0);
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> opening;
  struct stat info {};
  const bool from_end = part == FileEnd::Ending;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      (!from_end || static_cast<std::uint64_t>(info.st_size) <= size ||
       ::lseek(fd, info.st_size - static_cast<off_t>(size), SEEK_SET) >= 0)) {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, bytes.data() + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) got = std::string::npos;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    if (got != std::string::npos) {
      bytes.resize(got);
      opening = std::move(bytes);
    }
  }
  ::close(fd);
  return opening;
}

}  // namespace

bool file_is_shared_client_paper(const fs::path& path, platform::FollowLinks follow) {
  // The planner's own engagement (hundreds of MiB) is told by its first or
  // its last member: only its opening and its ending are read, and the file
  // is read whole only when they do not tell.
  constexpr std::size_t part_size = std::size_t{64} << 10U;
  const std::optional<std::string> opening = regular_file_part(path, part_size, follow, FileEnd::Opening);
  if (!opening || names_schema_version(*opening)) return false;
  // As the planner writes it, its version is its last member.
  const std::optional<std::string> ending = regular_file_part(path, part_size, follow, FileEnd::Ending);
  if (!ending || ends_naming_schema_version(*ending)) return false;
  auto bytes = platform::read_regular_file(path, project::stored_document_limit, follow);
  return bytes && is_shared_client_paper(*bytes);
}

Result<void, CommandError> reject_shared_client_paper(const fs::path& path) {
  // An engagement this process last saved or read there, unchanged since, is
  // not read at all: it was written or decoded with its schema version.
  if (engagement::find_known_engagement(path)) return ok();
  if (file_is_shared_client_paper(path)) {
    return fail(coded_error("AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE", shared_client_file_message));
  }
  return ok();
}

Result<void, CommandError> set_aside_shared_client_paper(const fs::path& engagement_path,
                                                         const fs::path& shared_paper_path) {
  auto bytes = platform::read_regular_file(engagement_path, project::stored_document_limit);
  if (!bytes) {
    if (bytes.error().kind == platform::ReadFailure::NotFound) return ok();
    return fail(coded_error("AUDIT_ENGAGEMENT_SHARED_READ_FAILED", "The shared client paper could not be read."));
  }
  if (!is_shared_client_paper(*bytes)) return ok();
  auto shared = platform::read_regular_file(shared_paper_path, project::stored_document_limit,
                                            platform::FollowLinks::No);
  if (shared && *shared == *bytes) {
    if (::unlink(engagement_path.c_str()) != 0) {
      return copy_held("The shared client paper could not be moved aside, so the Planner engagement was not written.");
    }
    return ok();
  }
  const fs::path target = engagement_path.parent_path() / shared_copy_file_name;
  struct stat info {};
  const int moved =
      ::lstat(target.c_str(), &info) == 0 ? EEXIST : platform::rename_without_replacing(engagement_path, target);
  if (moved == EEXIST) {
    return copy_held(
        "A previous copy of the shared client paper is already kept beside the Planner work. Nothing was replaced.");
  }
  if (moved != 0) {
    return copy_held("The shared client paper could not be moved aside, so the Planner engagement was not written.");
  }
  return ok();
}

Result<engagement::Engagement, CommandError> engagement_from_shared_client_paper(std::string_view bytes) {
  auto value = json::read_strict_json_value(bytes);
  if (!value) {
    return fail(audit_error("AUDIT_ENGAGEMENT_SHARED_READ_FAILED",
                            "The shared client paper could not be read: " + value.error()));
  }
  if (!is_shared_client_paper(bytes)) {
    return fail(coded_error("AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE", shared_client_file_message));
  }
  const json::Value* paper = &*value;
  const std::string client = trimmed_text(paper, "clientName");
  const std::string year_end = trimmed_text(paper, "yearEnd");
  const std::optional<Date> year_end_date = parse_iso(year_end);
  if (!year_end_date) {
    return fail(coded_error("AUDIT_ENGAGEMENT_SHARED_YEAR_END_INVALID",
                            "The shared client paper needs a year end written YYYY-MM-DD."));
  }
  const json::Value* materiality = paper->find("materiality");
  LEDVIK_TRY(Decimal overall, read_shared_materiality(member_or_null(materiality, "overall"), "overall"));
  LEDVIK_TRY(Decimal performance, read_shared_materiality(member_or_null(materiality, "performance"), "performance"));
  std::optional<Decimal> clearly_trivial;
  if (materiality != nullptr && materiality->is_object() && materiality->find("clearlyTrivial") != nullptr) {
    auto threshold = read_shared_materiality(*materiality->find("clearlyTrivial"));
    if (threshold && !(*threshold < Decimal()) && !(*threshold > performance)) clearly_trivial = *threshold;
  }
  const json::Value* preparer = paper->find("preparer");
  if (preparer != nullptr && !preparer->is_object()) preparer = nullptr;
  std::string preparer_name = trimmed_text(preparer, "fullName");
  if (preparer_name.empty()) preparer_name = trimmed_text(preparer, "initials");
  if (preparer_name.empty()) preparer_name = "Not recorded";

  const std::string id = papers::client_folder_slug(client) + "-" + year_end;
  engagement::EngagementDetails details;
  details.entity_name = client;
  details.financial_year_end = *year_end_date;
  details.engagement_reference = id;
  details.preparer = std::move(preparer_name);
  details.overall_materiality = std::move(overall);
  details.performance_materiality = std::move(performance);
  details.clearly_trivial = std::move(clearly_trivial);
  auto created = new_engagement(id, std::move(details));
  if (!created) return fail(command_error_from_issues(std::move(created).error()));
  return std::move(created).value();
}

Result<void, CommandError> create_engagement_folder(std::error_code outcome) {
  if (outcome) return fail(coded_error("AUDIT_ENGAGEMENT_FOLDER_CREATE_FAILED", "Cannot create the engagement folder."));
  return ok();
}

}  // namespace ledvik::sample_planning::storage
