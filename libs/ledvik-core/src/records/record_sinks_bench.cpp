// 300,000 generated rows of a twenty-member record, written compact through
// each sink and read back from text, beside `to_compact_text` (the text
// writer) and the strict parse of the same bytes, in one run.
//
//   build/bin/record_sinks_bench [rows]
//
// Peak memory: run under /usr/bin/time -v.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"

namespace {

namespace r = ledvik::records;

// The order matters twice: the schema names the enumerators by position as "ready", "review",
// "blocked", and make_ledger casts i % 3 straight to this type. A new enumerator needs a name in
// the schema too.
enum class Status : std::uint8_t { Ready, Review, Blocked };

struct Row {
  std::uint32_t row_number = 0;
  std::string account_code;
  std::string account_name;
  std::string description;
  std::string journal;
  std::string document;
  // Three optional texts, two ways to be absent: the schema writes a missing reference or preparer
  // as null but leaves a missing note out altogether.
  std::optional<std::string> reference;
  std::optional<std::string> preparer;
  std::string debit;
  std::string credit;
  std::string signed_amount;
  std::uint64_t sequence = 0;
  bool synthesised = false;
  Status status = Status::Ready;
  std::string date;
  std::vector<std::uint32_t> continuation_rows;
  std::set<std::string> flags;
  std::map<std::string, std::uint64_t> counts;
  std::optional<std::string> note;
  std::string sheet;
  // Used after reading back, where whole rows are compared; a member left out of the comparison
  // could be lost unnoticed.
  friend bool operator==(const Row&, const Row&) = default;
};

constexpr auto record_schema(r::For<Row>) {
  // Though the schema is positional, rows are written as objects with these names. Some names
  // differ from the fields, such as "signed" for signed_amount.
  return r::positional_schema<Row>(
      "struct Row", r::Unknown::Ignore, r::required("rowNumber", &Row::row_number, r::u32),
      r::required("accountCode", &Row::account_code, r::text),
      r::required("accountName", &Row::account_name, r::text),
      r::required("description", &Row::description, r::text),
      r::required("journal", &Row::journal, r::text), r::required("document", &Row::document, r::text),
      r::optional("reference", &Row::reference, r::text, r::Absent::WriteNull),
      r::optional("preparer", &Row::preparer, r::text, r::Absent::WriteNull),
      r::required("debit", &Row::debit, r::text), r::required("credit", &Row::credit, r::text),
      r::required("signed", &Row::signed_amount, r::text),
      r::required("sequence", &Row::sequence, r::u64),
      r::defaulted_written("synthesised", &Row::synthesised, r::boolean, false),
      r::required("status", &Row::status,
                  r::enumeration<Status>("enum Status", "ready", "review", "blocked")),
      r::required("date", &Row::date, r::text),
      r::defaulted_list("continuationRows", &Row::continuation_rows, r::u32, r::Absent::WriteNull),
      r::required("flags", &Row::flags, r::set(r::text)),
      r::required("counts", &Row::counts, r::text_map(r::u64)),
      r::optional("note", &Row::note, r::text, r::Absent::Omit),
      r::required("sheet", &Row::sheet, r::text));
}

struct Ledger {
  std::vector<Row> rows;
};
constexpr auto record_schema(r::For<Ledger>) {
  return r::schema<Ledger>("struct Ledger", r::Unknown::Refuse,
                           r::required("rows", &Ledger::rows, r::list(r::record<Row>)));
}

Ledger make_ledger(std::size_t rows) {
  Ledger ledger;
  ledger.rows.reserve(rows);
  // A fixed seed, so every run of the same program times the same rows and its figures can be
  // compared.
  std::uint64_t state = 12345;
  auto next = [&state] {
    // A linear congruential step; the unsigned product wraps modulo 2^64, which C++ defines.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat after short cycles, so only the upper 31 are used.
    return state >> 33;
  };
  for (std::size_t i = 0; i < rows; ++i) {
    Row row;
    row.row_number = static_cast<std::uint32_t>(i + 2);
    row.account_code = std::to_string(1000 + next() % 9000) + "/" + std::to_string(next() % 100);
    row.account_name = "Trade debtors caf\xC3\xA9";
    // The quotes here, like the tab in the note, send the writers through their escaping, and the
    // account name adds a two-byte character.
    row.description = "Payment to supplier \"Acme\" no. " + std::to_string(next());
    row.journal = "J" + std::to_string(next() % 10000);
    row.document = "INV-" + std::to_string(next() % 100000);
    // Rows 0, 3, 6 and so on have no reference, so both the null and the text form are timed.
    if (i % 3 != 0) row.reference = "REF" + std::to_string(i);
    row.preparer = i % 5 == 0 ? std::optional<std::string>() : std::optional<std::string>("ana");
    // Adding 10 keeps the part after the point at two digits, from 10 to 99.
    row.debit = std::to_string(next() % 1000000) + "." + std::to_string(10 + next() % 90);
    row.credit = "0";
    row.signed_amount = row.debit;
    row.sequence = next();
    row.synthesised = i % 7 == 0;
    row.status = static_cast<Status>(i % 3);
    // Months run from 01 to 09 and days from 10 to 19, so the date always has ten characters and
    // exists: row 0 gives 2024-01-10.
    row.date = "2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10);
    if (i % 4 == 0) row.continuation_rows = {row.row_number + 1};
    row.flags = {"weekend", "round"};
    row.counts = {{"lines", next() % 10}, {"pages", 1}};
    if (i % 10 == 0) row.note = "tab\there";
    row.sheet = "GL";
    ledger.rows.push_back(std::move(row));
  }
  return ledger;
}

// Runs the work once on a clock that is never set back, so a change of system time cannot distort
// the result.
double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that is not a number gives 0 rows, because strtoull reports no digits as zero.
  const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 300000;
  const Ledger ledger = make_ledger(rows);

  // Results live outside the timed work, so they are still there for the comparison at the end.
  std::string baseline;
  const double t_text_writer = seconds([&] { baseline = *r::to_compact_text(ledger); });
  std::string buffered;
  const double t_buffer = seconds([&] { buffered = *r::compact_text_buffer(ledger); });
  std::uint64_t length = 0;
  // No text is stored here, so this figure shows the cost of walking the records and escaping
  // without keeping the bytes.
  const double t_counter = seconds([&] { length = *r::compact_length(ledger); });
  std::string digest;
  const double t_digest = seconds([&] { digest = *r::compact_digest(ledger); });
  std::string value_text;
  // Covers both steps, building the whole value and then writing it.
  const double t_value_writer =
      seconds([&] { value_text = *ledvik::json::to_compact_text(r::record_to_value(ledger)); });

  bool parsed_ok = false;
  // The parsed value is a temporary, so freeing it is part of this time.
  const double t_parse = seconds([&] { parsed_ok = bool(ledvik::json::read_strict_json_value(baseline)); });
  bool read_ok = false;
  // The time includes comparing every row with the original and freeing the records read, not the
  // reading alone.
  const double t_read_text = seconds([&] {
    auto back = r::read_record_from_text<Ledger>(baseline);
    read_ok = back && back->rows == ledger.rows;
  });

  // The text writer's output is the yardstick: the buffer must match its bytes, the counter its
  // size and the stream its digest.
  const bool same = buffered == baseline && length == baseline.size() &&
                    digest == *ledvik::core::source_sha256_hex(baseline);
  std::printf("rows %zu, compact text %zu bytes, sinks agree: %s, read back: %s, parse: %s\n", rows,
              baseline.size(), same ? "yes" : "NO", read_ok ? "yes" : "NO", parsed_ok ? "yes" : "NO");
  std::printf("write  to_compact_text (text writer)   %8.3f s\n", t_text_writer);
  std::printf("write  record_to_value + compact text  %8.3f s\n", t_value_writer);
  std::printf("write  sink: text buffer               %8.3f s\n", t_buffer);
  std::printf("write  sink: length counter            %8.3f s\n", t_counter);
  std::printf("write  sink: SHA-256 digest stream     %8.3f s\n", t_digest);
  std::printf("read   strict parse of the same bytes  %8.3f s\n", t_parse);
  std::printf("read   record from text                %8.3f s\n", t_read_text);
  // A disagreement or failed read gives exit code 1, so a script can notice it without reading the
  // table.
  return same && read_ok && parsed_ok ? 0 : 1;
}
