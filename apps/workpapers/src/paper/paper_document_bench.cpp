// Benchmark (one run, not a test): a statement paper of 50,000 sample lines
// read and written back through each reader, against the strict JSON reader
// reading the same bytes alone, in the same run. Each figure is the median
// of five rounds.
//
//   build/bin/paper_document_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "paper/paper_document.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
using Clock = std::chrono::steady_clock;

// Builds one synthetic paper as JSON text, then times three jobs over those same bytes: a strict
// parse, the text reader with both outputs, and a strict parse followed by the value reader with
// both outputs. The parse runs first because its median is the divisor for the other two. A
// failure in a round ends the process, so no figure comes from a broken run.
constexpr int kLines = 50000;

std::string bench_paper_text() {
  std::string text =
      R"({"reference":"700","title":"Revenue occurrence","procedures":[{"id":"agree-tb","number":"1",)"
      R"("wording":"Agree the lead schedule","source":"ISA 500","destination":"credits","answerMode":"perTransaction",)"
      R"("applicable":true,"custom":false,"completeness":false,"response":"","naReason":"","ticked":false}],)"
      R"("trialBalance":[{"accountCode":"4000","accountName":"Sales","current":"-1250000.00","prior":"-1100000.00",)"
      R"("comment":"","significant":true}],"recon":{"materialDebits":"0","materialCredits":"-1250000.00",)"
      R"("nonMaterialDebits":"0","nonMaterialCredits":"0","leadSheetTotal":"0","difference":"0","items":[],"agrees":true},)"
      R"("credits":[)";
  // Each pass appends one credit line. The index keeps ids and references distinct, and amounts
  // run from 1000.50 at index 0 to 50999.50 at index 49999.
  for (int i = 0; i < kLines; ++i) {
    // The comma goes before every line but the first, since strict JSON allows none after the
    // last.
    if (i != 0) text += ',';
    const std::string n = std::to_string(i);
    text += R"({"id":"credit-)" + n + R"(-0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0","side":"credit",)"
            R"("material":false,"date":"2025-02-14","entryType":"monetary_unit","description":"Invoice )" + n +
            R"( to customer","reference":"INV)" + n + R"(","amount":")" + std::to_string(1000 + i) +
            R"(.50","account":"4000 Sales","ticks":["agree-tb"],"noteRef":"","difference":""})";
  }
  text += R"(],"debits":[],"cutoff":[],"notes":[],"system":{"whoResponsible":"","whatTheySell":"","recognition":"",)"
          R"("controls":""},"conclusion":"","sampledThroughPlanner":true,"revision":4})";
  return text;
}

// The work must return something testable as true on success. Objects local to it are destroyed
// before the clock is read again, so their cleanup is timed too.
template <class Work>
double median_seconds(Work work) {
  std::vector<double> rounds;
  for (int r = 0; r < 5; ++r) {
    const auto start = Clock::now();
    if (!work()) {
      std::fprintf(stderr, "a round failed\n");
      std::exit(1);
    }
    rounds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  // Index 2 is the middle of five sorted rounds and must change with the round count. Rounds of
  // 90, 70, 300, 80 and 75 ms give 80, so one slow round does not move the figure.
  return rounds[2];
}

}  // namespace

int main() {
  const std::string text = bench_paper_text();
  const double strict = median_seconds([&] { return bool(json::read_strict_json_value(text)); });
  const double from_text = median_seconds([&] {
    auto paper = paper_from_text(text);
    // The chain stops at the first failure, so the paper is dereferenced only after a good read.
    // The stored form is timed through its value, not through paper_document_text.
    return paper && paper_reply_text(*paper) && json::to_pretty_text(paper_document_value(*paper));
  });
  const double from_value = median_seconds([&] {
    // Parsing again inside the round makes this figure include the baseline's work.
    auto value = json::read_strict_json_value(text);
    if (!value) return false;
    auto paper = paper_from_value(*value);
    return paper && paper_reply_text(*paper) && json::to_pretty_text(paper_document_value(*paper));
  });
  std::printf("paper of %d sample lines, %zu bytes\n", kLines, text.size());
  std::printf("strict JSON read alone (baseline): %.1f ms\n", strict * 1000);
  std::printf("read from text + reply + stored form: %.1f ms (%.2f x baseline)\n", from_text * 1000,
              from_text / strict);
  std::printf("strict read + read from value + reply + stored form: %.1f ms (%.2f x baseline)\n",
              from_value * 1000, from_value / strict);
  return 0;
}
