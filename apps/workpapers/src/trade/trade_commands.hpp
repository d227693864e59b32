#pragma once
// The bodies of the trade paper's commands, run on the command's task:
//   trade_load, trade_save      the kind's paper with its token (or null)
//   trade_recovery              the paper's backup inspected, with both tokens
//   trade_restore               that backup put back, the current bytes kept aside
//   trade_adopt_tb              the engagement's retained closing trial balances
//   trade_sample                the monetary-unit draw of a residual population
//   trade_export                bytes the page built, saved where the user chooses
//   trade_reveal_folder         the folder of an exported file, opened
//   trade_pick_payments         the payments CSV the user picks, as its name and bytes
//   trade_import_ageing         an age analysis read by the reader into a retained reading
//   trade_compare               two retained readings compared by the reader
// and `balance_export`, the same export with the balance papers' settings.
// Every failure is answered as its sentence alone.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::workpapers {

// The window's kind checked and the client folder found (neither made nor
// looked at): every trade command's first step, on the command's task, its
// refusals the sentences the screens show.
[[nodiscard]] Result<std::filesystem::path> trade_folder(std::string_view kind, std::string_view client,
                                                         std::string_view year);

// The reply as compact JSON, or the failure's sentence.
void answer_value(const platform::CommandCall& call, const Result<json::Value>& reply);

// The arguments read as `Args` (their refusal answered as it stands), then
// the body's reply answered.
template <class Args, class Body>
void run_with_arguments(const platform::CommandCall& call, Body body) {
  auto args = program_kit::read_arguments<Args>(call);
  if (!args) return void(call.responder.reject_text(args.error().text));
  answer_value(call, body(*args));
}

// The work on the blocking pool; `stopped` when the worker ends without a result.
template <class Work>
Result<json::Value> on_worker(Work work, std::string_view stopped) {
  return program_kit::on_blocking_pool_or(std::move(work), Result<json::Value>(fail(std::string(stopped))));
}

// The engagement's retained closing trial balances read on the blocking pool:
// the one worker of `trade_adopt_tb` and `balance_adopt_tb`.
[[nodiscard]] Result<json::Value> adopt_retained_trial_balance(const std::filesystem::path& folder,
                                                               std::string_view client, std::string_view year_end);

// True when `name` is one of the commands above (and it has been answered).
bool run_trade_command(std::string_view name, const platform::CommandCall& call);

// The same for the two that run the age-analysis reader (ageing_import.cpp).
bool run_ageing_command(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers
