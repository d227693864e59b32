/*
 * Answers the disclosure commands by reading arguments, finding the folders, doing the file work
 * on the blocking pool and replying through the call's responder. Paper commands meet in
 * run_in_frame, which takes the local checklist's bytes once and hands a change function to
 * change_disclosure_paper; that loads the paper under its locks, applies the change and saves only
 * when the change asks for it. Install and roll-back work on a pointer record instead, holding the
 * current and previous checklist hashes, and take turns on a single mutex. Names not handled here
 * pass on to run_disclosure_answer_command.
 */
#include "tool_commands/disclosure_commands.hpp"

#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "commands/argument_records.hpp"
#include "disclosure/local_checklist.hpp"
#include "disclosure/paper_load.hpp"
#include "gl_analyser/installed_pointer/installed_pointer.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "lib/command_failures.hpp"
#include "paper/paper_files.hpp"
#include "tool_commands/disclosure_answers.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;
using disclosure::ChecklistView;
using platform::CommandCall;

namespace {

// One lock per engagement folder, so that overlapping commands on one paper
// each see the change saved before them.
std::shared_ptr<std::mutex> engagement_lock(const fs::path& folder) {
  // The guard covers the map lookup alone, so work on one engagement does not hold up another.
  // Entries are never removed: dropping one while a command held its mutex would let the next
  // command make a second mutex for the same folder.
  static std::mutex guard;
  static std::map<std::string, std::shared_ptr<std::mutex>> locks;
  const std::lock_guard<std::mutex> hold(guard);
  // Normalising works on the text of the path: "papers/./a" and "papers/a" share one lock, but a
  // route through a symbolic link gets its own key.
  std::shared_ptr<std::mutex>& lock = locks[folder.lexically_normal().string()];
  if (!lock) lock = std::make_shared<std::mutex>();
  return lock;
}

// The checklist pointer is read and written by install and roll-back one at a time.
std::mutex& pointer_lock() {
  static std::mutex lock;
  return lock;
}

// The view borrows the caller's string, which must outlive it. An absent checklist stays absent
// rather than turning into an empty one.
std::optional<std::string_view> as_view(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  return std::string_view(*bytes);
}

// Runs `work` on the blocking pool; a worker that throws or is dropped
// answers the runtime's description of the failed task.
template <class T, class Work>
Result<T> on_pool(std::string_view command, Work work) {
  // T appears only in the return type, so callers have to name it. std::future_error is itself a
  // std::exception, so its handler must come first or a dropped task would be reported as a panic.
  try {
    return platform::run_blocking(std::move(work));
  } catch (const std::future_error&) {
    return fail("task " + std::string(command) + " was cancelled");
  } catch (const std::exception& error) {
    return fail("task " + std::string(command) + " panicked: " + error.what());
  } catch (...) {
    return fail("task " + std::string(command) + " panicked");
  }
}

// resolve is given JSON text, so a success message is quoted and escaped here, while a failure
// goes to reject_text as plain words.
void reply_string(const CommandCall& call, const Result<std::string>& message) {
  if (!message) return void(call.responder.reject_text(message.error()));
  std::string text;
  json::append_quoted_text(text, *message);
  call.responder.resolve(std::move(text));
}

void preview_command(const CommandCall& call) {
  auto args = program_kit::read_arguments<DisclosurePreviewLibraryArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  // The lambda carries its own copy of the bytes. No data folder is looked up and no lock taken,
  // so a preview works before anything has been installed.
  auto preview = on_pool<std::string>(call.name, [bytes = std::string(args->bytes.begin(), args->bytes.end())]()
                                                     -> Result<std::string> {
    LEDVIK_TRY(disclosure::ChecklistPreview checked, disclosure::preview_disclosure_checklist(bytes));
    return records::to_compact_text(checked);
  });
  if (!preview) return void(call.responder.reject_text(preview.error()));
  call.responder.resolve(std::move(preview).value());
}

void install_command(const CommandCall& call) {
  auto args = program_kit::read_arguments<DisclosureInstallLibraryArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto base = program_data_folder();
  if (!base) return void(call.responder.reject_text(base.error().message));
  // Capturing by reference holds because on_pool hands back the work's result, not a future, while
  // args and base are still in scope.
  reply_string(call, on_pool<std::string>(call.name, [&] {
                 return install_disclosure_checklist(*base, std::string(args->bytes.begin(), args->bytes.end()),
                                                     args->sha256);
               }));
}

void rollback_command(const CommandCall& call) {
  auto base = program_data_folder();
  if (!base) return void(call.responder.reject_text(base.error().message));
  reply_string(call, on_pool<std::string>(call.name, [&] { return rollback_disclosure_checklist(*base); }));
}

// The frame from the data folder on, the arguments and papers root in hand.
void run_in_frame(const CommandCall& call, const ClientYearArguments& args, const fs::path& root,
                  const DisclosureChange& change) {
  auto base = program_data_folder();
  if (!base) return void(call.responder.reject_text(base.error().message));
  // Read once, before the engagement's lock is taken: an install that finishes while this command
  // waits its turn does not alter the checklist it uses.
  const std::optional<std::string> local = disclosure_library_pointer(*base);
  auto reply = on_pool<std::string>(call.name, [&]() -> Result<std::string> {
    LEDVIK_TRY(ChecklistView view, change_disclosure_paper(root, local, args.client_name, args.year_end, change));
    return records::to_compact_text(view);
  });
  if (!reply) return void(call.responder.reject_text(reply.error()));
  call.responder.resolve(std::move(reply).value());
}

}  // namespace

// The folder comes from the names inside the paper, whereas the caller's locks were taken for the
// names in the command. A change must therefore leave client_name and year_end alone, or the save
// would land in a folder that is not locked.
Result<ChecklistView> save_paper_and_view(const fs::path& papers_root, const disclosure::Paper& paper,
                                          const std::optional<std::string_view>& local_checklist) {
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(papers_root, paper.client_name, paper.year_end));
  LEDVIK_TRY_VOID(disclosure::save_disclosure_paper(folder, paper));
  return disclosure::build_checklist_view(papers_root, paper, local_checklist);
}

Result<ChecklistView> change_disclosure_paper(const fs::path& papers_root,
                                              const std::optional<std::string>& local_checklist,
                                              std::string_view client_name, std::string_view year_end,
                                              const DisclosureChange& change) {
  LEDVIK_TRY(fs::path folder, papers::engagement_folder(papers_root, client_name, year_end));
  // Order matters: the mutex first, then the engagement's own locks, then the load. Loading any
  // earlier could pick up a paper that another command is about to replace, and saving it would
  // undo that command's change.
  const std::shared_ptr<std::mutex> lock = engagement_lock(folder);
  const std::lock_guard<std::mutex> hold(*lock);
  // Only a stored engagement has a paper: one with no folder (or a link in
  // its place) is refused before any lock file, folder or paper is made.
  auto locks = papers::open_existing_engagement_locks(folder);
  if (!locks && locks.error() == papers::engagement_unavailable_message) return fail(no_saved_paper_error().message);
  if (!locks) return fail(std::move(locks).error());
  // Named so that it lives until the return, through the save and the building of the view. Being
  // declared after the mutex guard, it is destroyed first.
  const papers::HeldLocks held = std::move(locks).value();
  LEDVIK_TRY(disclosure::Paper paper, disclosure::load_disclosure_paper(papers_root, client_name, year_end));
  std::optional<std::string_view> local = as_view(local_checklist);
  // Held for the command, its own bytes are found again without comparing
  // them. One that cannot be read is left to the change and the view to report.
  const auto in_use = disclosure::checklist_in_use(local);
  // From here local points into in_use, which must stay alive until the view is built. With no
  // local checklist it stays empty, even though in_use may hold one to work with.
  if (local && in_use) local = std::string_view((*in_use)->bytes);
  LEDVIK_TRY(bool save, change(paper, local));
  if (!save) return disclosure::build_checklist_view(papers_root, paper, local);
  return save_paper_and_view(papers_root, paper, local);
}

Result<bool> open_paper(disclosure::Paper&, const std::optional<std::string_view>&) { return false; }

DisclosureChange adopt_engagement_framework(const fs::path& papers_root) {
  // The root is captured by value because the returned function runs after this call has ended.
  // The engagement record is read when the change runs, so under the engagement's locks.
  return [papers_root](disclosure::Paper& paper, const std::optional<std::string_view>& local) -> Result<bool> {
    const std::optional<ReportingFramework> framework =
        disclosure::engagement_framework(papers_root, paper.client_name, paper.year_end);
    if (!framework) return false;
    paper.framework = *framework;
    // Both sign-offs go even when the framework turns out to be the one the paper already had.
    paper.preparer_signed_at.reset();
    paper.reviewer_signed_at.reset();
    // Only the other framework's choices are cleared: adopting IFRS again keeps a chosen
    // presentation standard, while moving to the SME standard drops it.
    if (*framework == ReportingFramework::Ifrs) {
      paper.sme_edition.reset();
      paper.early_adoption = false;
    } else {
      paper.presentation.reset();
      paper.presentation_early = false;
    }
    // A checklist that cannot be read keeps the old findings; the view then reports it.
    if (auto checklist = disclosure::checklist_in_use(local)) {
      // Must follow the assignments above, since the findings are derived from the paper as it now
      // stands.
      paper.findings = disclosure::derive_findings(paper, **checklist);
    }
    return true;
  };
}

Result<std::string> install_disclosure_checklist(const fs::path& library_base, std::string_view bytes,
                                                 std::string_view sha256) {
  LEDVIK_TRY(disclosure::ChecklistPreview preview, disclosure::preview_disclosure_checklist(bytes));
  // Compared as exact text, so the same digest in capitals is refused too. This runs before any
  // write.
  if (preview.sha256 != sha256) {
    return fail(std::string("That checklist changed after it was previewed. Preview it again. Nothing was installed."));
  }
  const std::lock_guard<std::mutex> hold(pointer_lock());
  const LibraryPointer pointer = read_installed_pointer(library_base);
  // With no local checklist installed, current is empty and equals no hash, so a first install
  // passes.
  if (pointer.current == preview.sha256) return fail(std::string("That checklist is already installed. Nothing changed."));
  // Content goes first and the pointer second: if either write fails, the pointer has not been
  // moved to a checklist that was never stored.
  LEDVIK_TRY_VOID(files::write_file_atomic(disclosure_library_dir(library_base, preview.sha256), bytes));
  // Only one step back is remembered. With A in use, installing B records B with A behind it;
  // installing C then records C with B, and roll-back can no longer reach A.
  LEDVIK_TRY_VOID(write_installed_pointer(library_base, LibraryPointer{preview.sha256, pointer.current}));
  return "Unverified local checklist installed, " + std::to_string(preview.count) +
         " requirements. The earlier checklist can be put back.";
}

Result<std::string> rollback_disclosure_checklist(const fs::path& library_base) {
  const std::lock_guard<std::mutex> hold(pointer_lock());
  const LibraryPointer pointer = read_installed_pointer(library_base);
  if (!pointer.current) return fail(std::string("The built-in checklist is already in use. Nothing was changed."));
  // The previous slot is emptied, so rolling back does not swap the two. From B with A behind it,
  // one call gives A, a second gives the built-in checklist and a third is refused. The stored
  // content is not deleted.
  LEDVIK_TRY_VOID(write_installed_pointer(library_base, LibraryPointer{pointer.previous, std::nullopt}));
  if (pointer.previous) return std::string("The previous local checklist is in use again. It is still unverified.");
  return std::string("The built-in checklist is in use again.");
}

void run_disclosure_paper_command(const CommandCall& call, DisclosureChange change) {
  // Arguments are checked before the papers root, so a missing key is what gets reported when both
  // are at fault.
  auto args = program_kit::read_arguments<ClientYearArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  auto root = require_papers_root();
  if (!root) return void(call.responder.reject_text(root.error().message));
  run_in_frame(call, *args, *root, change);
}

void run_disclosure_paper_command(const CommandCall& call, DisclosureChange change, const fs::path& papers_root) {
  auto args = program_kit::read_arguments<ClientYearArguments>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  run_in_frame(call, *args, papers_root, change);
}

bool run_disclosure_command(std::string_view name, const CommandCall& call) {
  if (name == "disclosure_open") {
    run_disclosure_paper_command(call, open_paper);
  } else if (name == "disclosure_adopt_framework") {
    // The root is needed to build the change, so here it is found before the arguments are read.
    // Passing the same root to the frame keeps the record and the paper under one folder.
    auto root = require_papers_root();
    // Still returns true: the name was recognised and the call has had its reply, so the
    // dispatcher must not try it elsewhere.
    if (!root) return call.responder.reject_text(root.error().message), true;
    run_disclosure_paper_command(call, adopt_engagement_framework(*root), *root);
  } else if (name == "disclosure_preview_library") {
    preview_command(call);
  } else if (name == "disclosure_install_library") {
    install_command(call);
  } else if (name == "disclosure_rollback_library") {
    rollback_command(call);
  } else {
    return run_disclosure_answer_command(name, call);
  }
  return true;
}

}  // namespace ledvik::workpapers
