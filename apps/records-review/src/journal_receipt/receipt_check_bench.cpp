// Benchmark (one run, not a test): the receipt check of a flat register of
// 250,000 rows (a preamble, a heading and 249,998 posting rows, four rows a
// document, Source Codes grouped), read from its text and checked, against
// the strict JSON reader reading the same text alone. Each side runs in a
// child process of its own, so its peak memory is its own.
//
//   build/bin/receipt_check_bench
#include <cstdio>
#include <map>
#include <string>

#include "journal_receipt/receipt_check.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "model/bench_child.hpp"

namespace {

using namespace ledvik;
using json::Array;
using json::Object;
using json::Value;

// Builds the receipt as JSON values and writes it out as text. The counts are taken while the rows
// are made, so what is declared agrees with what the rows hold.
std::string flat_register_text() {
  constexpr std::uint64_t kRows = 250'000;
  const char* codes[] = {"GENJNL", "PURCH", "SALES", ""};
  Array rows;
  rows.reserve(kRows);
  rows.emplace_back(Object{{"row", Value(1)}, {"disposition", Value("preamble")}, {"description", Value("G/L Register")}});
  rows.emplace_back(Object{{"row", Value(2)}, {"disposition", Value("heading")}});
  std::map<std::string, std::uint64_t> counts;
  // Rows 3 to 250,000 are the posting rows. Taking 3 off before dividing puts rows 3 to 6 in D0
  // and rows 7 to 10 in D1; the last document, D62499, gets only rows 249,999 and 250,000.
  for (std::uint64_t row = 3; row <= kRows; ++row) {
    const std::uint64_t document = (row - 3) / 4;
    const std::string code = codes[document % 4];
    ++counts[code];
    // The journal identity is itself a JSON array held as text, such as ["D0","GENJNL"]. For a
    // blank Source Code its second element is the empty text.
    rows.emplace_back(Object{{"row", Value(row)},
                             {"disposition", Value("posting")},
                             {"journalId", Value("[\"D" + std::to_string(document) + "\",\"" + code + "\"]")}});
  }
  Array declared;
  for (const auto& [code, n] : counts) {
    // A blank Source Code is declared as null, although the journal identities write it as an
    // empty text; the check refuses an empty text here.
    declared.emplace_back(Object{{"value", code.empty() ? Value(nullptr) : Value(code)}, {"rowCount", Value(n)}});
  }
  Array columns;
  Array roles;
  const char* names[] = {"postingDate", "documentNo", "entryNo", "accountNo", "signedAmount", "sourceCode"};
  // One role a column, since a flat register may not put two roles on the same column.
  for (std::uint64_t c = 1; c <= 6; ++c) {
    columns.emplace_back(c);
    roles.emplace_back(Object{{"role", Value(names[c - 1])}, {"column", Value(c)}});
  }
  const Value receipt(Object{{"version", Value(2)},
                             {"grammar", Value("flatDocumentRegister")},
                             {"sourceFingerprint", Value(std::string(64, 'a'))},
                             {"grouping", Value("documentNumber")},
                             {"headerRow", Value(2)},
                             {"headerRows", Value(Array{Value(2)})},
                             {"selectedColumns", Value(columns)},
                             {"selectedColumnRoles", Value(roles)},
                             {"scopeConfirmed", Value(true)},
                             {"rowDispositions", Value(std::move(rows))},
                             {"groupingFields", Value(Array{Value("Document No"), Value("Source Code")})},
                             {"sourceCodeCounts", Value(declared)}});
  json::TextWriter out;
  out.value(receipt);
  auto text = std::move(out).finish();
  // If writing fails the text is empty, which is no JSON, so the reads in both children fail
  // instead of measuring something else.
  return text ? *text : std::string();
}

}  // namespace

int main() {
  const std::string text = flat_register_text();
  std::printf("receipt text: %.1f MiB\n", static_cast<double>(text.size()) / (1024.0 * 1024.0));
  // The parsed value is dropped at once; only whether the text could be read counts.
  const auto baseline = records_review::in_child([&] { return json::read_strict_json_value(text).has_value(); });
  const auto checked = records_review::in_child([&] {
    auto value = json::read_strict_json_value(text);
    if (!value) return false;
    auto result = records_review::check_receipt_evidence(true, "format5", std::move(value).value(), true);
    // The outer test says the receipt was not refused, the inner one that a version 2 receipt came
    // back. Without the inner test a result of nothing would pass as a measured check.
    return result.has_value() && result->has_value();
  });
  return records_review::print_against("strict JSON reader alone", baseline, "read and checked", checked) ? 0 : 1;
}
