#include "commands/handoff_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "command_records/result_records.hpp"
#include "commands/dialog_start.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/sample_planning/sample_transfer/sample_destinations.hpp"
#include "ledvik/sample_planning/project/history.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/selection_workbook/selection_workbook_check.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/expense_templates/expense_templates.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/checked_pretty_text.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/import/sample_packets/signed_sample_packet.hpp"
#include "ledvik/import/sample_workbook/sample_workbook_read_back.hpp"
#include "ledvik/papers/sample_handoff/sample_handoff.hpp"
#include "ledvik/program_kit/publication/publication.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/sample_transfer/sample_transfer.hpp"
#include "ledvik/sample_planning/shared_reading_verification/bound_engagement.hpp"
#include "ledvik/sample_planning/shared_reading_verification/bound_sample.hpp"
#include "ledvik/sample_planning/shared_reading_verification/export_packet_checks.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/sample_planning/working_paper/working_paper_opening.hpp"

namespace ledvik::sample_planner {

namespace fs = std::filesystem;
namespace wp = sample_planning::working_paper;
namespace srv = sample_planning::shared_reading_verification;
namespace ntb = sample_planning::native_trial_balance;

namespace {

constexpr std::string_view launch_failed = "AUDIT_WORKING_PAPER_LAUNCH_FAILED";
constexpr std::string_view ledvik_folder_missing = "The Ledvik folder could not be found.";

CommandError launch_error(std::string message) { return audit_error(launch_failed, std::move(message)); }

// The folder the workpapers program is installed in: beside the planner, or
// the sibling "release" folder of a "debug" build when that holds it.
fs::path installed_folder(const fs::path& own_folder) {
  const fs::path parent = own_folder.parent_path();
  if (own_folder.filename() == "debug" && !parent.empty() && parent != own_folder) {
    std::error_code error;
    if (fs::is_regular_file(parent / "release" / workpapers_program_name, error)) return parent / "release";
  }
  return own_folder;
}

// The canonical executable, once it is a file that resolves inside its installed folder.
Result<fs::path, CommandError> installed_program(const fs::path& own_folder) {
  const fs::path folder = installed_folder(own_folder);
  const fs::path program = folder / workpapers_program_name;
  std::error_code error;
  if (!fs::is_regular_file(program, error)) {
    return fail(launch_error(
        "The working-paper application is not installed beside Sample Planner. Open it from Ledvik Audit after "
        "installing the working-paper application."));
  }
  const fs::path canonical_folder = fs::canonical(folder, error);
  if (error) return fail(launch_error("The working-paper application folder could not be read."));
  const fs::path canonical_program = fs::canonical(program, error);
  if (error) return fail(launch_error("The working-paper application could not be read."));
  if (canonical_program.parent_path() != canonical_folder) {
    return fail(launch_error("The working-paper application resolves outside its installed folder."));
  }
  return canonical_program;
}

CommandAnswer open_sample_working_paper(const PlannerCommand& command, const DecodedArguments& args) {
  auto launched = run_worker([&] {
    return launch_working_paper(args.text(0), args.text(1), args.text(2), platform::current_exe_dir());
  });
  if (!launched) return worker_stopped_answer(command.worker, launched.error());
  if (!*launched) return fail(launched->error());
  return std::string("\"") + launched->value() + "\"";
}

// ---- Saving a sample ------------------------------------------------------------------

constexpr std::string_view transfer_invalid = "AUDIT_SAMPLE_TRANSFER_INVALID";
constexpr std::string_view write_failed = "AUDIT_LEDVIK_SAMPLE_WRITE_FAILED";
constexpr std::string_view context_busy = "The saved Planner context is busy.";

CommandError context_error(std::string message) {
  return audit_error(srv::shared_context_invalid, std::move(message));
}
CommandError write_error(std::string message) { return audit_error(write_failed, std::move(message)); }

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Every element a whole number from 0 to 255.
std::optional<std::vector<std::uint8_t>> byte_values(const json::Value& value) {
  const json::Array* array = value.as_array();
  if (array == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(array->size());
  for (const json::Value& element : *array) {
    const std::uint64_t* n = element.as_unsigned();
    if (n == nullptr || *n > 255) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*n));
  }
  return bytes;
}

// The frame taken apart where it stands: the packet and the workbook are
// the frame's own bytes, held with it, and only the destination is copied.
Result<SampleTransferParts, CommandError> read_frame(std::span<const std::uint8_t> frame,
                                                     std::shared_ptr<const void> held) {
  auto decoded = sample_planning::sample_transfer::decode_sample_transfer(frame);
  if (!decoded) return fail(audit_error(transfer_invalid, std::move(decoded).error()));
  return SampleTransferParts{std::move(decoded->destination), decoded->json, decoded->workbook, std::move(held)};
}

Result<SampleTransferParts, CommandError> read_frame(std::vector<std::uint8_t> frame) {
  auto held = std::make_shared<const std::vector<std::uint8_t>>(std::move(frame));
  const std::span<const std::uint8_t> bytes(*held);
  return read_frame(bytes, std::move(held));
}

Result<SampleTransferParts, CommandError> read_legacy_transfer(const json::Object& object) {
  const auto refused = [] { return coded_error(transfer_invalid, "Invalid legacy sample transfer."); };
  const json::Value* destination = object.contains("destination") ? &object.at("destination") : nullptr;
  const json::Value* packet = object.contains("jsonBytes") ? &object.at("jsonBytes") : nullptr;
  const json::Value* workbook = object.contains("xlsxBytes") ? &object.at("xlsxBytes") : nullptr;
  if (destination == nullptr || destination->as_text() == nullptr || packet == nullptr || workbook == nullptr) {
    return fail(refused());
  }
  auto packet_bytes = byte_values(*packet);
  auto workbook_bytes = byte_values(*workbook);
  if (!packet_bytes || !workbook_bytes) return fail(refused());
  return sample_transfer_parts(*destination->as_text(), std::move(*packet_bytes), std::move(*workbook_bytes));
}

sample_planning::engagement::ProjectValidator handoff_project_validator() {
  return [](const sample_planning::project::AuditProject& project) {
    return sample_planning::project::validate_project_document(project);
  };
}

struct HeldEngagement {
  papers::HeldLocks locks;
  fs::path document;
  sample_planning::engagement::Engagement engagement;
};

// The engagement's locks (waiting while another window saves it), its
// identity and its document; a bound reading's engagement only from its
// managed folder.
Result<HeldEngagement, CommandError> hold_engagement(const fs::path& root, std::string_view client,
                                                     std::string_view year_end, const SampleSaveLimits& limits,
                                                     bool bound) {
  auto folder = papers::engagement_folder(root, client, year_end);
  if (!folder) return fail(context_error(std::move(folder).error()));
  auto locks = core::wait_for_document_lock(*folder, limits.lock_wait);
  if (!locks) return fail(context_error(std::string(context_busy)));
  if (auto same = papers::check_engagement_identity(root, client, year_end); !same) {
    return fail(context_error(std::move(same).error()));
  }
  const std::string path = (*folder / "audit-engagement.json").string();
  LEDVIK_TRY(srv::SharedEngagement shared, bound ? srv::load_bound_engagement(path, handoff_project_validator())
                                                 : srv::load_shared_engagement(path, handoff_project_validator()));
  return HeldEngagement{std::move(*locks), std::move(shared.document), std::move(shared.engagement)};
}

Result<void, CommandError> recoded(Result<void, CommandError> checked) {
  if (!checked) return fail(context_error(std::move(checked).error().message));
  return ok();
}

// For a section scope the full-ledger sidecar it was cut from, then the
// retained reading behind the snapshot's reconciliation, reproduced; both
// beside the engagement document.
// The packet, as read from the transfer, proved against the engagement's own
// finalised evidence; nothing is written.
Result<void, CommandError> verify_against_engagement(const fs::path& root, const SampleTransferParts& transfer,
                                                     const json::Value& packet, const core::EvidenceMembers& found,
                                                     const srv::OpenedSampleWorkbook& opened,
                                                     const SampleSaveLimits& limits) {
  if (found.signed_found) return fail(context_error(std::string(core::signed_artifacts_message)));
  const json::Value* sides = packet.find("sides");
  const json::Value* first = sides != nullptr && sides->as_array() != nullptr && !sides->as_array()->empty()
                                 ? &sides->as_array()->front()
                                 : nullptr;
  const json::Value* workbook = first != nullptr ? first->find("workbook") : nullptr;
  if (workbook == nullptr) return fail(context_error("The native directed sample identity is missing."));
  const json::Value* project = workbook->find("project");
  if (project == nullptr) return fail(context_error("The originating native project identity is missing."));
  const auto nonblank = [&](std::string_view key) -> const std::string* {
    const json::Value* value = project->find(key);
    const std::string* text = value != nullptr ? value->as_text() : nullptr;
    return text != nullptr && !text::is_blank(*text) ? text : nullptr;
  };
  const std::string* client = nonblank("entityName");
  if (client == nullptr) return fail(context_error("The originating client identity is missing."));
  const std::string* year_end = nonblank("financialYearEnd");
  if (year_end == nullptr) return fail(context_error("The originating reporting year is missing."));

  LEDVIK_TRY(HeldEngagement held, hold_engagement(root, *client, *year_end, limits, false));
  const srv::EngagementView view = srv::engagement_view(held.engagement);
  // The paper is named as the file will be: " ppe " is the PPE paper here too.
  const std::string_view destination = text::trim_white_space(transfer.destination);
  auto groups = core::check_expense_groups_packet(packet);
  const bool grouped = groups && groups->has_value();
  auto runs = grouped ? srv::verify_expense_group_packet(view, packet, destination, **groups)
                      : srv::verify_sample_packet(view, packet, destination, &found);
  if (!runs) return fail(std::move(runs).error());
  if (!groups) return fail(context_error(std::move(groups).error()));
  const std::span<const std::uint8_t> bytes(transfer.workbook);
  LEDVIK_TRY_VOID(recoded(grouped ? srv::verify_expense_workbook_evidence(*runs, **groups, bytes, &opened)
                                  : srv::verify_sample_workbook_evidence(*runs, bytes, &opened)));

  const auto frozen = srv::first_frozen_trial_balance(*sides);
  if (!frozen) return ok();
  LEDVIK_TRY(srv::FrozenTrialBalanceEvidence evidence,
             srv::require_valid_reading_context(srv::decode_frozen_reading_context(*frozen)));
  const auto& reference = evidence.reading_reference;
  auto sample_folder = papers::engagement_folder(root, *client, *year_end);
  auto reading_folder = papers::engagement_folder(root, reference.client_name, reference.year_end);
  if (!sample_folder || !reading_folder) return fail(context_error("The frozen reading metadata is invalid or unsupported."));
  const auto bound = [&](const srv::EngagementView& reading_view, const fs::path& document) {
    const srv::BoundChecks checks{
        [&](const srv::EngagementAccountView& account, const sample_planning::project::FinalisedSelectionSnapshot& snapshot,
            const srv::FrozenTrialBalanceEvidence& frozen_evidence) {
          return srv::retained_reading_check(document, account, snapshot, frozen_evidence);
        }};
    return srv::verify_bound_sample(reading_view, packet, destination, checks, &found);
  };
  if (*reading_folder == *sample_folder) {
    if (auto same = papers::check_engagement_identity(root, reference.client_name, reference.year_end); !same) {
      return fail(context_error(std::move(same).error()));
    }
    LEDVIK_TRY(fs::path managed, srv::require_managed_engagement(held.document, held.engagement));
    (void)managed;
    LEDVIK_TRY(auto checked, bound(view, held.document));
    (void)checked;
    return ok();
  }
  // The reading belongs to another engagement: only that engagement is held while it is checked.
  papers::release_file_locks(held.locks);
  LEDVIK_TRY(HeldEngagement reading, hold_engagement(root, reference.client_name, reference.year_end, limits, true));
  LEDVIK_TRY(auto checked, bound(srv::engagement_view(reading.engagement), reading.document));
  (void)checked;
  return ok();
}

Result<std::string, CommandError> sample_packet_file(std::string_view destination) {
  const std::string_view trimmed = text::trim_white_space(destination);
  if (trimmed.empty()) return fail(coded_error(write_failed, "Choose which working paper this sample is for."));
  if (auto file = sample_planning::sample_transfer::sample_packet_file_name(trimmed)) return std::string(*file);
  return fail(write_error(
      "That sample cannot go to " + std::string(trimmed) +
      " yet. Choose the Revenue, Other income, Investment income, Operating gains, Finance cost, Cost of sales or "
      "Property, plant and equipment working paper, or Cash and bank."));
}

std::string text_member(const json::Value* value, std::string_view key) {
  const json::Value* member = value != nullptr ? value->find(key) : nullptr;
  const std::string* text = member != nullptr ? member->as_text() : nullptr;
  return text != nullptr ? std::string(text::trim_white_space(*text)) : std::string();
}

// The client and year end the packet's first side names.
Result<std::pair<std::string, std::string>, CommandError> packet_identity(const json::Value& packet) {
  const auto missing = [] {
    return coded_error("AUDIT_LEDVIK_SAMPLE_IDENTITY_MISSING",
                       "This sample has no client and year end, so it cannot go into a Ledvik folder.");
  };
  const json::Value* sides = packet.find("sides");
  if (sides == nullptr || sides->as_array() == nullptr || sides->as_array()->empty()) return fail(missing());
  const json::Value* workbook = sides->as_array()->front().find("workbook");
  if (workbook == nullptr) return fail(missing());
  const json::Value* project = workbook->is_object() ? workbook->find("project") : nullptr;
  const json::Value* source = project != nullptr ? project : workbook;
  std::string client = text_member(source, "entityName");
  if (client.empty() && (source->find("entityName") == nullptr || source->find("entityName")->as_text() == nullptr)) {
    client = text_member(workbook, "entityName");
  }
  std::string year_end = text_member(source, "financialYearEnd");
  if (client.empty() || year_end.empty()) return fail(missing());
  return std::pair{std::move(client), std::move(year_end)};
}

}  // namespace

SampleTransferParts sample_transfer_parts(std::string destination, std::vector<std::uint8_t> packet,
                                          std::vector<std::uint8_t> workbook) {
  struct Lists {
    std::vector<std::uint8_t> packet;
    std::vector<std::uint8_t> workbook;
  };
  auto lists = std::make_shared<const Lists>(Lists{std::move(packet), std::move(workbook)});
  const std::span<const std::uint8_t> packet_bytes(lists->packet);
  const std::span<const std::uint8_t> workbook_bytes(lists->workbook);
  return SampleTransferParts{std::move(destination), packet_bytes, workbook_bytes, std::move(lists)};
}

Result<SampleTransferParts, CommandError> read_sample_request(
    std::variant<std::vector<std::uint8_t>, std::string, FrameBytes> body) {
  if (auto* frame = std::get_if<FrameBytes>(&body)) return read_frame(frame->bytes, std::move(frame->frame));
  if (auto* frame = std::get_if<std::vector<std::uint8_t>>(&body)) return read_frame(std::move(*frame));
  auto value = json::read_strict_json_value(std::get<std::string>(body));
  if (value && value->is_array()) {
    auto bytes = byte_values(*value);
    if (!bytes) return fail(coded_error(transfer_invalid, "Invalid sample transfer bytes."));
    return read_frame(std::move(*bytes));
  }
  if (value && value->is_object()) return read_legacy_transfer(*value->as_object());
  return fail(coded_error(transfer_invalid, "Invalid legacy sample transfer."));
}

namespace {

// The writing stage, for the destination's packet file, on the packet as
// read from the transfer and what its one walk for evidence members found.
Result<std::string, CommandError> write_read_sample(const fs::path& root, const SampleTransferParts& transfer,
                                                    const std::string& packet_file, const json::Value& packet,
                                                    const core::EvidenceMembers& found,
                                                    const SampleSaveLimits& limits) {
  auto signed_population = import::check_signed_sample_packet(packet, found);
  if (!signed_population) return fail(write_error(std::move(signed_population).error()));
  auto groups = core::check_expense_groups_packet(packet);
  if (!groups) return fail(write_error(std::move(groups).error()));
  if (!signed_population->has_value() && !groups->has_value()) {
    const json::Value* schema = packet.find("schema");
    const std::string* tag = schema != nullptr ? schema->as_text() : nullptr;
    if (tag == nullptr || (*tag != "ledvik.auditSample.v1" && *tag != "ledvik.auditSample.v3-legacy-alignment")) {
      return fail(write_error("The sample JSON packet must use schema ledvik.auditSample.v1."));
    }
  }
  LEDVIK_TRY(auto identity, packet_identity(packet));
  const auto& [client, year_end] = identity;

  if (transfer.workbook.empty()) return fail(write_error("The sample Excel workbook is empty."));
  if (auto read_back = import::read_back_sample_workbook(transfer.workbook, packet, found); !read_back) {
    return fail(write_error(std::move(read_back).error()));
  }
  auto folder = papers::engagement_folder(root, client, year_end);
  if (!folder) return fail(write_error(std::move(folder).error()));
  auto locks = core::wait_for_document_lock(*folder, limits.lock_wait);
  if (!locks) return fail(write_error(std::move(locks).error()));
  if (auto same = papers::check_engagement_identity(root, client, year_end); !same) {
    return fail(write_error(std::move(same).error()));
  }
  const fs::path packet_path = *folder / packet_file;
  fs::path workbook_path = packet_path;
  workbook_path.replace_extension("xlsx");

  // The pair is published as the program kit publishes a pair: whatever an
  // earlier save that was killed left is finished first (the previous pair
  // put back), so the packet read below and the pair left behind are never
  // one old file beside one new; staged workbooks of saves whose process is
  // gone are removed.
  if (auto recovered = program_kit::recover_publication(workbook_path, packet_path); !recovered) {
    return fail(write_error("The saved sample could not be read before replacing it: " + recovered.error()));
  }
  core::remove_stale_staged_workbooks(workbook_path);
  // The workbook, then the packet's pretty text, are staged beside the check
  // of the packet they replace (writes and a pass over a text that share
  // nothing); a refused replacement gives the publication up and removes
  // the staged workbook again, and refuses first as it did before anything
  // was written. The writes stay on this thread, whose allocator holds what
  // the earlier steps gave back, so the pretty text's pieces take no fresh
  // memory. The packet was read strictly from its bytes: its pretty text is
  // made from the bytes themselves and staged a piece at a time as it is
  // made, never held whole.
  const fs::path staged = core::staged_workbook_path(workbook_path);
  const auto remove_staged = [&] {
    std::error_code ignored;
    fs::remove(staged, ignored);
  };
  Result<void> staged_write = ok();
  Result<void> replaceable = ok();
  std::optional<Result<program_kit::PairPublication>> publication;
  Result<void> written = ok();
  core::run_beside([&] { replaceable = import::check_sample_replacement(packet_path, packet); },
                   [&] {
                     staged_write = files::write_file_atomic(staged, as_text(transfer.workbook));
                     if (!staged_write) return;
                     publication.emplace(
                         program_kit::PairPublication::begin(workbook_path, packet_path, limits.publication_probe));
                     if (!*publication) return;
                     written = (*publication)->stage_packet_from([&](const files::PieceTaker& put) {
                       return json::write_checked_pretty_text(as_text(transfer.packet), put);
                     });
                   });
  if (!replaceable) {
    publication.reset();
    if (staged_write) remove_staged();
    return fail(write_error(std::move(replaceable).error()));
  }
  if (!staged_write) return fail(write_error(*core::sample_workbook_write_error(staged_write.error())));
  if (!*publication) {
    remove_staged();
    return fail(write_error(*core::sample_workbook_write_error(publication->error())));
  }
  if (!written) {
    remove_staged();
    return fail(write_error(std::move(written).error()));
  }
  auto swapped = (*publication)->stage_workbook_file(staged);
  if (swapped) swapped = (*publication)->finish();
  if (swapped) return packet_path.string();
  remove_staged();
  if (const std::optional<std::string>& restore = (*publication)->restore_failure()) {
    return fail(write_error("The sample Excel workbook could not be written (" + swapped.error() +
                            "), and the previous sample could not be put back (" + *restore + "). Check " +
                            packet_path.string() + " before opening the working paper."));
  }
  return fail(write_error("The sample Excel workbook could not be written, so nothing was saved: " + swapped.error()));
}

}  // namespace

Result<std::string, CommandError> write_sample_files(const fs::path& root, const SampleTransferParts& transfer,
                                                     const SampleSaveLimits& limits) {
  // The destination is judged before the packet is read.
  LEDVIK_TRY(const std::string packet_file, sample_packet_file(transfer.destination));
  auto read = srv::read_sample_packet_for_checks(as_text(transfer.packet));
  if (!read) return fail(write_error("The sample JSON packet could not be read: " + read.error()));
  return write_read_sample(root, transfer, packet_file, read->packet, read->found, limits);
}

Result<std::string, CommandError> save_sample_in_documents(const fs::path& documents, const SampleTransferParts& transfer,
                                                           const SampleSaveLimits& limits) {
  auto root = papers::resolve_papers_root(documents, {});
  if (!root) return fail(audit_error(folder_unavailable_code, std::move(root).error()));
  // The packet is read once, and walked once for legacy and signed members:
  // the proof against the engagement and the writing both take the value
  // read and what the walk found. The workbook is opened once, beside that
  // reading, for the proof's workbook checks.
  std::optional<srv::OpenedSampleWorkbook> opened;
  Result<srv::CheckedSamplePacket, std::string> read = fail(std::string());
  core::run_beside([&] { opened.emplace(sample_planning::selection_workbook::open_selection_workbook(transfer.workbook)); },
                   [&] { read = srv::read_sample_packet_for_checks(as_text(transfer.packet)); });
  if (!read) return fail(context_error("The sample JSON is invalid."));
  LEDVIK_TRY_VOID(verify_against_engagement(*root, transfer, read->packet, read->found, *opened, limits));
  opened.reset();
  LEDVIK_TRY(const std::string packet_file, sample_packet_file(transfer.destination));
  return write_read_sample(*root, transfer, packet_file, read->packet, read->found, limits);
}

namespace {

CommandAnswer save_audit_sample(const PlannerCommand& command, DecodedArguments& args) {
  std::variant<std::vector<std::uint8_t>, std::string, FrameBytes> body;
  if (auto* frame = std::get_if<FrameBytes>(&args.values.at(0))) {
    body = std::move(*frame);
  } else if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&args.values.at(0))) {
    body = std::move(*bytes);
  } else {
    body = std::get<std::string>(args.values.at(0));
  }
  LEDVIK_TRY(SampleTransferParts transfer, read_sample_request(std::move(body)));
  const auto documents = platform::documents_folder();
  if (!documents) return fail(coded_error(folder_unavailable_code, ledvik_folder_missing));
  auto saved = run_worker([&] { return save_sample_in_documents(*documents, transfer); });
  if (!saved) return worker_stopped_answer(command.worker, saved.error());
  if (!*saved) return fail(saved->error());
  json::Object result;
  result.emplace("path", json::Value(saved->value()));
  auto text = json::to_compact_text(json::Value(std::move(result)));
  if (!text) return fail(audit_error(write_failed, std::move(text).error()));
  return std::move(text).value();
}

}  // namespace

// ---- Exporting the selection workbook ----------------------------------------------------

namespace {

namespace project_ns = sample_planning::project;

CommandError export_error(std::string_view code, std::string message) { return audit_error(code, std::move(message)); }

bool is_forbidden_in_name(char32_t c) {
  switch (c) {
    case U'"': case U'*': case U'/': case U':': case U'<': case U'>': case U'?': case U'\\': case U'|':
      return true;
    default:
      return c < 32 || (c >= 127 && c <= 159);
  }
}

// The code points of valid UTF-8 text, each with its bytes.
std::vector<std::pair<char32_t, std::string_view>> code_points(std::string_view text) {
  std::vector<std::pair<char32_t, std::string_view>> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = text::utf8_sequence_length(text, i);
    if (length == 0) length = 1;
    const auto byte = static_cast<unsigned char>(text[i]);
    char32_t c = length == 1 ? byte : byte & (0xFFu >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    out.emplace_back(c, text.substr(i, length));
    i += length;
  }
  return out;
}

std::string trimmed_copy(std::string_view text) { return std::string(text::trim_white_space(text)); }

records::UtcInstant utc_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  return records::UtcInstant{seconds.count(), static_cast<std::uint32_t>(nanos.count())};
}

// `side` beside `here` (core::run_beside), what `side` throws caught and
// handed back, for the caller to throw again where the work done one after
// the other would have thrown it, or to drop where that work stopped first.
template <class Side, class Here>
std::exception_ptr run_beside_keeping(Side&& side, Here&& here) {
  std::exception_ptr thrown;
  core::run_beside(
      [&] {
        try {
          side();
        } catch (...) {
          thrown = std::current_exception();
        }
      },
      here);
  return thrown;
}

constexpr std::string_view export_requires_finalised = "Finalise a selection before exporting its working paper.";

// The packet as it will be written beside the workbook, its schema checked
// before the workbook is created.
Result<void, CommandError> check_packet_schema(const json::Value& packet) {
  const json::Value* schema = packet.is_object() ? packet.find("schema") : nullptr;
  if (schema == nullptr || schema->as_text() == nullptr || *schema->as_text() != "ledvik.auditSample.v1") {
    return fail(coded_error("AUDIT_EXPORT_JSON_SCHEMA_INVALID", "The sample JSON packet must use schema ledvik.auditSample.v1."));
  }
  return ok();
}

// A packet the checks proved, without its value: the bound snapshots whose
// readings the dialog's wait may change, and the verdict on its schema,
// given where the command checks it after the dialog.
struct ProvedExportPacket {
  srv::VerifiedExportPacket verified;  // its `packet` let go
  Result<void, CommandError> schema;
};

// The checks that follow the project's validation, on a project that passed
// it (see export_checks).
Result<void, CommandError> checks_of_valid_project(const project_ns::AuditProject& project,
                                                   std::span<const std::uint8_t> workbook, std::string_view actor,
                                                   const std::span<const std::uint8_t>* packet,
                                                   std::optional<ProvedExportPacket>& read) {
  if (project.status != project_ns::ProjectStatus::Finalised || project.finalised_snapshots.empty()) {
    return fail(coded_error("AUDIT_EXPORT_REQUIRES_FINALISED_SELECTION", export_requires_finalised));
  }
  if (text::is_blank(actor)) return fail(coded_error("AUDIT_EXPORT_ACTOR_REQUIRED", "A nonblank export actor is required."));
  LEDVIK_TRY(std::vector<std::string> ids, srv::intended_export_snapshot_ids(project));
  const auto missing = [] {
    return coded_error("AUDIT_EXPORT_SELECTION_EVIDENCE_INVALID", "The intended frozen snapshot is missing.");
  };
  for (const auto& id : ids) {
    const auto* snapshot = srv::find_snapshot_by_id(project.finalised_snapshots, id);
    if (snapshot == nullptr) return fail(missing());
    const auto& rows = snapshot->accepted_import.import.rows.get();
    LEDVIK_TRY_VOID(srv::check_qualified_amount_evidence(rows));
    const bool qualified = std::any_of(rows.begin(), rows.end(), [](const auto& row) {
      return row.normalized.source_amount_basis.has_value();
    });
    if (qualified && packet == nullptr) {
      return fail(coded_error("AUDIT_QUALIFIED_BASIS_PACKET_INCOMPLETE",
                              "This frozen run's companion JSON must keep the selected amount basis and the raw source "
                              "cells. The export will not drop them."));
    }
  }
  LEDVIK_TRY(auto evidence, srv::intended_selection_evidence(project));
  LEDVIK_TRY(const auto book, sample_planning::selection_workbook::open_selection_workbook(workbook));
  LEDVIK_TRY_VOID(
      sample_planning::selection_workbook::verify_selection_workbook(book, workbook, srv::export_expectation(evidence)));
  for (const auto& id : ids) {
    const auto* snapshot = srv::find_snapshot_by_id(project.finalised_snapshots, id);
    if (snapshot == nullptr) return fail(missing());
    LEDVIK_TRY_VOID(sample_planning::selection_workbook::verify_source_amount_basis_sheet(
        snapshot->accepted_import.import.rows.get(), book));
  }
  if (packet != nullptr) {
    LEDVIK_TRY(srv::VerifiedExportPacket verified, srv::verify_export_packet_of_valid_project(project, as_text(*packet)));
    // What the rest of the command needs of the packet's value is kept, and
    // the value let go here rather than held through the dialog's wait.
    Result<void, CommandError> schema = check_packet_schema(verified.packet);
    verified.packet = json::Value();
    read.emplace(ProvedExportPacket{std::move(verified), std::move(schema)});
  }
  return ok();
}

// The checks run before the dialog, each fact proved once: the project's
// validation also stands for the packet check's own, and the workbook is
// opened once for both of its checks. The packet's bytes are read once, into
// `read` (the value written beside the workbook, with what of it the dialog's
// wait can change).
// The validation, the longest of them, runs beside the others, which only
// read the project: their verdict counts only once it passed, so the command
// refuses with the first check that fails in that order, as one after
// another would.
Result<void, CommandError> export_checks(const project_ns::AuditProject& project,
                                         std::span<const std::uint8_t> workbook, std::string_view actor,
                                         const std::span<const std::uint8_t>* packet,
                                         std::optional<ProvedExportPacket>& read) {
  std::vector<sample_planning::ValidationIssue> issues;
  std::optional<Result<void, CommandError>> rest;
  const std::exception_ptr thrown =
      run_beside_keeping([&] { rest.emplace(checks_of_valid_project(project, workbook, actor, packet, read)); },
                         [&] { issues = project_ns::validate_project_document(project); });
  if (!issues.empty()) {
    read.reset();
    return fail(command_error_from_issues(std::move(issues)));
  }
  if (thrown) std::rethrow_exception(thrown);
  return std::move(*rest);
}

// An error whose one issue names the project's history (or `field`).
CommandError history_error(std::string_view code, std::string_view message, std::string_view field = "history") {
  return CommandError(std::string(code), std::string(message),
                      {field_issue(std::string(code), std::string(message), std::string(field))});
}

Result<void, CommandError> record_export_history(project_ns::AuditProject& project, std::string_view actor,
                                                 std::string_view file_name, std::string_view fingerprint,
                                                 records::UtcInstant at) {
  if (project.status != project_ns::ProjectStatus::Finalised || project.finalised_snapshots.empty()) {
    return fail(history_error("AUDIT_EXPORT_REQUIRES_FINALISED_SELECTION", export_requires_finalised, "status"));
  }
  const auto required = [](std::string_view value, std::string_view label) -> Result<std::string, CommandError> {
    if (text::is_blank(value)) {
      return fail(history_error("AUDIT_REQUIRED_VALUE_MISSING", "A nonblank " + std::string(label) + " is required."));
    }
    return trimmed_copy(value);
  };
  LEDVIK_TRY(std::string who, required(actor, "export actor"));
  LEDVIK_TRY(std::string name, required(file_name, "export filename"));
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
    return fail(history_error("AUDIT_EXPORT_FILENAME_INVALID",
                              "Export history records a filename only, never a confidential absolute path."));
  }
  if (!sample_planning::is_lower_sha256_hex(fingerprint)) {
    return fail(history_error("AUDIT_EXPORT_FINGERPRINT_INVALID",
                              "Export history requires the lowercase SHA-256 fingerprint of the written workbook."));
  }
  const std::string note = "Finalised working paper '" + name + "' generated with SHA-256 " + std::string(fingerprint) + ".";
  auto appended = project_ns::append_history_event(project, project_ns::HistoryEventKind::ExportGenerated, who, at, note,
                                                   std::nullopt, project.finalised_snapshots.back().sample_run.run_id);
  if (!appended) return fail(issue_error(std::move(appended).error()));
  return ok();
}

Result<std::optional<fs::path>, CommandError> native_export_dialog(const std::string& proposed_name) {
  platform::SaveDialogOptions options;
  options.title = "Export Sample Planner working paper";
  options.filters = {{"Excel working paper", {"xlsx"}}};
  auto start = resolve_documents_client_root();
  if (!start) return fail(std::move(start).error());
  options.default_path = *start / proposed_name;
  auto chosen = platform::save_dialog(options);
  if (!chosen) return fail(coded_error("AUDIT_EXPORT_PATH_INVALID", "The selected export path is invalid."));
  return std::move(chosen).value();
}

CommandAnswer export_audit_selection(DecodedArguments& args) {
  const auto packet = args.bytes(4);
  return text_answer(export_selection_workbook(args.take<project_ns::AuditProject>(0), *args.bytes(1), args.text(2),
                                               args.text(3), packet, native_export_dialog));
}

}  // namespace

std::string export_default_file_name(std::string_view suggested, std::string_view fallback, std::string_view extension) {
  std::string spaced;
  for (const auto& [c, bytes] : code_points(suggested)) {
    if (is_forbidden_in_name(c)) {
      spaced.push_back(' ');
    } else {
      spaced.append(bytes);
    }
  }
  std::string collapsed;
  for (const auto& [c, bytes] : code_points(spaced)) {
    const bool space = text::is_blank(bytes);
    if (space) {
      if (!collapsed.empty() && collapsed.back() != ' ') collapsed.push_back(' ');
    } else {
      collapsed.append(bytes);
    }
  }
  std::string stem = trimmed_copy(collapsed);
  for (std::string_view ending : {".xlsx", ".XLSX"}) {
    if (stem.size() >= ending.size() && stem.compare(stem.size() - ending.size(), ending.size(), ending) == 0) {
      stem = trimmed_copy(std::string_view(stem).substr(0, stem.size() - ending.size()));
      break;
    }
  }
  if (stem.empty()) stem = std::string(fallback);
  std::string cut;
  std::size_t count = 0;
  for (const auto& [c, bytes] : code_points(stem)) {
    if (count++ == 150) break;
    cut.append(bytes);
  }
  return cut + "." + std::string(extension);
}

Result<fs::path, CommandError> check_export_destination(std::string_view path) {
  LEDVIK_TRY_VOID(project_ns::require_absolute_local_path(path, "EXPORT"));
  const fs::path given(path);
  const std::string name = given.filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) {
    return fail(coded_error("AUDIT_EXPORT_FILE_NAME_INVALID", "The export requires a valid local filename."));
  }
  std::string lowered = name;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (lowered.size() < 5 || !lowered.ends_with(".xlsx")) {
    return fail(coded_error("AUDIT_EXPORT_FILE_TYPE_INVALID", "Sample Planner working papers must use the .xlsx extension."));
  }
  if (!given.has_parent_path() || given.parent_path() == given) {
    return fail(coded_error("AUDIT_EXPORT_PARENT_MISSING", "The export path must have a parent folder."));
  }
  std::error_code error;
  const fs::path parent = fs::canonical(given.parent_path(), error);
  if (error) {
    return fail(export_error("AUDIT_EXPORT_PARENT_UNAVAILABLE", "The selected export folder is unavailable: " + error.message()));
  }
  const fs::path destination = parent / name;
  const fs::file_status status = fs::symlink_status(destination, error);
  if (status.type() == fs::file_type::not_found) return destination;
  if (error) {
    return fail(export_error("AUDIT_EXPORT_METADATA_FAILED", "The export destination cannot be inspected: " + error.message()));
  }
  if (status.type() == fs::file_type::symlink) {
    return fail(coded_error("AUDIT_EXPORT_SYMLINK_REJECTED", "The export cannot replace a symbolic link."));
  }
  if (status.type() == fs::file_type::directory) {
    return fail(coded_error("AUDIT_EXPORT_NOT_REGULAR_FILE", "The selected export destination is not a regular file."));
  }
  return fail(coded_error("AUDIT_EXPORT_DESTINATION_EXISTS",
                          "Sample Planner exports create new files only; choose a destination that does not already exist."));
}

Result<void, CommandError> write_new_export_file(const fs::path& destination, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int opened = errno;
    if (opened == EEXIST) {
      return fail(coded_error("AUDIT_EXPORT_DESTINATION_EXISTS",
                              "Sample Planner exports create new files only; choose a destination that does not already exist."));
    }
    return fail(export_error("AUDIT_EXPORT_WRITE_FAILED",
                             "Cannot create the Sample Planner export: " + std::generic_category().message(opened)));
  }
  std::size_t done = 0;
  int failure = 0;
  while (done < bytes.size() && failure == 0) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      failure = wrote < 0 ? errno : EIO;
    }
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  ::close(fd);
  if (failure != 0) {
    ::unlink(destination.c_str());
    return fail(export_error("AUDIT_EXPORT_WRITE_FAILED",
                             "Cannot write the Sample Planner export safely: " + std::generic_category().message(failure)));
  }
  return ok();
}

namespace {

// The workbook written new at `destination` and, for a packet, its pretty
// text beside it as a .json file; the folder synced after both. The packet
// was read strictly from these bytes by the checks: its pretty text is made
// from the bytes themselves while the workbook is written, each piece
// written into the .json file's temporary file as it is made (the text is
// never held whole). The .json file replaces what had its name only once
// the workbook is written: a workbook that fails leaves it untouched.
Result<void, CommandError> write_export_files(const fs::path& destination, std::span<const std::uint8_t> workbook,
                                              const std::span<const std::uint8_t>* packet) {
  fs::path beside = destination;
  beside.replace_extension("json");
  std::optional<files::AtomicFileWriter> packet_file;
  Result<void> packet_written = ok();
  Result<void, CommandError> wrote = ok();
  const std::exception_ptr thrown = run_beside_keeping(
      [&] {
        if (packet == nullptr) return;
        auto opened = files::AtomicFileWriter::open(beside);
        if (!opened) {
          packet_written = fail(std::move(opened).error());
          return;
        }
        packet_written = opened->write_from([&](const files::PieceTaker& put) {
          return json::write_checked_pretty_text(as_text(*packet), put);
        });
        if (packet_written) packet_file.emplace(std::move(*opened));
      },
      [&] { wrote = write_new_export_file(destination, workbook); });
  LEDVIK_TRY_VOID(std::move(wrote));
  if (thrown) std::rethrow_exception(thrown);
  if (packet != nullptr) {
    if (packet_written) packet_written = std::move(*packet_file).commit();
    if (!packet_written) {
      return fail(export_error("AUDIT_EXPORT_JSON_WRITE_FAILED",
                               "The JSON packet beside the workbook could not be written: " + packet_written.error()));
    }
  }
  (void)program_kit::sync_folder(destination.parent_path());
  return ok();
}

// The answer of an export whose files stand at `destination`: the history
// event of the file written, then {path, workspace}.
Result<std::string, CommandError> export_reply(project_ns::AuditProject project, std::span<const std::uint8_t> workbook,
                                               std::string_view actor, const fs::path& destination,
                                               records::UtcInstant exported_at) {
  const std::string file_name = destination.filename().string();
  if (!text::is_valid_utf8(file_name)) {
    return fail(coded_error("AUDIT_EXPORT_FILE_NAME_INVALID", "The written export has no valid local filename."));
  }
  auto fingerprint = core::source_sha256_hex(as_text(workbook));
  if (!fingerprint) return fail(export_error("AUDIT_EXPORT_FINGERPRINT_INVALID", std::move(fingerprint).error()));
  LEDVIK_TRY_VOID(record_export_history(project, actor, file_name, *fingerprint, exported_at));

  auto workspace = write_project_reply(project_ns::project_response(std::move(project)));
  if (!workspace) return fail(audit_error(project_error_code, std::move(workspace).error().message));
  auto path_text = json::to_compact_text(json::Value(destination.string()));
  if (!path_text) return fail(audit_error(project_error_code, std::move(path_text).error()));
  return "{\"path\":" + *path_text + ",\"workspace\":" + *workspace + "}";
}

}  // namespace

Result<std::string, CommandError> export_selection_workbook(project_ns::AuditProject project,
                                                            std::span<const std::uint8_t> workbook,
                                                            std::string_view suggested_name, std::string_view actor,
                                                            const std::vector<std::uint8_t>* packet,
                                                            const ExportDialog& dialog) {
  return export_selection_workbook(
      std::move(project), workbook, suggested_name, actor,
      packet != nullptr ? std::optional(std::span<const std::uint8_t>(*packet)) : std::nullopt, dialog);
}

Result<std::string, CommandError> export_selection_workbook(project_ns::AuditProject project,
                                                            std::span<const std::uint8_t> workbook,
                                                            std::string_view suggested_name, std::string_view actor,
                                                            std::optional<std::span<const std::uint8_t>> packet_bytes,
                                                            const ExportDialog& dialog) {
  const std::span<const std::uint8_t>* packet = packet_bytes ? &*packet_bytes : nullptr;
  // The project, workbook and packet are held unchanged for the whole
  // command: what the checks, the history event and the reply prove of them
  // (digests, sound populations, previews, the workbook's and the packet's
  // agreement with the project) is proved once. What the dialog's wait can
  // change (the accepted and retained readings) is proved again.
  const project_ns::KeptDigestScope kept;
  std::optional<ProvedExportPacket> read;
  LEDVIK_TRY_VOID(export_checks(project, workbook, actor, packet, read));
  const std::string proposed = export_default_file_name(suggested_name, export_fallback_stem, "xlsx");
  LEDVIK_TRY(std::optional<fs::path> chosen, dialog(proposed));
  if (!chosen) return std::string("null");
  const records::UtcInstant exported_at = utc_now();

  // Every check holds again before anything is written, with the same
  // errors: the checks of the unchanged arguments alone hold as they did, so
  // only the readings behind the packet's bound sides are proved again.
  if (read) LEDVIK_TRY_VOID(srv::verify_export_packet_readings_again(project, read->verified));
  LEDVIK_TRY(fs::path destination, check_export_destination(chosen->native()));
  if (read) LEDVIK_TRY_VOID(std::move(read->schema));
  const bool with_packet = read.has_value();
  read.reset();

  // The reply (the history event of the file written, then the project's
  // answer) is made from the project and the chosen name alone, beside the
  // writing; it counts only once every file is written, so a failed write
  // refuses as it would have before the reply was begun.
  std::optional<Result<std::string, CommandError>> reply;
  Result<void, CommandError> wrote = ok();
  const std::exception_ptr reply_thrown = run_beside_keeping(
      [&] { reply.emplace(export_reply(std::move(project), workbook, actor, destination, exported_at)); },
      [&] { wrote = write_export_files(destination, workbook, with_packet ? packet : nullptr); });
  LEDVIK_TRY_VOID(std::move(wrote));
  if (reply_thrown) std::rethrow_exception(reply_thrown);
  return std::move(*reply);
}

Result<std::string, CommandError> launch_working_paper(std::string_view destination, std::string_view client_name,
                                                       std::string_view year_end,
                                                       const Result<fs::path>& own_folder) {
  auto kind = wp::working_paper_kind(destination);
  if (!kind) return fail(coded_error("AUDIT_WORKING_PAPER_DESTINATION_UNSUPPORTED", kind.error()));
  const auto documents = platform::documents_folder();
  if (!documents) return fail(coded_error(folder_unavailable_code, ledvik_folder_missing));
  auto root = papers::resolve_papers_root(*documents, {});
  if (!root) return fail(audit_error(folder_unavailable_code, std::move(root).error()));
  if (!own_folder || own_folder->empty()) {
    return fail(launch_error("The Sample Planner application folder could not be found."));
  }
  if (auto checked = wp::check_saved_engagement(*root, client_name, year_end); !checked) {
    return fail(launch_error(std::move(checked).error()));
  }
  const auto environment = wp::working_paper_launch_environment(*root, client_name, year_end, *kind);
  LEDVIK_TRY(fs::path program, installed_program(*own_folder));

  auto folder = papers::engagement_folder(*root, client_name, year_end);
  if (!folder) return fail(launch_error(std::move(folder).error()));
  // Checked before the locks too, so that no lock file is made for an
  // engagement that is not there.
  if (auto checked = wp::check_saved_engagement(*root, client_name, year_end); !checked) {
    return fail(launch_error(std::move(checked).error()));
  }
  auto locks = papers::open_engagement_locks(*folder);
  if (!locks) return fail(launch_error(std::move(locks).error()));
  if (auto checked = wp::check_saved_engagement(*root, client_name, year_end); !checked) {
    return fail(launch_error(std::move(checked).error()));
  }
  // The working paper reads the sample pair this program handed off: a save
  // of it that was killed is finished first, so the paper never opens a new
  // packet beside an old workbook. A pair that cannot be settled now is
  // settled by the next save or opening.
  if (auto packet_file = sample_planning::sample_transfer::sample_packet_file_name(destination)) {
    const fs::path packet_path = *folder / std::string(*packet_file);
    fs::path workbook_path = packet_path;
    workbook_path.replace_extension("xlsx");
    (void)program_kit::recover_publication(workbook_path, packet_path);
  }

  platform::ChildSpec spec;
  spec.program = program.string();
  spec.extra_environment.assign(environment.begin(), environment.end());
  // Started on its own and reparented at once: nothing here waits for it,
  // and the held locks' descriptors are close-on-exec, so it never inherits them.
  if (auto started = platform::start_detached(spec); !started) {
    return fail(launch_error("The working-paper application could not be opened: " + started.error()));
  }
  papers::release_file_locks(*locks);
  return std::string("launched");
}

std::optional<CommandAnswer> run_handoff_command(const PlannerCommand& command, DecodedArguments& args) {
  if (command.name == "open_sample_working_paper") return open_sample_working_paper(command, args);
  if (command.name == "save_audit_sample_to_ledvik_folder") return save_audit_sample(command, args);
  if (command.name == "export_audit_selection_workbook") return export_audit_selection(args);
  return std::nullopt;
}

}  // namespace ledvik::sample_planner
