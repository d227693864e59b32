#pragma once
// The opening of one document kind under the locks its caller holds: the
// decode cache, the preflight, the stale temporary file, recovery from the
// backup and the registry (storage/document_opening.hpp). Shared by the
// engagement document's opening and the sidecar's.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"

namespace ledvik::sample_planning::storage::detail {

template <class Document>
struct OpenCodec {
  DocumentKind kind;
  // The kind's reader: the file at a path decoded, or why not.
  std::function<Result<Document, std::string>(const std::filesystem::path&)> load;
  // A preflighted value (with its evidence store) decoded.
  std::function<Result<Document, std::string>(json::Value, const std::filesystem::path&)> decode_value;
  // The reader's decode cache.
  std::function<std::optional<Document>(const std::filesystem::path&, std::string_view)> find_cached;
  std::function<void(const std::filesystem::path&, std::string_view, const Document&)> remember;
  // The document written anew to a path by its writer.
  std::function<Result<void, ErrorRecord>(const std::filesystem::path&, const Document&)> store;
  // Where set, the quick reading of a sound file: the document decoded from
  // the bytes read at a path, with their digest, or nothing, which sends the
  // opening the long way (preflight, recovery) that gives every refusal.
  std::function<std::optional<std::pair<Document, std::string>>(const std::filesystem::path&)> quick_load{};
  // Where set beside quick_load, whether the decode cache holds a document
  // for a path at all: when it does not, no digest can find it there, and the
  // quick reading reads and digests the file once.
  std::function<bool(const std::filesystem::path&)> cache_holds{};
};

inline ErrorRecord coded(const DocumentKind& kind, std::string_view suffix, std::string message) {
  return error_record(std::string(kind.code_prefix) + std::string(suffix), message);
}

inline bool exists_following_links(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::status(path, ignored).type() != std::filesystem::file_type::not_found &&
         !ignored;
}

template <class Document>
OpenOutcome<Document> opened_as_is(Document document) {
  OpenOutcome<Document> outcome{std::move(document), std::nullopt, std::nullopt, false};
  return outcome;
}

template <class Document>
Result<OpenOutcome<Document>, ErrorRecord> open_with_recovery(OpenDocumentRegistry& registry,
                                                              const std::filesystem::path& path,
                                                              const OpenCodec<Document>& codec) {
  const DocumentKind& kind = codec.kind;
  // A sound file read once: what the long way gives it, without the
  // preflight's parse; the document is remembered under the digest of the
  // very bytes it was decoded from.
  const auto quickly = [&](std::pair<Document, std::string>& quick) -> Result<OpenOutcome<Document>, ErrorRecord> {
    LEDVIK_TRY_VOID(remove_stale_temp(kind, path));
    registry.insert_or_assign(path, quick.second);
    codec.remember(path, quick.second, quick.first);
    return opened_as_is(std::move(quick.first));
  };
  const bool read_at_once = codec.quick_load && codec.cache_holds && !codec.cache_holds(path);
  if (read_at_once) {
    if (auto quick = codec.quick_load(path)) return quickly(*quick);
  }
  const std::optional<std::string> first_digest = digest_if_regular_file(path);
  if (first_digest) {
    if (auto cached = codec.find_cached(path, *first_digest)) {
      // The file is exactly what this process decoded, so it counts as opened
      // here: without the entry, bytes another process put back would answer
      // every open from the cache and every save with a conflict.
      registry.insert_or_assign(path, *first_digest);
      return opened_as_is(std::move(*cached));
    }
    // The digest shows the bytes decoded are the ones just digested.
    if (codec.quick_load && !read_at_once) {
      if (auto quick = codec.quick_load(path); quick && quick->second == *first_digest) return quickly(*quick);
    }
  }
  LEDVIK_TRY(std::optional<Preflighted> preflighted, json_preflight(kind, path, true));
  LEDVIK_TRY_VOID(remove_stale_temp(kind, path));
  const std::filesystem::path backup = project_file_path(path, "bak");
  const auto record = [&]() -> Result<void, ErrorRecord> {
    LEDVIK_TRY(std::string digest, file_digest(kind, path));
    registry.insert_or_assign(path, std::move(digest));
    return ok();
  };

  if (!exists_following_links(path)) {
    if (!exists_following_links(backup)) {
      return fail(coded(kind, "_FILE_NOT_FOUND", "The selected Sample Planner project does not exist."));
    }
    auto restored = codec.load(backup);
    if (!restored) {
      return fail(coded(kind, "_BACKUP_INVALID",
                        "The active project is missing and its backup is invalid. " + restored.error()));
    }
    LEDVIK_TRY_VOID(codec.store(path, *restored));
    LEDVIK_TRY_VOID(record());
    return OpenOutcome<Document>{std::move(restored).value(), std::string(missing_restored_notice), std::nullopt,
                                 true};
  }

  Result<Document, std::string> decoded = fail(std::string());
  if (preflighted) {
    if (auto refused = project::path_error(path.native(), std::string(kind.code_prefix) + "_READ"); !refused) {
      decoded = fail(std::move(refused).error().message);
    } else if (auto digest = file_digest(kind, path); !digest) {
      decoded = fail("Cannot read '" + project::file_label_or_default(path.native()) + "': " + digest.error().message);
    } else if (*digest == preflighted->digest) {
      decoded = codec.decode_value(std::move(preflighted->value), path);
    } else {
      decoded = codec.load(path);
    }
  } else {
    decoded = codec.load(path);
  }

  if (decoded) {
    LEDVIK_TRY_VOID(record());
    if (first_digest && registry.at(path) == *first_digest) codec.remember(path, *first_digest, *decoded);
    return opened_as_is(std::move(decoded).value());
  }
  const std::string& active = decoded.error();
  if (!exists_following_links(backup)) {
    return fail(coded(kind, "_ACTIVE_INVALID_NO_BACKUP",
                      "The active project is invalid and no valid backup is available. " + active));
  }
  auto restored = codec.load(backup);
  if (!restored) {
    return fail(coded(kind, "_ACTIVE_AND_BACKUP_INVALID",
                      "Neither active project nor backup is valid. Active: " + active + " Backup: " + restored.error()));
  }
  LEDVIK_TRY(std::filesystem::path copy, preserve_damaged_file(kind, path));
  LEDVIK_TRY_VOID(codec.store(path, *restored));
  LEDVIK_TRY_VOID(record());
  const std::string copy_name = project::file_label_or_default(copy.native());
  return OpenOutcome<Document>{std::move(restored).value(),
                               "The active project was damaged. Ledvik restored the last valid backup and preserved "
                               "the damaged file as '" +
                                   copy_name + "'.",
                               copy_name, true};
}

}  // namespace ledvik::sample_planning::storage::detail
