// Decoding and writing back two section records at their limits, each against
// the strict JSON reader's parse of the same text, in the same run:
//
//   section_records_bench [GROUPS [DECISIONS]]   (100000 and 10000 by default)
//
// 1. A mapping of GROUPS groups and twice as many events (each group added,
//    half of them removed and added again).
// 2. An explanation of DECISIONS decisions and twice as many events (a draft,
//    then the confirmation), every decision with 20 members.
// The text is each record's file form, compact. Measured for each:
//   - the strict parse of the text alone (the baseline);
//   - decoding the record from the parsed value and writing the reply text;
//   - the whole stored-file path: parse, decode, reply text;
//   - decoding straight from the text and writing the reply text;
//   - writing the file form's value and its compact text.
// Each is run 5 times after one warm-up; the medians and ratios are printed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "opening_balance/sections/section_forms.hpp"

namespace ob = ledvik::engagement_setup::opening_balance;
namespace r = ledvik::records;
namespace json = ledvik::json;

namespace {

double median_seconds(auto&& work) {
  work();
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

const std::string kFingerprint(64, 'a');

std::string row_id(char side, std::size_t n) {
  return std::string(64, side) + ":Trial%20balance:" + std::to_string(n + 2);
}

ob::MappingPaper large_mapping(std::size_t groups) {
  ob::MappingPaper mapping;
  mapping.prior_binding = "priorAuditedClosing:" + kFingerprint + ":" + kFingerprint + ":1";
  mapping.client_binding = "clientOpeningComparative:" + kFingerprint + ":" + kFingerprint + ":1";
  for (std::size_t n = 0; n < groups; ++n) {
    ob::MappingGroup group;
    if (n % 2 == 0) {
      group.id = "exact:" + std::to_string(1000 + n);
      group.origin = "exact";
      group.note = "Exact unique account code";
    } else {
      group.id = "manual:" + std::to_string(n);
      group.origin = "manual";
      group.note = "Renamed in the client's chart of accounts";
    }
    group.prior_row_ids.push_back(row_id('a', n));
    group.client_row_ids.push_back(row_id('c', n));
    mapping.groups.push_back(group);
  }
  // Every group added; half of them removed and added again.
  for (std::size_t n = 0; n < groups; ++n) {
    mapping.events.push_back({0, "group", mapping.groups[n]});
    if (n % 2 == 1) {
      mapping.events.push_back({0, "unmap", mapping.groups[n]});
      mapping.events.push_back({0, "group", mapping.groups[n]});
    }
  }
  mapping.events.resize(std::min(mapping.events.size(), 2 * groups));
  for (std::size_t i = 0; i < mapping.events.size(); ++i) mapping.events[i].revision = i + 1;
  mapping.revision = mapping.events.size();
  return mapping;
}

ob::ExplanationPaper large_explanation(std::size_t decisions) {
  ob::ExplanationPaper paper;
  paper.method_version = "opening-balance-explanations-v2";
  paper.prior_binding = "priorAuditedClosing:" + kFingerprint + ":" + kFingerprint + ":1";
  paper.client_binding = "clientOpeningComparative:" + kFingerprint + ":" + kFingerprint + ":1";
  for (std::size_t d = 0; d < decisions; ++d) {
    ob::ExplanationDecision draft;
    draft.id = "allocation:" + std::to_string(10000000 + d) + "-1b4e-4c1a-9f3e-5d2c8a7b6e10";
    draft.kind = d % 2 == 0 ? "priorYearAdjustment" : "reclassification";
    draft.origin = "auditorSelected";
    draft.status = "draft";
    draft.note = "Allocation under review";
    draft.draft_amounts.emplace();
    for (std::size_t m = 0; m < 20; ++m) {
      const std::size_t line = d * 20 + m;
      ob::ExplanationMember member;
      member.key = "exact:" + std::to_string(100000 + line);
      member.audited_row_ids.push_back(row_id('a', line));
      member.client_row_ids.push_back(row_id('c', line));
      member.difference = m % 2 == 0 ? "1250.75" : "-1250.75";
      member.income_statement = m == 0;
      draft.members.push_back(member);
      (*draft.draft_amounts)[member.key] = member.difference;
    }
    ob::ExplanationDecision confirmed = draft;
    confirmed.status = "confirmed";
    confirmed.note = "Prior-year accrual not processed by the client";
    confirmed.reference = "AJE " + std::to_string(d);
    confirmed.draft_amounts.reset();
    for (ob::ExplanationMember& member : confirmed.members) member.allocated = member.difference;
    confirmed.evidence = ob::AllocationEvidence{"WP 12." + std::to_string(d), "AB", "2024-03-01"};

    draft.revision = paper.events.size() + 1;
    paper.events.push_back({draft.revision, "draft", draft});
    confirmed.revision = paper.events.size() + 1;
    paper.events.push_back({confirmed.revision, "confirm", confirmed});
    paper.decisions.push_back(confirmed);
  }
  paper.revision = paper.events.size();
  return paper;
}

template <class T>
void measure(const char* name, const T& record, std::size_t& sink) {
  const std::string text = json::to_compact_text(ob::section_to_value(record)).value();
  const json::Value value = json::read_strict_json_value(text).value();

  const double parse = median_seconds([&] {
    auto parsed = json::read_strict_json_value(text);
    if (!parsed) std::abort();
    sink += parsed->is_object() ? 1 : 0;
  });
  const double from_value = median_seconds([&] {
    auto read = ob::read_current_section<T>(value);
    if (!read || !read->has_value()) std::abort();
    sink += ob::write_section_json(**read).value().size();
  });
  const double stored_path = median_seconds([&] {
    auto parsed = json::read_strict_json_value(text);
    if (!parsed) std::abort();
    auto read = ob::read_current_section<T>(*parsed);
    if (!read || !read->has_value()) std::abort();
    sink += ob::write_section_json(**read).value().size();
  });
  const double from_text = median_seconds([&] {
    auto read = r::read_record_from_text<T>(text);
    if (!read) std::abort();
    sink += ob::write_section_json(*read).value().size();
  });
  const double file_form = median_seconds([&] {
    sink += json::to_compact_text(ob::section_to_value(record)).value().size();
  });

  std::printf("%s: text %zu bytes\n", name, text.size());
  std::printf("  strict parse of the text (baseline)      %.3f s\n", parse);
  std::printf("  decode from the value + reply text       %.3f s   ratio %.2f\n", from_value,
              from_value / parse);
  std::printf("  parse + decode + reply text              %.3f s   ratio %.2f\n", stored_path,
              stored_path / parse);
  std::printf("  decode from the text + reply text        %.3f s   ratio %.2f\n", from_text,
              from_text / parse);
  std::printf("  file value + its compact text            %.3f s   ratio %.2f\n", file_form,
              file_form / parse);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t groups = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const std::size_t decisions = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000;
  std::size_t sink = 0;
  {
    const ob::MappingPaper mapping = large_mapping(groups);
    std::printf("mapping: %zu groups, %zu events\n", mapping.groups.size(), mapping.events.size());
    measure("mapping", mapping, sink);
  }
  {
    const ob::ExplanationPaper explanation = large_explanation(decisions);
    std::printf("explanation: %zu decisions, %zu events, 20 members each\n",
                explanation.decisions.size(), explanation.events.size());
    measure("explanation", explanation, sink);
  }
  return sink == 0 ? 1 : 0;
}
