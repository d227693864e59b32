// Time of read_pdf_text on a 50-page PDF against the same reader on a 5-page
// one (both drawn by reportlab, 45 lines of words a page), in reading order
// and in content order, one run each after one warm-up read.
// Run: build/libs/pdf-text/pdf_text_bench
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/pdf_text/pdf_text.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the Python drawer as a child process, which writes the PDF into `folder`, then gives back
// the whole file as bytes. A non-zero exit status ends the benchmark with status 1, so no timing
// is printed for a PDF that was not drawn.
std::vector<std::uint8_t> drawn(const fs::path& folder, int pages) {
  const fs::path out = folder / ("pages-" + std::to_string(pages) + ".pdf");
  const std::string command =
      std::string(LEDVIK_PYTHON) + " " + LEDVIK_PDF_DRAWER + " pages " + out.string() + " " + std::to_string(pages);
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "cannot draw the PDF: %s\n", command.c_str());
    std::exit(1);
  }
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only the read_pdf_text call lies between the two clock readings; checking the result and
// counting its items come after, so they add nothing to the time.
double seconds_to_read(const std::vector<std::uint8_t>& bytes, std::size_t& words, ledvik::pdf_text::TextOrder order) {
  const auto start = std::chrono::steady_clock::now();
  auto read = ledvik::pdf_text::read_pdf_text(bytes, order);
  const auto end = std::chrono::steady_clock::now();
  if (!read) {
    std::fprintf(stderr, "read failed: %s\n", read.error().c_str());
    std::exit(1);
  }
  // Reset here because main passes the same counter to the warm-up and to the timed read.
  words = 0;
  for (const auto& page : read->pages) words += page.items.size();
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / ("ledvik-pdf-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const auto five = drawn(folder, 5);
  const auto fifty = drawn(folder, 50);
  // Both PDFs are in memory by now, so the timed reads need no file.
  fs::remove_all(folder);
  using ledvik::pdf_text::TextOrder;
  for (const auto& [order, name] : {std::pair{TextOrder::reading, "reading"}, std::pair{TextOrder::content, "content"}}) {
    std::size_t words5 = 0, words50 = 0;
    (void)seconds_to_read(five, words5, order);
    // The discarded read before this one takes the first-use costs, which would otherwise raise t5
    // and lower the ratio.
    const double t5 = seconds_to_read(five, words5, order);
    const double t50 = seconds_to_read(fifty, words50, order);
    std::printf("read_pdf_text %s order  5 pages: %8.2f ms (%zu words, %zu bytes)\n", name, t5 * 1e3, words5, five.size());
    std::printf("read_pdf_text %s order 50 pages: %8.2f ms (%zu words, %zu bytes)\n", name, t50 * 1e3, words50, fifty.size());
    // Time that grows in step with pages gives about 10: 4 ms against 40 ms prints 10.00, while 80
    // ms would print 20.00.
    std::printf("ratio 50 pages / 5 pages: %.2f (pages ratio 10)\n", t50 / t5);
  }
  return 0;
}
