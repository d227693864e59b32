// The workbook export's file work for a 100 MiB workbook, in one run each:
// export_diesel_evidence_workbook through the dispatcher with the bytes as
// a list of numbers (read member by member from the arguments' text) and
// with the bytes raw in an export frame, each decoding and writing through
// the scripted save dialog, against the core's atomic writer writing the
// same bytes alone. Each way runs in a process of its own so that its peak
// memory is its own; prints the time, the peak resident memory during the
// call (the peak reset when it starts) and the ratios to the writer alone.
//
//   build/bin/export_bench

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "exports/exports.hpp"
#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace {

namespace fs = std::filesystem;
using namespace ledvik;

constexpr std::size_t size = std::size_t{100} * 1024 * 1024;

// A package-looking 100 MiB: the zip signature, then bytes of every value.
std::string workbook() {
  std::string bytes(size, '\0');
  std::mt19937_64 random(7);
  for (auto& b : bytes) b = static_cast<char>(random());
  bytes.replace(0, 4, std::string("PK\x03\x04", 4));
  return bytes;
}

std::string list_arguments(const std::string& bytes) {
  std::string args;
  args.reserve(bytes.size() * 4 + 64);
  args += "{\"bytes\":[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) args += ',';
    args += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  return args + "],\"suggestedName\":\"Bench\"}";
}

std::string frame(const std::string& bytes) {
  std::string out = "LFX1";
  const std::string name = "Bench";
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((name.size() >> shift) & 0xFF);
  return out + name + bytes;
}

// One call through the dispatcher, waited for: whether it saved.
bool dispatch(std::string args, std::shared_ptr<const std::string> body) {
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto future = promise->get_future();
  platform::CommandCall call{"export_diesel_evidence_workbook", std::move(args),
                             platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(std::move(a)); })};
  call.body = std::move(body);
  if (!fuel_register::dispatch_fuel_command(call)) return false;
  platform::BridgeAnswer answer = future.get();
  platform::write_answer_whole(answer);
  if (!answer.ok) std::fprintf(stderr, "refused: %s\n", answer.json.c_str());
  return answer.ok && answer.json != "null";
}

// The process's resident memory now and its peak since the last reset, in MiB
// (VmRSS and VmHWM of /proc/self/status).
long status_mib(std::string_view key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::string_view(line).starts_with(key)) kib = std::strtol(line + key.size(), nullptr, 10);
  }
  std::fclose(f);
  return kib / 1024;
}

// Starts the peak anew from what is resident now.
void reset_peak() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Runs one way in this process and prints "<ms> <peak MiB>".
int run_one(std::string_view way, const fs::path& folder) {
  const fs::path target = folder / (std::string(way) + ".xlsx");
  const std::string script = (folder / (std::string(way) + "-dialogs.json")).string();
  if (std::FILE* f = std::fopen(script.c_str(), "w")) {
    std::fprintf(f, "[\"%s\"]", target.string().c_str());
    std::fclose(f);
  }
  ::setenv("LEDVIK_DIALOG_SCRIPT", script.c_str(), 1);
  std::string bytes = workbook();
  std::string args;
  std::shared_ptr<const std::string> body;
  if (way == "list") args = list_arguments(bytes);
  if (way == "frame") body = std::make_shared<const std::string>(frame(bytes));
  if (way != "alone") {
    bytes.clear();
    bytes.shrink_to_fit();
  }
  reset_peak();
  const long before = status_mib("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  bool ok = false;
  if (way == "alone") ok = static_cast<bool>(files::write_file_atomic(target, bytes));
  else if (way == "list") ok = dispatch(std::move(args), nullptr);
  else ok = dispatch("{}", std::move(body));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const bool written = ok && fs::file_size(target) == size;
  std::printf("%.0f %ld %ld\n", ms, before, status_mib("VmHWM:"));
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = (fs::temp_directory_path() / "ledvik-export-bench-XXXXXX").string();
  if (argc == 3) return run_one(argv[1], argv[2]);
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  struct Way {
    const char* name;
    const char* what;
    double ms = 0;
  };
  Way ways[] = {{"alone", "core atomic writer alone"},
                {"list", "export_diesel_evidence_workbook, bytes as a list of numbers"},
                {"frame", "export_diesel_evidence_workbook, bytes raw in an export frame"}};
  int status = 0;
  std::printf("workbook: %zu bytes\n", size);
  for (Way& w : ways) {
    const std::string command = std::string(argv[0]) + " " + w.name + " " + folder;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    long before = 0;
    long peak = 0;
    if (pipe == nullptr || std::fscanf(pipe, "%lf %ld %ld", &w.ms, &before, &peak) != 3) status = 1;
    if (pipe != nullptr && ::pclose(pipe) != 0) status = 1;
    std::printf("%s: %.0f ms, peak resident %ld MiB during the call (%ld MiB resident when it began: the bytes as sent)\n",
                w.what, w.ms, peak, before);
  }
  std::printf("ratio list / alone: %.2f\nratio frame / alone: %.2f\n", ways[1].ms / ways[0].ms, ways[2].ms / ways[0].ms);
  fs::remove_all(folder);
  return status;
}
