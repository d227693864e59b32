#include "storage/sample_intake.hpp"

#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "audit_sample/adoption.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"
#include "ledvik/import/sample_workbook/sample_workbook_read_back.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/publication/published_pair.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "lib/command_failures.hpp"
#include "paper/paper_files.hpp"
#include "paper/paper_save.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

namespace {

CommandError sample_read_failed(std::string_view message) {
  return CommandError(std::string(sample_read_failed_code), std::string(message));
}

CommandError workbook_read_failed() {
  return CommandError(std::string(workbook_read_failed_code), std::string(workbook_read_failed_message));
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool is_workbook_name(const fs::path& path) { return text::ascii_lower(path.extension().string()) == ".xlsx"; }

Result<std::string, CommandError> read_picked_file(const fs::path& path) {
  auto bytes = platform::read_user_file(path, sample_packet_read_limit);
  if (!bytes) return fail(workbook_read_failed());
  return std::move(bytes).value();
}

// The packet a folder leads to: its own packet file (a client folder), else
// the one client folder under `engagements` that holds one.
Result<fs::path, CommandError> packet_in_folder(fs::path folder, std::string_view packet_name) {
  if (const fs::path own = folder / packet_name; is_file(own)) return own;
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing separator
  const fs::path search =
      folder.filename() == papers::engagements_folder_name ? folder : folder / papers::engagements_folder_name;
  std::error_code ec;
  fs::directory_iterator entries(search, ec);
  if (ec) return fail(sample_read_failed(no_sample_found_message));
  std::optional<fs::path> found;
  for (const fs::directory_iterator end; entries != end; entries.increment(ec)) {
    if (ec) break;
    const fs::path candidate = entries->path() / packet_name;
    if (!is_file(candidate)) continue;
    if (found) return fail(sample_read_failed(several_samples_message));
    found = candidate;
  }
  if (!found) return fail(sample_read_failed(no_sample_found_message));
  return std::move(*found);
}

Result<fs::path, CommandError> papers_root_of(const HandoffContext& context) {
  return program_kit::resolve_client_papers_root(context.documents_folder, workpapers_home_variables);
}

}  // namespace

Result<fs::path, CommandError> find_sample_packet(const fs::path& picked, std::string_view packet_name) {
  if (is_file(picked)) {
    if (!is_workbook_name(picked)) return picked;
    fs::path beside = picked;
    beside.replace_extension(".json");
    if (!is_file(beside)) return fail(sample_read_failed(not_a_planner_packet_message));
    return beside;
  }
  return packet_in_folder(picked, packet_name);
}

Result<PaperContext, CommandError> adopt_sample_from_path(const fs::path& picked, const HandoffContext& context) {
  LEDVIK_TRY(fs::path packet_path, find_sample_packet(picked, context.kind.sample_packet));
  // The packet (and the workbook picked beside it) as one pair: read
  // together, under the pair's lock when they are a hand-off's pair.
  const bool picked_workbook = is_file(picked) && is_workbook_name(picked);
  struct PickedPair {
    std::string packet;
    std::optional<std::string> workbook;
  };
  const auto read_both = [&]() -> Result<PickedPair, CommandError> {
    PickedPair read;
    LEDVIK_TRY(read.packet, read_picked_file(packet_path));
    if (picked_workbook) {
      LEDVIK_TRY(read.workbook, read_picked_file(picked));
    }
    return read;
  };
  auto both = packet_path.filename() == context.kind.sample_packet ? read_handoff_pair(packet_path, read_both)
                                                                    : read_both();
  if (!both) return fail(std::move(both).error());
  const PickedPair& files_read = *both;
  const std::string& bytes = files_read.packet;
  LEDVIK_TRY(AdoptedSample adopted, adopt_planner_sample(bytes, false, context.kind.destination));

  // The packet's value, kept for the stored copy and the read-back. The
  // adoption has read the same bytes strictly, so this cannot fail in
  // practice; a repeated key never reaches here.
  auto packet = json::read_strict_json_value(bytes);
  if (!packet) return fail(sample_read_failed(not_a_planner_packet_message));

  const bool carries_proof = adopted.signed_source_population || adopted.legacy_alignment_population;
  if (carries_proof && files_read.workbook) {
    const std::string& workbook = *files_read.workbook;
    const auto* begin = reinterpret_cast<const std::uint8_t*>(workbook.data());
    if (auto read_back = import::read_back_sample_workbook(std::span(begin, workbook.size()), *packet); !read_back) {
      return fail(signed_source_error(std::move(read_back).error()));
    }
  }

  LEDVIK_TRY(fs::path root, papers_root_of(context));
  auto folder = papers::engagement_folder(root, adopted.client_name, adopted.year_end);
  if (!folder) return fail(engagement_write_failed());
  auto locks = papers::open_engagement_locks(*folder);
  if (!locks) return fail(engagement_write_failed());
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return fail(engagement_write_failed());

  const fs::path stored = *folder / context.kind.sample_packet;
  // The stored packet is the packet of the hand-off pair in that folder: a
  // killed hand-off is finished before it is judged and replaced (so that
  // finishing it later cannot put an earlier packet back over this one),
  // and no hand-off of the pair runs meanwhile.
  auto held = papers::hold_published_pair(papers::sample_handoff_pair(stored));
  if (!held) return fail(engagement_write_failed());
  if (auto kept = import::check_sample_replacement(stored, *packet); !kept) {
    return fail(signed_source_error(std::move(kept).error()));
  }
  LEDVIK_TRY(PaperContext reply, complete_sample_handoff(std::move(adopted), context, root));
  if (!files::write_json_atomic(stored, *packet)) return fail(paper_write_error());
  return reply;  // the locks go with this frame
}

Result<std::optional<PaperContext>, CommandError> adopt_sample_if_present(std::string_view client_name,
                                                                           std::string_view year_end,
                                                                           const HandoffContext& context) {
  LEDVIK_TRY(fs::path root, papers_root_of(context));
  auto folder = papers::engagement_folder(root, client_name, year_end);
  if (!folder) return fail(engagement_write_failed());
  // An engagement that has no folder holds no packet: nothing is looked at
  // further and no lock file is made for it.
  auto locks = papers::open_existing_engagement_locks(*folder);
  if (!locks && locks.error() == papers::engagement_unavailable_message) return std::optional<PaperContext>();
  if (!locks) return fail(engagement_write_failed());
  const fs::path packet_path = *folder / context.kind.sample_packet;
  auto read = read_handoff_pair(packet_path, [&]() -> Result<std::optional<std::string>, CommandError> {
    if (!is_file(packet_path)) return std::optional<std::string>();
    if (!papers::check_engagement_identity(root, client_name, year_end)) return fail(no_saved_paper_error());
    LEDVIK_TRY(std::string packet_bytes, read_picked_file(packet_path));
    return std::optional<std::string>(std::move(packet_bytes));
  });
  if (!read) return fail(std::move(read).error());
  if (!*read) return std::optional<PaperContext>();
  const std::string& bytes = **read;
  LEDVIK_TRY(AdoptedSample adopted, adopt_planner_sample(bytes, false, context.kind.destination));
  if (adopted.client_name != client_name || adopted.year_end != year_end) return fail(no_saved_paper_error());
  LEDVIK_TRY(PaperContext reply, complete_sample_handoff(std::move(adopted), context, root));
  return std::optional<PaperContext>(std::move(reply));
}

}  // namespace ledvik::workpapers
