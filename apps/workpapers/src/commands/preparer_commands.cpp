#include "commands/preparer_commands.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "commands/argument_records.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"
#include "lib/command_failures.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;
using program_kit::CommandError;

// Initials and a name; a larger file is not one a preparer was saved in.
constexpr std::uint64_t preparer_file_limit = 1024 * 1024;

fs::path preparer_path(const fs::path& papers_root) { return papers_root / papers::preparer_file_name; }
fs::path beside(const fs::path& path, std::string_view suffix) { return fs::path(path.string() + std::string(suffix)); }

Result<papers::HeldLocks, CommandError> take_preparer_locks(const fs::path& papers_root) {
  auto held = papers::lock_papers_root_store(papers_root);
  if (!held) return fail(program_kit::preparer_write_failed());
  auto own = papers::acquire_document_lock(preparer_path(papers_root), platform::LockMode::Exclusive);
  if (!own) return fail(program_kit::preparer_write_failed());
  held->add(std::move(own).value());
  return std::move(held).value();
}

void move_aside(const fs::path& path) {
  std::error_code ignored;
  fs::rename(path, beside(path, ".corrupt"), ignored);
}

void reject_preparer(const platform::CommandCall& call, const CommandError& error) {
  call.responder.reject(program_kit::code_message_json(error));
}

}  // namespace

Result<papers::Preparer> parse_preparer(std::string_view bytes) {
  return records::read_record_from_text<papers::Preparer>(bytes);
}

Result<void, CommandError> save_preparer(const fs::path& papers_root, const papers::Preparer& preparer) {
  std::error_code error;
  fs::create_directories(papers_root, error);
  if (error) return fail(program_kit::preparer_write_failed());
  LEDVIK_TRY(papers::HeldLocks locks, take_preparer_locks(papers_root));
  auto text = records::to_pretty_text(preparer);  // initials, then fullName
  if (!text) return fail(program_kit::preparer_write_failed());
  const fs::path file = preparer_path(papers_root);
  if (auto bytes = read_file_capped(file, preparer_file_limit)) {
    if (parse_preparer(*bytes)) {
      if (!files::write_file_atomic(beside(file, ".bak"), *bytes)) return fail(program_kit::preparer_write_failed());
    } else {
      move_aside(file);
    }
  }
  if (!files::write_file_atomic(file, *text)) return fail(program_kit::preparer_write_failed());
  return ok();
}

Result<std::optional<papers::Preparer>, CommandError> load_preparer(const fs::path& papers_root) {
  LEDVIK_TRY(papers::HeldLocks locks, take_preparer_locks(papers_root));
  const fs::path file = preparer_path(papers_root);
  auto bytes = read_file_capped(file, preparer_file_limit);
  if (!bytes) return std::optional<papers::Preparer>();
  auto preparer = parse_preparer(*bytes);
  if (!preparer) {
    move_aside(file);
    return fail(program_kit::preparer_decode_failed());
  }
  return std::optional<papers::Preparer>(std::move(preparer).value());
}

bool run_preparer_command(std::string_view name, const platform::CommandCall& call) {
  if (name == "save_preparer") {
    auto args = program_kit::read_arguments<SavePreparerArguments>(call);
    if (!args) return call.responder.reject_text(args.error().text), true;
    auto preparer = records::read_record<papers::Preparer>(args->preparer);
    if (!preparer) {
      call.responder.reject_text(program_kit::invalid_argument_text(call.name, "preparer", preparer.error()));
      return true;
    }
    auto root = require_papers_root();
    if (!root) return reject_preparer(call, root.error()), true;
    auto saved = program_kit::on_blocking_pool<void>([&] { return save_preparer(*root, *preparer); },
                                                     background_worker_failed());
    if (!saved) return reject_preparer(call, saved.error()), true;
    call.responder.resolve("null");
    return true;
  }
  if (name == "load_preparer") {
    auto root = require_papers_root();
    if (!root) return reject_preparer(call, root.error()), true;
    auto loaded = program_kit::on_blocking_pool<std::optional<papers::Preparer>>(
        [&] { return load_preparer(*root); }, background_worker_failed());
    if (!loaded) return reject_preparer(call, loaded.error()), true;
    if (!*loaded) return call.responder.resolve("null"), true;
    auto text = records::to_compact_text(**loaded);
    if (!text) return reject_preparer(call, background_worker_failed()), true;
    call.responder.resolve(std::move(text).value());
    return true;
  }
  return false;
}

}  // namespace ledvik::workpapers
