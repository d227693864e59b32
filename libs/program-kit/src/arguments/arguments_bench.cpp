// An export-sized command request from the window to a command's arguments:
// a body of about 107 MiB, a workbook and a packet as lists of numbers (the
// page's form of a file) beside a small project object, read the way an
// export command reads it.
//
//   checked three times  the request checked whole, then walked for its
//                        members (each value scanned again), then the
//                        arguments checked whole and walked for their members,
//                        then the bytes read: the reading before the shell
//                        handed its reading on
//   checked once         parse_command_request (one pass that checks the body
//                        and takes it and its arguments apart), then the
//                        reader made from the call and the bytes read
//
// Both readings give the same bytes (checked before timing). Best of three
// each, in one run.
//
//   build/bin/arguments_bench [MiB]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ledvik/core/json/scan.hpp"
#include "ledvik/platform/shell/application.hpp"
#include "ledvik/program_kit/arguments.hpp"

namespace {

using namespace ledvik;
using Clock = std::chrono::steady_clock;

std::string number_list(std::size_t target_bytes, unsigned seed) {
  std::string list = "[";
  list.reserve(target_bytes + 8);
  unsigned state = seed;
  while (list.size() < target_bytes) {
    state = state * 1103515245u + 12345u;
    list += std::to_string((state >> 16) % 256);
    list += ',';
  }
  list += "0]";
  return list;
}

struct Read {
  std::vector<std::uint8_t> workbook;
  std::vector<std::uint8_t> packet;
  std::string path;
};

Read read_with(program_kit::ArgumentReader& args) {
  Read out;
  auto path = args.required("path", program_kit::path_text);
  auto workbook = args.required_bytes("workbook");
  auto packet = args.required_bytes("packet");
  if (!args.ok()) {
    std::fprintf(stderr, "refused: %s\n", args.error().c_str());
    std::exit(1);
  }
  out.path = *path;
  out.workbook = std::move(*workbook);
  out.packet = std::move(*packet);
  return out;
}

// The reading as it was: each stage checks the text it is given itself.
Read checked_three_times(const std::string& body) {
  if (!json::scan_strict_json(body)) std::exit(1);
  std::string args_json;
  for (const json::MemberText& member : json::object_members(body)) {
    if (member.name == "args") args_json = std::string(member.value);
  }
  // The reader's own check and walk, as it made them; the bytes are then
  // read from the members it found.
  if (!json::scan_strict_json(args_json)) std::exit(1);
  auto places = std::make_shared<platform::CheckedArguments>();
  places->text_size = args_json.size();
  places->object = true;
  for (const json::MemberText& member : json::object_members(args_json)) {
    places->members.push_back(platform::ArgumentMember{
        member.name, member.name_offset, static_cast<std::size_t>(member.value.data() - args_json.data()),
        member.value.size()});
  }
  platform::CommandCall call{"export_sample", std::move(args_json), platform::Responder([](platform::BridgeAnswer) {}),
                             nullptr, std::move(places)};
  program_kit::ArgumentReader args("export_sample", call, program_kit::Reading::ByMember);
  return read_with(args);
}

Read checked_once(const std::string& body) {
  auto request = platform::parse_command_request(body);
  if (!request) std::exit(1);
  platform::CommandCall call{request->name, std::move(request->args_json),
                             platform::Responder([](platform::BridgeAnswer) {}), nullptr,
                             std::move(request->checked_args)};
  program_kit::ArgumentReader args("export_sample", call, program_kit::Reading::ByMember);
  return read_with(args);
}

template <class F>
double best_of_three(F&& run) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    Read r = run();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (r.workbook.empty()) std::exit(1);
    best = std::min(best, ms);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const double mib = argc > 1 ? std::atof(argv[1]) : 107.0;
  const auto total = static_cast<std::size_t>(mib * 1024 * 1024);
  std::string body = R"({"name":"export_sample","args":{"path":"/tmp/out/sample.xlsx","project":{"projectId":"p1","names":["a","b"],"limits":{"n":300000}},"workbook":)";
  body += number_list(total / 20, 7);
  body += R"(,"packet":)";
  body += number_list(total - total / 20, 11);
  body += "}}";
  std::printf("request body: %.1f MiB\n", static_cast<double>(body.size()) / (1024.0 * 1024.0));

  // The same reading either way.
  const Read a = checked_three_times(body);
  const Read b = checked_once(body);
  if (a.workbook != b.workbook || a.packet != b.packet || a.path != b.path) {
    std::fprintf(stderr, "the two readings differ\n");
    return 1;
  }
  std::printf("bytes read: %zu + %zu\n", b.workbook.size(), b.packet.size());

  const double before = best_of_three([&] { return checked_three_times(body); });
  const double after = best_of_three([&] { return checked_once(body); });
  std::printf("checked three times (before): %8.0f ms\n", before);
  std::printf("checked once (after):         %8.0f ms\n", after);
  std::printf("ratio after/before: %.2f\n", after / before);
  return 0;
}
