#pragma once
// Poppler's global settings and its error hook are shared by every document
// it opens: the text reader and the budget's decryption use it one file at a
// time under this lock.

#include <mutex>

namespace ledvik::pdf_text {

std::mutex& poppler_mutex();

}  // namespace ledvik::pdf_text
