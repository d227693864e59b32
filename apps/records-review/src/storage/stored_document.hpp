#pragma once
// How records review replaces one of its stored JSON documents
// (`engagement.json`): a previous file that reads as the
// document is kept byte for byte under the backup name, one that does not is
// moved aside under the corrupt name (an older one of either name is
// replaced), and the new value is written atomically.
//
//   const StoredDocument engagement{folder / "engagement.json", "engagement.json.bak",
//                                   "engagement.json.corrupt", limit, reads_as_engagement};
//   LEDVIK_TRY_VOID(replace_stored_document(engagement, value, Unreadable::Keep));
//
// Every failure is a message for diagnostics; callers answer with an error
// value of their own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::records_review {

struct StoredDocument {
  std::filesystem::path file;
  std::string_view backup_name;   // beside `file`
  std::string_view corrupt_name;  // beside `file`
  std::uint64_t limit = 0;        // a larger file cannot be read
  bool (*reads)(std::string_view bytes) = nullptr;
};

// What a replacement does with a file that is there but cannot be read
// from disk (no access, a folder of that name, too large).
enum class Unreadable { Keep, Replace };

// Whether anything at all, even a dangling link, answers at `path`; a path
// whose state cannot be learnt counts as taken.
[[nodiscard]] bool entry_exists(const std::filesystem::path& path);

// The document's bytes as stored; nothing when they cannot be read from disk.
[[nodiscard]] std::optional<std::string> stored_bytes(const StoredDocument& document);

// Moves the document aside under its corrupt name; a failure is ignored.
void set_aside(const StoredDocument& document);

// Writes `value` over the document as above. With Unreadable::Keep a file
// that is there but cannot be read is left as it is and nothing is written.
[[nodiscard]] Result<void> replace_stored_document(const StoredDocument& document, const json::Value& value,
                                                   Unreadable unreadable);

}  // namespace ledvik::records_review
