#pragma once
// The ledger tidy's cleaned-ledger interchange packet as a ledger source.
//
//   if (is_interchange_path(path)) {
//     LEDVIK_TRY(std::string bytes, read_interchange_bytes(path));       // coded error
//     auto packet = read_interchange_file(bytes);                        // plain message
//   }
//
// `read_interchange_file` accepts only a complete, unaltered packet of a
// supported version, checking in this order: JSON syntax, the retention of
// any signed or legacy evidence, the version tag, the typed form, the typed
// amount evidence (`verify_interchange_amount_basis` without its retention
// check, made once on the parsed value) and the CSV provenance with the
// packet's one date role (`verify_interchange_provenance`). Its
// failures are plain sentences that each caller wraps in its own code.
// `read_checked_interchange` reads the same way and keeps the accepted packet
// read-only with its date role, so that what takes it need not check the
// packet again.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning::interchange_import {

using core::interchange::InterchangeFile;

// Which source date a packet's date column holds.
enum class SourceDateRole : std::uint8_t { Transaction, Posting, Document };

// "Transaction", "Posting", "Document".
[[nodiscard]] std::string_view source_date_role_name(SourceDateRole role) noexcept;

// CSV provenance first, then the date role the whole packet may be given.
[[nodiscard]] Result<SourceDateRole> verify_interchange_provenance(const InterchangeFile& packet);

// Retention on the typed packet written as a value (a packet made in code),
// then the typed amount evidence that only a version 3 packet may carry.
[[nodiscard]] Result<void> verify_interchange_amount_basis(const InterchangeFile& packet);

// The last path component is valid UTF-8 and, in ASCII lower case, ends with
// ".json" (a name of just ".json" counts). No file-system access.
[[nodiscard]] bool is_interchange_path(const std::filesystem::path& path);

[[nodiscard]] Result<InterchangeFile> read_interchange_file(std::string_view bytes);

// A packet `read_checked_interchange` accepted, unchanged since, with the one
// date role it was accepted with. Only the reader makes one.
class CheckedInterchange {
 public:
  [[nodiscard]] const InterchangeFile& packet() const noexcept { return packet_; }
  operator const InterchangeFile&() const noexcept { return packet_; }  // NOLINT: a read-only view of the packet
  [[nodiscard]] SourceDateRole date_role() const noexcept { return role_; }
  // The packet itself, given up with the proof of its checks.
  [[nodiscard]] InterchangeFile take() && { return std::move(packet_); }

 private:
  friend Result<CheckedInterchange> read_checked_interchange(std::string_view bytes);
  friend Result<CheckedInterchange> read_checked_interchange(std::string&& bytes);
  CheckedInterchange(InterchangeFile packet, SourceDateRole role) : packet_(std::move(packet)), role_(role) {}
  InterchangeFile packet_;
  SourceDateRole role_;
};

// As `read_interchange_file`, the same checks and refusals.
[[nodiscard]] Result<CheckedInterchange> read_checked_interchange(std::string_view bytes);
// The same, the bytes given up: `bytes` is left empty, its text released as
// soon as it is parsed, so the text, the parsed value and the packet are
// never all held at once.
[[nodiscard]] Result<CheckedInterchange> read_checked_interchange(std::string&& bytes);

// The largest interchange file read: 512 MiB.
inline constexpr std::uint64_t max_interchange_bytes = 536'870'912;
inline constexpr std::string_view interchange_unavailable_code = "AUDIT_INTERCHANGE_UNAVAILABLE";

struct InterchangeReadError {
  std::string code;  // AUDIT_INTERCHANGE_UNAVAILABLE
  std::string message;
  friend bool operator==(const InterchangeReadError&, const InterchangeReadError&) = default;
};

// The whole content of the regular file at the path, at most 512 MiB.
[[nodiscard]] Result<std::string, InterchangeReadError> read_interchange_bytes(const std::filesystem::path& path);

}  // namespace ledvik::sample_planning::interchange_import
