// The ledger tidy's own commands on a generated ledger, as the page calls
// them: open the source, apply the proposed layout, export the cleaned pair.
// Each run is one process, so its peak memory is the step's own; the script
// tools/bench/tidy-bench runs the sizes, the floor and the comparison.
//
//   tidy_commands_bench gen <kind> <rows> <file>
//       kind: inline | shared (xlsx), csv, signed (one signed amount column),
//             printed (sectioned by account), legacy (a printed BIFF4 ledger)
//   tidy_commands_bench run <open|apply|export> <file> <work folder>
//       writes each command's reply beside the exported pair in the folder
//       and prints "<step> <seconds of the commands> <peak MiB>"
//   tidy_commands_bench floor <file.xlsx>
//       inflates every part with zlib and counts the tags
//   tidy_commands_bench session <decisions> <work folder>
//       opens a CSV ledger of that many postings and saves a session with a
//       decision for each row, twice (the second save keeps the first as its
//       backup); prints "session <seconds per save> <peak MiB>"

#include <stdlib.h>
#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_context.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"

namespace {

namespace fs = std::filesystem;
namespace lt = ledvik::ledger_tidy;
using Clock = std::chrono::steady_clock;

// `run` puts this pair in the launch override, the engagement folder and file, and the applied
// mapping, so all of them agree.
constexpr const char* kClient = "Acme Ltd";
constexpr const char* kYearEnd = "2025-02-28";

// Linux reports `ru_maxrss` in KiB, hence the division. It is a high-water mark that never falls,
// so it includes the set-up before the timed part.
long peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Replaces an existing file. A bare file name has no parent path, so there is no folder to create
// for it.
void write_file(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Generated ledgers -----------------------------------------------------------

const char* const kNames[] = {"Bank", "Sales", "Trade debtors", "Rent", "Salaries", "Fuel", "Telephone"};
// Must equal the number of entries in `kNames`, as account numbers below it index that array.
constexpr std::uint32_t kAccounts = 7;

// Days stop at 28, so each month and day pair is a real date. Row 30 gives 2024-07-03. Dates do
// not ascend with the rows.
std::string date_of(std::uint32_t r) {
  const unsigned month = 1 + r % 12, day = 1 + r % 28;
  char out[16];
  std::snprintf(out, sizeof out, "2024-%02u-%02u", month, day);
  return out;
}

// Spreads amounts over 0.01 to 20,000.00 and repeats them exactly from run to run: row 1 gives
// 7,920 cents, "79.20". For large rows the unsigned product wraps, which still leaves a value in
// that range.
std::string cents(std::uint32_t r) {
  const std::uint32_t value = 1 + (r * 7919u) % 2'000'000u;
  char out[32];
  std::snprintf(out, sizeof out, "%u.%02u", value / 100, value % 100);
  return out;
}

// A flat 12-column ledger: date, account, name, description, debit, credit,
// reference, transaction number, entered by, source type and two extras.
void flat_xlsx(lxw_workbook* workbook, std::uint32_t rows) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "GL");
  const char* header[] = {"Date",   "Account", "Name",      "Description", "Debit",  "Credit",
                          "Reference", "Trans No", "User", "Type",        "Branch", "Project"};
  for (lxw_col_t c = 0; c < 12; ++c) worksheet_write_string(sheet, 0, c, header[c], nullptr);
  // `rows` includes the header, so 1,000 rows hold 999 postings.
  for (lxw_row_t r = 1; r < rows; ++r) {
    const std::uint32_t account = r % kAccounts;
    worksheet_write_string(sheet, r, 0, date_of(r).c_str(), nullptr);
    worksheet_write_number(sheet, r, 1, 1000 + account * 100, nullptr);
    worksheet_write_string(sheet, r, 2, kNames[account], nullptr);
    // This text differs on each row while names and users repeat, so the number of distinct
    // strings grows with the ledger.
    worksheet_write_string(sheet, r, 3, ("Posting " + std::to_string(r)).c_str(), nullptr);
    // Odd rows are debits in column 4 and even rows credits in column 5; the other cell is left
    // unwritten.
    worksheet_write_number(sheet, r, r % 2 ? 4 : 5, std::strtod(cents(r).c_str(), nullptr), nullptr);
    worksheet_write_string(sheet, r, 6, ("INV" + std::to_string(r % 9973)).c_str(), nullptr);
    worksheet_write_number(sheet, r, 7, r, nullptr);
    worksheet_write_string(sheet, r, 8, r % 3 ? "MARY" : "JOHN", nullptr);
    worksheet_write_string(sheet, r, 9, r % 2 ? "JNL" : "INV", nullptr);
    worksheet_write_string(sheet, r, 10, "Main", nullptr);
    worksheet_write_number(sheet, r, 11, r % 40, nullptr);
  }
}

std::string flat_csv(std::uint32_t rows, bool signed_amount) {
  std::string csv = signed_amount ? "Date,Account,Name,Description,Net Amount (Debit Positive),Currency,Reference\n"
                                  : "Date,Account,Name,Description,Debit,Credit,Reference\n";
  // As in the workbook, `rows` counts the header. With separate amount columns, row 1 reads
  // "2024-02-02,1100,Sales,Posting 1,79.20,,INV1".
  for (std::uint32_t r = 1; r < rows; ++r) {
    const std::uint32_t account = r % kAccounts;
    csv += date_of(r) + "," + std::to_string(1000 + account * 100) + "," + kNames[account] + ",Posting " +
           std::to_string(r) + ",";
    if (signed_amount) {
      csv += (r % 2 ? "" : "-") + cents(r) + ",ZAR,";
    } else {
      // The extra comma keeps the unused amount column as an empty field, so the reference stays
      // in its place on both kinds of row.
      csv += r % 2 ? cents(r) + ",," : "," + cents(r) + ",";
    }
    csv += "INV" + std::to_string(r % 9973) + "\n";
  }
  return csv;
}

// A printed report: each account a heading row, its postings and a total.
void printed_xlsx(lxw_workbook* workbook, std::uint32_t rows) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Ledger");
  const char* header[] = {"Date", "Reference", "Description", "Debit", "Credit", "Balance"};
  for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(sheet, 0, c, header[c], nullptr);
  // The size of one section, with its heading and total. For 700 rows it is 101: a heading, 99
  // postings and a total. Seven such sections would overrun the sheet, so the row checks in the
  // loops shorten the last one.
  const std::uint32_t per_account = rows / kAccounts + 1;
  lxw_row_t r = 1;
  for (std::uint32_t a = 0; a < kAccounts && r < rows; ++a) {
    worksheet_write_string(sheet, r++, 0, (std::to_string(1000 + a * 100) + " - " + kNames[a]).c_str(), nullptr);
    // Kept in whole cents and divided only when written, so the totals gather no binary rounding
    // error.
    long long balance = 0, debit = 0, credit = 0;
    // `r` moves with each posting and stops one row short of the limit, which leaves room for the
    // total. With 700 rows the last total lands on row index 699.
    for (std::uint32_t i = 0; i + 2 < per_account && r + 1 < rows; ++i, ++r) {
      const long long amount = 1 + (r * 7919ll) % 2'000'000ll;
      worksheet_write_string(sheet, r, 0, date_of(r).c_str(), nullptr);
      worksheet_write_string(sheet, r, 1, ("INV" + std::to_string(r % 9973)).c_str(), nullptr);
      worksheet_write_string(sheet, r, 2, ("Posting " + std::to_string(r)).c_str(), nullptr);
      if (r % 2) {
        worksheet_write_number(sheet, r, 3, amount / 100.0, nullptr);
        balance += amount;
        debit += amount;
      } else {
        worksheet_write_number(sheet, r, 4, amount / 100.0, nullptr);
        balance -= amount;
        credit += amount;
      }
      worksheet_write_number(sheet, r, 5, balance / 100.0, nullptr);
    }
    worksheet_write_string(sheet, r, 2, "Total", nullptr);
    worksheet_write_number(sheet, r, 3, debit / 100.0, nullptr);
    worksheet_write_number(sheet, r, 4, credit / 100.0, nullptr);
    worksheet_write_number(sheet, r, 5, balance / 100.0, nullptr);
    ++r;
  }
}

std::vector<std::uint8_t> legacy_xls(std::uint32_t rows) {
  using namespace ledvik::import::testing;
  using namespace ledvik::import::testing::rows;
  std::vector<RowSpec> spec = {page_control(1, 1), header()};
  // Here a section spends three rows outside its postings: account type, opening and closing. That
  // is why the loop below tests `i + 3`. The checks on `spec.size()` hold the sheet within `rows`.
  const std::uint32_t per_account = rows / kAccounts + 1;
  for (std::uint32_t a = 0; a < kAccounts && spec.size() + 3 < rows; ++a) {
    spec.push_back(account_type("Assets"));
    spec.push_back(opening(std::to_string(1000 + a * 100) + " (" + kNames[a] + ")", 100.0));
    double running = 100.0;
    for (std::uint32_t i = 0; i + 3 < per_account && spec.size() + 2 < rows; ++i) {
      // Amounts are whole numbers from 1 to 500, so the running balance stays exact in a double.
      const double amount = static_cast<double>(1 + (i * 37) % 500);
      const bool debit = i % 2 == 0;
      running += debit ? amount : -amount;
      // Days run from 13 to 27, so none can be taken for a month and the day-first order is
      // unambiguous.
      spec.push_back(posting(std::to_string(13 + i % 15) + "/03/2024", "R" + std::to_string(i), "Posting " + std::to_string(i),
                             debit ? Side(amount) : std::nullopt, debit ? std::nullopt : Side(amount), running));
    }
    // A balance below zero goes to the second argument as a positive figure, with the first left
    // empty; zero counts as a debit balance.
    spec.push_back(running >= 0 ? closing(running) : closing(std::nullopt, -running));
  }
  return biff4_sheet(sheet(spec));
}

// An unknown kind returns 2 before anything is written, so an existing file stays as it was.
int generate(const std::string& kind, std::uint32_t rows, const fs::path& file) {
  std::vector<std::uint8_t> bytes;
  if (kind == "inline" || kind == "shared") {
    // Both kinds hold the same cells; the flag is the only difference between the two workbooks.
    bytes = ledvik::ledger_source::testing::xlsx_bytes([rows](lxw_workbook* w) { flat_xlsx(w, rows); },
                                                       kind == "inline");
  } else if (kind == "printed") {
    bytes = ledvik::ledger_source::testing::xlsx_bytes([rows](lxw_workbook* w) { printed_xlsx(w, rows); }, true);
  } else if (kind == "csv" || kind == "signed") {
    const std::string csv = flat_csv(rows, kind == "signed");
    bytes.assign(csv.begin(), csv.end());
  } else if (kind == "legacy") {
    bytes = legacy_xls(rows);
  } else {
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return 2;
  }
  write_file(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return 0;
}

// ---- The floor: zlib inflating every part and counting its tags -----------------

std::uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
// ZIP fields are little-endian and may sit at odd offsets, so values are put together byte by byte
// instead of being read through a wider pointer.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Walks the archive from its central directory, whose sizes are filled in even where a local
// header leaves them zero. The time includes reading the file, and the tag count is the number of
// '<' bytes, so closing tags count too.
int floor_of(const fs::path& file) {
  const auto start = Clock::now();
  const std::string zip = read_file(file);
  const auto* bytes = reinterpret_cast<const unsigned char*>(zip.data());
  // The end record is 22 bytes when the archive has no comment. The search starts there and steps
  // back over a comment if there is one.
  std::size_t eocd = zip.size() >= 22 ? zip.size() - 22 : 0;
  while (eocd > 0 && le32(bytes + eocd) != 0x06054b50) --eocd;
  std::size_t entry = le32(bytes + eocd + 16);
  const std::uint16_t entries = le16(bytes + eocd + 10);
  std::vector<unsigned char> out(1 << 16);
  unsigned long long tags = 0, inflated = 0;
  for (std::uint16_t e = 0; e < entries; ++e) {
    const unsigned char* c = bytes + entry;
    const std::uint16_t method = le16(c + 10);
    const std::uint32_t packed = le32(c + 20);
    const std::size_t local = le32(c + 42);
    // Steps to the next directory entry: 46 fixed bytes, then the name, extra field and comment,
    // whose lengths vary. `c` still points at the current entry.
    entry += 46 + le16(c + 28) + le16(c + 30) + le16(c + 32);
    const unsigned char* l = bytes + local;
    // The name and extra lengths are read again from the local header, because its extra field can
    // differ in length from the directory's.
    const unsigned char* data = l + 30 + le16(l + 26) + le16(l + 28);
    // Method 0 is stored data, so it is counted in place without inflating.
    if (method == 0) {
      for (std::uint32_t i = 0; i < packed; ++i) tags += data[i] == '<';
      inflated += packed;
      continue;
    }
    z_stream z{};
    // Negative window bits select raw deflate, as ZIP entries carry no zlib header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 1;
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = packed;
    int rc = Z_OK;
    // The 64 KiB buffer is reused for each round, so memory does not grow with the part. The round
    // that returns `Z_STREAM_END` can still deliver bytes, so they are counted before the loop
    // ends. Any other code stops this part and keeps what was counted so far.
    while (rc != Z_STREAM_END) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) break;
      const std::size_t got = out.size() - z.avail_out;
      inflated += got;
      for (std::size_t i = 0; i < got; ++i) tags += out[i] == '<';
    }
    inflateEnd(&z);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("floor %.3f %ld tags=%llu inflated=%llu\n", seconds, peak_mib(), tags, inflated);
  return 0;
}

// ---- The program's commands ----------------------------------------------------------

struct Bench {
  // Members are initialised in the order declared, so `cache`, `services` and `watch` must stay
  // above `context`, which is built from them. The lambdas capture `this` and read `root` when
  // called: `root` can be set after construction, but a `Bench` must not be copied or moved.
  fs::path root;
  ledvik::ledger_tidy::BookCache cache;
  lt::SourceServices services = lt::program_source_services();
  ledvik::program_kit::LauncherClientWatch watch{[this]() -> std::optional<fs::path> { return root / "papers"; }};
  lt::CommandContext context{cache, services,
                             lt::ShellFolders{[this]() -> std::optional<fs::path> { return root / "appdata"; },
                                              [this]() -> std::optional<fs::path> { return root / "documents"; }},
                             watch};

  // Turns a command that answers through a callback into a plain call: the responder fulfils the
  // promise and `get` blocks until it does. The lambda shares ownership of the promise, so it
  // lives as long as the responder needs it. A name that no handler takes returns at once with
  // `ok` false.
  ledvik::platform::BridgeAnswer call(const std::string& name, const std::string& args) {
    auto promise = std::make_shared<std::promise<ledvik::platform::BridgeAnswer>>();
    auto future = promise->get_future();
    ledvik::platform::CommandCall c{
        name, args, ledvik::platform::Responder([promise](ledvik::platform::BridgeAnswer a) { promise->set_value(a); })};
    if (!lt::dispatch_command_in(context, c)) return {false, "not handled"};
    return future.get();
  }
};

std::string json_text(std::string_view text) { return ledvik::platform::json_quote(text); }

// The work folder is deleted first, so `file` must not lie inside it. Environment, launch override
// and engagement file are all in place before the `Bench` is built.
int run(const std::string& step, const fs::path& file, const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work / "papers");
  const fs::path papers = fs::absolute(work / "papers");
  ::setenv("LEDVIK_PAPERS_ROOT", papers.c_str(), 1);
  ::unsetenv("LEDVIK_LT_HOME");
  ::unsetenv("LEDVIK_ENGAGEMENT_CLIENT");
  ::unsetenv("LEDVIK_ENGAGEMENT_YEAR_END");
  ledvik::core::set_launch_override({kClient, kYearEnd});
  const fs::path engagement = *ledvik::papers::engagement_folder(papers, kClient, kYearEnd);
  write_file(engagement / "engagement.json",
             std::string(R"({"clientName":")") + kClient + R"(","yearEnd":")" + kYearEnd +
                 R"(","accountingSystem":"sage"})");

  Bench bench;
  bench.root = fs::absolute(work);
  const std::string path = fs::absolute(file).string();
  // Set-up is left out of the time, but writing the replies is in it. The steps add up: "apply"
  // includes the open, and "export" includes both the open and the apply.
  const auto start = Clock::now();
  ledvik::platform::BridgeAnswer opened = bench.call("open_source_workbook", "{\"path\":" + json_text(path) + "}");
  write_file(work / "open.json", opened.json);
  if (!opened.ok) {
    // A refused open is reported as a result with zero seconds and exit code 0, and its reply is
    // kept in open.json.
    std::printf("%s refused-open 0 %ld\n", step.c_str(), peak_mib());
    return 0;
  }
  if (step != "open") {
    auto reply = ledvik::json::read_strict_json_value(opened.json);
    if (!reply) return 1;
    const ledvik::json::Value* mapping = reply->find("mapping");
    const ledvik::json::Value* digest = reply->find("sourceDigest");
    if (mapping == nullptr || digest == nullptr || !mapping->is_object()) return 1;
    // `find` gives a read-only view into the reply, so the proposed mapping is copied before the
    // client and year end are set in it.
    ledvik::json::Value chosen = *mapping;
    chosen.as_object()->insert_or_assign("clientName", ledvik::json::Value(kClient));
    chosen.as_object()->insert_or_assign("yearEnd", ledvik::json::Value(kYearEnd));
    ledvik::json::TextWriter out(ledvik::json::TextStyle::Compact);
    out.value(chosen);
    const std::string mapping_text = std::move(out).finish().value_or("null");
    const std::string args = "{\"path\":" + json_text(path) + ",\"mapping\":" + mapping_text +
                             ",\"fateOverrides\":[],\"sourceDigest\":" + json_text(*digest->as_text()) + "}";
    ledvik::platform::BridgeAnswer applied = bench.call("apply_layout", args);
    write_file(work / "apply.json", applied.json);
    if (step == "export" && applied.ok) {
      // Export takes the very arguments that apply accepted, and is skipped when apply refused
      // them.
      ledvik::platform::BridgeAnswer exported = bench.call("export_cleaned", args);
      write_file(work / "export.json", exported.json);
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%s %.3f %ld\n", step.c_str(), seconds, peak_mib());
  return 0;
}

int save_sessions(std::uint32_t decisions, const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work / "papers");
  ::setenv("LEDVIK_PAPERS_ROOT", fs::absolute(work / "papers").c_str(), 1);
  ::setenv("LEDVIK_LT_HOME", fs::absolute(work / "home").c_str(), 1);
  Bench bench;
  bench.root = fs::absolute(work);
  const std::string path = fs::absolute(work / "gl.csv").string();
  // `flat_csv` counts the header as a row, so one more is asked for to get a posting for each
  // decision.
  write_file(path, flat_csv(decisions + 1, false));
  ledvik::platform::BridgeAnswer opened = bench.call("open_source_workbook", "{\"path\":" + json_text(path) + "}");
  auto reply = ledvik::json::read_strict_json_value(opened.json);
  if (!opened.ok || !reply) return 1;
  // Both pointers look into `reply`, which must outlive the session text built from them.
  const std::string* digest = reply->find("sourceDigest")->as_text();
  const std::string* fingerprint = reply->find("sourceFingerprint")->as_text();
  std::string overrides;
  // One entry has 40 fixed characters with its comma, so 48 leaves eight digits for the row number
  // and the string need not grow.
  overrides.reserve(decisions * 48);
  for (std::uint32_t i = 0; i < decisions; ++i) {
    if (i > 0) overrides += ',';
    // Row numbers count from 1 and the header is row 1, so decision 0 belongs to row 2.
    overrides += "{\"originalRowNumber\":" + std::to_string(i + 2) + ",\"fate\":\"blocked\"}";
  }
  const std::string session =
      "\"session\":{\"sourcePath\":" + json_text(path) + ",\"sourceFingerprint\":" + json_text(*fingerprint) +
      ",\"sourceDigest\":" + json_text(*digest) + ",\"fateOverrides\":[" + overrides +
      R"(],"populationConfirmed":false,"mapping":{"sheetName":"General Ledger","headerRow":1,"kind":"flat","columns":[],)"
      R"("dateOrder":"iso","wraps":false,"yearEnd":"","clientName":""}})";
  // The ledger is already open and the session text built, so only the two saves are timed; the
  // printed figure is their average.
  const auto start = Clock::now();
  // The first save sends null, as there is no stored revision yet; the second must send the one
  // that the first returned.
  std::string revision = "null";
  for (int round = 0; round < 2; ++round) {  // the second save reads the first back for its backup
    ledvik::platform::BridgeAnswer saved =
        bench.call("save_session", "{" + session + ",\"revision\":" + revision + "}");
    if (!saved.ok) {
      std::fprintf(stderr, "save refused: %s\n", saved.json.c_str());
      return 1;
    }
    revision = saved.json;  // the stored revision, as a JSON text
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("session %.3f %ld\n", seconds / 2, peak_mib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Each mode is matched on its name and its exact argument count; anything else falls through to
  // the usage text and exit code 2.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "gen") {
    return generate(args[1], static_cast<std::uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10)), args[3]);
  }
  if (args.size() == 4 && args[0] == "run") return run(args[1], args[2], args[3]);
  if (args.size() == 2 && args[0] == "floor") return floor_of(args[1]);
  if (args.size() == 3 && args[0] == "session") {
    return save_sessions(static_cast<std::uint32_t>(std::strtoul(args[1].c_str(), nullptr, 10)), args[2]);
  }
  std::fprintf(stderr,
               "usage: tidy_commands_bench gen <kind> <rows> <file> | run <open|apply|export> <file> <folder> | "
               "floor <file.xlsx>\n");
  return 2;
}
