/*
 * Turns the bytes of an interchange file into a typed packet together with the one date role its
 * ledger is mapped by. Control runs from strict JSON syntax through the retention check, the
 * version gate and decoding to the typed amount checks, CSV provenance and the date role, and the
 * first fault ends the reading with its message. The order therefore decides which message a
 * packet with several faults gets. The same typed checks are offered for packets made in code, and
 * separate helpers recognise a path by its name and read a file within a size limit.
 */
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"

#include <algorithm>
#include <array>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/interchange_checks/interchange_checks.hpp"
#include "ledvik/import/retention/retention.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::sample_planning::interchange_import {
namespace {

namespace interchange = core::interchange;

constexpr std::string_view date_aware_required =
    "The date-role evidence requires the compatible date-aware Tidy packet.";
constexpr std::string_view unsupported_role = "The Tidy packet has an unsupported or missing date role.";

// The tag must match one of these exactly, capitals included. A version added here alone would
// pass the gate and still be refused by packet_date_role, which compares versions on its own.
constexpr std::array<std::string_view, 5> supported_versions = {
    interchange::version_plain, interchange::version_dates, interchange::version_amount_basis,
    interchange::version_signed_amount, interchange::version_legacy_alignment};

// Gives the single role shared by the whole ledger. A packet without roles is taken as Transaction
// in the plain, legacy alignment and amount basis versions, and refused in the others.
Result<SourceDateRole> packet_date_role(const InterchangeFile& packet) {
  const auto& records = packet.records;
  // Presence alone counts here; whether the text is a supported role is decided at the end.
  const bool any_role = std::any_of(records.begin(), records.end(), [](const auto& r) { return r.date_role; });
  if (packet.version == interchange::version_plain || packet.version == interchange::version_legacy_alignment) {
    if (any_role) return fail(std::string(date_aware_required));
    return SourceDateRole::Transaction;
  }
  const bool date_aware = packet.version == interchange::version_dates ||
                          packet.version == interchange::version_amount_basis ||
                          packet.version == interchange::version_signed_amount;
  // The summary must repeat the packet's version: a dates packet whose summary names the plain
  // version is refused.
  if (!date_aware || packet.summary.interchange_version != packet.version) {
    return fail(std::string(date_aware_required));
  }
  // A packet without records also ends here, so front() below is not called on an empty list.
  if (!any_role) {
    if (packet.version == interchange::version_amount_basis) return SourceDateRole::Transaction;
    return fail(std::string(unsupported_role));
  }
  // Some record has a role at this point. If the first has none, the comparison below finds a
  // difference and returns, so common holds a value when it is dereferenced.
  const std::optional<std::string>& common = records.front().date_role;
  if (!std::all_of(records.begin(), records.end(), [&](const auto& r) { return r.date_role == common; })) {
    return fail("Mixed source date roles cannot be accepted as one mapped date column.");
  }
  // The match is exact: "Posting" and "transaction" are both refused as unsupported.
  if (*common == "posting") return SourceDateRole::Posting;
  if (*common == "document") return SourceDateRole::Document;
  return fail(std::string(unsupported_role));
}

}  // namespace

std::string_view source_date_role_name(SourceDateRole role) noexcept {
  switch (role) {
    case SourceDateRole::Transaction:
      return "Transaction";
    case SourceDateRole::Posting:
      return "Posting";
    case SourceDateRole::Document:
      return "Document";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new role is not handled.
  return "Transaction";
}

// CSV provenance goes first, so its fault is the one reported when the date role is faulty too.
Result<SourceDateRole> verify_interchange_provenance(const InterchangeFile& packet) {
  LEDVIK_TRY_VOID(import::check_interchange_csv_provenance(packet.records));
  return packet_date_role(packet);
}

namespace {

// The typed amount evidence only a version 3 packet may carry.
Result<void> check_typed_amount_evidence(const InterchangeFile& packet) {
  // This version returns ahead of the test for carried evidence, so neither that refusal nor the
  // three typed checks apply to it.
  if (packet.version == interchange::version_signed_amount) return ok();
  if (packet.version != interchange::version_amount_basis) {
    // Either the packet's basis or the evidence of a single record is enough to refuse.
    const bool carries_evidence =
        packet.amount_basis || std::any_of(packet.records.begin(), packet.records.end(),
                                           [](const auto& r) { return r.amount_evidence.has_value(); });
    if (carries_evidence) {
      return fail(
          "Typed amount evidence requires the compatible v3 Tidy packet; legacy versions cannot acquire or drop "
          "basis authority.");
    }
    return ok();
  }
  // The checks run from population to postings to totals, and the first that fails gives the
  // message.
  LEDVIK_TRY_VOID(import::check_typed_population(packet));
  LEDVIK_TRY_VOID(import::check_typed_postings(packet));
  return import::check_typed_packet_totals(packet.records, packet.summary, import::EmptyAsShown::Zero);
}

}  // namespace

// For a packet made in code, which has no parsed text: the packet is turned into a JSON value
// because the retention check works on one.
Result<void> verify_interchange_amount_basis(const InterchangeFile& packet) {
  if (auto retained = import::check_gl_interchange_retention(interchange::interchange_to_value(packet)); !retained) {
    return fail(std::move(retained).error());
  }
  return check_typed_amount_evidence(packet);
}

// Judges by the last part of the path alone and does not touch the file system, so a folder with
// such a name is accepted too.
bool is_interchange_path(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  const std::size_t slash = text.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  // A path that ends in a slash has an empty name and is refused here.
  if (name.empty() || name == "." || name == ".." || !text::is_valid_utf8(name)) return false;
  // Lower case makes LEDGER.JSON match; a name that is just ".json" has the five bytes needed and
  // matches as well.
  const std::string lower = text::ascii_lower(name);
  return lower.size() >= 5 && lower.ends_with(".json");
}

namespace {

// The typed packet of the parsed bytes: retention, version gate, decoding.
Result<InterchangeFile> decode_interchange_value(const json::Value& value) {
  // Retention is checked before the version, so refused evidence is reported as such even under an
  // unknown version.
  if (auto retained = import::check_gl_interchange_retention(value); !retained) {
    return fail(std::move(retained).error());
  }
  // find is called on an object only. An array, a missing version and a version that is not text
  // all leave tag null and share one refusal.
  const json::Value* version = value.as_object() != nullptr ? value.find("version") : nullptr;
  const std::string* tag = version != nullptr ? version->as_text() : nullptr;
  if (tag == nullptr || std::find(supported_versions.begin(), supported_versions.end(), *tag) ==
                            supported_versions.end()) {
    return fail("That file is not a Ledger Tidy interchange. Export JSON from Ledger Tidy (" +
                std::string(interchange::version_plain) + ").");
  }
  auto packet = interchange::read_interchange_value(value);
  if (!packet) return fail("That interchange file could not be read.");
  return std::move(packet).value();
}

// The bytes' syntax first. The parsed value is released before the typed
// checks run on the packet.
Result<InterchangeFile> decode_interchange(std::string_view bytes) {
  auto value = json::read_strict_json_value(bytes);
  if (!value) return fail("That file is not JSON.");
  return decode_interchange_value(*value);
}

// The typed checks of a decoded packet, and the date role they give it.
Result<SourceDateRole> check_decoded_packet(const InterchangeFile& packet) {
  // The retention check passed on the parsed value; the packet read from it
  // keeps no member that check did not see, so it is not checked again.
  LEDVIK_TRY_VOID(check_typed_amount_evidence(packet));
  return verify_interchange_provenance(packet);
}

}  // namespace

Result<CheckedInterchange> read_checked_interchange(std::string_view bytes) {
  LEDVIK_TRY(InterchangeFile packet, decode_interchange(bytes));
  LEDVIK_TRY(SourceDateRole role, check_decoded_packet(packet));
  return CheckedInterchange(std::move(packet), role);
}

// Takes the bytes over so that their memory can be freed midway; the other overload leaves them
// with the caller.
Result<CheckedInterchange> read_checked_interchange(std::string&& bytes) {
  // Moving into a local gives this function the buffer, which the swap below then frees.
  std::string text = std::move(bytes);
  auto value = json::read_strict_json_value(text);
  // The value holds what was read: the text goes before the packet is made
  // from it, the point where the reading holds the most.
  std::string().swap(text);
  // Tested after the text is gone, which is possible because the message does not quote it.
  if (!value) return fail("That file is not JSON.");
  auto packet = decode_interchange_value(*value);
  *value = json::Value();
  // The parsed value has been emptied by now, on failure as on success, so the typed checks run
  // with the packet alone in memory.
  if (!packet) return fail(std::move(packet).error());
  LEDVIK_TRY(SourceDateRole role, check_decoded_packet(*packet));
  return CheckedInterchange(std::move(packet).value(), role);
}

// Drops the date role but goes through the same checks, so it accepts the same packets as
// read_checked_interchange.
Result<InterchangeFile> read_interchange_file(std::string_view bytes) {
  LEDVIK_TRY(CheckedInterchange checked, read_checked_interchange(bytes));
  return std::move(checked).take();
}

// Returns raw bytes; whether they are JSON is left to the readers.
Result<std::string, InterchangeReadError> read_interchange_bytes(const std::filesystem::path& path) {
  auto bytes = platform::read_user_file(path, max_interchange_bytes);
  if (bytes) return std::move(bytes).value();
  // The size refusal is worded here, while other failures keep the platform's message. The
  // sentence's closing full stop is added below.
  const std::string reason = bytes.error().kind == platform::ReadFailure::TooLarge
                                 ? std::string("the file is larger than 512 MiB")
                                 : bytes.error().message;
  return fail(InterchangeReadError{std::string(interchange_unavailable_code),
                                   "The interchange file could not be read: " + reason + "."});
}

}  // namespace ledvik::sample_planning::interchange_import
