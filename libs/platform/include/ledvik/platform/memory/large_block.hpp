#pragma once
// A hint for a large block of memory that is about to be written in full (a
// list of hundreds of thousands of records): the system maps the block's
// pages now, and parts of one block can be mapped from several threads at
// once, instead of each page being faulted in on its first write by the one
// thread that fills the block. A hint only: the block's bytes are never read
// or changed, and where the system declines (or has no such hint) nothing
// happens.
//
//   std::vector<Row> rows;
//   rows.reserve(n);
//   platform::map_for_writing(rows.data(), n * sizeof(Row));
//   rows.resize(n);

#include <cstddef>

namespace ledvik::platform {

// Maps the whole pages inside [begin, begin + bytes) writable now.
void map_for_writing(void* begin, std::size_t bytes) noexcept;

// Gives the system back the whole pages inside [begin, begin + bytes) of a
// block its owner will never read again (a request's text once its values
// are read): the block stays its owner's to free, and those pages read as
// zeros from here on. Where the system declines nothing happens.
void give_back_pages(const void* begin, std::size_t bytes) noexcept;

}  // namespace ledvik::platform
