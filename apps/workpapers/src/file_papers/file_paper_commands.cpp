/*
 * Answers the commands that open and save file papers, plus two that report the trial balance and
 * the shared state. The command name picks the work, and a table ties each pair of open and save
 * names to its kind of paper. The launch details (root, client and year end) are looked up first,
 * and a failure there is rejected at once; only then is the file work passed to the blocking pool,
 * which answers with JSON text.
 */
#include "file_papers/file_paper_commands.hpp"

#include <array>
#include <optional>
#include <utility>

#include "commands/argument_records.hpp"
#include "file_papers/file_paper_launch.hpp"
#include "file_papers/file_paper_save.hpp"
#include "file_papers/trial_balance_availability.hpp"
#include "ledvik/core/json/writer.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {

namespace {

// `kind` is a plain pointer and owns nothing, so it must point to an object that lives as long as
// the program.
struct KindCommands {
  std::string_view open;
  std::string_view save;
  const FilePaperKind* kind;
};

// A new kind of paper needs only a row here. Names must not repeat, since the first matching row
// wins.
constexpr std::array<KindCommands, 4> kind_commands = {{
    {"cash_paper_open", "cash_paper_save", &cash_and_bank_paper},
    {"capital_paper_open", "capital_paper_save", &capital_and_reserves_paper},
    {"borrowings_paper_open", "borrowings_paper_save", &borrowings_and_loans_paper},
    {"file_paper_open", "file_paper_save", &analytical_review_paper},
}};

}  // namespace

constexpr auto record_schema(records::For<FilePaperOpening>) {
  namespace r = records;
  using O = FilePaperOpening;
  // An engagement without a saved paper still gets a `paper` member, written as null, so the
  // reader of the answer need not test for its absence.
  return r::schema<O>("struct FilePaperOpening", r::Unknown::Ignore,
                      r::required("clientName", &O::client_name, r::text),
                      r::required("yearEnd", &O::year_end, r::text), r::required("overall", &O::overall, r::text),
                      r::required("performance", &O::performance, r::text),
                      r::required("clearlyTrivial", &O::clearly_trivial, r::text),
                      r::required("preparerName", &O::preparer_name, r::text),
                      r::required("framework", &O::framework, r::text),
                      r::optional("paper", &O::paper, program_kit::json_value, r::Absent::WriteNull));
}

namespace {

template <class Record>
Result<std::string> compact(const Record& record) {
  auto text = records::to_compact_text(record);
  // The writer's own error is replaced by fixed words fit for the caller.
  if (!text) return fail(std::string("The answer could not be written."));
  return std::move(*text);
}

}  // namespace

Result<std::string> file_paper_opening_json(const FilePaperOpening& opening) { return compact(opening); }

// Returns true once the name is one of these commands, even if the call was rejected, and false
// with the call untouched, so that the caller can try other handlers.
bool run_file_paper_command(std::string_view name, const platform::CommandCall& call) {
  if (name == "file_paper_trial_balance" || name == "file_paper_shared_state") {
    auto at = file_paper_launch();
    if (!at) {
      call.responder.reject_text(at.error());
      return true;
    }
    if (name == "file_paper_trial_balance") {
      answer_on_blocking_pool(call, [&]() -> Result<std::string> {
        LEDVIK_TRY(FilePaperTrialBalance tb, file_paper_trial_balance(at->root, at->client, at->year_end));
        return compact(tb);
      });
    } else {
      // The route is read here, before the work goes to the pool, and may be absent.
      const std::optional<std::string> route = tool_route_from_env();
      answer_on_blocking_pool(call, [&]() -> Result<std::string> {
        LEDVIK_TRY(FilePaperSharedState state, file_paper_shared_state(at->root, at->client, at->year_end, route));
        return compact(state);
      });
    }
    return true;
  }
  for (const KindCommands& commands : kind_commands) {
    const bool open = name == commands.open;
    if (!open && name != commands.save) continue;
    const FilePaperKind& kind = *commands.kind;
    // Filled only for a save. The save branch below relies on that when it dereferences `paper`
    // without a check.
    std::optional<json::Value> paper;
    if (!open) {
      // Arguments are read before the launch details, so a save with bad arguments is rejected for
      // those first.
      auto args = program_kit::read_arguments<PaperArguments>(call);
      if (!args) {
        call.responder.reject_text(args.error().text);
        return true;
      }
      paper = std::move(args->paper);
    }
    auto at = file_paper_launch();
    if (!at) {
      call.responder.reject_text(at.error());
      return true;
    }
    if (open) {
      answer_on_blocking_pool(call, [&]() -> Result<std::string> {
        LEDVIK_TRY(FilePaperOpening opening, open_file_paper(at->root, at->client, at->year_end, kind));
        return file_paper_opening_json(opening);
      });
    } else {
      answer_on_blocking_pool(call, [&]() -> Result<std::string> {
        LEDVIK_TRY(json::Value saved, save_file_paper(at->root, at->client, at->year_end, *paper, kind));
        // The answer is the value the save returned, not the paper that was sent in.
        auto text = json::to_compact_text(saved);
        if (!text) return fail("The " + std::string(kind.name) + " could not be written.");
        return std::move(*text);
      });
    }
    return true;
  }
  return false;
}

}  // namespace ledvik::workpapers
