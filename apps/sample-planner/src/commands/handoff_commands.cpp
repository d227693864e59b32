#include "commands/handoff_commands.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "commands/dialog_start.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/papers/root/papers_root.hpp"
#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/sample_planning/working_paper/working_paper_opening.hpp"

namespace ledvik::sample_planner {

namespace fs = std::filesystem;
namespace wp = sample_planning::working_paper;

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

}  // namespace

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
  auto locks = papers::open_engagement_locks(*folder);
  if (!locks) return fail(launch_error(std::move(locks).error()));
  if (auto checked = wp::check_saved_engagement(*root, client_name, year_end); !checked) {
    return fail(launch_error(std::move(checked).error()));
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
  return std::nullopt;
}

}  // namespace ledvik::sample_planner
