// Reading speed and peak memory of the workbook and CSV readers on a large
// generated ledger, beside the floor (inflating the package and scanning its
// XML tags), LibreOffice converting it to CSV and openpyxl in read-only mode.
//
//   workbook_read_bench [--rows N] [--dir DIR]   (N data rows below one heading row)
//
// Each measurement runs in its own child process; its wall time and peak
// resident memory come from the process itself (wait4). LibreOffice and
// openpyxl are skipped when they are not installed.

#include <expat.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "ledvik/import/csv/literal_csv.hpp"
#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"

namespace {

using ledvik::import::SourceLimits;
namespace fs = std::filesystem;
namespace t = ledvik::import::testing;

// Loads the whole file into memory, so its size counts towards the peak of whichever mode calls
// this. A file that can't be opened gives an empty vector, not an error.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The sign is written separately because dividing whole cents would lose it: -5 / 100 is 0, yet
// this gives "-0.05". Likewise -12345 gives "-123.45".
std::string money(long long cents) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100,
                std::llabs(cents) % 100);
  return buffer;
}

// The writers in generate pick values by position, so a change of order in ledger_row must be
// matched in both the CSV and the sheet code.
struct Row {
  std::vector<std::string> texts;  // B, C, D, E, I, K
  std::vector<std::string> numbers;  // A (date), F, G, H, J, L
};

// Depends only on i and the running balance, so calling it for i = 1, 2, 3 and so on from a zero
// balance gives the same ledger each time. The first three rows are a debit of 79.20, a debit of
// 158.39 and a credit of 237.58, leaving balances of 79.20, 237.59 and 0.01.
Row ledger_row(long long i, long long& balance) {
  Row row;
  long long account = i % 200;
  // Gives 1 to 1,000,000 cents, never zero. As 7919 shares no factor with 1,000,000, an amount
  // repeats only after a million rows.
  long long amount = (i * 7919) % 1'000'000 + 1;
  bool debit = i % 3 != 0;
  balance += debit ? amount : -amount;
  // Mixes repeated and unique text: 200 account codes (4100 to 4299) with their names, one
  // currency and ten clerks, against a description and reference that differ on each row. This
  // decides how much a shared string table can save.
  row.texts = {"4" + std::to_string(100 + account), "Account name " + std::to_string(account),
               "Payment reference " + std::to_string(i) + " for services rendered", "INV" + std::to_string(1'000'000 + i),
               "ZAR", "clerk" + std::to_string(i % 10)};
  row.numbers = {std::to_string(45292 + i % 366), debit ? money(amount) : "0", debit ? "0" : money(amount),
                 money(balance), std::to_string(1 + i % 12), std::to_string(i)};
  return row;
}

const char* kHeadings[12] = {"Date", "Account code", "Account name", "Description", "Reference", "Debit",
                             "Credit", "Balance", "Currency", "Period", "Entered by", "Row"};

// Writes the same ledger three ways, building each file fully in memory first. Cell text goes into
// the XML unescaped, so the values from ledger_row and kHeadings must stay free of characters such
// as & and <.
void generate(const fs::path& dir, long long rows) {
  fs::create_directories(dir);
  // CSV.
  {
    std::string csv;
    for (int c = 0; c < 12; ++c) csv += std::string(c ? "," : "") + kHeadings[c];
    csv += "\r\n";
    long long balance = 0;
    for (long long i = 1; i <= rows; ++i) {
      Row r = ledger_row(i, balance);
      // The date here is fixed text, not the day number in numbers[0]. Only the description is
      // quoted, so the CSV reader meets both quoted and bare fields.
      csv += "2024-01-01," + r.texts[0] + "," + r.texts[1] + ",\"" + r.texts[2] + "\"," + r.texts[3] + "," +
             r.numbers[1] + "," + r.numbers[2] + "," + r.numbers[3] + "," + r.texts[4] + "," + r.numbers[4] + "," +
             r.texts[5] + "," + r.numbers[5] + "\r\n";
    }
    write_file(dir / "ledger.csv", std::vector<std::uint8_t>(csv.begin(), csv.end()));
  }
  // The first pass keeps text in a shared string table and the second puts it inside the cells, so
  // the two ways of storing it can be compared.
  for (bool shared : {true, false}) {
    std::vector<std::string> strings;
    std::string sheet;
    // Reserves 420 bytes a row to avoid repeated regrowth and copying; the string can still grow
    // beyond that.
    sheet.reserve(static_cast<std::size_t>(rows) * 420);
    sheet += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
             "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A1:L" +
             std::to_string(rows + 1) + "\"/><sheetData>";
    std::unordered_map<std::string, std::size_t> index;
    auto text_cell = [&](const std::string& ref, const std::string& text) {
      if (shared) {
        // The table's current size is the next free index, and emplace ignores it when the text is
        // already known, so index and strings stay in step. The headings take 0 to 11, then "4101"
        // from the first data row takes 12.
        auto [it, added] = index.emplace(text, strings.size());
        if (added) strings.push_back(text);
        sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(it->second) + "</v></c>";
      } else {
        sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
      }
    };
    // Any non-zero style becomes s="1", the date format in the styles part below; zero leaves the
    // attribute out.
    auto number_cell = [&](const std::string& ref, const std::string& value, int style) {
      sheet += "<c r=\"" + ref + "\"" + (style ? " s=\"1\"" : "") + "><v>" + value + "</v></c>";
    };
    const char* letters = "ABCDEFGHIJKL";
    sheet += "<row r=\"1\">";
    for (int c = 0; c < 12; ++c) text_cell(std::string(1, letters[c]) + "1", kHeadings[c]);
    sheet += "</row>";
    long long balance = 0;
    for (long long i = 1; i <= rows; ++i) {
      Row r = ledger_row(i, balance);
      // The heading occupies sheet row 1, so ledger row i lands on sheet row i + 1.
      std::string n = std::to_string(i + 1);
      sheet += "<row r=\"" + n + "\">";
      number_cell("A" + n, r.numbers[0], 1);
      text_cell("B" + n, r.texts[0]);
      text_cell("C" + n, r.texts[1]);
      text_cell("D" + n, r.texts[2]);
      text_cell("E" + n, r.texts[3]);
      number_cell("F" + n, r.numbers[1], 0);
      number_cell("G" + n, r.numbers[2], 0);
      number_cell("H" + n, r.numbers[3], 0);
      text_cell("I" + n, r.texts[4]);
      number_cell("J" + n, r.numbers[4], 0);
      text_cell("K" + n, r.texts[5]);
      number_cell("L" + n, r.numbers[5], 0);
      sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    std::string sst;
    if (shared) {
      sst = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
            std::to_string(strings.size()) + "\" uniqueCount=\"" + std::to_string(strings.size()) + "\">";
      for (const auto& s : strings) sst += "<si><t>" + s + "</t></si>";
      sst += "</sst>";
    }
    // The order of the cellXfs entries matters: cells refer to them by position, and the second
    // one, index 1, carries the date format.
    std::string styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\">"
        "<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts><fonts count=\"1\"><font/></fonts>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\"/><xf numFmtId=\"164\" fontId=\"0\"/></cellXfs></styleSheet>";
    auto entries = t::xlsx_entries({sheet}, sst, styles);
    write_file(dir / (shared ? "ledger-shared.xlsx" : "ledger-inline.xlsx"), t::build_zip(entries));
  }
}

// Inflates every entry and counts its tags by their opening brackets.
int inflate_only(const std::string& path) {
  auto bytes = read_file(path);
  auto archive = ledvik::platform::ZipArchive::open(bytes);
  if (!archive) return 1;
  long long tags = 0;
  // One 256 KiB buffer serves all entries, so inflated data is never held whole.
  std::vector<char> chunk(1 << 18);
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto reader = archive->open_entry(i);
    if (!reader) return 1;
    for (;;) {
      auto got = reader->read(chunk.data(), chunk.size());
      if (!got) return 1;
      if (*got == 0) break;
      const char* p = chunk.data();
      const char* end = p + *got;
      // A bracket is one byte, so no state has to carry over between chunks. Closing tags count
      // too: "<c><v>1</v></c>" adds 4 here but 2 in floor_scan.
      while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)))) != nullptr) {
        ++tags;
        ++p;
      }
    }
  }
  std::cout << tags << " tags\n";
  return 0;
}

// Inflates every entry and runs expat over the XML parts counting start tags.
int floor_scan(const std::string& path) {
  auto bytes = read_file(path);
  auto archive = ledvik::platform::ZipArchive::open(bytes);
  if (!archive) return 1;
  long long tags = 0;
  std::vector<char> chunk(1 << 18);
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto reader = archive->open_entry(i);
    if (!reader) return 1;
    // An expat parser handles a single document, so each entry gets a new one.
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &tags);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) {
      ++*static_cast<long long*>(data);
    });
    for (;;) {
      auto got = reader->read(chunk.data(), chunk.size());
      if (!got) return 1;
      // The empty last read must still reach expat, as it marks the end of the document; hence the
      // parse comes before the test for zero. An entry expat rejects ends only its own loop, and
      // the tags counted so far stay in the total.
      if (XML_Parse(parser, chunk.data(), static_cast<int>(*got), *got == 0) != XML_STATUS_OK) break;
      if (*got == 0) break;
    }
    XML_ParserFree(parser);
  }
  std::cout << tags << " tags\n";
  return 0;
}

int read_source(const std::string& path) {
  auto bytes = read_file(path);
  if (path.ends_with(".csv")) {
    auto table = ledvik::import::read_literal_csv(bytes, SourceLimits{});
    if (!table) return 1;
    std::cout << table->record_count() << " records\n";
    return 0;
  }
  auto book = ledvik::import::workbook::read_workbook(bytes, SourceLimits{});
  if (!book) {
    std::cerr << book.error().description << "\n";
    return 1;
  }
  std::size_t cells = 0;
  std::size_t text_bytes = 0;
  for (const auto& sheet : book->sheets()) {
    cells += sheet.cell_count();
    // Fetches the text of each cell, so the measured time includes getting the values out and not
    // just building the book.
    for (std::size_t i = 0; i < sheet.cell_count(); ++i) text_bytes += sheet.cell(i).stored_text().size();
  }
  std::cout << cells << " cells, " << text_bytes << " text bytes\n";
  return 0;
}

// The defaults describe a child that never started; a status of -1 also stands for one ended by a
// signal.
struct Measure {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

// Spawned without copying this process, so that the child's peak memory is its own.
Measure run(const std::vector<std::string>& argv) {
  Measure m;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The spawn call finds the end of the arguments by this null pointer. The other pointers borrow
  // from argv, which outlives the call.
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Drops the child's standard output so its totals don't mix with the report; its error messages
  // still show.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Started before the spawn, so the time includes process start-up.
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return m;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  // Reports this child and the descendants it waited for, not earlier children. The peak is that
  // of the largest single process, not a sum.
  wait4(pid, &status, 0, &usage);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peak_kib = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

bool have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

void report(const std::string& label, const Measure& m) {
  std::printf("%-44s %8.2f s %9.1f MiB%s\n", label.c_str(), m.seconds, static_cast<double>(m.peak_kib) / 1024.0,
              m.status == 0 ? "" : "  (failed)");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // The program starts itself again for its own measurements, so it needs a path that works
  // whatever the current directory or argv[0].
  std::string self = fs::canonical("/proc/self/exe").string();
  long long rows = 299'999;  // with the heading row, the most rows a sheet may have
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--mode" && i + 2 < argc) {
      std::string mode = argv[i + 1];
      std::string file = argv[i + 2];
      if (mode == "floor") return floor_scan(file);
      if (mode == "inflate") return inflate_only(file);
      if (mode == "sniff") {
        auto bytes = read_file(file);
        return ledvik::import::sniff_workbook_container(bytes, SourceLimits{}) ? 0 : 1;
      }
      // Any other mode name ends up here, including the "read" that the measurements below pass.
      return read_source(file);
    }
    if (arg == "--generate" && i + 2 < argc) {
      generate(argv[i + 1], std::atoll(argv[i + 2]));
      return 0;
    }
    if (arg == "--rows" && i + 1 < argc) rows = std::atoll(argv[++i]);
    if (arg == "--dir" && i + 1 < argc) dir = argv[++i];
  }
  // The process id keeps runs at the same time apart. Only this default directory is deleted at
  // the end; one given with --dir is kept.
  fs::path work = dir.empty() ? fs::temp_directory_path() / ("ledvik-bench-" + std::to_string(getpid())) : fs::path(dir);
  std::printf("generating a %lld-row by 12-column ledger in %s\n", rows, work.c_str());
  // Generated in a child, so that this process stays small for the children it measures.
  if (run({self, "--generate", work.string(), std::to_string(rows)}).status != 0) return 1;
  for (const char* name : {"ledger-shared.xlsx", "ledger-inline.xlsx", "ledger.csv"}) {
    std::printf("  %-20s %8.1f MiB\n", name, static_cast<double>(fs::file_size(work / name)) / (1024.0 * 1024.0));
  }
  // Read-only mode parses rows as they are asked for, so the script has to walk them all for the
  // work to be done.
  const std::string python_script =
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
      "n = 0\n"
      "for ws in wb.worksheets:\n"
      "    for row in ws.iter_rows(values_only=True):\n"
      "        n += len(row)\n"
      "print(n)\n";
  bool office = have("soffice");
  std::string profile = "-env:UserInstallation=file://" + (work / "lo-profile").string();
  // An unmeasured first conversion, so that setting up the new profile isn't charged to the first
  // measured one.
  if (office) run({"soffice", profile, "--headless", "--convert-to", "csv", "--outdir", (work / "warm").string(),
                   (work / "ledger.csv").string()});
  for (const char* name : {"ledger-shared.xlsx", "ledger-inline.xlsx"}) {
    std::string file = (work / name).string();
    std::printf("\n%s\n", name);
    report("floor: inflate + count tag brackets", run({self, "--mode", "inflate", file}));
    report("floor: inflate + expat tag scan", run({self, "--mode", "floor", file}));
    report("ledvik read_workbook", run({self, "--mode", "read", file}));
    if (office) {
      report("LibreOffice headless --convert-to csv",
             run({"soffice", profile, "--headless", "--convert-to", "csv", "--outdir", (work / "lo").string(), file}));
    } else {
      std::printf("%-44s skipped (not installed)\n", "LibreOffice headless --convert-to csv");
    }
    // Tests the import with the same interpreter that is measured, since another Python might have
    // different packages.
    if (have("/usr/bin/python3") && std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") == 0) {
      report("python3-openpyxl read-only", run({"/usr/bin/python3", "-c", python_script, file}));
    }
  }
  std::printf("\nledger.csv\n");
  report("ledvik read_literal_csv", run({self, "--mode", "read", (work / "ledger.csv").string()}));
  if (dir.empty()) fs::remove_all(work);
  return 0;
}
