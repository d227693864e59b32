// Benchmark (one run, not a test): validating a procedure library of exactly
// 524,288 bytes (300 procedures, every text at work) against one strict JSON
// read of the same bytes, in the same run. Each figure is the median of
// eleven rounds.
//
//   build/bin/procedure_library_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "library/procedure_library.hpp"
#include "routing/paper_kinds.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
using Clock = std::chrono::steady_clock;

// A format 2 revenue library of 300 procedures, long wordings with non-ASCII
// text, an applicability on every third, padded with spaces to the limit.
std::string bench_library() {
  std::string text =
      "{\n  \"schema\": \"ledvik.revenueProcedures.v1\",\n  \"schemaVersion\": 2,\n  \"written\": \"2026-09\",\n"
      "  \"title\": \"Large revenue library\",\n  \"package\": {\"id\": \"firm-large\", \"version\": \"2026.9.1\", "
      "\"module\": \"statementWorkingPaper\", \"kind\": \"revenue\", \"publisher\": \"A firm\", \"status\": \"local\", "
      "\"published\": \"2026-09-01\", \"requires\": [\"procedureApplicability/1\"]},\n  \"procedures\": [\n";
  std::string wording;
  while (wording.size() < 1400) wording += "Agree the sale to the signed delivery note \u2014 quantity, price and date. ";
  for (int i = 0; i < 300; ++i) {
    if (i != 0) text += ",\n";
    text += "    {\"id\": \"procedure-" + std::to_string(i) + "\", \"number\": \"" + std::to_string(i + 1) +
            "\", \"wording\": \"" + wording + "\", \"source\": \"ISA 500.7; ISA 330.18\", \"destination\": \"credits\", "
            "\"answerMode\": \"perTransaction\", \"defaultApplicable\": true, \"completeness\": false";
    if (i % 3 == 0) {
      text += ", \"applicability\": {\"frameworks\": [\"ifrs\"], \"presentations\": [\"ias1\"], \"effective\": "
              "{\"basis\": \"periodEnd\", \"from\": \"2025-01-01\"}}, \"contentStatus\": \"proposed\"";
    }
    text += "}";
  }
  text += "\n  ]\n}";
  if (text.size() > procedure_library_byte_limit) {
    std::fprintf(stderr, "the library is %zu bytes, over the limit\n", text.size());
    std::exit(1);
  }
  text.resize(procedure_library_byte_limit, ' ');
  return text;
}

template <class Work>
double median_seconds(Work work) {
  std::vector<double> rounds;
  for (int r = 0; r < 11; ++r) {
    const auto start = Clock::now();
    if (!work()) {
      std::fprintf(stderr, "a round failed\n");
      std::exit(1);
    }
    rounds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[5];
}

}  // namespace

int main() {
  const std::string bytes = bench_library();
  const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
  if (auto check = validate_procedure_library(bytes, revenue); !check) {
    std::fprintf(stderr, "refused: %s\n", check.error().message.c_str());
    return 1;
  }
  const double strict = median_seconds([&] { return bool(json::read_strict_json_value(bytes)); });
  const double validate = median_seconds([&] { return bool(validate_procedure_library(bytes, revenue)); });
  std::printf("library of 300 procedures, %zu bytes\n", bytes.size());
  std::printf("one strict JSON read (baseline): %.2f ms\n", strict * 1000);
  std::printf("validate_procedure_library: %.2f ms (%.2f x baseline)\n", validate * 1000, validate / strict);
  return 0;
}
