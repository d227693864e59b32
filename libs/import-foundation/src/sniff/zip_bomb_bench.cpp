// Time and peak memory of the container check and the xlsx reader on
// packages whose one member declares a small size and inflates to N MiB of
// white space, in a worksheet or in the shared strings, beside the floor of
// inflating the same member.
//
//   zip_bomb_bench [--mib N]...   (default 8 16 32 400; the budget is the standard 300 MiB)
//
// Each measurement runs in its own child process; wall time and peak
// resident memory come from wait4.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"

namespace {

namespace t = ledvik::import::testing;
using ledvik::import::SourceLimits;

t::Bytes bomb(std::size_t mib, bool in_shared_strings) {
  std::string white(mib << 20, ' ');
  std::vector<t::ZipEntry> entries;
  if (in_shared_strings) {
    entries = t::xlsx_entries({t::worksheet_xml("")},
                              "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + white + "</sst>");
  } else {
    entries = t::xlsx_entries({t::worksheet_xml(white)});
  }
  for (auto& entry : entries) {
    if (entry.data.size() > 1000) entry.declared_size = 1000;
  }
  return t::build_zip(entries);
}

struct Measure {
  double seconds;
  long peak_kib;
  std::string outcome;
};

template <class F>
Measure in_child(F work) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::abort();
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    std::string outcome = work();
    if (write(pipe_fds[1], outcome.data(), outcome.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipe_fds[1]);
  char buffer[256];
  ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, usage.ru_maxrss, got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "no outcome"};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--mib") sizes.push_back(static_cast<std::size_t>(std::atoll(argv[++i])));
  }
  if (sizes.empty()) sizes = {8, 16, 32, 400};
  std::printf("%-16s %6s %10s %8s %10s  %s\n", "member", "MiB", "file KiB", "seconds", "peak MiB", "what / outcome");
  for (bool in_strings : {false, true}) {
    for (std::size_t mib : sizes) {
      t::Bytes file = bomb(mib, in_strings);
      // The parent's copy of the file is part of every child's resident
      // memory; the floor shows it with the inflating alone.
      auto floor = in_child([&] {
        auto archive = ledvik::platform::ZipArchive::open(file);
        std::uint64_t total = 0;
        char chunk[1 << 16];
        for (std::size_t e = 0; archive && e < archive->entry_count(); ++e) {
          auto reader = archive->open_entry(e);
          while (reader) {
            auto n = reader->read(chunk, sizeof chunk);
            if (!n || *n == 0) break;
            total += *n;
          }
        }
        return std::to_string(total >> 20) + " MiB inflated";
      });
      auto sniff = in_child([&] {
        auto verdict = ledvik::import::sniff_workbook_container(file, SourceLimits{});
        return verdict ? std::string("accepted") : std::string(ledvik::import::workbook_refusal_message(verdict.error()).substr(0, 40));
      });
      auto read = in_child([&] {
        auto book = ledvik::import::workbook::read_workbook(file, SourceLimits{});
        return book ? std::string("read") : book.error().description.substr(0, 40);
      });
      const char* member = in_strings ? "sharedStrings" : "worksheet";
      for (const auto& [what, m] : {std::pair{"inflate floor", floor}, {"container check", sniff}, {"xlsx reader", read}}) {
        std::printf("%-16s %6zu %10zu %8.2f %10.1f  %s: %s\n", member, mib, file.size() / 1024, m.seconds,
                    static_cast<double>(m.peak_kib) / 1024.0, what, m.outcome.c_str());
      }
    }
  }
  return 0;
}
