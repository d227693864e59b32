// The engagement save on the outputs of a journey through the real window:
// the engagement it saved to its Ledvik folder (finalised, its ledger sidecar
// and trial-balance readings beside it), copied into a fresh papers root and
// opened as the program opens it. Measured, alternately, each in a child
// process forked after the inputs are ready (wall time, resident peak above
// the step's start):
//   baseline: the file read, parsed strictly into a value, and the same bytes
//             written atomically beside it;
//   save:     the save command's body with the engagement's own path (the
//             shared-paper check, then the freezing save with its backup and
//             read-back) for the engagement one revision on, over the file as
//             this process last saved it (put back before the clock starts,
//             its digest known as that of the file this process wrote), as
//             the program saves each change;
// and then, through the planner's dispatcher as the page sends them (the
// engagement and the project in their page forms, their lists in the
// evidence cache), each over the file as last saved:
//   set project:     set_audit_account_project with the first account's own
//                    project (the section's every change ends so);
//   save command:    save_audit_engagement of the engagement that answer gave;
//   upsert account:  upsert_audit_engagement_account with the first account
//                    as the page sends it (without its project).
//
//   build/bin/engagement_save_bench <kept folder> [rounds]
//   BENCH_ONLY=set|save|reopen|upsert|reply perf record build/bin/engagement_save_bench <kept folder>
//
// BENCH_ONLY runs one of the commands as the page sends them (set project,
// save command, upsert account) once, in this process, over the file as last
// saved, for a profiler, and prints its note; `reopen` opens the file again
// after the save command wrote it (the window's opening after a reload) and
// notes how long that took and whether the engagement was decoded again; `reply` compares the
// engagement's reply written straight with its page form's text.
//
// <kept folder> is what tests/browser/planner-journey-bench.mjs keeps with
// BENCH_KEEP: client/audit-engagement.json with its sidecars and evidence.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/engagement_bodies.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/strict_json.hpp"
#include "ledvik/sample_planning/project/kept_file_digests.hpp"
#include "ledvik/sample_planning/storage/shared_client_paper.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"
#include "testing/planner_calls.hpp"

namespace fs = std::filesystem;
namespace sp = ledvik::sample_planning;
namespace eb = ledvik::sample_planner::engagement_bodies;
namespace pc = ledvik::sample_planner::testing;
using ledvik::sample_planning::testing::measure;
using ledvik::sample_planning::testing::Measure;

namespace {

std::string saved_once(const fs::path& path, const eb::Engagement& engagement) {
  const sp::project::KeptDigestScope kept;
  if (auto refused = sp::storage::reject_shared_client_paper(path); !refused) return "refused: " + refused.error().message;
  auto saved = eb::save_engagement_file(path, engagement);
  if (!saved) return "refused: " + saved.error().message;
  // Saved over itself, the engagement stages no reading: any outcome is a refusal after the write.
  if (!saved->trial_balance_handoff.empty()) {
    const auto& outcome = saved->trial_balance_handoff.front();
    return "hand-off " + outcome.status + ": " + outcome.message;
  }
  return "saved";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: engagement_save_bench <kept folder> [rounds]\n");
    return 2;
  }
  const fs::path kept = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  const fs::path root = fs::temp_directory_path() / ("ledvik-save-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path folder = root / "engagements" / "Acme-Trading-2026-02-28";
  fs::create_directories(folder.parent_path());
  fs::copy(kept / "client", folder, fs::copy_options::recursive);
  const fs::path path = fs::canonical(folder) / "audit-engagement.json";

  auto opened = eb::open_engagement_file(path);
  if (!opened) {
    std::fprintf(stderr, "open: %s\n", opened.error().message.c_str());
    return 1;
  }
  const eb::Engagement& engagement = opened->engagement;
  const std::string first = saved_once(path, engagement);
  if (first != "saved") {
    std::fprintf(stderr, "first save: %s\n", first.c_str());
    return 1;
  }
  const std::string stored = *ledvik::platform::read_regular_file(path, sp::project::stored_document_limit);
  std::printf("%s: %.1f MiB\n", path.filename().c_str(), static_cast<double>(stored.size()) / 1048576.0);
  eb::Engagement changed = engagement;
  if (!sp::engagement::increment_engagement_revision(changed) || !sp::engagement::seal_engagement_fingerprint(changed)) {
    std::fprintf(stderr, "the engagement cannot be taken one revision on\n");
    return 1;
  }
  const std::string stored_digest = *ledvik::core::source_sha256_hex(stored);
  const auto put_back = [&] {
    if (!ledvik::files::write_file_atomic(path, stored)) std::abort();
    // As the program holds it after its last save: the digest of the bytes it wrote.
    if (auto identity = ledvik::platform::file_identity(path)) {
      sp::project::keep_file_digest(path, *identity, stored_digest);
    }
  };

  const auto baseline = [&] {
    return measure([] {}, [&]() -> std::string {
      auto bytes = ledvik::platform::read_regular_file(path, sp::project::stored_document_limit);
      if (!bytes) return "unread";
      auto value = ledvik::json::read_strict_json_value(*bytes);
      if (!value) return "unparsed";
      auto written = ledvik::files::write_file_atomic(folder / "baseline-copy.json", *bytes);
      return written ? "read, parsed, written" : "unwritten";
    });
  };
  const auto save = [&] { return measure(put_back, [&] { return saved_once(path, changed); }); };


  // The commands as the page sends them.
  auto page = eb::engagement_value(engagement);
  if (!page) {
    std::fprintf(stderr, "page form: %s\n", page.error().message.c_str());
    return 1;
  }
  const ledvik::json::Value* accounts = page->find("accounts");
  const ledvik::json::Value* account = nullptr;
  if (accounts != nullptr && accounts->as_array() != nullptr) {
    for (const ledvik::json::Value& a : *accounts->as_array()) {
      const ledvik::json::Value* project = a.find("project");
      if (project != nullptr && project->is_object()) {
        account = &a;
        break;
      }
    }
  }
  if (account == nullptr) {
    std::fprintf(stderr, "no account with a project\n");
    return 1;
  }
  const auto text_of = [](const ledvik::json::Value& v) { return ledvik::json::to_compact_text(v).value(); };
  const std::string engagement_text = text_of(*page);
  ledvik::json::Value sent_account = *account;
  sent_account.as_object()->erase("project");
  const std::string set_args =
      pc::arguments({{"engagement", engagement_text},
                     {"accountId", text_of(*account->find("accountId"))},
                     {"project", text_of(*account->find("project"))}});
  const std::string upsert_args = pc::arguments({{"engagement", engagement_text}, {"account", text_of(sent_account)}});
  const auto answer_note = [](const ledvik::platform::BridgeAnswer& answer) {
    return answer.ok ? std::string("answered ") + std::to_string(answer.json.size()) + " bytes"
                     : "refused: " + answer.json.substr(0, 60);
  };
  const auto set_project = [&] {
    return measure(put_back, [&] { return answer_note(pc::call_planner("set_audit_account_project", set_args)); });
  };
  std::string save_args;
  const auto save_command = [&] {
    return measure(
        [&] {
          put_back();
          auto set = pc::call_planner("set_audit_account_project", set_args);
          if (!set.ok) std::abort();
          save_args = pc::arguments({{"engagement", set.json},
                                     {"currentPath", pc::json_text(path.string())},
                                     {"suggestedName", "null"}});
        },
        [&] { return answer_note(pc::call_planner("save_audit_engagement", save_args)); });
  };
  const auto upsert = [&] {
    return measure(put_back, [&] { return answer_note(pc::call_planner("upsert_audit_engagement_account", upsert_args)); });
  };
  if (const char* only = std::getenv("BENCH_ONLY"); only != nullptr) {
    const std::string_view step(only);
    std::string note;
    put_back();
    if (step == "set") {
      note = answer_note(pc::call_planner("set_audit_account_project", set_args));
    } else if (step == "save") {
      auto set = pc::call_planner("set_audit_account_project", set_args);
      if (!set.ok) std::abort();
      save_args = pc::arguments(
          {{"engagement", set.json}, {"currentPath", pc::json_text(path.string())}, {"suggestedName", "null"}});
      put_back();
      note = answer_note(pc::call_planner("save_audit_engagement", save_args));
    } else if (step == "reply") {
      // The reply written straight against the page form's text by way of its value.
      auto straight = eb::engagement_reply_text(engagement);
      if (!straight) {
        note = "not written straight";
      } else {
        note = *straight == engagement_text ? "the same " + std::to_string(straight->size()) + " bytes" : "differ";
      }
    } else if (step == "reopen") {
      // The file opened again after the save command wrote it, as the window
      // opens it after a reload: how long, and whether the engagement was
      // decoded again or the load cache answered.
      auto set = pc::call_planner("set_audit_account_project", set_args);
      if (!set.ok) std::abort();
      save_args = pc::arguments(
          {{"engagement", set.json}, {"currentPath", pc::json_text(path.string())}, {"suggestedName", "null"}});
      if (!pc::call_planner("save_audit_engagement", save_args).ok) std::abort();
      const std::uint64_t decodes = sp::engagement::engagement_load_cache().decodes();
      const auto started = std::chrono::steady_clock::now();
      auto again = eb::open_engagement_file(path);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      note = again ? "opened in " + std::to_string(static_cast<long>(ms)) + " ms, " +
                         std::to_string(sp::engagement::engagement_load_cache().decodes() - decodes) + " decodes"
                   : "refused: " + again.error().message;
    } else if (step == "upsert") {
      note = answer_note(pc::call_planner("upsert_audit_engagement_account", upsert_args));
    } else {
      std::fprintf(stderr, "BENCH_ONLY is set, save, reopen, upsert or reply\n");
      return 2;
    }
    std::printf("%s: %s\n", only, note.c_str());
    fs::remove_all(root);
    return 0;
  }
  (void)ledvik::sample_planning::testing::measure_paired(rounds, "strict parse + atomic write", baseline, "save", save);
  (void)ledvik::sample_planning::testing::measure_paired(rounds, "strict parse + atomic write", baseline,
                                                         "set project", set_project);
  (void)ledvik::sample_planning::testing::measure_paired(rounds, "strict parse + atomic write", baseline,
                                                         "save command", save_command);
  (void)ledvik::sample_planning::testing::measure_paired(rounds, "strict parse + atomic write", baseline,
                                                         "upsert account", upsert);
  fs::remove_all(root);
  return 0;
}
