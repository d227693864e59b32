#pragma once
// Memory just reserved for a large table, given its pages before it is
// filled: each first write into a fresh page then finds the page there
// instead of stopping while the system supplies it. Run beside the filling,
// the supplying happens on the other thread:
//
//   rows.reserve(count);
//   core::run_beside([&] { platform::supply_pages(rows.data(), rows.capacity() * sizeof(Row)); },
//                    [&] { fill(rows); });
//
// A hint only: nothing in the range is changed (a page never written reads
// as zeros either way), and where the system cannot supply pages ahead it
// does nothing. The range must lie in memory the caller holds.

#include <cstddef>

namespace ledvik::platform {

void supply_pages(void* start, std::size_t bytes) noexcept;

}  // namespace ledvik::platform
