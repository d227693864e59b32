/*
 * Builds binary transfer frames byte by byte and checks how the two decoders split or refuse them.
 * Both layouts have one shape: four bytes of magic, two lengths, then the parts run together, the
 * last of which has no length of its own and takes whatever is left. The helpers can state lengths
 * that disagree with the body, which is how the refusal tables reach their errors. Parts that come
 * back as views into the frame are good only while that frame lives.
 */
#include "ledvik/sample_planning/sample_transfer/sample_transfer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ledvik::sample_planning::sample_transfer {
namespace {
namespace LEDVIK_UNITY_ID {

using Bytes = std::vector<std::uint8_t>;

// Least significant byte first, so 258 is written as 02 01 00 00. The cast keeps the low eight
// bits of each shifted value.
void put_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_text(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// A frame whose header states the given lengths, followed by `body`.
Bytes frame_of(std::uint32_t destination_length, std::uint32_t json_length, std::string_view body,
               std::string_view magic = frame_magic) {
  // The lengths are written as given and never compared with the body, so a case can state 100
  // bytes of JSON over a ten-byte body.
  Bytes out;
  put_text(out, magic);
  put_u32(out, destination_length);
  put_u32(out, json_length);
  put_text(out, body);
  return out;
}

// Measures both lengths from the parts themselves. The workbook's size does not appear in the
// header, because the workbook is simply what follows the JSON.
Bytes frame(std::string_view destination, std::string_view json, std::string_view workbook) {
  return frame_of(static_cast<std::uint32_t>(destination.size()), static_cast<std::uint32_t>(json.size()),
                  std::string(destination) + std::string(json) + std::string(workbook));
}

// Takes the length from the span, so a zero byte inside a part does not cut the comparison short.
std::string as_text(std::span<const std::uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(SampleTransfer, DecodesTheThreePartsAndLeavesThemAsWritten) {
  // The blanks around the name belong to its nine bytes; a decoder that trimmed them would fail
  // here.
  const Bytes body = frame(" revenue ", "{\"a\":1}", "PK\x03\x04rest");
  const auto transfer = decode_sample_transfer(body);
  ASSERT_TRUE(transfer) << transfer.error();
  EXPECT_EQ(transfer->destination, " revenue ");
  EXPECT_EQ(as_text(transfer->json), "{\"a\":1}");
  EXPECT_EQ(as_text(transfer->workbook), "PK\x03\x04rest");
  // Views into the frame, not copies.
  EXPECT_EQ(transfer->json.data(), body.data() + 12 + 9);
}

TEST(SampleTransfer, RefusesMalformedFramesWithTheFirstFailingStep) {
  // With an empty body the frame is exactly the 12-byte header, so cutting it to 11 keeps the
  // magic and loses the last length byte.
  Bytes eleven = frame_of(1, 1, "");
  eleven.resize(11);
  Bytes wrong_magic = frame("revenue", "{}", "x");
  // Changes the fourth magic byte alone, turning LSP1 into LSP2.
  wrong_magic[3] = '2';
  // This is also the destination of the overflow case. In 32 bits 256 + 0xFFFFFFFF wraps to 255,
  // and with the header that makes 267, which is less than the 269 bytes present, so a 32-bit sum
  // would let the frame through.
  const std::string long_destination(256, 'd');
  const std::string too_long_destination(257, 'd');
  struct Case {
    std::string name;
    Bytes bytes;
    std::string_view message;
  };
  // The zero-length cases carry enough body bytes, so their refusal comes from the zero and not
  // from a shortage. A frame that ends right after its JSON counts as truncated, since a workbook
  // needs at least one byte. In the encoding cases, C3 is a two-byte lead with no continuation
  // byte after it, and E2 82 stops one byte short of a three-byte sequence.
  const Case cases[] = {
      {"empty", {}, unsupported_transfer},
      {"eleven bytes with the magic", eleven, unsupported_transfer},
      {"wrong magic", wrong_magic, unsupported_transfer},
      {"no destination and no JSON", frame_of(0, 0, "xyz"), invalid_transfer},
      {"no destination", frame_of(0, 2, "{}x"), invalid_transfer},
      {"no JSON", frame_of(7, 0, "revenuex"), invalid_transfer},
      {"destination of 257 bytes", frame(too_long_destination, "{}", "x"), invalid_transfer},
      {"no workbook byte", frame("revenue", "{}", ""), truncated_transfer},
      {"JSON runs past the end", frame_of(7, 100, "revenue{}x"), truncated_transfer},
      {"lengths that overflow 32 bits", frame_of(256, 0xFFFFFFFFu, long_destination + "x"), truncated_transfer},
      {"broken UTF-8 destination", frame("\xC3\x28", "{}", "x"), invalid_destination_encoding},
      {"truncated UTF-8 destination", frame("revenu\xE2\x82", "{}", "x"), invalid_destination_encoding},
  };
  for (const Case& c : cases) {
    const auto transfer = decode_sample_transfer(c.bytes);
    ASSERT_FALSE(transfer) << c.name;
    EXPECT_EQ(transfer.error(), c.message) << c.name;
  }
}

TEST(SampleTransfer, AcceptsTheLimitsOfEachPart) {
  const std::string long_destination(256, 'd');
  const auto longest = decode_sample_transfer(frame(long_destination, "{}", "x"));
  ASSERT_TRUE(longest) << longest.error();
  EXPECT_EQ(longest->destination, long_destination);
  EXPECT_EQ(longest->workbook.size(), 1u);

  const auto multibyte = decode_sample_transfer(frame("\xE2\x80\x94paper", "[", "w"));
  ASSERT_TRUE(multibyte) << multibyte.error();
  EXPECT_EQ(multibyte->destination, "\xE2\x80\x94paper");
  EXPECT_EQ(as_text(multibyte->json), "[");
}

TEST(SampleTransfer, ReadsLengthsLittleEndian) {
  // 07 00 00 00 at offset 4: a destination of seven bytes.
  Bytes bytes;
  put_text(bytes, "LSP1");
  // Spelled out by hand rather than through put_u32, so that the writer and the decoder cannot
  // agree on the same wrong order. Read the other way round, the first length would be 0x07000000,
  // far beyond the body.
  const std::uint8_t lengths[] = {0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  bytes.insert(bytes.end(), std::begin(lengths), std::end(lengths));
  put_text(bytes, "revenue{}wb");
  const auto transfer = decode_sample_transfer(bytes);
  ASSERT_TRUE(transfer) << transfer.error();
  EXPECT_EQ(transfer->destination, "revenue");
  EXPECT_EQ(as_text(transfer->json), "{}");
  EXPECT_EQ(as_text(transfer->workbook), "wb");
}

// An export frame whose header states the given lengths, followed by `body`.
Bytes export_frame_of(std::uint32_t arguments_length, std::uint32_t workbook_length, std::string_view body) {
  return frame_of(arguments_length, workbook_length, body, export_frame_magic);
}

TEST(ExportTransfer, SplitsArgumentsWorkbookAndPacketAsWritten) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string_view arguments, workbook, packet;
  };
  // Has to be declared before the cases, which keep a string_view of it. 70'001 is 0x11171, so a
  // decoder that used two length bytes would read 0x1171, or 4465.
  const std::string workbook(70'001, '\xff');
  // Here an empty workbook and an empty packet are both accepted. The packet is whatever follows
  // the two stated lengths.
  const Case cases[] = {
      {"all three", export_frame_of(7, 4, "{\"a\":1}PK\x03\x04{\"p\":2}"), "{\"a\":1}", "PK\x03\x04", "{\"p\":2}"},
      {"no packet", export_frame_of(2, 2, "{}PK"), "{}", "PK", ""},
      {"an empty workbook", export_frame_of(2, 0, "{}[]"), "{}", "", "[]"},
      {"a workbook past two bytes of length", export_frame_of(2, 70'001, "{}" + workbook + "p"), "{}", workbook, "p"},
  };
  for (const Case& c : cases) {
    const auto transfer = decode_export_transfer(c.bytes);
    ASSERT_TRUE(transfer) << c.name << ": " << transfer.error();
    EXPECT_EQ(transfer->arguments, c.arguments) << c.name;
    EXPECT_EQ(as_text(transfer->workbook), c.workbook) << c.name;
    EXPECT_EQ(as_text(transfer->packet), c.packet) << c.name;
    // Views into the frame, not copies.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(transfer->arguments.data()), c.bytes.data() + 12) << c.name;
  }
}

TEST(ExportTransfer, RefusesMalformedFramesWithTheFirstFailingStep) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string_view message;
  };
  // The third case shows that the arguments may not be empty. In the last one, twice 0xFFFFFFFF
  // plus the 12 header bytes wraps to 10 in 32 bits, below the 16 bytes present, so a narrow sum
  // would accept it.
  const Case cases[] = {
      {"empty", {}, unsupported_transfer},
      {"the sample transfer's magic", frame("revenue", "{}", "x"), unsupported_transfer},
      {"no arguments", export_frame_of(0, 2, "PK"), invalid_transfer},
      {"arguments past the end", export_frame_of(9, 0, "{}"), truncated_transfer},
      {"workbook past the end", export_frame_of(2, 3, "{}PK"), truncated_transfer},
      {"lengths that overflow 32 bits", export_frame_of(0xFFFFFFFFu, 0xFFFFFFFFu, "{}PK"), truncated_transfer},
  };
  for (const Case& c : cases) {
    const auto transfer = decode_export_transfer(c.bytes);
    ASSERT_FALSE(transfer) << c.name;
    EXPECT_EQ(transfer.error(), c.message) << c.name;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::sample_transfer
