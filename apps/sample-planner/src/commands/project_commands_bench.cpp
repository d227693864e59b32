// Accepting a 300,000-row ledger against the re-import it repeats, and the
// rows reply written straight from the project against a JSON value tree
// built and then written. Each step runs in a child process forked after the
// inputs are made; the figures are its wall time and its resident peak above
// where the step started.
//
//   build/bin/project_commands_bench [rows] [folder]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "command_records/argument_records.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/run/workbook_import.hpp"
#include "planner_testing/projects.hpp"
#include "testing/planner_calls.hpp"
#include "planner_testing/step_measure.hpp"

namespace sp = ledvik::sample_planning;
namespace pt = ledvik::sample_planning::planner_testing;
namespace ps = ledvik::sample_planner;
using ledvik::sample_planning::testing::measure;

int main(int argc, char** argv) {
  // Text that is not a number gives 0 rows, as strtoul does, and not the default.
  const std::uint32_t rows = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 300000;
  const std::filesystem::path folder = argc > 2 ? argv[2] : "/tmp/ledvik-project-commands-bench";
  // The folder is removed at the end with everything in it, whether or not it was there before, so
  // the second argument has to name a folder of the bench's own.
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "ledger.xlsx").string();
  {
    const auto bytes = pt::ledger_workbook(rows);
    ledvik::platform::testing::write_text(path, std::string(bytes.begin(), bytes.end()));
  }
  ps::ImportFileRequest request;
  request.path = path;
  auto opened = sp::workbook::open_source_workbook(path);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().text().c_str());
    return 1;
  }
  // The import checks the workbook against this fingerprint, so it is taken from the file just
  // written.
  request.expected_workbook_fingerprint = opened->fingerprint;
  request.sheet_name = "GL";
  request.header_row = 1;
  request.mapping = pt::ledger_mapping();
  request.conventions = sp::testing::example_conventions();
  request.requirements = sp::testing::example_requirements();
  // Used once to make the inputs and again as the measured preflight, so both run the very same
  // import. A failed import ends the process, since the lambda has no other result to give.
  auto reimport = [&] {
    auto import = sp::import_reviewed_workbook(path, request.expected_workbook_fingerprint, "GL", 1,
                                               request.mapping, request.conventions, request.requirements,
                                               request.decisions);
    if (!import) {
      std::fprintf(stderr, "%s\n", import.error().message.c_str());
      std::exit(1);
    }
    return std::move(*import);
  };
  sp::ImportResult import = reimport();
  const std::string acceptance = sp::accepted_import_fingerprint(import).value();
  const std::string request_json = ledvik::records::to_compact_text(request).value();
  using ps::testing::arguments;
  using ps::testing::json_text;

  std::printf("rows: %u\n", rows);
  const auto preflight = measure([] {}, [&] {
    return sp::accepted_import_fingerprint(reimport()).value();
  });
  std::string accept_args;
  // The first function prepares the page's arguments, so the step's own work is the dispatcher
  // call alone.
  const auto accepted = measure(
      [&] {
        accept_args = arguments({{"project", ps::testing::page_project(pt::new_project())},
                                 {"request", request_json},
                                 {"expectedAcceptanceFingerprint", json_text(acceptance)},
                                 {"actor", json_text("Ana")}});
      },
      [&] {
        auto answer = ps::testing::call_planner("accept_audit_import", accept_args);
        // The start of a refusal is printed beside the figures, so a refused acceptance can't be
        // taken for a fast one.
        return std::string(answer.ok ? "accepted" : answer.json.substr(0, 70));
      });
  std::printf("re-import (load, import run, acceptance fingerprint; the preflight's work): %.3f s, peak %.1f MiB (%s)\n",
              preflight.seconds, preflight.peak_mib, preflight.note);
  std::printf("accept_audit_import through the dispatcher: %.3f s, peak %.1f MiB (%s)\n", accepted.seconds,
              accepted.peak_mib, accepted.note);
  // An acceptance of 3 s against a re-import of 2 s prints 1.50x; what lies above 1.00x is the
  // acceptance's own cost, split up below.
  std::printf("acceptance / re-import: %.2fx\n", accepted.seconds / preflight.seconds);

  // Where the acceptance spends what the re-import does not.
  const auto fingerprint_only = measure([] {}, [&] { return sp::accepted_import_fingerprint(import).value(); });
  // The import is passed without a move, because the project built further down still needs it.
  const auto apply_only = measure([] {}, [&] {
    pt::AuditProject p = pt::new_project();
    return std::string(sp::project::apply_accepted_import(p, import, "Ana", pt::minute(1)) ? "applied" : "refused");
  });
  pt::AuditProject project = pt::new_project();
  // This empties the import, so the steps that read it have to come before this line and those
  // that need an accepted project after it.
  if (!sp::project::apply_accepted_import(project, std::move(import), "Ana", pt::minute(1))) return 1;
  const auto validate_only = measure([] {}, [&] {
    return std::to_string(sp::project::validate_project_document(project).size()) + " issues";
  });
  const auto reply_only = measure([] {}, [&] {
    return std::to_string(ps::testing::page_project(project).size()) + " bytes";
  });
  std::printf("  of which: acceptance fingerprint %.3f s; apply_accepted_import %.3f s; validating the accepted "
              "project %.3f s; the detached reply %.3f s\n",
              fingerprint_only.seconds, apply_only.seconds, validate_only.seconds, reply_only.seconds);
  std::string rows_args;
  // This figure covers the whole command, with the handling of the project text it is sent; the
  // tree below starts from rows already in memory.
  const auto straight = measure([&] { rows_args = arguments({{"project", ps::testing::page_project(project)}}); },
                                [&] {
                                  auto answer = ps::testing::call_planner("audit_import_rows", rows_args);
                                  return std::to_string(answer.json.size()) + " bytes";
                                });
  const auto tree = measure([] {}, [&] {
    // A value is made for each row and all of them are kept until the text is written, so the peak
    // holds the tree and the text together.
    ledvik::json::Array values;
    for (const auto& row : project.accepted_import->import.rows.get()) values.push_back(ledvik::records::record_to_value(row));
    return std::to_string(ledvik::json::to_compact_text(ledvik::json::Value(std::move(values))).value().size()) +
           " bytes";
  });
  std::printf("audit_import_rows through the dispatcher: %.3f s, peak %.1f MiB (%s)\n", straight.seconds,
              straight.peak_mib, straight.note);
  std::printf("rows as a JSON value tree, then written: %.3f s, peak %.1f MiB (%s)\n", tree.seconds, tree.peak_mib,
              tree.note);
  // Below 1.00x the reply is the cheaper of the two: 0.5 s against 2 s prints 0.25x.
  std::printf("rows reply / value tree: %.2fx time, %.2fx peak\n", straight.seconds / tree.seconds,
              straight.peak_mib / tree.peak_mib);
  std::filesystem::remove_all(folder);
  return 0;
}
