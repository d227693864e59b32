#pragma once
// The strict JSON reading every stored document passes, over a file being
// read: the file is read once through its digest, then its bytes are read by
// the suite's strict reader (ledvik/core/json/reader.hpp), so the document's
// SHA-256 and its value come from the same pass and no second reader exists.
//
//   DigestingReader reader(fd);
//   LEDVIK_TRY(StrictStreamReading read, read_strict_json_value(reader, stored_document_limit));
//   if (!read.value) refuse(json_error_text(read.value.error()));   // "... at line L column C"
//
// The reader's rules: standard JSON, a repeated key refused in any object
// ("Duplicate JSON object key is not supported" at the repeated key's closing
// quote, keys compared after their escapes are decoded), at most 127 levels,
// integers kept as unsigned or signed 64-bit, anything else a finite float,
// and only white space after the value. Objects list their members in key
// order.

#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/hashing/digesting_reader.hpp"

namespace ledvik::sample_planning::project {

// The most a stored document may hold.
inline constexpr std::uint64_t stored_document_limit = 1ull << 30;

struct StrictStreamReading {
  std::string bytes;         // every byte read
  std::string sha256;        // their digest, 64 lower-case hex digits
  Result<json::Value> value;  // the strict reading, or its error with the position
};

// Why the bytes could not be read at all: the system's error number, or 0
// when the file holds more than `limit` bytes.
struct StreamReadFailure {
  int error_number = 0;
  std::uint64_t limit = 0;
  friend bool operator==(const StreamReadFailure&, const StreamReadFailure&) = default;
};

// Reads at most limit + 1 bytes to tell an over-long file apart.
[[nodiscard]] Result<StrictStreamReading, StreamReadFailure> read_strict_json_value(DigestingReader& reader,
                                                                                   std::uint64_t limit);

// A reader error's text, position included, for use in a message.
[[nodiscard]] std::string json_error_text(std::string_view error);

// Whether a backup read shows a signed-source boundary: an unreadable backup
// (nothing) does not.
[[nodiscard]] bool backup_has_signed_source_boundary(const Result<std::string>& backup_text);

}  // namespace ledvik::sample_planning::project
