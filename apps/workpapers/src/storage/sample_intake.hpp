#pragma once
// Taking an audit sample into the workpapers.
//
// adopt_sample_from_path: the user picked the sample packet the planner wrote
// beside its selection workbook, the workbook itself, a client folder, the
// `engagements` folder or the papers root. The packet is found, adopted, read
// back against its workbook when the user picked one and the sample carries
// source proof, completed into the paper context and stored, as sorted
// two-space JSON, under the kind's packet name in the engagement folder the
// packet names, where a stored packet's source proof may not be dropped or
// changed. Only that copy is written, under the engagement's locks; before
// it nothing changes but the engagement folder's parents and lock files.
//
// adopt_sample_if_present: the packet of the kind already in a client's
// engagement folder, adopted and completed; nothing when there is none.
// It only reads (under the same locks).
//
//   const HandoffContext context{documents, data_folder, current_paper_kind()};
//   LEDVIK_TRY(PaperContext reply, adopt_sample_from_path(args.path, context));
//
// Failures are {code, message}: SAMPLE_JSON_READ_FAILED, WORKBOOK_READ_FAILED,
// PAPERS_ROOT_UNAVAILABLE, ENGAGEMENT_WRITE_FAILED, ENGAGEMENT_DECODE_FAILED
// (only when present), SIGNED_SOURCE_INVALID, and whatever the adoption or the
// hand-off assembly refuse with, unchanged.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <type_traits>

#include "ledvik/core/result.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "lib/command_failures.hpp"
#include "paper/records/paper_context.hpp"
#include "storage/sample_handoff.hpp"

namespace ledvik::workpapers {

// The largest packet or selection workbook read.
inline constexpr std::uint64_t sample_packet_read_limit = 536'870'912;

inline constexpr std::string_view several_samples_message =
    "That folder has more than one sample. Pick the client folder or the JSON file itself.";
inline constexpr std::string_view no_sample_found_message =
    "No Sample Planner packet was found in that folder. Pick the JSON beside the sample workbook, or the client "
    "folder.";

// The packet file behind what the user picked, for the kind's packet name:
// the JSON beside a picked ".xlsx" (any letter case), any other picked file
// itself, or the one packet a folder (a client folder, `engagements` or the
// papers root) leads to. SAMPLE_JSON_READ_FAILED with the sentence of the
// case otherwise. Only looks.
[[nodiscard]] Result<std::filesystem::path, program_kit::CommandError> find_sample_packet(
    const std::filesystem::path& picked, std::string_view packet_name);

// `read()` of the planner's hand-off pair behind `packet` (the packet and
// the workbook beside it), under the pair's lock once a killed hand-off of
// it is finished, so that what is read is the earlier pair or the new one,
// never one file of each. Every reader of a hand-off pair reads through
// here. A pair that cannot be held now (a hand-off under way, or one that
// cannot be finished) is not read: ENGAGEMENT_WRITE_FAILED, as when the
// engagement's locks are held elsewhere.
template <class Read>
[[nodiscard]] std::invoke_result_t<Read&> read_handoff_pair(const std::filesystem::path& packet, Read&& read) {
  return papers::read_published_pair(papers::sample_handoff_pair(packet), read,
                                     [](const papers::PairHoldFailure&) -> std::invoke_result_t<Read&> {
                                       return fail(engagement_write_failed());
                                     });
}

[[nodiscard]] Result<PaperContext, program_kit::CommandError> adopt_sample_from_path(
    const std::filesystem::path& picked, const HandoffContext& context);

[[nodiscard]] Result<std::optional<PaperContext>, program_kit::CommandError> adopt_sample_if_present(
    std::string_view client_name, std::string_view year_end, const HandoffContext& context);

}  // namespace ledvik::workpapers
