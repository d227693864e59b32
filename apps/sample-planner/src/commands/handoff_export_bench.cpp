// The selection workbook export on the outputs of a journey through the real
// window: the engagement it saved (its finalised project), and the workbook
// and packet its page built and exported. Measured, alternately, each in a
// child process forked after the inputs are read (wall time, resident peak
// above the step's start):
//   alone:      export_selection_workbook on the decoded arguments, the
//               dialog answered at once with a new file;
//   dispatcher: the request as the window receives it (the project as the
//               page holds it, the workbook and packet as lists of numbers;
//               then, paired with it, as the page sends it now: one raw
//               frame of the other arguments' text, the workbook and the packet),
//               read by the shell in the body's own buffer (as the window hands
//               its body over), run through the planner's dispatcher and
//               its answer put in the page's envelope;
//   window:     the request sent over a socket to the window's own server
//               and, once it has come, read and dispatched as the window
//               does; twice, alternately: with the body gathered whole and
//               then read (as the window did before its lists were read as
//               they arrive), and with its lists of bytes read as it arrives;
//   baseline:   the work the export cannot do without (parse_and_write_pair):
//               a strict parse of the packet's bytes, and an atomic write of
//               the packet's pretty text and of the workbook.
//
//   build/bin/handoff_export_bench <kept folder> [rounds]
//   BENCH_ONLY=alone heaptrack build/bin/handoff_export_bench <kept folder>
//   BENCH_ONLY=dispatcher perf record -g build/bin/handoff_export_bench <kept folder>
//
// <kept folder> is what tests/browser/planner-journey-bench.mjs keeps with
// BENCH_KEEP: client/audit-engagement.json and work/<name>.xlsx beside
// work/<name>.json.
// Its packets are the files the program wrote, every object's members in
// name order; the page sends its members in the order it builds them, which
// tools/bench/page-order-packets makes of a kept folder.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/handoff_commands.hpp"
#include "ledvik/platform/shell/application.hpp"
#include "ledvik/platform/shell/loopback_server.hpp"
#include "ledvik/sample_planning/engagement/engagement_loading.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/shared_reading_verification/export_packet_checks.hpp"
#include "ledvik/sample_planning/shared_reading_verification/selection_evidence.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/json/checked_pretty_text.hpp"
#include "ledvik/core/json/writer.hpp"
#include <chrono>
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "ledvik/sample_planning/testing/step_measure.hpp"
#include "testing/journey_outputs.hpp"
#include "testing/planner_calls.hpp"

namespace fs = std::filesystem;
namespace sp = ledvik::sample_planning;
namespace ps = ledvik::sample_planner;
using ledvik::sample_planning::testing::measure;
using ledvik::sample_planning::testing::Measure;

namespace {

// The text JSON.stringify gives for Array.from of the bytes.
std::string number_list(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  char digits[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ',';
    auto end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned char>(bytes[i])).ptr;
    out.append(digits, end);
  }
  out += ']';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: handoff_export_bench <kept folder> [rounds]\n");
    return 2;
  }
  const fs::path kept = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  const std::optional<sp::project::AuditProject> project = ps::testing::kept_finalised_project(kept / "client");
  fs::path workbook_path;
  for (const auto& entry : fs::directory_iterator(kept / "work")) {
    const fs::path p = entry.path();
    if (p.extension() == ".xlsx" && fs::exists(fs::path(p).replace_extension("json")) &&
        (workbook_path.empty() || p < workbook_path)) {
      workbook_path = p;
    }
  }
  if (workbook_path.empty()) {
    std::fprintf(stderr, "no exported workbook with its packet in %s\n", (kept / "work").c_str());
    return 1;
  }
  const std::string workbook_text = ps::testing::whole_file(workbook_path);
  const std::string packet_text = ps::testing::whole_file(fs::path(workbook_path).replace_extension("json"));
  const std::vector<std::uint8_t> workbook(workbook_text.begin(), workbook_text.end());
  const std::vector<std::uint8_t> packet(packet_text.begin(), packet_text.end());
  const std::string suggested = project->project_id + "-selection-run-1.xlsx";
  const std::string actor = "Ana Botha";

  namespace t = ps::testing;
  const std::string body =
      "{\"name\":\"export_audit_selection_workbook\",\"args\":" +
      t::arguments({{"project", t::page_project(*project)},
                    {"bytes", number_list(workbook_text)},
                    {"suggestedName", t::json_text(suggested)},
                    {"actor", t::json_text(actor)},
                    {"jsonBytes", number_list(packet_text)}}) +
      "}";
  // The same export as the page sends it now: one raw frame, its other
  // arguments' text, then the workbook and the packet as they are.
  std::string frame = "LSX1";
  const std::string head = t::arguments({{"project", t::page_project(*project)},
                                         {"suggestedName", t::json_text(suggested)},
                                         {"actor", t::json_text(actor)}});
  for (const std::size_t length : {head.size(), workbook_text.size()}) {
    for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((length >> shift) & 0xff));
  }
  frame.append(head).append(workbook_text).append(packet_text);
  std::printf("%s: workbook %.1f MiB, packet %.1f MiB, request as lists of numbers %.1f MiB, as the export's frame %.1f MiB\n",
              workbook_path.filename().c_str(), static_cast<double>(workbook.size()) / 1048576.0,
              static_cast<double>(packet.size()) / 1048576.0, static_cast<double>(body.size()) / 1048576.0,
              static_cast<double>(frame.size()) / 1048576.0);

  const fs::path out = fs::temp_directory_path() / ("ledvik-export-bench-" + std::to_string(::getpid()));
  fs::remove_all(out);
  fs::create_directories(out);
  int written = 0;
  auto next_destination = [&] { return out / ("Paper " + std::to_string(++written) + ".xlsx"); };

  const auto alone = [&] {
    const fs::path destination = next_destination();
    Measure m = measure([] {},
                        [&]() -> std::string {
                          auto exported = ps::export_selection_workbook(
                              *project, workbook, suggested, actor, &packet,
                              [&](const std::string&) -> ledvik::Result<std::optional<fs::path>, ledvik::errors::CommandError> {
                                return std::optional<fs::path>(destination);
                              });
                          if (!exported) return "refused: " + exported.error().message;
                          return "answer " + std::to_string(exported->size()) + " bytes";
                        });
    return m;
  };
  // BENCH_ONLY=alone: the export alone, once, in this process, for a heap
  // profiler (heaptrack) to see what it holds at its peak.
  if (const char* only = std::getenv("BENCH_ONLY"); only != nullptr && std::string_view(only) == "alone") {
    auto exported = ps::export_selection_workbook(
        *project, workbook, suggested, actor, &packet,
        [&](const std::string&) -> ledvik::Result<std::optional<fs::path>, ledvik::errors::CommandError> {
          return std::optional<fs::path>(next_destination());
        });
    std::printf("%s\n", exported ? "exported" : exported.error().message.c_str());
    fs::remove_all(out);
    return exported ? 0 : 1;
  }
  const fs::path script = out / "dialogs.json";
  ::setenv("LEDVIK_DIALOG_SCRIPT", script.c_str(), 1);
  // The window hands its request's body over, and its arguments are read in
  // that body's own buffer: the step is given its own copy to give up.
  std::string given;
  const auto dispatched = [&] {
    const fs::path destination = next_destination();
    return measure(
        [&] {
          std::ofstream(script) << "[" << t::json_text(destination.string()) << "]";
          given = body;
        },
        [&]() -> std::string {
          auto request = ledvik::platform::parse_command_request_in_place(std::move(given));
          if (!request) return "request refused: " + request.error();
          return ps::testing::dispatched_into_envelope(std::move(request->name), std::move(request->args_json), nullptr,
                                                       std::move(request->checked_args));
        });
  };

  // BENCH_ONLY=dispatcher: the request read and dispatched, once, in this
  // process, for a profiler (perf) to see where its time goes.
  if (const char* only = std::getenv("BENCH_ONLY"); only != nullptr && std::string_view(only) == "dispatcher") {
    const fs::path destination = next_destination();
    std::ofstream(script) << "[" << t::json_text(destination.string()) << "]";
    auto request = ledvik::platform::parse_command_request_in_place(std::string(body));
    if (!request) return 1;
    const std::string note = ps::testing::dispatched_into_envelope(std::move(request->name), std::move(request->args_json),
                                                                   nullptr, std::move(request->checked_args));
    std::printf("envelope %zu bytes\n", note.size());
    fs::remove_all(out);
    return 0;
  }
  // The export's own steps, one at a time, each in a child process: its time and its peak.
  {
    namespace srv = sp::shared_reading_verification;
    const auto step = [](const char* name, const std::function<void()>& work) {
      const Measure m = measure([] {}, work, [] { return std::string(); });
      std::printf("%s%s %.3f s (+%.0f MiB)", std::string_view(name) == "validate_project_document" ? "steps: " : ", ",
                  name, m.seconds, m.peak_mib);
    };
    step("validate_project_document", [&] { (void)sp::project::validate_project_document(*project); });
    step("intended_selection_evidence", [&] { (void)srv::intended_selection_evidence(*project); });
    std::optional<std::vector<srv::SelectionEvidence>> evidence;
    if (auto got = srv::intended_selection_evidence(*project)) evidence = std::move(*got);
    if (evidence) {
      step("verify_selection_workbook", [&] {
        (void)sp::selection_workbook::verify_selection_workbook(workbook, srv::export_expectation(*evidence));
      });
    }
    step("verify_export_packet", [&] { (void)srv::verify_export_packet(*project, packet_text); });
    step("packet parse", [&] { (void)ledvik::json::read_strict_json_value(packet_text).value(); });
    const ledvik::json::Value parsed = ledvik::json::read_strict_json_value(packet_text).value();
    step("packet pretty text", [&] { (void)ledvik::json::to_pretty_text(parsed); });
    step("packet pretty text from its bytes", [&] { (void)ledvik::json::checked_pretty_text(packet_text); });
    step("packet pretty text handed over in pieces", [&] {
      (void)ledvik::json::write_checked_pretty_text(packet_text, [](std::string_view) { return true; });
    });
    // The export's own kind of write of the .json beside the workbook: made
    // whole and then written, and written a piece at a time as it is made.
    const fs::path step_file = out / "step.json";
    step("packet pretty text made whole, then written", [&] {
      (void)ledvik::files::write_file_atomic(step_file, ledvik::json::checked_pretty_text(packet_text));
    });
    step("packet pretty text written as it is made", [&] {
      (void)ledvik::files::write_file_atomic_from(step_file, [&](const ledvik::files::PieceTaker& put) {
        return ledvik::json::write_checked_pretty_text(packet_text, put);
      });
    });
    fs::remove(step_file);
    step("project_response", [&] { (void)sp::project::project_response(*project); });
    std::printf("\n");
  }
  {
    const auto seconds = [](const auto& step) {
      const auto start = std::chrono::steady_clock::now();
      step();
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The dispatcher's own steps before the body: the request read, then the
    // arguments decoded into their final form.
    std::optional<ledvik::platform::CommandRequest> request;
    std::printf("dispatcher steps: request read %.3f s", seconds([&] {
                  auto read = ledvik::platform::parse_command_request_in_place(std::string(body));
                  if (read) request = std::move(*read);
                }));
    if (request) {
      ledvik::platform::CommandCall call{std::move(request->name), std::move(request->args_json),
                                         ledvik::platform::Responder([](ledvik::platform::BridgeAnswer) {}), nullptr,
                                         std::move(request->checked_args)};
      const ps::PlannerCommand* command = ps::find_planner_command(call.name);
      std::printf(", arguments decoded %.3f s", seconds([&] { (void)ps::decode_arguments(*command, call); }));
    }
    std::printf("\n");
  }
  const auto paired = ledvik::sample_planning::testing::measure_paired(rounds, "export alone", alone,
                                                                     "through the dispatcher", dispatched);
  // The frame as the window hands it over (the body shared, not copied), run through the dispatcher.
  std::shared_ptr<const std::string> framed;
  const auto dispatched_frame = [&] {
    const fs::path destination = next_destination();
    return measure(
        [&] {
          std::ofstream(script) << "[" << t::json_text(destination.string()) << "]";
          framed = std::make_shared<const std::string>(frame);
        },
        [&]() -> std::string {
          return ps::testing::dispatched_into_envelope("export_audit_selection_workbook", "{}", std::move(framed));
        });
  };
  (void)ledvik::sample_planning::testing::measure_paired(rounds, "dispatcher, lists of numbers", dispatched,
                                                   "dispatcher, the export's frame", dispatched_frame);
  // The window's server, its call read as the window reads it.
  const auto through_window = [&](bool read_ahead) {
    const fs::path destination = next_destination();
    return measure([&] { std::ofstream(script) << "[" << t::json_text(destination.string()) << "]"; },
                   [&]() -> std::string {
                     namespace pf = ledvik::platform;
                     std::promise<std::string> answered;
                     auto done = answered.get_future();
                     const auto run = [&answered](std::string got, std::vector<pf::KeptByteList> lists) {
                       auto request = lists.empty() ? pf::parse_command_request_in_place(std::move(got))
                                                    : pf::parse_command_request_in_place(std::move(got), std::move(lists));
                       if (!request) return answered.set_value("request refused: " + request.error());
                       answered.set_value(ps::testing::dispatched_into_envelope(
                           std::move(request->name), std::move(request->args_json), nullptr,
                           std::move(request->checked_args)));
                     };
                     const auto admit = [](const pf::HttpHead&) {
                       pf::HeadDecision d;
                       d.body_limit = pf::command_body_limit;
                       return d;
                     };
                     std::optional<pf::LoopbackServer> server;
                     if (read_ahead) {
                       server.emplace(pf::ServerLimits{}, admit,
                                      pf::LoopbackServer::ListsRequestHandler(
                                          [&](pf::HttpHead, std::string got, std::vector<pf::KeptByteList> lists,
                                              pf::HttpReply reply) {
                                            run(std::move(got), std::move(lists));
                                            reply(pf::HttpResponse{});
                                          }));
                     } else {
                       server.emplace(pf::ServerLimits{}, admit,
                                      pf::LoopbackServer::RequestHandler(
                                          [&](pf::HttpHead, std::string got, pf::HttpReply reply) {
                                            run(std::move(got), {});
                                            reply(pf::HttpResponse{});
                                          }));
                     }
                     const int port = *server->listen(0);
                     server->start();
                     const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                     sockaddr_in a{};
                     a.sin_family = AF_INET;
                     a.sin_port = htons(static_cast<std::uint16_t>(port));
                     a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                     if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "no connection";
                     const std::string head = "POST /__ledvik/invoke HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\n\r\n";
                     std::string_view left = head;
                     for (int part = 0; part < 2; ++part, left = body) {
                       while (!left.empty()) {
                         const ssize_t n = ::send(fd, left.data(), std::min<std::size_t>(left.size(), 1 << 20), MSG_NOSIGNAL);
                         if (n <= 0) return "send failed";
                         left.remove_prefix(static_cast<std::size_t>(n));
                       }
                     }
                     std::string note = done.get();
                     ::close(fd);
                     server->stop();
                     return note;
                   });
  };
  const auto window = ledvik::sample_planning::testing::measure_paired(
      rounds, "window, body gathered whole", [&] { return through_window(false); },
      "window, lists read as it arrives", [&] { return through_window(true); });
  (void)window;
  const fs::path baseline_folder = out / "baseline";
  fs::create_directories(baseline_folder);
  const auto baseline = [&] {
    return measure([] {}, [&] {
      return t::parse_and_write_pair(packet_text, workbook_text, baseline_folder / "Paper.json",
                                     baseline_folder / "Paper.xlsx");
    });
  };
  std::vector<double> b, b_mib;
  for (int round = 0; round < rounds; ++round) {
    const Measure m = baseline();
    std::printf("  round %d: baseline %.3f s (+%.0f MiB, %s)\n", round + 1, m.seconds, m.peak_mib, m.note);
    b.push_back(m.seconds);
    b_mib.push_back(m.peak_mib);
  }
  using ledvik::sample_planning::testing::median;
  std::printf("medians of %d: baseline %.3f s (+%.0f MiB); export alone %.2fx it, through the dispatcher %.2fx it\n",
              rounds, median(b), median(b_mib), paired.first_seconds / median(b), paired.second_seconds / median(b));
  fs::remove_all(out);
  return 0;
}
