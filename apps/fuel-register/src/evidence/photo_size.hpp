#pragma once
// The size a returned sheet's photo declares, read from its header before
// the page decodes a pixel of it. A photo of a few megabytes can declare a
// picture of billions of pixels; drawn, each pixel takes four bytes, so a
// photo is shown only up to the drawing limit below: 50 megapixels, 200 MB
// drawn, the limit the page draws a PDF's images to, and room for the
// largest phone cameras' photos.
//
//   LEDVIK_TRY_VOID(check_photo_size(bytes, EvidenceKind::Jpeg, "IMG_1.jpg"));

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "evidence/evidence_store.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::fuel_register {

inline constexpr std::uint64_t photo_pixel_limit = 50'000'000;

struct PhotoSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  friend bool operator==(const PhotoSize&, const PhotoSize&) = default;
};

// The width and height a JPEG's frame header or a PNG's header chunk
// declares; nothing when the bytes hold none (or declare a side of 0).
[[nodiscard]] std::optional<PhotoSize> declared_photo_size(std::string_view bytes, EvidenceKind kind);

// Ok when the photo declares a size within the limit; else its refusal in
// plain words naming the file and the limit, or, when it declares none, the
// photo's invalid-file text.
[[nodiscard]] Result<void> check_photo_size(std::string_view bytes, EvidenceKind kind, std::string_view file);

}  // namespace ledvik::fuel_register
