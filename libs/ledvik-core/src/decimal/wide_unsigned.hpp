/*
 * Holds a 256-bit value as four 64-bit limbs and passes carries, borrows and remainders from limb
 * to limb by hand. Products enter through multiply, which adds four shifted partial products, and
 * are taken apart by divide_small for a one-limb divisor or by divide for a wider one. Overflow, a
 * negative difference and a zero divisor are not reported, so callers must rule them out first.
 */
#pragma once
// A 256-bit unsigned integer, just wide enough for the exact intermediate
// results of decimal arithmetic: a 96-bit magnitude times 10^28 (< 2^190)
// and the product of two 96-bit magnitudes (< 2^192).

#include <array>
#include <cstdint>

namespace ledvik::decimal_detail {

__extension__ typedef unsigned __int128 u128;

struct WideUnsigned {
  std::array<std::uint64_t, 4> limbs{};  // least significant first

  static constexpr WideUnsigned from(u128 value) noexcept {
    WideUnsigned w;
    w.limbs[0] = static_cast<std::uint64_t>(value);
    w.limbs[1] = static_cast<std::uint64_t>(value >> 64);
    return w;
  }

  [[nodiscard]] constexpr bool is_zero() const noexcept {
    return (limbs[0] | limbs[1] | limbs[2] | limbs[3]) == 0;
  }
  // True when the value is below 2^128.
  [[nodiscard]] constexpr bool fits_u128() const noexcept { return (limbs[2] | limbs[3]) == 0; }
  // Drops limbs 2 and 3 silently, so it equals the value only when fits_u128() holds.
  [[nodiscard]] constexpr u128 low_u128() const noexcept {
    return (static_cast<u128>(limbs[1]) << 64) | limbs[0];
  }

  friend constexpr bool operator==(const WideUnsigned&, const WideUnsigned&) noexcept = default;
  friend constexpr int compare(const WideUnsigned& a, const WideUnsigned& b) noexcept {
    for (int i = 3; i >= 0; --i) {
      const auto k = static_cast<std::size_t>(i);
      if (a.limbs[k] != b.limbs[k]) return a.limbs[k] < b.limbs[k] ? -1 : 1;
    }
    return 0;
  }

  // The caller guarantees that no carry leaves bit 255.
  friend constexpr WideUnsigned operator+(const WideUnsigned& a, const WideUnsigned& b) noexcept {
    WideUnsigned r;
    u128 carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // The sum stays within 128 bits: two limbs and a carry of 1 reach at most 2^65 - 1.
      const u128 sum = static_cast<u128>(a.limbs[i]) + b.limbs[i] + carry;
      r.limbs[i] = static_cast<std::uint64_t>(sum);
      carry = sum >> 64;
    }
    return r;
  }
  // The caller guarantees a >= b.
  friend constexpr WideUnsigned operator-(const WideUnsigned& a, const WideUnsigned& b) noexcept {
    WideUnsigned r;
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::uint64_t x = a.limbs[i];
      const std::uint64_t y = b.limbs[i];
      const std::uint64_t d = x - y - borrow;
      // With x == y and a borrow coming in, the limb wraps to 2^64 - 1 and must borrow again,
      // which x < y alone would miss.
      borrow = (x < y || (x == y && borrow != 0)) ? 1 : 0;
      r.limbs[i] = d;
    }
    return r;
  }

  // Full product of two values below 2^128 each (exact: < 2^256).
  static constexpr WideUnsigned multiply(u128 a, u128 b) noexcept {
    const std::uint64_t a0 = static_cast<std::uint64_t>(a);
    const std::uint64_t a1 = static_cast<std::uint64_t>(a >> 64);
    const std::uint64_t b0 = static_cast<std::uint64_t>(b);
    const std::uint64_t b1 = static_cast<std::uint64_t>(b >> 64);
    WideUnsigned r = from(static_cast<u128>(a0) * b0);
    // The cross products weigh 2^64, so they start at limb 1; a1 * b1 weighs 2^128 and starts at
    // limb 2. No partial sum exceeds the full product, so operator+ keeps its bound.
    WideUnsigned mid1;
    const u128 p01 = static_cast<u128>(a0) * b1;
    mid1.limbs[1] = static_cast<std::uint64_t>(p01);
    mid1.limbs[2] = static_cast<std::uint64_t>(p01 >> 64);
    WideUnsigned mid2;
    const u128 p10 = static_cast<u128>(a1) * b0;
    mid2.limbs[1] = static_cast<std::uint64_t>(p10);
    mid2.limbs[2] = static_cast<std::uint64_t>(p10 >> 64);
    WideUnsigned high;
    const u128 p11 = static_cast<u128>(a1) * b1;
    high.limbs[2] = static_cast<std::uint64_t>(p11);
    high.limbs[3] = static_cast<std::uint64_t>(p11 >> 64);
    return r + mid1 + mid2 + high;
  }

  // Divides in place by a small divisor; returns the remainder.
  constexpr std::uint64_t divide_small(std::uint64_t divisor) noexcept {
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
      const auto k = static_cast<std::size_t>(i);
      // rem is below divisor, so the shift loses no bits and the quotient fits one limb. 2^64 by
      // 10 gives limb 1 = 0 with rem 1, then a final remainder of 6.
      const u128 cur = (rem << 64) | limbs[k];
      limbs[k] = static_cast<std::uint64_t>(cur / divisor);
      rem = cur % divisor;
    }
    return static_cast<std::uint64_t>(rem);
  }

  [[nodiscard]] constexpr bool bit(unsigned index) const noexcept {
    return ((limbs[index / 64] >> (index % 64)) & 1U) != 0;
  }
  constexpr void set_bit(unsigned index) noexcept { limbs[index / 64] |= std::uint64_t{1} << (index % 64); }
  constexpr void shift_left_one() noexcept {
    // Top limb first, so each limb takes its neighbour's high bit before that neighbour moves.
    for (std::size_t i = 3; i > 0; --i) limbs[i] = (limbs[i] << 1) | (limbs[i - 1] >> 63);
    limbs[0] <<= 1;
  }
};

struct WideDivision {
  WideUnsigned quotient;
  WideUnsigned remainder;
};

// Long division, bit by bit; the divisor is not zero and below 2^255.
constexpr WideDivision divide(const WideUnsigned& numerator, const WideUnsigned& divisor) noexcept {
  WideDivision out;
  for (int i = 255; i >= 0; --i) {
    const auto bit_index = static_cast<unsigned>(i);
    // The remainder is below the divisor here, so doubling it stays under 2^256 and one
    // subtraction is enough. For 7 / 2 the last three remainders are 1, 1, 1 and the quotient bits
    // 0, 1, 1.
    out.remainder.shift_left_one();
    if (numerator.bit(bit_index)) out.remainder.limbs[0] |= 1U;
    if (compare(out.remainder, divisor) >= 0) {
      out.remainder = out.remainder - divisor;
      out.quotient.set_bit(bit_index);
    }
  }
  return out;
}

}  // namespace ledvik::decimal_detail
