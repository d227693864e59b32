/*
 * Finds Brotli-packed assets by key, inflates them, and derives the hash sources by which a
 * Content-Security-Policy admits scripts. An entry holds only an index into the blobs, so several
 * keys can share one blob; nothing is cached, and each call inflates again. The script hashes are
 * taken over the inflated bytes, so an asset that cannot be inflated fails the whole list.
 */
#include "ledvik/platform/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "ledvik/core/fingerprint/fingerprint.hpp"

namespace ledvik::platform {

const AssetTable& empty_asset_table() {
  static const AssetTable table{};
  return table;
}

// The entries must be sorted by key, or the binary search misses keys that are present. The result
// points into the table's entries and lives no longer than they do.
const AssetEntry* find_asset(const AssetTable& table, std::string_view key) {
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  // The search stops at the first key not below the wanted one, which may be a different, larger
  // key, so equality is still checked.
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
  // With 10 bytes recorded there is room for 11: an 11-byte stream decodes and fails the size
  // check below, while a longer one does not fit and already fails here.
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

namespace {

std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over its
    // neighbours' bits.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
    const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    for (unsigned shift : {18u, 12u, 6u, 0u}) out.push_back(alphabet[(v >> shift) & 63u]);
  }
  // One or two bytes are left over: "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out.push_back(alphabet[(v >> 18) & 63u]);
    out.push_back(alphabet[(v >> 12) & 63u]);
    out.push_back(i + 1 < bytes.size() ? alphabet[(v >> 6) & 63u] : '=');
    out.push_back('=');
  }
  return out;
}

ledvik::Result<std::string> hash_source(std::string_view bytes) {
  LEDVIK_TRY(std::string hex, core::source_sha256_hex(bytes));
  std::string digest;
  // The policy's syntax wants base64 of the raw digest, so each pair of hex digits becomes one
  // byte first ("ff" becomes 255).
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    digest.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return "'sha256-" + base64(digest) + "'";
}

}  // namespace

ledvik::Result<std::vector<std::string>> inline_script_hash_sources(const AssetTable& table,
                                                                    std::string_view page_key) {
  std::vector<std::string> out;
  const AssetEntry* page = find_asset(table, page_key);
  // A table without the page gives an empty list, not a failure.
  if (page == nullptr) return out;
  LEDVIK_TRY(std::string html, decompress_asset(table, *page));
  for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at)) {
    const std::size_t open_end = html.find('>', at);
    if (open_end == std::string::npos) break;
    const std::string_view tag = std::string_view(html).substr(at, open_end - at);
    const std::size_t close = html.find("</script>", open_end);
    if (close == std::string::npos) break;
    if (tag.find(" src=") == std::string_view::npos) {
      // Takes exactly the text between the tags, blanks included, since a browser hashes the same:
      // in "<script>a()</script>" the tag ends at 7 and the close is at 11, so 3 bytes from 8.
      LEDVIK_TRY(std::string source, hash_source(std::string_view(html).substr(open_end + 1, close - open_end - 1)));
      out.push_back(std::move(source));
    }
    at = close;
  }
  return out;
}

ledvik::Result<std::vector<std::string>> script_hash_sources(const AssetTable& table) {
  std::vector<std::string> out;
  for (const AssetEntry& entry : table.entries) {
    // Matching by prefix lets a type with parameters, such as a charset, through.
    if (!entry.mime.starts_with("text/javascript") && !entry.mime.starts_with("application/javascript")) continue;
    LEDVIK_TRY(std::string bytes, decompress_asset(table, entry));
    LEDVIK_TRY(std::string source, hash_source(bytes));
    out.push_back(std::move(source));
  }
  return out;
}

}  // namespace ledvik::platform
