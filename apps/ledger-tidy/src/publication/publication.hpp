#pragma once
// Publishing the cleaned ledger: the workbook and its interchange packet,
// checked first against the evidence they carry, then put on disk as one
// pair by the program kit's publication (lock, staging, roll-back).
//
//   LEDVIK_TRY_VOID(publish_cleaned_ledger({workbook_path, packet_path, xlsx, packet}, checks));
//
// Every failure of the publication itself is EXPORT_FAILED; a second export
// to the same workbook path while one runs fails at once.

#include <functional>
#include <optional>
#include <string_view>

#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/publication/publication.hpp"
#include "publication/export_errors.hpp"

namespace ledvik::ledger_tidy {

using program_kit::PublicationProbe;
using program_kit::PublicationRequest;

// A signed packet an export has already proved before publishing it: the
// typed packet, its bytes (on which read_signed_population passed, reading a
// population of the original source at `source_path`), and the workbook
// bytes check_signed_workbook read back against it.
struct ProvedSignedPacket {
  const core::interchange::InterchangeFile* packet = nullptr;
  std::string_view packet_bytes;
  const std::string* source_path = nullptr;
  std::string_view workbook_bytes;
};

// The evidence checks publication runs on a packet that carries a signed or
// legacy population. An unset check refuses every packet that needs it, so a
// population is never published unchecked.
struct PublicationChecks {
  // The legacy population against the packet and its original source;
  // a refusal text, or nothing when sound.
  std::function<Result<void>(const json::Value& packet)> verify_legacy_population;
  // Nothing when the packet has no signed population, the population when it
  // agrees with the packet, otherwise a refusal text.
  std::function<Result<std::optional<core::SignedPopulation>>(const json::Value& packet)>
      read_signed_population;
  // The signed packet, as read back from its bytes (and given up to the
  // check), and the workbook read back against it.
  std::function<Result<void, CommandError>(json::Value&& packet, std::string_view workbook_bytes)>
      check_signed_packet;
  // The check read_signed_population makes of a packet without a signed or
  // legacy population, run on the typed packet the bytes were written from.
  std::function<Result<void>(const core::interchange::InterchangeFile& packet)> check_plain_packet;
  // Packet bytes read_signed_population has already passed: the same bytes
  // are not read for their population again.
  ProvedSignedPacket proved_signed;
};

[[nodiscard]] Result<void, CommandError> publish_cleaned_ledger(const PublicationRequest& request,
                                                               const PublicationChecks& checks,
                                                               const PublicationProbe& probe = {});

// The same for packet bytes written from `written_from`: a packet carrying
// neither a signed nor a legacy population is checked from its typed records
// (by check_plain_packet, when set), never parsed back; any other packet is
// checked from its bytes as above.
[[nodiscard]] Result<void, CommandError> publish_cleaned_ledger(
    const PublicationRequest& request, const core::interchange::InterchangeFile& written_from,
    const PublicationChecks& checks, const PublicationProbe& probe = {});

// The check of a packet without a signed or legacy population that
// publication makes of its typed records, made of one piece of them (`piece`
// holding the packet's envelope and some of its records): a packet whose
// pieces in turn all pass passes, and the first refusal is the packet's.
// Only for a packet EarlyPublication::applies to.
[[nodiscard]] Result<void, CommandError> check_plain_packet_piece(const core::interchange::InterchangeFile& piece,
                                                                 const PublicationChecks& checks);

// The publication of a packet without a signed or legacy population begun as
// soon as its bytes exist, while the workbook is still being built: the
// packet checked as above and the publication begun, then `stage_packet`
// (all outputs untouched). `finish` stages the workbook and publishes the
// pair, giving the outcome the one-step publication gives, its failures in
// the same order; dropped unfinished, it is given up and nothing is
// published.
class EarlyPublication {
 public:
  // True when the packet's checks need no bytes read back, so it can be
  // published early.
  [[nodiscard]] static bool applies(const core::interchange::InterchangeFile& written_from,
                                    const PublicationChecks& checks);

  // The request's workbook and packet bytes are not read; the typed packet
  // only here (it may be read elsewhere at the same time, not changed).
  EarlyPublication(const PublicationRequest& request, const core::interchange::InterchangeFile& written_from,
                   const PublicationChecks& checks, const PublicationProbe& probe = {});
  // The same for a packet already checked piece by piece while it was
  // written (`checked`, the outcome of check_plain_packet_piece).
  EarlyPublication(const PublicationRequest& request, Result<void, CommandError> checked,
                   const PublicationProbe& probe = {});

  // The packet's bytes staged (nothing done after a refused check).
  void stage_packet(std::string_view packet_bytes);

  [[nodiscard]] Result<void, CommandError> finish(std::string_view workbook_bytes);

 private:
  Result<void, CommandError> checked_ = ok();
  std::optional<program_kit::PairPublication> publication_;
  std::string failure_;  // why the publication was given up before its end
};

}  // namespace ledvik::ledger_tidy
