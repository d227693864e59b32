#pragma once
// An xlsx workbook built with libxlsxwriter straight into memory: the
// writer's file is an anonymous memory file, so nothing reaches a folder,
// and the finished package is read back as bytes.
//
//   platform::xlsx::MemoryFile file("ledvik-audit-pack");
//   if (!file.open()) ...
//   platform::xlsx::Book book(file.path());
//   ... worksheet_write_number(workbook_add_worksheet(book.get(), "Cover"), ...)
//   LEDVIK_TRY_VOID(book.close());
//   LEDVIK_TRY(std::string bytes, file.contents());

#include <xlsxwriter.h>

#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::platform::xlsx {

// An anonymous memory file, closed with this object.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name);
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();
  [[nodiscard]] bool open() const { return fd_ >= 0; }
  // A path the writer can open: the file's descriptor under /proc/self/fd.
  [[nodiscard]] std::string path() const;
  // The workbook written to it: every byte written so far, with each text
  // cell that reads like a formula given the quote-prefix style
  // (quote_formula_like_texts); "cannot read the built workbook: {reason}".
  [[nodiscard]] Result<std::string> contents() const;

 private:
  int fd_;
};

// Owns the workbook until it is closed; an abandoned build frees it unwritten.
class Book {
 public:
  explicit Book(const std::string& path);
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;
  ~Book();
  [[nodiscard]] lxw_workbook* get() const { return book_; }
  // Writes the package; "cannot serialise the workbook: {writer's error}".
  [[nodiscard]] Result<void> close();

 private:
  lxw_workbook* book_;
};

// Whether a text begins (after any white space) with =, +, - or @, as a
// formula a user types does.
[[nodiscard]] bool looks_like_formula(std::string_view text);

// The package with each text cell that reads like a formula given a copy of
// its cell format with the quote prefix, so that a spreadsheet keeps the
// text as it stands when the cell is edited (the writer has no such format
// of its own); the package unchanged when no cell needs it.
[[nodiscard]] Result<std::string> quote_formula_like_texts(std::string package);

}  // namespace ledvik::platform::xlsx
