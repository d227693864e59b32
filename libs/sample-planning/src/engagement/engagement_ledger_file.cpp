#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"

#include <atomic>
#include <stdexcept>
#include <utility>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/locking/poisonable_lock.hpp"
#include "ledvik/sample_planning/project/ledger_file_checks.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "ledvik/sample_planning/stored_evidence/stored_evidence.hpp"

namespace ledvik::sample_planning::engagement {

namespace {

struct Slot {
  std::optional<std::filesystem::path> path;
  std::string digest;
  EngagementLedger ledger;
};

locking::PoisonableLock<Slot>& cache() {
  static locking::PoisonableLock<Slot> slot;
  return slot;
}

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

}  // namespace

std::optional<EngagementLedger> find_cached_engagement_ledger(const std::filesystem::path& path,
                                                              std::string_view digest) {
  auto held = cache().take();
  if (!held) return std::nullopt;
  const Slot& slot = **held;
  if (!slot.path || slot.digest != digest || comparable(*slot.path) != comparable(path)) return std::nullopt;
  return slot.ledger;
}

void remember_engagement_ledger(const std::filesystem::path& path, std::string_view digest,
                                const EngagementLedger& ledger) {
  auto held = cache().take();
  if (!held) return;
  Slot& slot = **held;
  slot.path = path;
  slot.digest = std::string(digest);
  slot.ledger = ledger;
}

bool lock_engagement_ledger_cache() { return !cache().take().has_value(); }

Result<LoadedEngagementLedger, std::string> load_engagement_ledger_file(const std::filesystem::path& path) {
  if (auto refused = project::path_error(path.native(), "AUDIT_LEDGER_READ"); !refused) {
    return fail(std::move(refused).error().message);
  }
  auto bytes = platform::read_regular_file(path, project::stored_document_limit, platform::FollowLinks::No);
  if (!bytes) {
    return fail("Cannot read '" + project::file_label_or_default(path.native()) + "': " + bytes.error().message);
  }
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
void poison_engagement_ledger_cache() {
  try {
    auto held = cache().take();
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
}
std::uint64_t engagement_ledger_decodes() { return decodes.load(); }
}  // namespace testing

}  // namespace ledvik::sample_planning::engagement
