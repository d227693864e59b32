// Peak memory of the reader program on sheets whose few cells lie far
// apart: A1 and XFD1048576 alone, and a short table above the last three
// rows of the sheet formatted across every column (49,174 cells), against a
// baseline measured in the same run, a small age analysis of two rows. Each
// reader named (by default this build's) is started once per workbook with a
// read request on standard input; its peak resident size comes from wait4.
//
//   sparse_sheet_bench [reader ...]

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"

namespace {

namespace fx = ledvik::import::testing;

struct Run {
  long peak_kib = 0;
  double seconds = 0;
  int exit = -1;
  std::string answer;
};

Run run_reader(const std::string& reader, const std::filesystem::path& request, const std::filesystem::path& result) {
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(request.c_str(), O_RDONLY);
    const int out = ::open(result.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(127);
    ::execl(reader.c_str(), reader.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_kib = usage.ru_maxrss;
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(result, std::ios::binary);
  std::getline(in, run.answer);
  return run;
}

// The refusal or status the answer carries, shortened for a line of output.
std::string gist(const std::string& answer) {
  for (const char* key : {"\"message\":\"", "\"status\":\""}) {
    const auto at = answer.find(key);
    if (at == std::string::npos) continue;
    const auto from = at + std::string(key).size();
    return answer.substr(from, std::min<std::size_t>(answer.find('"', from) - from, 70));
  }
  return answer.substr(0, 70);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<std::string> readers;
  for (int i = 1; i < argc; ++i) readers.emplace_back(argv[i]);
  if (readers.empty()) readers.emplace_back(LEDVIK_AGEING_READER);
  char pattern[] = "/tmp/ageing-sparse-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path folder = pattern;

  const std::string inline_text = "t=\"inlineStr\"><is><t>";
  const std::string baseline_sheet = fx::worksheet_xml(
      "<row r=\"1\"><c r=\"A1\" " + inline_text + "Customer</t></is></c><c r=\"B1\" " + inline_text +
      "Current</t></is></c><c r=\"C1\" " + inline_text + "30 Days</t></is></c><c r=\"D1\" " + inline_text +
      "Total</t></is></c></row><row r=\"2\"><c r=\"A2\" " + inline_text +
      "Acme</t></is></c><c r=\"B2\"><v>10</v></c><c r=\"C2\"><v>5</v></c><c r=\"D2\"><v>15</v></c></row>");
  const std::vector<std::pair<std::string, fx::Bytes>> books = {
      {"baseline.xlsx", fx::build_zip(fx::xlsx_entries({baseline_sheet}))},
      {"far_apart.xlsx", fx::far_apart_xlsx()},
      {"trailing_styled_rows.xlsx", fx::trailing_styled_rows_xlsx()},
  };
  for (const auto& [name, bytes] : books) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string quoted;
    ledvik::json::append_quoted_text(quoted, (folder / name).string());
    std::ofstream(folder / (name + ".request"), std::ios::binary)
        << R"({"path":)" << quoted << R"(,"options":{"sheet":"","thresholdDays":90,"dateOrder":"","reviewed":{}}})";
    std::printf("%s: %zu bytes\n", name.c_str(), bytes.size());
  }
  int failed = 0;
  for (const std::string& reader : readers) {
    std::printf("reader %s\n", reader.c_str());
    for (const auto& [name, bytes] : books) {
      const Run run = run_reader(reader, folder / (name + ".request"), folder / (name + ".result"));
      std::printf("  %-26s peak %8.1f MB  %6.2f s  exit %d  %s\n", name.c_str(), static_cast<double>(run.peak_kib) / 1024.0,
                  run.seconds, run.exit, gist(run.answer).c_str());
      if (run.exit != 0) ++failed;
    }
  }
  std::filesystem::remove_all(folder);
  return failed == 0 ? 0 : 1;
}
