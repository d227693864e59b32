// Benchmark (one run, not a test): the checks of a saved paper against the
// strict JSON read of the same bytes alone, in the same run.
//
//   verify_saved_paper on a balance paper just under 64 MiB (items with
//   retained loan ledger sources), against read_strict_json_value of the
//   file's bytes (read from the same file each round);
//   read_statement_paper on a statement paper of 50,000 sample lines,
//   against read_strict_json_value of the same bytes.
//
// Each figure is the fastest of five rounds.
//
//   build/bin/saved_papers_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "balance/balance_paper.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "paper/paper_document.hpp"
#include "paper/paper_files.hpp"
#include "routing/paper_kinds.hpp"
#include "shared_files/shared_files.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
namespace fs = std::filesystem;

// Runs the work five times and gives the shortest time in seconds, the round least disturbed by
// other load. The work must return something that tests true on success; one failed round ends the
// whole program, so no figure is printed for work that was refused.
template <class Work>
double fastest_of_five(Work work) {
  // Infinity makes the first round's time replace it.
  double best = std::numeric_limits<double>::infinity();
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    // The lambdas passed in return a bool, so what they read or parsed is also destroyed inside
    // the timed span.
    if (!work()) {
      std::fprintf(stderr, "a round failed\n");
      std::exit(1);
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// `"k1":"","k2":""...` for every key.
std::string empty_texts(std::initializer_list<const char*> keys) {
  std::string out;
  for (const char* key : keys) {
    // The comma goes before each key but the first, so the result has none at either end and
    // callers write their own around it. For example, id and basis give "id":"","basis":"". Keys
    // are copied without escaping, so they must be plain names.
    if (!out.empty()) out += ',';
    out += '"';
    out += key;
    out += "\":\"\"";
  }
  return out;
}

// Writes one item as JSON text, with n making its id distinct. The source_bytes text is pasted
// between the brackets of "bytes", so it must be numbers separated by commas, without brackets of
// its own. The members have to suit verify_saved_paper, since a refusal there stops the benchmark.
std::string balance_item(int n, const std::string& source_bytes) {
  const std::string procedure = R"({"work":"","result":"","evidence":"","status":"in-progress","basis":""})";
  return R"({"id":"item-)" + std::to_string(n) + R"(","responses":{"existence":)" + procedure +
         R"(},"confirmation":{)" +
         empty_texts({"generated", "sent", "returned", "reviewed", "differencesResolved", "addressee", "replyTo"}) +
         R"(},"reconcilingItems":[],)" +
         empty_texts({"accountCode", "counterparty", "relationship", "purpose", "selectionReason", "agreement",
                      "security", "terms", "opening", "advances", "repayments", "interest", "fees", "otherMovement",
                      "closing", "openingEvidence", "externalDate", "externalBalance", "externalEvidence",
                      "serviceStart", "serviceEnd", "servicePattern", "amendments", "conclusion", "signoff",
                      "signoffBasis"}) +
         R"(,"loan":{"draft":{)" +
         empty_texts({"direction", "existingCounterpartyId", "linkedEntityId", "counterpartyName", "classification",
                      "connectedPerson", "naturalPersonInstigated", "loanName", "inceptionDate", "originalAmount",
                      "securityDetails", "repaymentChoice", "noPlanNote", "verifiedBalance", "verifiedDate",
                      "evidence", "bearsInterest", "primeMarginDirection", "ratePercent", "rateEffectiveDate",
                      "accrualBasis", "accrualFrequency", "capitalizationFrequency", "capitalizationBoundary",
                      "capitalizationFirstDate", "instalmentAmount", "paymentFrequency", "firstPaymentDate",
                      "maturityDate", "instalmentComposition"}) +
         R"(,"secured":true},"confirmed":false,"movements":[],"rates":[],"replyTo":"","addressee":"","imports":[{)" +
         empty_texts({"id", "fileName", "fingerprint", "rawText", "periodStart", "periodEnd", "basis"}) +
         R"(,"mapping":{},"dispositions":{},"mappingConfirmed":true,"interestConfirmed":true,"overlapReviewed":true,)"
         R"("bytes":[)" + source_bytes + R"(],"grid":{"rows":[["Date","Amount"],["2025-01-31","100.00"]]}}],)"
         R"("retiredImports":[]}})";
}

// Joins a fixed head, as many items as fit and a fixed tail. The result stays within target_size,
// provided head and tail alone do, and falls short of it by less than one item.
std::string balance_paper_of(std::size_t target_size) {
  std::string source_bytes;
  // 37 is odd, so the products modulo 256 run through all 256 byte values before repeating: 0, 37,
  // 74 and so on, with b = 7 giving 259 % 256 = 3. Over 4096 steps each value occurs 16 times,
  // which mixes one, two and three digit numbers. The text is built once and shared by all items.
  for (int b = 0; b < 4096; ++b) {
    if (b != 0) source_bytes += ',';
    source_bytes += std::to_string((b * 37) % 256);
  }
  // Left open inside the items array; the tail closes the array and the document. The kind, client
  // and year end written here are the ones main passes to verify_saved_paper, so change them
  // together.
  std::string head = R"({"schema":"ledvik.balancePaper.v1","kind":"loans-to-group","client":"Acme Trading",)"
                     R"("yearEnd":"2025-02-28","accounts":["2100"],"history":[],"completeness":)"
                     R"({"work":"","result":"","evidence":"","status":"completed","basis":""},)" +
                     empty_texts({"periodStart", "edition", "overallMateriality", "performanceMateriality",
                                  "currency", "scope", "conclusion", "reviewer", "reviewedBasis"}) +
                     R"(,"framework":"ifrs","earlyAdoption":false,"sampling":{)" +
                     empty_texts({"normalSign", "specificMateriality", "assertion", "rmm", "assurance", "seed"}) +
                     R"(},"items":[)";
  const std::string tail = "]}";
  std::string text = head;
  for (int n = 0;; ++n) {
    std::string item = (n == 0 ? "" : ",") + balance_item(n, source_bytes);
    // Counts the tail before accepting an item, so closing the document cannot push it past the
    // limit. An item that does not fit is dropped whole, which keeps the JSON complete.
    if (text.size() + item.size() + tail.size() > target_size) break;
    text += item;
  }
  return text + tail;
}

// Fills a Paper with credit lines and writes it through the document writer, so the text follows
// the same member names as the program's own papers.
std::string statement_paper_of(int lines) {
  Paper paper;
  paper.title = "Revenue occurrence";
  for (int i = 0; i < lines; ++i) {
    SampleTransaction line;
    // The index keeps ids distinct; the fixed 64 characters after it give each one a realistic
    // length.
    line.id = "credit-" + std::to_string(i) + "-0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
    line.side = "credit";
    line.date = "2025-02-14";
    line.entry_type = "monetary_unit";
    line.description = "Invoice " + std::to_string(i) + " to customer";
    line.reference = "INV" + std::to_string(i);
    // Amounts differ by line: 1000.50 for the first and 50999.50 for the last of 50,000.
    line.amount = std::to_string(1000 + i) + ".50";
    line.account = "4000 Sales";
    line.ticks = {"agree-tb"};
    // Every seventh line from the first has a difference, 7,143 of 50,000, so both filled and
    // empty texts are read.
    line.difference = i % 7 == 0 ? "-12.50" : "";
    paper.credits.push_back(std::move(line));
  }
  // Pretty text, so the whitespace is part of the bytes both readers go through.
  return *json::to_pretty_text(paper_document_value(paper));
}

}  // namespace

// Measures the balance paper from a file and the statement paper from memory, each against its own
// strict-read baseline.
int main() {
  const fs::path folder = fs::temp_directory_path() / "ledvik-saved-papers-bench";
  fs::create_directories(folder);
  const fs::path path = folder / "balance-loans-to-group-paper.json";
  // 1024 bytes under the read limit, so the capped read accepts the file while it stays close to
  // the largest size allowed.
  const std::string balance = balance_paper_of(saved_paper_read_limit - 1024);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first timed read.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << balance;

  // Includes reading the file, because verify_saved_paper takes a path and the two figures must
  // cover the same input work.
  const double balance_strict = fastest_of_five([&] {
    auto bytes = read_file_capped(path, saved_paper_read_limit);
    return bytes && json::read_strict_json_value(*bytes);
  });
  const double balance_verify = fastest_of_five([&] {
    auto saved = verify_saved_paper(path, "loans-to-group", "Acme Trading", "2025-02-28");
    // Needs both a check that ran without error and a true answer; either one missing fails the
    // round.
    return saved && *saved;
  });
  // Must come after both balance measurements, which open the file in every round.
  fs::remove_all(folder);

  const std::string statement = statement_paper_of(50'000);
  const StatementKindDescriptor revenue = statement_kind_descriptor(StatementKind::revenue);
  // The text is already in memory, so this baseline has no file read, matching
  // read_statement_paper, which takes the bytes.
  const double statement_strict = fastest_of_five([&] { return bool(json::read_strict_json_value(statement)); });
  const double statement_read = fastest_of_five([&] { return bool(read_statement_paper(statement, revenue)); });

  std::printf("balance paper of %zu bytes\n", balance.size());
  std::printf("  file read + strict JSON read (baseline): %.1f ms\n", balance_strict * 1000);
  // The ratio is the figure to compare between machines: 300 ms against a 200 ms baseline prints
  // 1.50 x.
  std::printf("  verify_saved_paper: %.1f ms (%.2f x baseline)\n", balance_verify * 1000,
              balance_verify / balance_strict);
  std::printf("statement paper of 50000 sample lines, %zu bytes\n", statement.size());
  std::printf("  strict JSON read (baseline): %.1f ms\n", statement_strict * 1000);
  std::printf("  read_statement_paper: %.1f ms (%.2f x baseline)\n", statement_read * 1000,
              statement_read / statement_strict);
  return 0;
}
