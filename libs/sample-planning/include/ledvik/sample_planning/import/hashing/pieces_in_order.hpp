#pragma once
// A long text made of pieces that can each be written alone (a list's
// elements, a few hundred at a time), digested in order while helper threads
// write the pieces ahead of it: the digest of one SHA-256 stream cannot be
// split, but the writing can, so the whole costs little more than the
// digest's own pass over the bytes.
//
//   core::Sha256Stream digest;
//   LEDVIK_TRY_VOID(digest_pieces_in_order(digest, pieces, [&](std::size_t piece, std::string& out) {
//     return write_piece(piece, out);           // appends piece `piece`'s bytes to `out`
//   }));
//
// The digest is fed exactly the bytes of writing the pieces one after another
// into it. At most a few pieces are held at once; a piece's text is written
// into a buffer that is kept and reused. Where no thread can be started the
// pieces are written and digested in turn on the caller's.

#include <cstddef>
#include <functional>
#include <string>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning {

// Writes pieces [0, count) with `write(piece, out)` (on any thread, `out`
// empty on entry) and feeds each, in order, to `digest` on the caller's
// thread. Stops at the first piece in order whose writing fails and gives
// that failure; the pieces before it have been fed, none after it.
[[nodiscard]] Result<void> digest_pieces_in_order(
    core::Sha256Stream& digest, std::size_t count,
    const std::function<Result<void>(std::size_t piece, std::string& out)>& write);

// The helper threads that write pieces ahead (the caller's digests them).
inline constexpr std::size_t piece_writers = 3;

}  // namespace ledvik::sample_planning
