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
  // Every byte written so far; "cannot read the built workbook: {reason}".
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

}  // namespace ledvik::platform::xlsx
