// Peak memory and time of the reader program on sheets whose few cells lie
// far apart: A1 and XFD1048576 alone, a short table above the last three
// rows of the sheet formatted across every column (49,174 cells), and a
// two-row age analysis with one text at XFD1048576, one at MMM777777 or
// twelve scattered down and across the sheet, against a baseline measured in
// the same run, the two-row age analysis alone. Each
// reader named (by default this build's) is started once per workbook with a
// read request on standard input; its peak resident size comes from wait4.
// Each later reader's whole answer, but for its build fingerprint, is
// compared with the first reader's.
//
//   sparse_sheet_bench [reader ...]

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

// The answer without the reader's build fingerprint, which differs between
// two builds by design.
std::string without_build(std::string answer) {
  const std::string key = "\"reader_build\":\"";
  const auto at = answer.find(key);
  if (at == std::string::npos) return answer;
  const auto from = at + key.size();
  return answer.erase(from, answer.find('"', from) - from);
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
  const std::string baseline_rows =
      "<row r=\"1\"><c r=\"A1\" " + inline_text + "Customer</t></is></c><c r=\"B1\" " + inline_text +
      "Current</t></is></c><c r=\"C1\" " + inline_text + "30 Days</t></is></c><c r=\"D1\" " + inline_text +
      "Total</t></is></c></row><row r=\"2\"><c r=\"A2\" " + inline_text +
      "Acme</t></is></c><c r=\"B2\"><v>10</v></c><c r=\"C2\"><v>5</v></c><c r=\"D2\"><v>15</v></c></row>";
  const std::string baseline_sheet = fx::worksheet_xml(baseline_rows);
  // The baseline's two rows with texts far below and to the right: one at the
  // sheet's last cell, one at MMM777777, and twelve scattered down and across.
  const auto table_with_texts = [&](const std::vector<std::pair<int, std::string>>& texts) {
    std::string rows = baseline_rows;
    for (const auto& [row, cell] : texts) {
      rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"" + cell + "\" " + inline_text + "Note</t></is></c></row>";
    }
    return fx::build_zip(fx::xlsx_entries({fx::worksheet_xml(rows)}));
  };
  std::vector<std::pair<int, std::string>> scattered;
  const char* columns[] = {"E", "AB", "CZ", "KL", "ZZ", "AMJ", "BCD", "DEF", "GHI", "MMM", "TUV", "XFD"};
  for (int i = 0; i < 12; ++i) {
    const int row = 3 + (i + 1) * 87'000;
    scattered.emplace_back(row, std::string(columns[i]) + std::to_string(row));
  }
  const std::vector<std::pair<std::string, fx::Bytes>> books = {
      {"baseline.xlsx", fx::build_zip(fx::xlsx_entries({baseline_sheet}))},
      {"far_apart.xlsx", fx::far_apart_xlsx()},
      {"trailing_styled_rows.xlsx", fx::trailing_styled_rows_xlsx()},
      {"table_text_at_XFD1048576.xlsx", table_with_texts({{1'048'576, "XFD1048576"}})},
      {"table_text_at_MMM777777.xlsx", table_with_texts({{777'777, "MMM777777"}})},
      {"table_12_scattered_texts.xlsx", table_with_texts(scattered)},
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
  // The first reader's answers, which every later reader's must equal.
  std::vector<std::string> first_answers;
  for (const std::string& reader : readers) {
    std::printf("reader %s\n", reader.c_str());
    for (std::size_t i = 0; i < books.size(); ++i) {
      const std::string& name = books[i].first;
      const Run run = run_reader(reader, folder / (name + ".request"), folder / (name + ".result"));
      const bool first = first_answers.size() < books.size();
      if (first) first_answers.push_back(without_build(run.answer));
      const std::string answer = without_build(run.answer);
      const bool same = first || answer == first_answers[i];
      std::printf("  %-30s peak %8.1f MB  %6.2f s  exit %d  %s%s\n", name.c_str(), static_cast<double>(run.peak_kib) / 1024.0,
                  run.seconds, run.exit, first ? "" : same ? "[same answer] " : "[ANSWER DIFFERS] ", gist(run.answer).c_str());
      if (!same) {
        const auto at = static_cast<std::size_t>(
            std::mismatch(answer.begin(), answer.end(), first_answers[i].begin(), first_answers[i].end()).first -
            answer.begin());
        const std::size_t from = at < 40 ? 0 : at - 40;
        std::printf("    first: ...%s\n    this:  ...%s\n", first_answers[i].substr(from, 120).c_str(),
                    answer.substr(from, 120).c_str());
      }
      if (run.exit != 0 || !same) ++failed;
    }
  }
  std::filesystem::remove_all(folder);
  return failed == 0 ? 0 : 1;
}
