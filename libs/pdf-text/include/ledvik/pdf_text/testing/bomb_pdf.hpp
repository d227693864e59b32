#pragma once
// For tests of PDF readers: PDFs whose streams unpack to a size chosen, made
// in memory a megabyte at a time (links zlib).

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ledvik::pdf_text::testing {

// `size` zero bytes deflated in the zlib format.
inline std::string deflated_zeros(std::uint64_t size) {
  z_stream z{};
  deflateInit(&z, 9);
  const std::string zeros(1 << 20, '\0');
  std::string out;
  std::string buffer(1 << 16, '\0');
  for (std::uint64_t left = size;;) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    left -= take;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(take);
    int status = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (left == 0 && status == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return out;
}

// A file of objects, each a stream with the dictionary entries given.
inline std::string pdf_of_streams(const std::vector<std::pair<std::string, std::string>>& streams) {
  std::string pdf = "%PDF-1.4\n";
  int number = 1;
  for (const auto& [entries, data] : streams) {
    pdf += std::to_string(number++) + " 0 obj\n<< " + entries + " /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream\nendobj\n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(number) + " >>\n%%EOF\n";
  return pdf;
}

}  // namespace ledvik::pdf_text::testing
