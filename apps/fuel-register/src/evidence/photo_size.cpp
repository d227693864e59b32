/*
 * Reads the width and height a photo declares from its header bytes alone and refuses photos with
 * too many pixels. check_photo_size asks declared_photo_size, which picks the JPEG or PNG reader
 * by the kind it is given. Neither reader checks the file's signature, so the kind must already be
 * known to fit the bytes.
 */
#include "evidence/photo_size.hpp"

namespace ledvik::fuel_register {

namespace {

// Checks no bounds: callers make sure that `at + width` lies within the bytes. The bytes 01 2C
// give 1 * 256 + 44 = 300.
std::uint64_t big_endian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The frame header (SOF0 to SOF15, less DHT, JPG and DAC) of the first frame,
// found by walking the segments from the start; the scan's start ends the walk.
std::optional<PhotoSize> jpeg_size(std::string_view bytes) {
  // Starts after the two-byte start marker.
  std::size_t at = 2;
  while (at < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) ++at;  // fill bytes
    if (at >= bytes.size()) return std::nullopt;
    const auto marker = static_cast<unsigned char>(bytes[at++]);
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA || at + 2 > bytes.size()) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(big_endian(bytes, at, 2));
    // The length counts its own two bytes; a smaller one could not lead past them to the next
    // marker.
    if (length < 2) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 8 || at + 7 > bytes.size()) return std::nullopt;
      // A JPEG frame header gives the height before the width.
      const PhotoSize size{big_endian(bytes, at + 5, 2), big_endian(bytes, at + 3, 2)};
      if (size.width == 0 || size.height == 0) return std::nullopt;
      return size;
    }
    at += length;
  }
  return std::nullopt;
}

// The header chunk, which comes first after the signature.
std::optional<PhotoSize> png_size(std::string_view bytes) {
  // 24 bytes cover the signature (8), chunk length (4), type (4), width (4) and height (4).
  if (bytes.size() < 24 || big_endian(bytes, 8, 4) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  const PhotoSize size{big_endian(bytes, 16, 4), big_endian(bytes, 20, 4)};
  if (size.width == 0 || size.height == 0) return std::nullopt;
  return size;
}

// Works from the right: 1234567 becomes 1234,567 and then 1,234,567.
std::string grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

std::optional<PhotoSize> declared_photo_size(std::string_view bytes, EvidenceKind kind) {
  if (kind == EvidenceKind::Jpeg) return jpeg_size(bytes);
  if (kind == EvidenceKind::Png) return png_size(bytes);
  return std::nullopt;
}

Result<void> check_photo_size(std::string_view bytes, EvidenceKind kind, std::string_view file) {
  const std::optional<PhotoSize> size = declared_photo_size(bytes, kind);
  // A Pdf or Other kind ends here too, as it has no size reader.
  if (!size) return fail(std::string("The selected photo is not a valid JPEG or PNG file."));
  // Counted in floating point: two sides of 2^32 would overflow a product.
  if (static_cast<long double>(size->width) * static_cast<long double>(size->height) >
      static_cast<long double>(photo_pixel_limit)) {
    return fail("The photo \"" + std::string(file) + "\" is " + grouped(size->width) + " \u00d7 " + grouped(size->height) +
                " pixels, larger than the " + std::to_string(photo_pixel_limit / 1'000'000) + " megapixels (" +
                std::to_string(photo_pixel_limit * 4 / 1'000'000) +
                " MB drawn) that Ledvik shows from one photo, so it was not opened. Take the photo at a lower "
                "resolution, or scan the sheet to PDF.");
  }
  return ok();
}

}  // namespace ledvik::fuel_register
