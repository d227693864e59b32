// What sending a long answer in pieces costs the program: the reply's body
// made in pieces (the scan, the plan and the plan put in front) beside the
// body made whole (the scan and the envelope), best of three each,
// alternately, in one run, on the same text.
//
//   build/bin/answer_pieces_bench [<file.json> | <MiB of made-up rows>]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/platform/shell/application.hpp"

namespace {

// Rows much like an import's, inside a snapshot-like object.
std::string made_up(std::size_t mib) {
  std::string text = R"({"snapshotId":"s","acceptedImport":{"import":{"rows":[)";
  for (std::size_t i = 0; text.size() < mib << 20; ++i) {
    if (i != 0) text += ',';
    text += R"({"rowNumber":)" + std::to_string(i) + R"(,"accountCode":"4000","description":"Sale of goods \"A\" )" +
            std::to_string(i) + R"(","amount":")" + std::to_string(i % 9973) + R"(.25","flags":[true,null]})";
  }
  text += R"(]}},"population":{"units":[]},"pairId":null})";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string text;
  const char* arg = argc > 1 ? argv[1] : "600";
  if (std::ifstream in(arg, std::ios::binary); in) {
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = std::move(buffer).str();
  } else {
    text = made_up(std::strtoull(arg, nullptr, 10));
  }
  using ledvik::platform::BridgeAnswer;
  double whole = 1e9;
  double pieced = 1e9;
  std::size_t plan_bytes = 0;
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    const std::string body = ledvik::platform::answer_envelope(BridgeAnswer{true, text});
    whole = std::min(whole, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    start = std::chrono::steady_clock::now();
    const auto in_pieces = ledvik::platform::answer_body(BridgeAnswer{true, text});
    pieced = std::min(pieced, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    plan_bytes = in_pieces.body.find('\n');
    if (body.size() < text.size() || in_pieces.body.size() < text.size()) return 1;
  }
  std::printf("answer of %.1f MiB: whole %.3f s, in pieces %.3f s (%.2fx), plan %zu bytes\n",
              static_cast<double>(text.size()) / (1 << 20), whole, pieced, pieced / whole, plan_bytes);
  return 0;
}
