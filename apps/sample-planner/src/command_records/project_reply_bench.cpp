// A changed project's reply text written straight from the project against
// the same text by way of its JSON value tree (built, its lists replaced by
// counts, then written), on a finalised project of the generated ledger.
// Each way runs on its own copy of the project, made before the clock starts;
// best of five, and the two texts are compared byte for byte.
//
//   build/bin/project_reply_bench [postings]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_records/result_records.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"

namespace sp = ledvik::sample_planning;
namespace ps = ledvik::sample_planner;
namespace fixture = sp::project::lifecycle_fixture;

namespace {

template <class Write>
double best_of_five(const sp::project::ProjectResponse& response, std::string& text, Write write) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    sp::project::ProjectResponse copy = response;
    const auto start = std::chrono::steady_clock::now();
    text = write(std::move(copy));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t postings = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 20000;
  // Credits and debits, both in the population the run draws from.
  const sp::project::AuditProject project = fixture::finalised({.credits = postings - postings / 4, .debits = postings / 4, .decisions = {}});
  const sp::project::ProjectResponse response{project, {}, "The notice."};
  std::string by_value;
  std::string straight;
  const double tree_seconds = best_of_five(response, by_value, [](sp::project::ProjectResponse r) {
    sp::engagement::ProjectEvidenceCache cache;
    auto reply = ps::project_command_result(std::move(r), cache);
    if (!reply) std::exit(1);
    return ps::write_project_command_result_json(*reply).value();
  });
  const double straight_seconds = best_of_five(response, straight, [](sp::project::ProjectResponse r) {
    sp::engagement::ProjectEvidenceCache cache;
    auto reply = ps::write_project_reply(std::move(r), cache);
    if (!reply) std::exit(1);
    return std::move(*reply);
  });
  std::printf("postings: %u; the reply: %zu bytes; the same bytes both ways: %s\n", postings, straight.size(),
              straight == by_value ? "yes" : "NO");
  std::printf("by way of the value tree: %.4f s\n", tree_seconds);
  std::printf("written straight:         %.4f s\n", straight_seconds);
  std::printf("value tree / straight:    %.2fx\n", tree_seconds / straight_seconds);
  return straight == by_value ? 0 : 1;
}
