/*
 * Refuses or publishes a workbook and its interchange packet as one pair, with the evidence checks
 * finished before any publication begins. A packet with a signed or legacy population is checked
 * from its parsed bytes; a plain one can be checked from its typed records. The one-step functions
 * check and then hand the request to the program kit. EarlyPublication splits that work: its
 * constructor checks and begins, stage_packet adds the packet, and finish adds the workbook and
 * publishes. It stores early failures and reports them only from finish, a refused check ahead of
 * a publication failure.
 */
#include "publication/publication.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::ledger_tidy {
namespace {

namespace fs = std::filesystem;

// Used in two cases: the packet has a signed population but no reader is set, or the reader found
// one but check_signed_packet is not set.
constexpr std::string_view signed_checks_unavailable =
    "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped or "
    "relabelled.";
constexpr std::string_view legacy_checks_unavailable =
    "Legacy alignment evidence cannot be verified in this build. Nothing was written.";

// Resolves a path through the file system to its final form; the file must
// exist and be openable (without blocking on a FIFO).
std::optional<fs::path> resolve_existing(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  // Opening proves that this process can read the file, which resolving the path alone does not.
  // The descriptor is not used for anything else.
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return resolved;
}

// True when an output names the same file as the resolved source: the same
// resolved path, or the same device and inode (another spelling, a link).
bool output_is_source(const fs::path& output, const fs::path& resolved_source) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(output, ec);
  if (ec) return false;  // an output that does not exist yet cannot conflict
  if (resolved == resolved_source) return true;
  // Catches hard links, whose resolved paths differ: if out.xlsx is a second link to gl.csv, only
  // device and inode show that writing one would touch the other.
  return fs::equivalent(resolved, resolved_source, ec) && !ec;
}

// A source that cannot be resolved or opened is refused as changed before either output is looked
// at. Both outputs are compared, since either could replace the evidence.
Result<void, CommandError> check_outputs_against_source(const PublicationRequest& request,
                                                       const std::string& source_path,
                                                       std::string_view conflict_message) {
  const auto resolved = resolve_existing(source_path);
  if (!resolved) return fail(source_changed());
  for (const fs::path* output : {&request.workbook_path, &request.packet_path}) {
    if (output_is_source(*output, *resolved)) {
      return fail(CommandError{std::string(source_output_conflict_code), std::string(conflict_message)});
    }
  }
  return ok();
}

// The legacy population is handled first, then the signed one, and a packet carrying both must
// pass both. Strict parsing comes before either, so malformed JSON is refused even when no check
// is set.
Result<void, CommandError> check_before_lock(const PublicationRequest& request, const PublicationChecks& checks) {
  auto value = json::read_strict_json_value(request.packet_bytes);
  if (!value) {
    return fail(CommandError{std::string(export_json_invalid_code),
                            "The interchange JSON could not be inspected safely: " + value.error()});
  }
  // Presence alone counts here, so a null member still needs the legacy check. The signed member
  // below differs: null is treated as absent.
  if (value->find("legacyAlignmentPopulation") != nullptr) {
    if (!checks.verify_legacy_population) {
      return fail(CommandError{std::string(legacy_source_invalid_code), std::string(legacy_checks_unavailable)});
    }
    if (auto verified = checks.verify_legacy_population(*value); !verified) {
      return fail(CommandError{std::string(legacy_source_invalid_code), verified.error()});
    }
    const json::Value* population = value->find("legacyAlignmentPopulation");
    // Walks down to the source path step by step. A population that is not an object, or has no
    // textual sourcePath, ends with a null pointer and is refused as a changed source.
    const json::Value* source = population->is_object() ? population->find("sourcePath") : nullptr;
    const std::string* source_path = source != nullptr ? source->as_text() : nullptr;
    if (source_path == nullptr) return fail(source_changed());
    LEDVIK_TRY_VOID(check_outputs_against_source(
        request, *source_path,
        "Choose a different output: the original legacy workbook is required for evidence and reopening."));
  }

  std::optional<core::SignedPopulation> signed_population;
  const ProvedSignedPacket& proved = checks.proved_signed;
  // The earlier proof is reused only when the contents of the packet bytes match, not merely their
  // address. A single differing byte sends the packet through the full read below.
  const bool already_read = checks.read_signed_population && proved.source_path != nullptr &&
                            proved.packet_bytes.data() != nullptr && request.packet_bytes == proved.packet_bytes;
  if (already_read) {
    signed_population = core::SignedPopulation{};
    signed_population->source_path = *proved.source_path;  // all that is used of it below
  } else if (checks.read_signed_population) {
    auto read = checks.read_signed_population(*value);
    if (!read) return fail(CommandError{std::string(signed_source_unsupported_code), read.error()});
    signed_population = std::move(read).value();
  } else {
    const json::Value* member = value->find("signedSourcePopulation");
    if (member != nullptr && !member->is_null()) {
      return fail(CommandError{std::string(signed_source_unsupported_code), std::string(signed_checks_unavailable)});
    }
  }
  // Empty when the reader found no population, or when no reader is set and the member is absent
  // or null. Nothing signed remains to be checked in either case.
  if (!signed_population) return ok();

  LEDVIK_TRY_VOID(check_outputs_against_source(request, signed_population->source_path,
                                               "Choose a different save path: the original signed CSV is "
                                               "required for reopen and cannot be replaced by an output."));
  if (!checks.check_signed_packet) {
    return fail(CommandError{std::string(signed_source_unsupported_code), std::string(signed_checks_unavailable)});
  }
  signed_population.reset();  // the check reads the population again, from the packet
  // The packet is read back once: the value read above goes to the check.
  return checks.check_signed_packet(std::move(*value), request.workbook_bytes);
}

// A packet without a signed or legacy population, from the typed packet its
// bytes were written from: the checks the bytes would get, without holding
// the whole packet as one value.
Result<void, CommandError> check_typed_plain_packet(const core::interchange::InterchangeFile& packet,
                                                   const PublicationChecks& checks) {
  if (!checks.read_signed_population) return ok();  // nothing in it needs the signed checks
  // Reached through check_plain_packet_piece only; check_plain_packet_before_lock sends this
  // combination to the byte check before calling here.
  if (!checks.check_plain_packet) return fail(export_failed());  // its bytes are checked instead
  if (auto checked = checks.check_plain_packet(packet); !checked) {
    return fail(CommandError{std::string(signed_source_unsupported_code), checked.error()});
  }
  return ok();
}

// Parses the bytes only when a signed reader is set without its typed counterpart. Otherwise the
// typed records are enough and the packet is not parsed again.
Result<void, CommandError> check_plain_packet_before_lock(const PublicationRequest& request,
                                                         const core::interchange::InterchangeFile& packet,
                                                         const PublicationChecks& checks) {
  if (checks.read_signed_population && !checks.check_plain_packet) return check_before_lock(request, checks);
  return check_typed_plain_packet(packet, checks);
}

Result<void, CommandError> publish_checked(const PublicationRequest& request, const PublicationProbe& probe) {
  if (auto published = program_kit::publish_file_pair(request, probe); !published) {
    return fail(export_failed(published.error()));
  }
  return ok();
}

// A path ending in a slash, such as out/, has no file name, and neither has an empty one. Each
// entry point tests this before its evidence checks, so it is the first failure reported.
bool names_two_files(const PublicationRequest& request) {
  return request.workbook_path.has_filename() && request.packet_path.has_filename();
}

}  // namespace

Result<void, CommandError> publish_cleaned_ledger(const PublicationRequest& request,
                                                 const PublicationChecks& checks,
                                                 const PublicationProbe& probe) {
  if (!names_two_files(request)) return fail(export_failed());
  LEDVIK_TRY_VOID(check_before_lock(request, checks));
  return publish_checked(request, probe);
}

Result<void, CommandError> publish_cleaned_ledger(const PublicationRequest& request,
                                                 const core::interchange::InterchangeFile& written_from,
                                                 const PublicationChecks& checks,
                                                 const PublicationProbe& probe) {
  // The typed check covers plain packets only, so a packet with either population goes to the
  // overload that reads the bytes.
  if (written_from.signed_source_population || written_from.legacy_alignment_population) {
    return publish_cleaned_ledger(request, checks, probe);
  }
  if (!names_two_files(request)) return fail(export_failed());
  LEDVIK_TRY_VOID(check_plain_packet_before_lock(request, written_from, checks));
  return publish_checked(request, probe);
}

bool EarlyPublication::applies(const core::interchange::InterchangeFile& written_from,
                               const PublicationChecks& checks) {
  if (written_from.signed_source_population || written_from.legacy_alignment_population) return false;
  // False exactly where check_plain_packet_before_lock would need the bytes: a signed reader is
  // set but check_plain_packet is not. With no reader, or with both set, it is true.
  return !checks.read_signed_population || static_cast<bool>(checks.check_plain_packet);
}

Result<void, CommandError> check_plain_packet_piece(const core::interchange::InterchangeFile& piece,
                                                   const PublicationChecks& checks) {
  return check_typed_plain_packet(piece, checks);
}

// The check runs while the arguments are evaluated, so before the publication begins. For a
// request without two file names it is skipped, and the ok passed instead is replaced by a refusal
// in the delegated constructor.
EarlyPublication::EarlyPublication(const PublicationRequest& request,
                                   const core::interchange::InterchangeFile& written_from,
                                   const PublicationChecks& checks, const PublicationProbe& probe)
    : EarlyPublication(request,
                       names_two_files(request) ? check_plain_packet_before_lock(request, written_from, checks)
                                                : Result<void, CommandError>(ok()),
                       probe) {}

EarlyPublication::EarlyPublication(const PublicationRequest& request, Result<void, CommandError> checked,
                                   const PublicationProbe& probe) {
  if (!names_two_files(request)) {
    checked_ = fail(export_failed());
    return;
  }
  checked_ = std::move(checked);
  // A refusal leaves publication_ empty, so stage_packet does nothing and finish returns the
  // refusal.
  if (!checked_) return;
  auto begun = program_kit::PairPublication::begin(request.workbook_path, request.packet_path, probe);
  if (!begun) {  // no publication: the export fails when it would publish
    failure_ = begun.error();
    return;
  }
  publication_.emplace(std::move(begun).value());
}

void EarlyPublication::stage_packet(std::string_view packet_bytes) {
  if (!publication_) return;
  // A failed staging drops the publication at once but keeps its error text, which finish reports
  // when the workbook is ready.
  if (auto staged = publication_->stage_packet(packet_bytes); !staged) {
    failure_ = staged.error();
    publication_.reset();
  }
}

// The stored check outcome comes first, then a failure to begin or to stage the packet, and only
// then the errors of this call. That keeps the order of the one-step path.
Result<void, CommandError> EarlyPublication::finish(std::string_view workbook_bytes) {
  LEDVIK_TRY_VOID(checked_);
  if (!publication_) return fail(export_failed(failure_));
  auto published = publication_->stage_workbook(workbook_bytes);
  // Runs only if the workbook was staged; otherwise published keeps the staging error and the pair
  // is not published.
  if (published) published = publication_->finish();
  // Dropped on success and failure alike, so finish works once: a second call finds no publication
  // and returns an export failure even after a success.
  publication_.reset();
  if (!published) return fail(export_failed(published.error()));
  return ok();
}

}  // namespace ledvik::ledger_tidy
