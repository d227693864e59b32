/*
 * Loads stored engagement ledgers from disk and keeps the latest one in a single process-wide
 * slot. A load reads and hashes the file, then reuses the slot's ledger if path and digest match.
 * Otherwise it tries a quick decoder that gives no reasons, and falls back to the slower checks,
 * which accept other forms or explain the refusal. A file identity stored with the slot lets a
 * later lookup skip reading altogether. One mutex guards the slot, and it is not held while a file
 * is read or decoded.
 */
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/project/ledger_file_checks.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/stored_evidence/stored_evidence.hpp"
#include "engagement/stored_lists.hpp"

namespace ledvik::sample_planning::engagement {

namespace {

using platform::FileIdentity;

// Path, digest, ledger and identity belong together and are replaced as one, so a reader never
// meets the digest of one file beside the ledger of another.
struct Slot {
  std::optional<std::filesystem::path> path;
  std::string digest;
  EngagementLedger ledger;  // its rows shared with every copy handed out
  // The file's identity while this process read and hashed it, when it held
  // still throughout; none when the slot was filled otherwise.
  std::optional<FileIdentity> identity;
};

std::mutex cache_mutex;
Slot cache_slot;

// Counters for tests to tell a cache hit from real work. They are atomic because they are raised
// outside the cache lock.
std::atomic<std::uint64_t> decodes{0};
std::atomic<std::uint64_t> reads{0};

// The path without "." components; doubled separators already make no
// component of their own.
std::filesystem::path comparable(const std::filesystem::path& path) {
  // Compares by text alone: "/a/./b" equals "/a/b", but "/a/c/../b" does not, and links are not
  // resolved. A path spelt differently only misses the cache.
  std::filesystem::path out;
  for (const auto& part : path) {
    if (part == ".") continue;
    out /= part;
  }
  return out;
}

// Whether the slot holds `path`; the cache lock is held.
bool slot_holds(const std::filesystem::path& path) {
  return cache_slot.path && comparable(*cache_slot.path) == comparable(path);
}

// A copy of the slot's ledger when it holds `path`, with `digest` where one is given.
std::optional<EngagementLedger> slot_ledger(const std::filesystem::path& path, std::optional<std::string_view> digest) {
  // The copy is made while the lock is held, so another thread cannot replace the slot halfway. An
  // empty slot has no path and matches nothing.
  const std::lock_guard lock(cache_mutex);
  if (!slot_holds(path) || (digest && cache_slot.digest != *digest)) return std::nullopt;
  return cache_slot.ledger;
}

Result<EngagementLedger, std::string> decoded_or_message(
    Result<EngagementLedger, project::LedgerIssues> decoded) {
  if (!decoded) return fail(project::join_error_texts(decoded.error()));
  return std::move(decoded).value();
}

// The reader's refusal in the load's words.
std::string read_failure(const std::filesystem::path& path, const platform::ReadError& error) {
  // Messages name the file by its label and not by the path as given.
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

// Gives null both when the holder is not an object and when the key is absent, so callers handle
// the two alike. The pointer reaches into the document and is lost if that member is erased.
json::Value* member(json::Value& holder, std::string_view key) {
  json::Object* object = holder.as_object();
  if (object == nullptr) return nullptr;
  const auto at = object->find(key);
  return at == object->end() ? nullptr : &at->second;
}

}  // namespace

// The quick route: rows are read straight from the store's text into shared lists instead of first
// becoming JSON values. Any doubt gives an empty result with no reason, and the caller chooses
// whether to try the slower route.
std::optional<EngagementLedger> decode_engagement_ledger_stored_text(std::string_view text) {
  std::map<std::string, SharedRows, std::less<>> stored;
  const auto read_entry = [&](const StoreEntry& entry) {
    SharedRows rows;
    if (!records::read_from_text(entry.in, shared_rows, rows)) return false;
    // Keyed by the fingerprint that references in the document use. If a fingerprint occurs twice,
    // the first list stays.
    stored.emplace(std::string(entry.fingerprint), std::move(rows));
    return true;
  };
  // The whole text is searched for markers once, while it is read, before anything read is used.
  std::optional<BesideStore> read = read_inert_beside_evidence_store(text, read_entry);
  if (!read) return std::nullopt;
  json::Value& document = read->document;
  if (!import::check_stored_import_retention(document)) return std::nullopt;
  // The one place a sidecar's writer moves rows from: its accepted import,
  // which keeps their count. Any other reference takes the usual route.
  std::optional<SharedRows> rows;
  json::Value* accepted = member(document, "accepted");
  if (const std::string* fingerprint = accepted == nullptr ? nullptr : stored_rows_reference(*accepted)) {
    const auto found = stored.find(*fingerprint);
    json::Value* import = member(*accepted, "import");
    json::Object* import_members = import == nullptr ? nullptr : import->as_object();
    // A reference to rows the store lacks, or an accepted record without an import object, cannot
    // be completed here.
    if (found == stored.end() || import_members == nullptr) return std::nullopt;
    rows = found->second;
    // Puts the import back into its inline form: the count that stood for the rows goes, and an
    // empty list takes their place so that the record can be read. The real rows are attached
    // afterwards without passing through JSON.
    import_members->erase(std::string("rowCount"));
    import_members->insert_or_assign(std::string("rows"), json::Value(json::Array{}));
  }
  // With the rows' reference resolved, none may be left. A document that moved other lists into
  // the store is given up here.
  if (!count_compacted_evidence_references(document).empty()) return std::nullopt;
  auto ledger = records::read_record<EngagementLedger>(document);
  if (!ledger) return std::nullopt;
  // The rows must be back before the fingerprint is verified, since it covers them; with the empty
  // list a ledger that has rows would not match.
  if (rows) ledger->accepted.import.rows = std::move(*rows);
  if (!verify_engagement_ledger_fingerprint(*ledger)) return std::nullopt;
  return std::move(ledger).value();
}

std::optional<std::pair<EngagementLedger, std::string>> read_engagement_ledger_quickly(
    const std::filesystem::path& path) {
  // Despite its name, the call gives a result that is true when the path is acceptable, so the
  // negation is the refusal.
  if (!project::path_error(path.native(), "AUDIT_LEDGER_READ")) return std::nullopt;
  auto bytes = platform::read_regular_file(path, project::stored_document_limit, platform::FollowLinks::No);
  if (!bytes) return std::nullopt;
  auto digest = core::source_sha256_hex(*bytes);
  if (!digest) return std::nullopt;
  auto ledger = decode_engagement_ledger_stored_text(*bytes);
  if (!ledger) return std::nullopt;
  // Counted after success here, whereas the full load counts before it tries to decode. This
  // function neither looks in the slot nor fills it.
  decodes.fetch_add(1);
  return std::pair<EngagementLedger, std::string>(std::move(*ledger), std::move(digest).value());
}

std::optional<EngagementLedger> find_cached_engagement_ledger(const std::filesystem::path& path,
                                                              std::string_view digest) {
  return slot_ledger(path, digest);
}

// Matches on the path alone, so the ledger may be older than the file now on disk. Use the lookup
// with a digest where that matters.
std::optional<EngagementLedger> peek_cached_engagement_ledger(const std::filesystem::path& path) {
  return slot_ledger(path, std::nullopt);
}

// Answers for this moment only: another thread may replace the slot as soon as the lock is
// released.
bool holds_cached_engagement_ledger(const std::filesystem::path& path) {
  const std::lock_guard lock(cache_mutex);
  return slot_holds(path);
}

void remember_engagement_ledger(const std::filesystem::path& path, std::string_view digest,
                                const EngagementLedger& ledger) {
  // No identity is kept, since the file was not read here. An unchanged-file lookup therefore
  // misses until a load finds the same digest and adds the identity.
  Slot filled{path, std::string(digest), ledger, std::nullopt};
  const std::lock_guard lock(cache_mutex);
  // The old ledger ends up in the local, which was declared before the lock and so is destroyed
  // after it. Freeing a large ledger then does not hold up other threads.
  std::swap(cache_slot, filled);
}

std::optional<EngagementLedger> find_unchanged_engagement_ledger(const std::filesystem::path& path) {
  // Asked before the lock is taken, so that a slow disk does not block the cache. A file that is
  // missing or has no identity counts as changed.
  const std::optional<FileIdentity> now = platform::file_identity(path);
  if (!now) return std::nullopt;
  const std::lock_guard lock(cache_mutex);
  if (!slot_holds(path) || !cache_slot.identity || !(*cache_slot.identity == *now)) return std::nullopt;
  return cache_slot.ledger;
}

Result<LoadedEngagementLedger, std::string> load_engagement_ledger_file(const std::filesystem::path& path) {
  if (auto refused = project::path_error(path.native(), "AUDIT_LEDGER_READ"); !refused) {
    return fail(std::move(refused).error().message);
  }
  // Taken before the read and compared again after hashing. Had it been taken only afterwards, a
  // change during the read would tie the old bytes to the new file's identity.
  const std::optional<FileIdentity> before = platform::file_identity(path);
  reads.fetch_add(1);
  auto bytes = platform::read_regular_file(path, project::stored_document_limit, platform::FollowLinks::No);
  if (!bytes) return fail(read_failure(path, bytes.error()));
  auto digest = core::source_sha256_hex(*bytes);
  if (!digest) return fail(std::move(digest).error());
  // The file's identity, kept with the slot, when it held still while read.
  std::optional<FileIdentity> held = before;
  // A file that changed or vanished meanwhile compares unequal and loses the identity. The bytes
  // already read are still used; only the later shortcut is given up.
  if (held && platform::file_identity(path) != held) held.reset();
  // A digest match proves the bytes are those the slot was filled from, so the decoding can be
  // skipped. The file has been read all the same, because the caller also gets its bytes.
  if (auto cached = find_cached_engagement_ledger(path, *digest)) {
    {
      const std::lock_guard lock(cache_mutex);
      // The lock was released after the lookup, so the slot may hold another file by now; without
      // this second check the identity could land on the wrong ledger.
      if (slot_holds(path) && cache_slot.digest == *digest) cache_slot.identity = held;
    }
    return LoadedEngagementLedger{std::move(*cached), std::move(bytes).value()};
  }
  decodes.fetch_add(1);
  Result<EngagementLedger, std::string> ledger = fail(std::string());
  // The quick decoder's refusal is not final. Text that is not strict JSON goes to the file check
  // for its message, a document with an evidence store is restored and then decoded, and one
  // without a store goes through the file check.
  if (auto quick = decode_engagement_ledger_stored_text(*bytes)) {
    ledger = std::move(*quick);
  } else if (auto value = json::read_strict_json_value(*bytes); !value) {
    ledger = decoded_or_message(project::check_engagement_ledger_file(*bytes));
  } else {
    if (auto kept = import::check_stored_import_retention(*value); !kept) return fail(std::move(kept).error());
    if (auto store = read_evidence_store_ref(*value)) {
      // Restoring changes the parsed value in place, so it must come before the decoding, which
      // consumes that value.
      if (auto restored = restore_stored_evidence(*value, *store); !restored) return fail(std::move(restored).error());
      ledger = decoded_or_message(project::decode_engagement_ledger(std::move(value).value()));
    } else {
      ledger = decoded_or_message(project::check_engagement_ledger_file(*bytes));
    }
  }
  // A failed load leaves the slot as it was, so a ledger remembered earlier can still be found.
  if (!ledger) return fail(std::move(ledger).error());
  {
    // Copied into the slot first, because the return below moves the ledger out.
    Slot filled{path, *digest, *ledger, held};
    const std::lock_guard lock(cache_mutex);
    std::swap(cache_slot, filled);
  }
  return LoadedEngagementLedger{std::move(ledger).value(), std::move(bytes).value()};
}

namespace testing {
// Running totals for the whole process, never set back. A test should compare the values before
// and after a step.
std::uint64_t engagement_ledger_decodes() { return decodes.load(); }
std::uint64_t engagement_ledger_reads() { return reads.load(); }
}  // namespace testing

}  // namespace ledvik::sample_planning::engagement
