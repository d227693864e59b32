#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"

#include <atomic>
#include <mutex>
#include <utility>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/project/ledger_file_checks.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "ledvik/sample_planning/stored_evidence/stored_evidence.hpp"

namespace ledvik::sample_planning::engagement {

namespace {

struct Slot {
  std::optional<std::filesystem::path> path;
  std::string digest;
  EngagementLedger ledger;  // its rows shared with every copy handed out
};

std::mutex cache_mutex;
Slot cache_slot;

std::atomic<std::uint64_t> decodes{0};

// The path without "." components; doubled separators already make no
// component of their own.
std::filesystem::path comparable(const std::filesystem::path& path) {
  std::filesystem::path out;
  for (const auto& part : path) {
    if (part == ".") continue;
    out /= part;
  }
  return out;
}

Result<EngagementLedger, std::string> decoded_or_message(
    Result<EngagementLedger, project::LedgerIssues> decoded) {
  if (!decoded) return fail(project::join_error_texts(decoded.error()));
  return std::move(decoded).value();
}

// The reader's refusal in the load's words.
std::string read_failure(const std::filesystem::path& path, const platform::ReadError& error) {
  const std::string label = project::file_label_or_default(path.native());
  switch (error.kind) {
    case platform::ReadFailure::NotRegular: return "'" + label + "' is not a regular file.";
    case platform::ReadFailure::TooLarge: return "Cannot read '" + label + "': the file is larger than 1 GiB";
    case platform::ReadFailure::NotFound:
    case platform::ReadFailure::Unreadable:
    case platform::ReadFailure::Other: break;
  }
  return "Cannot read '" + label + "': " + error.message;
}

}  // namespace

std::optional<EngagementLedger> find_cached_engagement_ledger(const std::filesystem::path& path,
                                                              std::string_view digest) {
  const std::filesystem::path wanted = comparable(path);
  const std::lock_guard lock(cache_mutex);
  const Slot& slot = cache_slot;
  if (!slot.path || slot.digest != digest || comparable(*slot.path) != wanted) return std::nullopt;
  return slot.ledger;
}

void remember_engagement_ledger(const std::filesystem::path& path, std::string_view digest,
                                const EngagementLedger& ledger) {
  Slot filled{path, std::string(digest), ledger};
  const std::lock_guard lock(cache_mutex);
  std::swap(cache_slot, filled);
}

Result<LoadedEngagementLedger, std::string> load_engagement_ledger_file(const std::filesystem::path& path) {
  if (auto refused = project::path_error(path.native(), "AUDIT_LEDGER_READ"); !refused) {
    return fail(std::move(refused).error().message);
  }
  auto bytes = platform::read_regular_file(path, project::stored_document_limit, platform::FollowLinks::No);
  if (!bytes) return fail(read_failure(path, bytes.error()));
  auto digest = core::source_sha256_hex(*bytes);
  if (!digest) return fail(std::move(digest).error());
  if (auto cached = find_cached_engagement_ledger(path, *digest)) {
    return LoadedEngagementLedger{std::move(*cached), std::move(bytes).value()};
  }
  decodes.fetch_add(1);
  Result<EngagementLedger, std::string> ledger = fail(std::string());
  auto value = json::read_strict_json_value(*bytes);
  if (!value) {
    ledger = decoded_or_message(project::check_engagement_ledger_file(*bytes));
  } else {
    if (auto kept = import::check_stored_import_retention(*value); !kept) return fail(std::move(kept).error());
    if (auto store = read_evidence_store_ref(*value)) {
      if (auto restored = restore_stored_evidence(*value, *store); !restored) return fail(std::move(restored).error());
      ledger = decoded_or_message(project::decode_engagement_ledger(std::move(value).value()));
    } else {
      ledger = decoded_or_message(project::check_engagement_ledger_file(*bytes));
    }
  }
  if (!ledger) return fail(std::move(ledger).error());
  remember_engagement_ledger(path, *digest, *ledger);
  return LoadedEngagementLedger{std::move(ledger).value(), std::move(bytes).value()};
}

namespace testing {
std::uint64_t engagement_ledger_decodes() { return decodes.load(); }
}  // namespace testing

}  // namespace ledvik::sample_planning::engagement
