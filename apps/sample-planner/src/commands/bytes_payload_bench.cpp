// Sends 20 MB to a command handler that decodes bytes, twice: as a raw byte
// body (what the sample save uses) and as a JSON array of numbers (what the
// byte arguments of the other commands use). Both go the way the window
// server takes them: the request body is handed to the command bridge, which
// gates it and calls the handler; the JSON request is parsed first.
// Prints the throughput of each and their ratio; run it, it is no test.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/shell/application.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/arguments.hpp"

namespace {

using namespace ledvik;

constexpr std::size_t payload_size = 20 * 1000 * 1000;
constexpr std::string_view command = "take_bytes";

// The test handler: the byte total of what it received, as its answer.
bool take_bytes(platform::CommandCall& call) {
  std::uint64_t total = 0;
  if (call.bytes_payload()) {
    for (std::uint8_t b : call.bytes()) total += b;
  } else {
    program_kit::ArgumentReader args(call.name, call.args_json);
    auto bytes = args.required("bytes", records::list(records::u8));
    if (!args.ok()) return call.responder.reject_text(args.error()), true;
    for (std::uint8_t b : *bytes) total += b;
  }
  call.responder.resolve(std::to_string(total));
  return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  std::vector<platform::Permission> permissions = {{"allow-take-bytes", {std::string(command)}}};
  platform::Capability capability{"default", {"main"}, {"allow-take-bytes"}};
  platform::CommandBridge bridge(platform::CommandGate(permissions, capability, "main"), take_bytes,
                                 [](platform::CommandCall&) {});

  std::string payload(payload_size, '\0');
  for (std::size_t i = 0; i < payload_size; ++i) payload[i] = static_cast<char>((i * 131u) % 256u);
  const std::uint64_t expected = std::accumulate(payload.begin(), payload.end(), std::uint64_t{0},
                                                 [](std::uint64_t t, char c) { return t + static_cast<unsigned char>(c); });

  // The page's JSON.stringify of {name, args: {bytes: Array.from(bytes)}}.
  std::string json_body = "{\"name\":\"take_bytes\",\"args\":{\"bytes\":[";
  json_body.reserve(payload_size * 4 + 64);
  for (std::size_t i = 0; i < payload_size; ++i) {
    if (i) json_body += ',';
    json_body += std::to_string(static_cast<unsigned char>(payload[i]));
  }
  json_body += "]}}";

  std::string answer;
  auto deliver = [&](platform::BridgeAnswer a) { answer = a.ok ? a.json : "rejected " + a.json; };
  const double mb = static_cast<double>(payload_size) / 1e6;
  const int rounds = 3;

  double raw_best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    std::string body = payload;  // the server owns the body it received
    const auto start = std::chrono::steady_clock::now();
    bridge.invoke(std::string(command), "{}", std::make_shared<const std::string>(std::move(body)), deliver);
    raw_best = std::min(raw_best, seconds_since(start));
    if (answer != std::to_string(expected)) return std::printf("raw answer wrong: %s\n", answer.c_str()), 1;
  }

  double json_best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    auto request = platform::parse_command_request(json_body);
    if (!request) return std::printf("request refused: %s\n", request.error().c_str()), 1;
    bridge.invoke(std::move(request->name), std::move(request->args_json), deliver);
    json_best = std::min(json_best, seconds_since(start));
    if (answer != std::to_string(expected)) return std::printf("JSON answer wrong: %s\n", answer.substr(0, 200).c_str()), 1;
  }

  std::printf("20 MB to a bytes-decoding handler, best of %d in one run:\n", rounds);
  std::printf("  raw body:          %10.1f MB/s (%.4f s)\n", mb / raw_best, raw_best);
  std::printf("  JSON number array: %10.1f MB/s (%.4f s, %.1f MB of JSON text)\n", mb / json_best, json_best,
              static_cast<double>(json_body.size()) / 1e6);
  std::printf("  raw / JSON:        %10.1fx\n", json_best / raw_best);
  return 0;
}
