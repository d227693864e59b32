#pragma once
// The reader's command adapter: one JSON request in, one JSON result out.
// A read always answers with a reading (one that needs review when the file
// cannot be proven); a comparison is refused here unless every fact that
// makes it meaningful was confirmed. The reader starts no process, opens no
// network connection and evaluates no workbook formula beyond the bounded
// checker.
//
//   auto outcome = exchange(R"({"path": "/tmp/aged.csv", "options": {...}})", {});
//   outcome.output       // one line of ASCII JSON and a line break
//   outcome.exit_status  // 0 for a result, 2 for a refusal or the last resort

#include <optional>
#include <string>
#include <string_view>

#include "desktop/dependencies.hpp"
#include "engine/review_required.hpp"
#include "ledvik/core/json/value.hpp"

namespace ledvik::ageing {

struct ExchangeOptions {
  // The fingerprint of this build; none writes no `reader_build`.
  std::optional<std::string> build_fingerprint;
  DependencyVersions expected = built_versions();
  DependencyVersions running = running_versions();
};

struct ExchangeOutcome {
  int exit_status = 2;
  std::string output;
};

inline constexpr std::string_view kIncompatibleDependencies =
    "The packaged ageing reader has incompatible dependencies. Rebuild or reinstall the toolkit; no reading was "
    "accepted.";
inline constexpr std::string_view kLastResortMessage = "Reader failed. Check its runtime and source format.";

// The read of one file: the reading record with the interface's verdict.
[[nodiscard]] Reading<json::Value> read_request(const json::Value& request, const ExchangeOptions& options = {});

// The comparison record of two retained readings, after the policy checks.
[[nodiscard]] Reading<json::Value> compare_request(const json::Value& request);

// The whole exchange over the request bytes.
[[nodiscard]] ExchangeOutcome exchange(std::string_view input, const ExchangeOptions& options);

// The record written when nothing else could be (it carries no build).
[[nodiscard]] json::Value last_resort_record();

namespace desktop {
// Standard input to standard output; returns the exit status.
[[nodiscard]] int main(std::optional<std::string> build_fingerprint);
}  // namespace desktop

}  // namespace ledvik::ageing
