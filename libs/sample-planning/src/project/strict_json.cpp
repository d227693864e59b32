/*
 * Reads a JSON stream up to a byte limit and returns its text, digest and parse result together,
 * so malformed JSON comes back beside its bytes, while a stream fault or an oversized input is the
 * failure.
 */
#include "ledvik/sample_planning/project/strict_json.hpp"

#include <cerrno>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::sample_planning::project {

Result<StrictStreamReading, StreamReadFailure> read_strict_json_value(DigestingReader& reader, std::uint64_t limit) {
  std::string bytes;
  char buffer[65536];
  while (true) {
    // Never more than one byte past the limit.
    const std::uint64_t room = limit + 1 - bytes.size();
    auto n = reader.read(buffer, room < sizeof buffer ? static_cast<std::size_t>(room) : sizeof buffer);
    if (!n) {
      if (n.error().error_number == EINTR) continue;
      return fail(StreamReadFailure{n.error().error_number, limit});
    }
    if (*n == 0) break;
    bytes.append(buffer, *n);
    // Error number 0 marks the size limit, since no system call failed: with a limit of 6, a
    // seventh byte ends the read here.
    if (bytes.size() > limit) return fail(StreamReadFailure{0, limit});
  }
  auto digest = reader.finalize();
  if (!digest) return fail(StreamReadFailure{EIO, limit});
  // Parsed before the return moves the bytes away; a syntax error stays inside the value.
  Result<json::Value> value = json::read_strict_json_value(bytes);
  return StrictStreamReading{std::move(bytes), std::move(digest).value(), std::move(value)};
}

std::string json_error_text(std::string_view error) { return std::string(error); }

bool backup_has_signed_source_boundary(const Result<std::string>& backup_text) {
  return backup_text.has_value() && core::read_signed_source_boundary(*backup_text);
}

}  // namespace ledvik::sample_planning::project
