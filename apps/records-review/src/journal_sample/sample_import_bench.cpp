// Benchmark (one run, not a test): the sample import of a version 2 packet
// whose receipt is a flat register of 250,000 rows (a preamble, a heading and
// 249,998 posting rows, four rows a document, Source Codes grouped) and whose
// material bucket holds 20,000 of its documents as journals of four lines,
// every one admitted, proved line by line and converted; against the strict
// JSON reader reading the same text alone. Each side runs in a child process
// of its own, so its peak memory is its own.
//
//   build/bin/sample_import_bench
#include <cstdio>
#include <map>
#include <string>

#include "journal_sample/import.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "model/bench_child.hpp"

namespace {

using namespace ledvik;
using json::Array;
using json::Object;
using json::Value;

// Rows 1 and 2 are the preamble and the heading, so 249,998 rows are left for postings. At four
// rows a document that makes documents 0 to 62,499, the last with two rows only.
constexpr std::uint64_t kRows = 250'000;
// Must stay below 62,500, the number of documents in the receipt, and should not reach the short
// last one, since each journal has four lines. Documents 0 to 19,999 use rows 3 to 80,002.
constexpr std::uint64_t kJournals = 20'000;
const char* const kCodes[] = {"GENJNL", "PURCH", "SALES", ""};

// Gives the journal key as the text of a JSON array: document 1 gives ["D1","PURCH"]. The
// receipt's posting rows and the journals both take their key from here, so they match byte for
// byte. Nothing is escaped, which holds only while the codes need no escaping.
std::string key_of(std::uint64_t document) {
  return "[\"D" + std::to_string(document) + "\",\"" + kCodes[document % 4] + "\"]";
}

// Builds the receipt and counts the rows of each code as it makes them, so the declared counts
// agree with the dispositions without being worked out apart.
Value receipt() {
  Array rows;
  rows.reserve(kRows);
  rows.emplace_back(Object{{"row", Value(1)}, {"disposition", Value("preamble")}, {"description", Value("G/L Register")}});
  rows.emplace_back(Object{{"row", Value(2)}, {"disposition", Value("heading")}});
  std::map<std::string, std::uint64_t> counts;
  for (std::uint64_t row = 3; row <= kRows; ++row) {
    // Rows 3 to 6 belong to document 0, rows 7 to 10 to document 1. journal() turns this round to
    // find its source rows.
    const std::uint64_t document = (row - 3) / 4;
    ++counts[kCodes[document % 4]];
    rows.emplace_back(
        Object{{"row", Value(row)}, {"disposition", Value("posting")}, {"journalId", Value(key_of(document))}});
  }
  Array declared;
  // The first three codes each count 62,500 rows and the fourth 62,498, because the short last
  // document falls to it. A code without text is declared as null.
  for (const auto& [code, n] : counts) {
    declared.emplace_back(Object{{"value", code.empty() ? Value(nullptr) : Value(code)}, {"rowCount", Value(n)}});
  }
  Array columns;
  Array roles;
  const char* names[] = {"postingDate", "documentNo", "entryNo", "accountNo", "signedAmount", "sourceCode"};
  // Columns are numbered from 1, hence the step back into the names.
  for (std::uint64_t c = 1; c <= 6; ++c) {
    columns.emplace_back(c);
    roles.emplace_back(Object{{"role", Value(names[c - 1])}, {"column", Value(c)}});
  }
  return Value(Object{{"version", Value(2)},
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
}

Value journal(std::uint64_t document) {
  const std::string code = kCodes[document % 4];
  // The four amounts sum to zero, which the journal's balances flag states.
  const std::int64_t signed_cents[] = {10'050, -10'050, 2'500, -2'500};
  Array lines;
  for (std::uint64_t i = 0; i < 4; ++i) {
    // The inverse of the receipt's row division: document 2 with i = 1 gives row 12, and (12 - 3)
    // / 4 is 2 again.
    const std::uint64_t row = 3 + document * 4 + i;
    const std::int64_t cents = signed_cents[i];
    // The amount has no sign; the side it is put on carries that. -10,050 cents becomes a credit
    // of 100.5 with a debit of 0, while the evidence keeps the signed whole cents.
    const Value amount = Value(static_cast<double>(cents < 0 ? -cents : cents) / 100.0);
    Object evidence{{"documentNo", Value("D" + std::to_string(document))},
                    {"entryNo", Value(std::to_string(row))},
                    {"sourceCode", Value(code)},
                    {"documentType", Value(nullptr)},
                    {"signedAmountCents", Value(cents)},
                    {"userId", Value("A")},
                    {"namespaceValues", Value(Array{Value(Object{{"field", Value("Source Code")}, {"value", Value(code)}})})}};
    lines.emplace_back(Object{{"sourceRow", Value(row)},
                              {"date", Value("2024-03-01")},
                              {"accountCode", Value(std::to_string(1000 + i))},
                              {"description", Value("Rent")},
                              {"reference", Value("D" + std::to_string(document))},
                              {"flatRegisterEvidence", Value(std::move(evidence))},
                              {"debit", cents > 0 ? amount : Value(0)},
                              {"credit", cents < 0 ? amount : Value(0)}});
  }
  return Value(Object{{"journalId", Value(key_of(document))},
                      {"date", Value("2024-03-01")},
                      {"postedOn", Value("2024-03-01")},
                      {"postedBy", Value("A")},
                      {"balances", Value(true)},
                      {"lines", Value(std::move(lines))}});
}

std::string packet_text() {
  Array material;
  material.reserve(kJournals);
  for (std::uint64_t d = 0; d < kJournals; ++d) material.push_back(journal(d));
  const Value packet(Object{
      {"schema", Value("ledvik.journalSample.v2")},
      {"source", Value(Object{{"fileName", Value("register.xlsx")}, {"format", Value("format5")}, {"importEvidence", receipt()}})},
      {"engagement", Value(Object{{"entityName", Value("Acme")}, {"yearEnd", Value("2024-02-29")},
                                  {"performanceMateriality", Value(1000)}})},
      {"sample", Value(Object{{"material", Value(std::move(material))}})}});
  // A failed write gives an empty text. That is not JSON, so the baseline run fails and main ends
  // with 1.
  json::TextWriter out;
  out.value(packet);
  auto text = std::move(out).finish();
  return text ? *text : std::string();
}

}  // namespace

// The text is built once, before either child starts, so making it is in neither time and both
// sides read the same bytes.
int main() {
  const std::string text = packet_text();
  std::printf("packet text: %.1f MiB\n", static_cast<double>(text.size()) / (1024.0 * 1024.0));
  const auto baseline = records_review::in_child([&] { return json::read_strict_json_value(text).has_value(); });
  // Having a result is not enough: the first bucket must hold all 20,000 journals, so an import
  // that dropped some would count as a failed run.
  const auto imported = records_review::in_child([&] {
    auto result = records_review::import_sample_packet(text);
    if (!result) std::fprintf(stderr, "refused: %s\n", result.error().message.c_str());
    return result.has_value() && result->buckets.at(0).journals.size() == kJournals;
  });
  return records_review::print_against("strict JSON reader alone", baseline, "imported", imported) ? 0 : 1;
}
