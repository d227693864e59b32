#pragma once
// The page's files, compiled into the program.
//
// tools/asset-pack turns a user-interface build folder into a generated
// source file holding one AssetTable: entries sorted by key (an absolute path
// such as "/index.html"), each naming its MIME type and one Brotli-compressed
// blob. A file that occurs under several keys is stored once, so several
// entries may share a blob.
//
//   const AssetEntry* entry = find_asset(table, "/index.html");
//   if (entry) LEDVIK_TRY(std::string bytes, decompress_asset(table, *entry));

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

struct AssetBlob {
  const unsigned char* data;  // Brotli stream
  std::size_t size;           // compressed bytes
  std::size_t raw_size;       // bytes once decompressed
};

struct AssetEntry {
  std::string_view key;   // absolute path, e.g. "/assets/index-3f2a.js"
  std::string_view mime;  // e.g. "text/javascript; charset=utf-8"
  std::uint32_t blob;     // index into AssetTable::blobs
};

struct AssetTable {
  std::span<const AssetEntry> entries;  // sorted by key, keys unique
  std::span<const AssetBlob> blobs;
};

// The table with no entries (programs built without their user interface).
[[nodiscard]] const AssetTable& empty_asset_table();

// The entry with exactly this key, or nullptr.
[[nodiscard]] const AssetEntry* find_asset(const AssetTable& table, std::string_view key);

// The entry's bytes. Fails when the blob index is out of range or the stream
// is damaged or does not decompress to exactly its recorded size.
ledvik::Result<std::string> decompress_asset(const AssetTable& table, const AssetEntry& entry);

// The content-security hash source ('sha256-<base64 of the digest>') of
// every script file (a JavaScript MIME type) in the table, in key order.
ledvik::Result<std::vector<std::string>> script_hash_sources(const AssetTable& table);

// The hash source of every inline script (a <script> without src) of the
// page `page_key` (e.g. "/index.html"), in page order; none without the page.
ledvik::Result<std::vector<std::string>> inline_script_hash_sources(const AssetTable& table,
                                                                    std::string_view page_key);

// Decompresses one Brotli stream that must give exactly `expected_size` bytes.
ledvik::Result<std::string> brotli_decompress(std::span<const unsigned char> compressed,
                                             std::size_t expected_size);

}  // namespace ledvik::platform
