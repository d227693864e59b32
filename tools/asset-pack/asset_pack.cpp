// asset-pack: turns a user-interface build folder into a C++ source file that
// holds the folder's files as one ledvik::platform::AssetTable.
//
//   asset-pack <folder-or-"-"> <output.cpp> <namespace> <function>
//
// Every regular file under the folder becomes an entry keyed by its path
// below the folder with a leading "/", with its MIME type and its bytes
// Brotli-compressed; files with identical bytes share one blob. The output is
// rewritten only when its content changes. With "-" as folder the table is
// empty (programs built without their user interface).

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string mime_type_for(const fs::path& path) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".xml", "application/xml"},
      {".pdf", "application/pdf"},
  };
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

bool read_file(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return static_cast<bool>(in) || in.eof();
}

bool compress(const std::string& raw, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size());
  if (size == 0) size = raw.size() + 1024;
  out.assign(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             raw.size(), reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

std::string cpp_string(const std::string& text) {
  std::string s = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      s += buf;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: asset-pack <folder-or-\"-\"> <output.cpp> <namespace> <function>\n";
    return 2;
  }
  const std::string folder_arg = argv[1];
  const fs::path output = argv[2];
  const std::string ns = argv[3];
  const std::string function = argv[4];

  struct Entry {
    std::string key;
    std::string mime;
    std::size_t blob;
  };
  struct Blob {
    std::string compressed;
    std::size_t raw_size;
  };
  std::vector<Entry> entries;
  std::vector<Blob> blobs;
  std::map<std::string, std::size_t> blob_of_content;

  if (folder_arg != "-") {
    const fs::path folder = folder_arg;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      std::cerr << "asset-pack: " << folder << " is not a folder\n";
      return 1;
    }
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
      if (item.is_regular_file()) files.push_back(item.path());
    }
    for (const fs::path& file : files) {
      std::string raw;
      if (!read_file(file, raw)) {
        std::cerr << "asset-pack: cannot read " << file << "\n";
        return 1;
      }
      std::string key = "/" + fs::relative(file, folder).generic_string();
      auto found = blob_of_content.find(raw);
      std::size_t index = 0;
      if (found != blob_of_content.end()) {
        index = found->second;
      } else {
        Blob blob{{}, raw.size()};
        if (!compress(raw, blob.compressed)) {
          std::cerr << "asset-pack: cannot compress " << file << "\n";
          return 1;
        }
        index = blobs.size();
        blobs.push_back(std::move(blob));
        blob_of_content.emplace(std::move(raw), index);
      }
      entries.push_back({key, mime_type_for(file), index});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
  }

  std::ostringstream out;
  out << "// Generated by tools/asset-pack. Do not edit.\n"
      << "#include \"ledvik/platform/assets/asset_table.hpp\"\n\n"
      << "namespace {\n";
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    out << "const unsigned char blob_" << i << "[] = {";
    const std::string& bytes = blobs[i].compressed;
    for (std::size_t j = 0; j < bytes.size(); ++j) {
      if (j % 24 == 0) out << "\n ";
      out << ' ' << static_cast<unsigned>(static_cast<unsigned char>(bytes[j])) << ',';
    }
    out << "\n};\n";
  }
  if (!blobs.empty()) {
    out << "const ledvik::platform::AssetBlob blobs[] = {\n";
    for (std::size_t i = 0; i < blobs.size(); ++i) {
      out << "  {blob_" << i << ", sizeof blob_" << i << ", " << blobs[i].raw_size << "u},\n";
    }
    out << "};\n";
    out << "const ledvik::platform::AssetEntry entries[] = {\n";
    for (const Entry& e : entries) {
      out << "  {" << cpp_string(e.key) << ", " << cpp_string(e.mime) << ", " << e.blob << "u},\n";
    }
    out << "};\n";
  }
  out << "}  // namespace\n\n"
      << "namespace " << ns << " {\n\n"
      << "const ledvik::platform::AssetTable& " << function << "() {\n";
  if (blobs.empty()) {
    out << "  return ledvik::platform::empty_asset_table();\n";
  } else {
    out << "  static const ledvik::platform::AssetTable table{entries, blobs};\n"
        << "  return table;\n";
  }
  out << "}\n\n}  // namespace " << ns << "\n";

  const std::string text = out.str();
  std::string existing;
  if (read_file(output, existing) && existing == text) return 0;
  std::error_code ec;
  fs::create_directories(output.parent_path(), ec);
  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) {
      std::cerr << "asset-pack: cannot write " << temporary << "\n";
      return 1;
    }
  }
  fs::rename(temporary, output, ec);
  if (ec) {
    std::cerr << "asset-pack: cannot replace " << output << ": " << ec.message() << "\n";
    return 1;
  }
  std::cout << "asset-pack: " << entries.size() << " entries, " << blobs.size() << " blobs\n";
  return 0;
}
