#pragma once
// The retry token of a staged trial-balance reading,
// trial-balance-evidence/pending/<readingId>.json: written once by the
// freezing save beside the reading's evidence, read back by the publication
// and by the sharing retry. One record serves the writer and every reader.
//
//   LEDVIK_TRY(std::string text, write_pending_publication_json(token));  // compact, keys in order
//   LEDVIK_TRY(PendingPublication token, read_pending_publication_from_text(bytes));
//
// Written as {"version":1,"engagementId":..,"documentName":..,"reference":{..},
// "expectedSlot":<hex or null>}. The reader refuses an unknown member (naming
// the five), anything but white space after the value and a version past 255;
// `expectedSlot` may be missing from the object form, and the array form must
// hold all five members.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"

namespace ledvik::sample_planning::storage {

struct PendingPublication {
  std::uint8_t version = 1;
  std::string engagement_id;
  std::string document_name;  // the engagement document's file label
  import::ReadingReference reference;
  std::optional<std::string> expected_slot;  // SHA-256 of trial-balance.v1.json at staging, none when absent
  friend bool operator==(const PendingPublication&, const PendingPublication&) = default;
};

constexpr auto record_schema(records::For<PendingPublication>) {
  using P = PendingPublication;
  namespace r = records;
  return r::positional_schema<P>(
      "struct PendingPublication", r::Unknown::Refuse, r::required("version", &P::version, r::u8),
      r::required("engagementId", &P::engagement_id, r::text), r::required("documentName", &P::document_name, r::text),
      r::required("reference", &P::reference, r::record<import::ReadingReference>),
      r::optional("expectedSlot", &P::expected_slot, r::text, r::Absent::WriteNull).may_be_left_off(false));
}

[[nodiscard]] Result<PendingPublication> read_pending_publication_from_text(std::string_view text);
[[nodiscard]] Result<std::string> write_pending_publication_json(const PendingPublication& pending);

}  // namespace ledvik::sample_planning::storage
