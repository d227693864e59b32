// The scrubber's two heavy commands against their cores, one run each,
// timed here (not by the tests):
//
//   scrubber_bench DIR   vault_seal of 10 MB through the dispatcher against
//                        the Argon2id derivation alone; write_file_b64 of
//                        50 MB into DIR/sanitized-output through the
//                        dispatcher against the core's atomic writer alone

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/platform/sealing/sealing.hpp"

namespace fs = std::filesystem;
using namespace ledvik;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One call through the dispatcher with `bytes` sent raw for the argument
// `key`, as the page sends a file, waited for; whether it succeeded.
bool call_with_bytes(const std::string& name, std::string args, const std::string& key, const std::string& bytes) {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto future = promise->get_future();
  platform::CommandCall c{name, std::move(args),
                          platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(std::move(a)); }),
                          std::make_shared<const std::string>(bytes)};
  c.bytes_key = key;
  if (!data_scrubber::dispatch_scrubber_command(c)) return false;
  const platform::BridgeAnswer answer = future.get();
  if (!answer.ok) std::fprintf(stderr, "%s failed: %.200s\n", name.c_str(), answer.json.c_str());
  return answer.ok;
}

std::string random_bytes(std::size_t size) {
  std::mt19937_64 random(11);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>('a' + random() % 26);  // nothing to escape
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scrubber_bench DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  fs::create_directories(dir / "sanitized-output");

  const std::string plain = random_bytes(10u << 20);
  auto start = std::chrono::steady_clock::now();
  const std::vector<std::uint8_t> salt(16, 1);
  auto key = platform::derive_sealing_key("bench passphrase", salt, {65536, 3, 1});
  const double derive = seconds_since(start);
  if (!key) return 1;
  start = std::chrono::steady_clock::now();
  if (!call_with_bytes("vault_seal", "{\"passphrase\":\"bench passphrase\"}", "plaintext", plain)) return 1;
  const double seal = seconds_since(start);
  std::printf("vault_seal 10 MB: %.3f s; Argon2id alone: %.3f s; ratio %.2f\n", seal, derive, seal / derive);

  const std::string bytes = random_bytes(50u << 20);
  start = std::chrono::steady_clock::now();
  if (!files::write_file_atomic(dir / "core.bin", bytes)) return 1;
  const double core = seconds_since(start);
  const std::string target = (dir / "sanitized-output" / "a.bin").string();
  start = std::chrono::steady_clock::now();
  if (!call_with_bytes("write_file_b64", "{\"path\":\"" + target + "\",\"overwrite\":true}", "bytes", bytes)) return 1;
  const double command = seconds_since(start);
  std::printf("write_file_b64 50 MB: %.3f s; core writer alone: %.3f s; ratio %.2f\n", command, core,
              command / core);
  return 0;
}
