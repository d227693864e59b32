#include "ledvik/platform/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace ledvik::platform {

const AssetTable& empty_asset_table() {
  static const AssetTable table{};
  return table;
}

const AssetEntry* find_asset(const AssetTable& table, std::string_view key) {
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == table.entries.end() || it->key != key) return nullptr;
  return &*it;
}

ledvik::Result<std::string> brotli_decompress(std::span<const unsigned char> compressed,
                                             std::size_t expected_size) {
  std::string out(expected_size, '\0');
  std::size_t decoded = expected_size;
  // One extra byte of room tells a stream that is longer than recorded.
  out.push_back('\0');
  decoded = out.size();
  BrotliDecoderResult r = BrotliDecoderDecompress(
      compressed.size(), compressed.data(), &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return ledvik::fail("damaged compressed asset");
  if (decoded != expected_size) return ledvik::fail("compressed asset has the wrong size");
  out.resize(decoded);
  return out;
}

ledvik::Result<std::string> decompress_asset(const AssetTable& table, const AssetEntry& entry) {
  if (entry.blob >= table.blobs.size()) return ledvik::fail("asset names a missing blob");
  const AssetBlob& blob = table.blobs[entry.blob];
  return brotli_decompress({blob.data, blob.size}, blob.raw_size);
}

}  // namespace ledvik::platform
