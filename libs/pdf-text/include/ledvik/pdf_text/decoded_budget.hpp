#pragma once
// What a PDF's streams unpack to, counted before anything reads them.
//
// A PDF of a megabyte can hold a stream that inflates to gigabytes, or an
// image that declares a size no window can draw. Before a reader (poppler
// for the text layer, a page's renderer for a scan) decodes anything, the
// file's streams are walked in its bytes: each filter the reader would run
// (Flate, LZW, RunLength, ASCIIHex, ASCII85, chained in any order) is run
// here with its output counted and let go, and stopped the moment a stream
// passes the per-stream budget or all of them the total; an image's decoded
// size is its declared width, height, components and bits, checked against
// the image budget without decoding it. Nothing past a budget is produced.
//
// An image drawn inline in a page's content ("BI ... ID ... EI") is judged
// the same way from what it declares: what a reader unpacks for it counts
// against the per-stream budget and the total, and when drawn its size
// against the image budget; its data then runs through its filters counted.
//
// An encrypted file is opened with no password, as its readers open it,
// and each stream decrypted with the file's key before it is walked; a file
// that opens only with a password, or whose encryption cannot be opened, is
// refused, for what it unpacks to cannot be told.
//
//   LEDVIK_TRY_VOID(ledvik::pdf_text::check_decoded_budget(bytes, text_reading_budget));
//
// Streams in a filter this walk does not run (such as DCT) are counted as
// far as it can.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::pdf_text {

struct DecodedBudget {
  std::uint64_t per_stream = 0;  // the most one stream may unpack to
  std::uint64_t total = 0;       // the most every stream together may
  std::uint64_t per_image = 0;   // the most one image may take decoded; 0 when images are not drawn
};

// The budget of the text reader (read_pdf_text): 128 MiB a stream, 1 GiB in all.
inline constexpr DecodedBudget text_reading_budget{std::uint64_t{128} << 20, std::uint64_t{1} << 30, 0};
// The budget of a PDF a page draws: the same, and 128 MiB an image.
inline constexpr DecodedBudget drawing_budget{std::uint64_t{128} << 20, std::uint64_t{1} << 30,
                                              std::uint64_t{128} << 20};

// The refusal in plain words naming the limit passed, and the file when its
// name is given ("This PDF" when not).
[[nodiscard]] std::string stream_budget_message(const DecodedBudget& budget, std::string_view file = {});
[[nodiscard]] std::string total_budget_message(const DecodedBudget& budget, std::string_view file = {});
[[nodiscard]] std::string image_budget_message(const DecodedBudget& budget, std::string_view file = {});
// An encrypted file that opens only with a password, and one whose
// encryption cannot be opened.
[[nodiscard]] std::string locked_message(std::string_view file = {});
[[nodiscard]] std::string unchecked_encryption_message(std::string_view file = {});

// Ok when every stream and image is within the budget; else the refusal,
// naming `file` when given.
[[nodiscard]] Result<void> check_decoded_budget(std::span<const std::uint8_t> bytes, const DecodedBudget& budget,
                                                std::string_view file = {});

}  // namespace ledvik::pdf_text
