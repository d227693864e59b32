/*
 * Turns five named bridge commands into reads and writes of packet files in the launch
 * engagement's folder. run_packet_command matches the name, takes the packet out of the arguments
 * and hands a body to the blocking pool; each body first gets the root, client and year end from
 * file_paper_launch. The bank and trial-balance bodies decode the argument into a typed record
 * before storing it, while the borrowings body passes it on as it came. A successful store answers
 * the text null.
 */
#include "file_papers/packets/packet_commands.hpp"

#include <filesystem>
#include <string>
#include <utility>

#include "commands/argument_records.hpp"
#include "file_papers/file_paper_launch.hpp"
#include "file_papers/packets/borrowings_handoff.hpp"
#include "file_papers/packets/shared_packets.hpp"
#include "file_papers/packets/trial_balance_packet.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;

template <class Packet>
Result<json::Value> packet_value(const json::Value& argument, std::string_view noun) {
  // Reading into the record and writing it back normalises the packet: unknown top-level keys drop
  // out and absent optional texts become empty, so an item sent without kind is stored with an
  // empty kind. A missing required key stops here, before a file is touched.
  auto packet = records::read_record_from_value<Packet>(argument);
  if (!packet) return fail("The " + std::string(noun) + " could not be written: " + packet.error());
  return records::record_to_value(*packet);
}

Result<std::string> store_bank(const json::Value& argument, bool recon) {
  LEDVIK_TRY(FilePaperLaunch at, file_paper_launch());
  auto value = recon ? packet_value<SharedBankReconPacket>(argument, "bank recon")
                     : packet_value<SharedBankActivityPacket>(argument, "bank activity");
  if (!value) return fail(std::move(value).error());
  LEDVIK_TRY(fs::path path, store_shared_packet(at.root, at.client, at.year_end,
                                                recon ? bank_recon_file : bank_activity_file,
                                                recon ? bank_recon_schema : bank_activity_schema, *value));
  (void)path;
  return std::string("null");
}

Result<std::string> store_trial_balance(const json::Value& argument) {
  LEDVIK_TRY(FilePaperLaunch at, file_paper_launch());
  auto packet = records::read_record_from_value<SharedTrialBalancePacket>(argument);
  if (!packet) return fail("The trial-balance packet could not be written: " + packet.error());
  LEDVIK_TRY(fs::path path, store_trial_balance_packet(at.root, at.client, at.year_end, *packet));
  (void)path;
  return std::string("null");
}

Result<std::string> save_borrowings(const json::Value& argument) {
  LEDVIK_TRY(FilePaperLaunch at, file_paper_launch());
  LEDVIK_TRY(fs::path path, save_borrowings_handoff(at.root, at.client, at.year_end, argument));
  (void)path;
  return std::string("null");
}

Result<std::string> open_borrowings() {
  LEDVIK_TRY(FilePaperLaunch at, file_paper_launch());
  LEDVIK_TRY(json::Value stored, open_borrowings_handoff(at.root, at.client, at.year_end));
  // With no saved file the value is JSON null, so the answer is the text null and still a success.
  auto text = json::to_compact_text(stored);
  if (!text) return fail(std::string(borrowings_handoff_unreadable));
  return std::move(*text);
}

}  // namespace

bool run_packet_command(std::string_view name, const platform::CommandCall& call) {
  // borrowings_handoff_open is left out because it takes no packet and is answered before
  // arguments are read.
  const bool packet_command = name == "file_paper_store_trial_balance" || name == "file_paper_store_bank_recon" ||
                              name == "file_paper_store_bank_activity" || name == "borrowings_handoff_save";
  if (name == "borrowings_handoff_open") {
    answer_on_blocking_pool(call, [] { return open_borrowings(); });
    return true;
  }
  if (!packet_command) return false;
  auto args = program_kit::read_arguments<PacketArguments>(call);
  if (!args) {
    // Rejected arguments still count as handled. False is kept for names that belong elsewhere,
    // and leaves the call unanswered.
    call.responder.reject_text(args.error().text);
    return true;
  }
  const json::Value packet = std::move(args->packet);
  if (name == "file_paper_store_trial_balance") {
    answer_on_blocking_pool(call, [&] { return store_trial_balance(packet); });
  } else if (name == "borrowings_handoff_save") {
    answer_on_blocking_pool(call, [&] { return save_borrowings(packet); });
  } else {
    const bool recon = name == "file_paper_store_bank_recon";
    answer_on_blocking_pool(call, [&] { return store_bank(packet, recon); });
  }
  return true;
}

}  // namespace ledvik::workpapers
