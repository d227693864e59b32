/*
 * Writes the shared trial balance and reads it back into one struct, whichever of three schemas
 * the file carries. Reading goes from path to text to JSON value, and the value's `schema` then
 * picks the branch: version 1 maps straight onto the record, while versions 2 and 3 go through the
 * loader and are reshaped. An absent file is an empty optional; a file that fails a stage is an
 * error.
 */
#include "file_papers/packets/trial_balance_packet.hpp"

#include <system_error>
#include <utility>

#include "file_papers/packets/shared_packets.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "trial_balance/handoff/handoff.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;

std::string unreadable(std::string_view error) {
  return "The trial-balance packet could not be read: " + std::string(error);
}

}  // namespace

Result<fs::path> store_trial_balance_packet(const fs::path& root, std::string_view client_name,
                                            std::string_view year_end, const SharedTrialBalancePacket& packet) {
  // The reader picks its branch by this text, so a packet stored under another name would be
  // refused or parsed by the wrong branch.
  if (packet.schema != trial_balance_v1_schema) {
    return fail(std::string("The trial-balance packet must use schema ledvik.trialBalance.v1."));
  }
  if (text::trim_white_space(client_name).empty() || text::trim_white_space(year_end).empty()) {
    return fail(std::string("The trial balance has no client and year end, so it cannot go into a Ledvik folder."));
  }
  return write_locked_packet(root, client_name, year_end, trial_balance_packet_file, records::record_to_value(packet));
}

Result<std::optional<SharedTrialBalancePacket>> read_trial_balance_packet_file(const fs::path& root,
                                                                              std::string_view client_name,
                                                                              std::string_view year_end) {
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(root, client_name, year_end));
  const fs::path path = folder / trial_balance_packet_file;
  std::error_code missing;
  // `symlink_status` looks at the link itself, so a link whose target is gone goes on to the read
  // instead of passing for an absent packet.
  if (!fs::exists(fs::symlink_status(path, missing))) return std::optional<SharedTrialBalancePacket>{};
  auto text = platform::read_regular_file(path, trial_balance_packet_read_limit);
  if (!text) return fail(unreadable(text.error().message));
  auto value = json::read_strict_json_value(*text);
  if (!value) return fail(unreadable(value.error()));
  const json::Value* schema = value->is_object() ? value->find("schema") : nullptr;
  const std::string* name = schema != nullptr ? schema->as_text() : nullptr;
  if (name != nullptr && *name == trial_balance_v1_schema) {
    auto packet = records::read_record_from_value<SharedTrialBalancePacket>(*value);
    if (!packet) return fail(unreadable(packet.error()));
    return std::optional<SharedTrialBalancePacket>(std::move(*packet));
  }
  if (name != nullptr && (*name == "ledvik.trialBalance.v2" || *name == "ledvik.trialBalance.v3")) {
    auto loaded = parse_trial_balance_packet_text(*text);
    if (!loaded) return fail(unreadable(import::fault_message(loaded.error())));
    core::TrialBalanceReading& reading = loaded->reading;
    // The file's own schema name is kept: a version 2 file comes back as `ledvik.trialBalance.v2`,
    // which `store_trial_balance_packet` refuses. The initialiser is positional, so the loader's
    // scope codes land in `section_account_codes`.
    return std::optional<SharedTrialBalancePacket>(SharedTrialBalancePacket{
        *name, std::move(reading.source_path), std::move(reading.sheet_name), std::move(reading.skipped_rows),
        std::move(reading.origin.scope_account_codes), std::move(reading.lines)});
  }
  return fail(std::string(
      "The trial-balance packet must use schema ledvik.trialBalance.v1, ledvik.trialBalance.v2 or "
      "ledvik.trialBalance.v3."));
}

}  // namespace ledvik::workpapers
