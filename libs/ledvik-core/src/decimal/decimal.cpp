/*
 * Does decimal arithmetic on values held as an unsigned magnitude of at most 96 bits, a scale of 0
 * to 28 and a sign; the value is magnitude / 10^scale. Operations that can outgrow 128 bits align
 * or multiply their operands as WideUnsigned. The exact ones then pass through settle, which drops
 * only zeros, and the rounding ones through settle_rounded. Failures come back as a DecimalError
 * in the Result. Zero is kept without a sign, and comparison and hashing go by value, so 1.5 and
 * 1.50 are equal.
 */
#include "ledvik/core/decimal/decimal.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <system_error>

#include "decimal/wide_unsigned.hpp"

namespace ledvik {
namespace {

using decimal_detail::divide;
using decimal_detail::u128;
using decimal_detail::WideUnsigned;

// Holds 10^0 to 10^38, the last power of ten that fits in 128 bits. An index is a number of places
// to shift.
constexpr std::array<u128, 39> make_powers_of_ten() {
  std::array<u128, 39> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}
constexpr std::array<u128, 39> kPow10 = make_powers_of_ten();

constexpr u128 kMax = Decimal::kMaxMagnitude;
const WideUnsigned kWideMax = WideUnsigned::from(kMax);

bool fits_magnitude(const WideUnsigned& w) noexcept { return compare(w, kWideMax) <= 0; }

// magnitude * 10^(target - scale), exact; target >= scale and the shift <= 28.
WideUnsigned scaled_up(u128 magnitude, unsigned scale, unsigned target) noexcept {
  return WideUnsigned::multiply(magnitude, kPow10[target - scale]);
}

// Brings an exact wide result into range by dropping trailing zeros only,
// as far as needed; fails when a non-zero digit would have to go.
Result<Decimal, DecimalError> settle(WideUnsigned magnitude, unsigned scale, bool negative) noexcept {
  // Stops as soon as the result fits, so zeros that do no harm stay: 1.5 times 0.2 gives 30 at
  // scale 2, which is kept as 0.30.
  while (scale > Decimal::kMaxScale || !fits_magnitude(magnitude)) {
    if (scale == 0) return fail(DecimalError::Overflow);
    WideUnsigned reduced = magnitude;
    // The division works on a copy, so magnitude keeps its digits until the dropped one is known
    // to be zero. If it is not, the error depends on what still stands in the way: too many
    // places, or a magnitude too large.
    if (reduced.divide_small(10) != 0) {
      return fail(scale > Decimal::kMaxScale ? DecimalError::TooPrecise : DecimalError::Overflow);
    }
    magnitude = reduced;
    --scale;
  }
  return Decimal::from_parts(magnitude.low_u128(), scale, negative);
}

// Brings an exact wide result into range by rounding: digits are dropped
// from the right, the last one rounded half to even on all that was
// dropped, until the magnitude fits and the scale is at most 28. Fails only
// when no place is left to drop.
Result<Decimal, DecimalError> settle_rounded(WideUnsigned magnitude, unsigned scale,
                                             bool negative) noexcept {
  bool sticky = false;  // a non-zero digit was dropped before the last one
  std::uint64_t last = 0;
  bool dropped = false;
  while (scale > Decimal::kMaxScale || !fits_magnitude(magnitude)) {
    if (scale == 0) return fail(DecimalError::Overflow);
    // The digit dropped in the previous round must be noted before last is overwritten. Dropping
    // two digits from 251 gives last 1, then last 5 with sticky set, so the result is 3; without
    // sticky it would look like a tie and stay at the even 2.
    if (dropped && last != 0) sticky = true;
    last = magnitude.divide_small(10);
    dropped = true;
    --scale;
  }
  if (dropped && (last > 5 || (last == 5 && (sticky || magnitude.bit(0))))) {
    magnitude = magnitude + WideUnsigned::from(1);
    if (!fits_magnitude(magnitude)) {
      // Only kMax + 1 can arise; it ends in 6, so one place fewer rounds up.
      if (scale == 0) return fail(DecimalError::Overflow);
      magnitude.divide_small(10);
      magnitude = magnitude + WideUnsigned::from(1);
      --scale;
    }
  }
  return Decimal::from_parts(magnitude.low_u128(), scale, negative);
}

// Signed sum of two aligned wide magnitudes.
Result<Decimal, DecimalError> signed_sum(const WideUnsigned& a, bool a_negative, const WideUnsigned& b,
                                         bool b_negative, unsigned scale) noexcept {
  // Equal signs add. Otherwise the smaller magnitude is taken from the larger, because the wide
  // type is unsigned, and the larger one gives the sign. Equal magnitudes give a zero without a
  // sign that keeps the common scale.
  if (a_negative == b_negative) return settle(a + b, scale, a_negative);
  const int order = compare(a, b);
  if (order == 0) return Decimal::from_parts(0, scale, false);
  if (order > 0) return settle(a - b, scale, a_negative);
  return settle(b - a, scale, b_negative);
}

}  // namespace

std::string_view describe(DecimalError error) noexcept {
  switch (error) {
    case DecimalError::InvalidText:
      return "not a plain decimal number";
    case DecimalError::Overflow:
      return "decimal magnitude out of range";
    case DecimalError::TooPrecise:
      return "more than 28 decimal places";
    case DecimalError::DigitsLost:
      return "non-zero digits would be lost";
    case DecimalError::DivisionByZero:
      return "division by zero";
    case DecimalError::OutOfRange:
      return "value out of the integer range";
  }
  return "decimal error";
}

// The checked way in from loose parts: both limits are tested, and a negative zero is turned into
// plain zero. settle relies on this for products such as -1 times 0.
Result<Decimal, DecimalError> Decimal::from_parts(Magnitude magnitude, unsigned scale,
                                                  bool negative) noexcept {
  if (magnitude > kMaxMagnitude) return fail(DecimalError::Overflow);
  if (scale > kMaxScale) return fail(DecimalError::TooPrecise);
  return Decimal(magnitude, scale, negative && magnitude != 0);
}

// Needs no range check, as the magnitude of a 64-bit count is at most 2^63. -5 cents becomes
// magnitude 5 at scale 2, which is -0.05.
Decimal Decimal::from_cents(std::int64_t cents) noexcept {
  return Decimal(magnitude_of(cents), 2, cents < 0);
}

// Accepts an optional sign, digits and at most one point, with no spaces, separators or exponent.
// One digit anywhere is enough, so ".5" and "5." both read, while "", "-" and "." do not. The
// written places are kept as the scale.
Result<Decimal, DecimalError> Decimal::parse(std::string_view text) noexcept {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  u128 magnitude = 0;
  bool overflow = false;
  std::size_t digits = 0;
  std::size_t fraction_digits = 0;
  bool seen_point = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '.') {
      if (seen_point) return fail(DecimalError::InvalidText);
      seen_point = true;
      continue;
    }
    if (c < '0' || c > '9') return fail(DecimalError::InvalidText);
    ++digits;
    if (seen_point) ++fraction_digits;
    // Once the limit is passed, accumulation stops so that the 128-bit value cannot wrap. The loop
    // still runs on, so a bad character later in the text is reported as InvalidText and not as
    // Overflow.
    if (!overflow) {
      magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
      if (magnitude > kMaxMagnitude) overflow = true;
    }
  }
  if (digits == 0) return fail(DecimalError::InvalidText);
  // Counts places as written, trailing zeros included, and comes before the overflow test, so a
  // text with both problems reports TooPrecise.
  if (fraction_digits > kMaxScale) return fail(DecimalError::TooPrecise);
  if (overflow) return fail(DecimalError::Overflow);
  return Decimal(magnitude, static_cast<unsigned>(fraction_digits), negative && magnitude != 0);
}

// Reads the part before the e with parse and then moves the scale. "1.5e-3" has scale 1 + 3 = 4
// and gives 0.0015; "1.5e3" has scale -2, so 15 is multiplied by 100 to give 1500 at scale 0.
Result<Decimal, DecimalError> Decimal::parse_with_exponent(std::string_view text) noexcept {
  const std::size_t e_at = text.find_first_of("eE");
  if (e_at == std::string_view::npos) return parse(text);
  auto mantissa = parse(text.substr(0, e_at));
  if (!mantissa) return mantissa;
  std::string_view exponent_text = text.substr(e_at + 1);
  bool negative_exponent = false;
  if (!exponent_text.empty() && (exponent_text[0] == '+' || exponent_text[0] == '-')) {
    negative_exponent = exponent_text[0] == '-';
    exponent_text.remove_prefix(1);
  }
  if (exponent_text.empty()) return fail(DecimalError::InvalidText);
  long long exponent = 0;
  for (char c : exponent_text) {
    if (c < '0' || c > '9') return fail(DecimalError::InvalidText);
    // The value stays below 10,000,000 however many digits follow, yet each further character is
    // still checked.
    if (exponent < 1'000'000) exponent = exponent * 10 + (c - '0');  // saturates far out of range
  }
  if (negative_exponent) exponent = -exponent;
  const long long scale = static_cast<long long>(mantissa->scale_) - exponent;
  u128 magnitude = mantissa->magnitude_;
  if (scale > static_cast<long long>(kMaxScale)) {
    return fail(DecimalError::TooPrecise);
  }
  if (scale >= 0) return Decimal(magnitude, static_cast<unsigned>(scale), mantissa->negative_);
  for (long long k = scale; k < 0; ++k) {
    // Zero stays zero under any shift. Leaving at once avoids millions of idle rounds for a text
    // such as "0e9999999".
    if (magnitude == 0) break;
    magnitude *= 10;
    if (magnitude > kMaxMagnitude) return fail(DecimalError::Overflow);
  }
  return Decimal(magnitude, 0, mantissa->negative_ && magnitude != 0);
}

// Goes by value and not by scale: 2.00 is 200 at scale 2, and 200 % 100 is 0, so it counts as an
// integer.
bool Decimal::is_integer() const noexcept { return scale_ == 0 || magnitude_ % kPow10[scale_] == 0; }

// Signs decide first, with zero as its own class. For equal signs the magnitudes are compared at
// the larger scale, widened so that the shift cannot overflow, and the order is turned round for
// negatives.
std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept {
  const int sa = a.signum();
  const int sb = b.signum();
  if (sa != sb) return sa <=> sb;
  if (sa == 0) return std::strong_ordering::equal;
  if (a.scale_ == b.scale_) {
    return sa > 0 ? a.magnitude_ <=> b.magnitude_ : b.magnitude_ <=> a.magnitude_;
  }
  const unsigned scale = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  const int order = compare(scaled_up(a.magnitude_, a.scale_, scale), scaled_up(b.magnitude_, b.scale_, scale));
  const int signed_order = sa > 0 ? order : -order;
  return signed_order <=> 0;
}

// Equality is by value, so 1.0 equals 1.00. hash must follow the same rule.
bool operator==(const Decimal& a, const Decimal& b) noexcept { return (a <=> b) == 0; }

// Removes trailing zeros after the point only: 1.500 becomes 1.5, while 100 at scale 0 stays. Any
// zero becomes the default Decimal.
Decimal Decimal::normalized() const noexcept {
  Magnitude m = magnitude_;
  unsigned s = scale_;
  if (m == 0) return Decimal();
  while (s > 0 && m % 10 == 0) {
    m /= 10;
    --s;
  }
  return Decimal(m, s, negative_);
}

// Operands of equal scale are handled in plain 128-bit arithmetic; others are aligned to the
// larger scale in wide integers. A sum too large for 96 bits still succeeds if trailing zeros can
// be dropped to make it fit.
Result<Decimal, DecimalError> Decimal::checked_add(const Decimal& other) const noexcept {
  if (scale_ == other.scale_) {
    // Same scale: two 96-bit magnitudes cannot overflow 128 bits.
    if (negative_ == other.negative_) {
      const u128 sum = magnitude_ + other.magnitude_;
      if (sum > kMax) return settle(WideUnsigned::from(sum), scale_, negative_);
      return Decimal(sum, scale_, negative_);
    }
    if (magnitude_ >= other.magnitude_) {
      // Equal magnitudes of opposite sign meet here, and the second condition keeps the zero from
      // becoming negative.
      return Decimal(magnitude_ - other.magnitude_, scale_, negative_ && magnitude_ != other.magnitude_);
    }
    return Decimal(other.magnitude_ - magnitude_, scale_, other.negative_);
  }
  const unsigned scale = scale_ > other.scale_ ? scale_ : other.scale_;
  return signed_sum(scaled_up(magnitude_, scale_, scale), negative_,
                    scaled_up(other.magnitude_, other.scale_, scale), other.negative_, scale);
}

Result<Decimal, DecimalError> Decimal::checked_sub(const Decimal& other) const noexcept {
  return checked_add(other.negated());
}

// Scales add, up to 56, so the raw product may have too many places. It fails unless the surplus
// digits are zeros; rounded_mul is the variant that rounds instead.
Result<Decimal, DecimalError> Decimal::checked_mul(const Decimal& other) const noexcept {
  return settle(WideUnsigned::multiply(magnitude_, other.magnitude_), scale_ + other.scale_,
                negative_ != other.negative_);
}

// Same alignment and sign rules as checked_add, but digits that do not fit are rounded away half
// to even, so Overflow remains only when the whole part is too large.
Result<Decimal, DecimalError> Decimal::rounded_add(const Decimal& other) const noexcept {
  const unsigned scale = scale_ > other.scale_ ? scale_ : other.scale_;
  const WideUnsigned a = scaled_up(magnitude_, scale_, scale);
  const WideUnsigned b = scaled_up(other.magnitude_, other.scale_, scale);
  if (negative_ == other.negative_) return settle_rounded(a + b, scale, negative_);
  const int order = compare(a, b);
  if (order == 0) return Decimal(0, scale, false);
  if (order > 0) return settle_rounded(a - b, scale, negative_);
  return settle_rounded(b - a, scale, other.negative_);
}

Result<Decimal, DecimalError> Decimal::rounded_mul(const Decimal& other) const noexcept {
  const bool negative = negative_ != other.negative_ && magnitude_ != 0 && other.magnitude_ != 0;
  return settle_rounded(WideUnsigned::multiply(magnitude_, other.magnitude_), scale_ + other.scale_,
                        negative);
}

// Long division on whole numbers, one decimal digit per round. For 1.00 / 8 the numerator is 100
// and the denominator 800: the whole part is 0, then the remainders 100, 200 and 400 yield the
// digits 1, 2 and 5, giving 0.125.
Result<Decimal, DecimalError> Decimal::checked_div(const Decimal& divisor) const noexcept {
  if (divisor.is_zero()) return fail(DecimalError::DivisionByZero);
  const bool negative = negative_ != divisor.negative_;
  // The scale an exact result is brought to where possible: 6.00 / 2 has preferred scale 2 and
  // gives 3.00.
  const unsigned preferred = scale_ > divisor.scale_ ? scale_ - divisor.scale_ : 0;
  if (is_zero()) return Decimal(0, preferred, false);

  // value = (magnitude_ / 10^scale_) / (divisor / 10^divisor.scale_)
  //       = numerator / denominator, both exact wide integers.
  WideUnsigned numerator = WideUnsigned::from(magnitude_);
  WideUnsigned denominator = WideUnsigned::from(divisor.magnitude_);
  if (divisor.scale_ >= scale_) {
    numerator = WideUnsigned::multiply(magnitude_, kPow10[divisor.scale_ - scale_]);
  } else {
    denominator = WideUnsigned::multiply(divisor.magnitude_, kPow10[scale_ - divisor.scale_]);
  }
  const auto integral = divide(numerator, denominator);
  if (!fits_magnitude(integral.quotient)) return fail(DecimalError::Overflow);

  // Append quotient digits while the magnitude still fits and places remain.
  u128 mantissa = integral.quotient.low_u128();
  WideUnsigned remainder = integral.remainder;
  unsigned scale = 0;
  while (scale < kMaxScale && !remainder.is_zero()) {
    WideUnsigned ten_times = remainder + remainder;
    ten_times = ten_times + ten_times;
    ten_times = ten_times + remainder;
    ten_times = ten_times + ten_times;  // 10 * remainder
    unsigned digit = 0;
    // The remainder is below the denominator, so ten times it allows nine subtractions at most and
    // digit stays a single decimal digit.
    while (compare(ten_times, denominator) >= 0) {
      ten_times = ten_times - denominator;
      ++digit;
    }
    // The test is arranged as a division so that it cannot overflow. Leaving here keeps the old
    // remainder, so the digit just found is not lost but counts in the rounding below.
    if (mantissa > (kMax - digit) / 10) break;  // one more digit would not fit
    mantissa = mantissa * 10 + digit;
    remainder = ten_times;
    ++scale;
  }

  // Last place rounded half to even on what is left over.
  if (!remainder.is_zero()) {
    // Comparing twice the remainder with the denominator tells below, at or above one half without
    // any fraction.
    const WideUnsigned twice = remainder + remainder;
    const int half = compare(twice, denominator);
    if (half > 0 || (half == 0 && (mantissa & 1U) != 0)) {
      if (mantissa == kMax) {
        // Rounding carries out of 96 bits: the value lies in [kMax + 0.5,
        // kMax + 1) units, which one place fewer rounds to kMax / 10 + 1.
        if (scale == 0) return fail(DecimalError::Overflow);
        mantissa = kMax / 10 + 1;
        --scale;
      } else {
        ++mantissa;
      }
    }
  }

  // Trailing zeros go down to the preferred scale; an exact short quotient
  // is padded up to it where it fits.
  while (scale > preferred && mantissa % 10 == 0) {
    // Only zeros above the preferred scale are removed, so this changes the form of the result and
    // never its value.
    mantissa /= 10;
    --scale;
  }
  while (scale < preferred && mantissa <= kMax / 10) {
    mantissa *= 10;
    ++scale;
  }
  return Decimal(mantissa, scale, negative && mantissa != 0);
}

// Works on magnitudes and gives the result the sign of the dividend. For -7.5 and 2 the common
// scale is 1, 75 % 20 is 15, and the result is -1.5.
Result<Decimal, DecimalError> Decimal::checked_rem(const Decimal& divisor) const noexcept {
  if (divisor.is_zero()) return fail(DecimalError::DivisionByZero);
  // Both operands as whole counts of the finer unit; the remainder of those
  // counts is below both of them, and the one already at that scale fits 96
  // bits, so the remainder does too.
  const unsigned scale = scale_ > divisor.scale_ ? scale_ : divisor.scale_;
  const WideUnsigned dividend = scaled_up(magnitude_, scale_, scale);
  const WideUnsigned by = scaled_up(divisor.magnitude_, divisor.scale_, scale);
  const u128 rest = dividend.fits_u128() && by.fits_u128()
                        ? dividend.low_u128() % by.low_u128()
                        : divide(dividend, by).remainder.low_u128();
  return Decimal(rest, scale, negative_ && rest != 0);
}

// A zero divisor makes checked_rem fail, which reads as false here, even for a zero value.
bool Decimal::is_multiple_of(const Decimal& divisor) const noexcept {
  const auto rest = checked_rem(divisor);
  return rest.has_value() && rest->is_zero();
}

// Rounds to fewer places and never pads: with places at or above the scale the value comes back as
// it is. For 2.345 to two places, quotient is 234 and rest 5 of 10, a tie; HalfEven keeps 2.34 and
// HalfAwayFromZero gives 2.35.
Decimal Decimal::round_dp(unsigned places, RoundingMode mode) const noexcept {
  if (places >= scale_) return *this;
  const u128 divisor = kPow10[scale_ - places];
  u128 quotient = magnitude_ / divisor;
  const u128 rest = magnitude_ % divisor;
  bool up = false;
  if (rest != 0) {
    const u128 twice = rest * 2;  // rest < 10^28, so no overflow
    switch (mode) {
      case RoundingMode::HalfEven:
        up = twice > divisor || (twice == divisor && (quotient & 1U) != 0);
        break;
      case RoundingMode::HalfAwayFromZero:
        up = twice >= divisor;
        break;
      case RoundingMode::HalfTowardZero:
        up = twice > divisor;
        break;
      case RoundingMode::TowardZero:
        up = false;
        break;
      case RoundingMode::AwayFromZero:
        up = true;
        break;
      case RoundingMode::Floor:
        // The quotient is a magnitude, so moving down means raising it for negative values only:
        // -1.1 to no places becomes -2. Ceiling is the mirror image.
        up = negative_;
        break;
      case RoundingMode::Ceiling:
        up = !negative_;
        break;
    }
  }
  // Cannot leave the range, since the divisor is at least 10 and the quotient therefore at most a
  // tenth of the maximum. A value such as -0.4 that rounds to zero loses its sign in the next
  // line.
  if (up) ++quotient;
  return Decimal(quotient, places, negative_ && quotient != 0);
}

// Changes the form without changing the value: 1.5 at scale 3 becomes 1500, and going down works
// only if the digits removed are zeros.
Result<Decimal, DecimalError> Decimal::with_scale(unsigned scale) const noexcept {
  if (scale > kMaxScale) return fail(DecimalError::TooPrecise);
  if (scale >= scale_) {
    const u128 factor = kPow10[scale - scale_];
    // Tested by division before multiplying, because the product itself could pass 128 bits.
    if (magnitude_ > kMax / factor) return fail(DecimalError::Overflow);
    return Decimal(magnitude_ * factor, scale, negative_);
  }
  const u128 divisor = kPow10[scale_ - scale];
  if (magnitude_ % divisor != 0) return fail(DecimalError::DigitsLost);
  return Decimal(magnitude_ / divisor, scale, negative_);
}

namespace {

// The negative side reaches one further than the positive. That lowest value, 2^63 as a magnitude,
// gets its own return because it does not fit a positive int64 that could then be negated.
Result<std::int64_t, DecimalError> signed_int64(u128 magnitude, bool negative) noexcept {
  constexpr u128 kLimit = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
  if (magnitude > kLimit + (negative ? 1 : 0)) return fail(DecimalError::OutOfRange);
  if (!negative) return static_cast<std::int64_t>(magnitude);
  if (magnitude == kLimit + 1) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(magnitude);
}

}  // namespace

// Shifts the value to two places. 12.5 becomes 125 * 10 = 1250; 12.340 becomes 1234; 12.345 leaves
// a rest of 5 and fails with DigitsLost.
Result<std::int64_t, DecimalError> Decimal::to_cents_exact() const noexcept {
  u128 cents = 0;
  if (scale_ <= 2) {
    cents = magnitude_ * kPow10[2 - scale_];
  } else {
    const u128 divisor = kPow10[scale_ - 2];
    if (magnitude_ % divisor != 0) return fail(DecimalError::DigitsLost);
    cents = magnitude_ / divisor;
  }
  return signed_int64(cents, negative_);
}

// Trailing zeros after the point are accepted, so 7.00 gives 7, while 7.5 fails with DigitsLost.
// Lost digits are reported before the range is looked at.
Result<std::int64_t, DecimalError> Decimal::to_int64_exact() const noexcept {
  const u128 divisor = kPow10[scale_];
  if (magnitude_ % divisor != 0) return fail(DecimalError::DigitsLost);
  return signed_int64(magnitude_ / divisor, negative_);
}

Result<std::uint64_t, DecimalError> Decimal::to_u64_exact() const noexcept {
  const u128 divisor = kPow10[scale_];
  if (magnitude_ % divisor != 0) return fail(DecimalError::DigitsLost);
  const u128 whole = magnitude_ / divisor;
  if ((negative_ && whole != 0) || whole > std::numeric_limits<std::uint64_t>::max()) {
    return fail(DecimalError::OutOfRange);
  }
  return static_cast<std::uint64_t>(whole);
}

// Brings the value to whole cents as to_cents_exact does, then leaves the sign and 64-bit range
// checks to to_u64_exact, which sees a scale of 0 and so divides by 1.
Result<std::uint64_t, DecimalError> Decimal::to_cents_u64_exact() const noexcept {
  if (scale_ <= 2) {
    // A 96-bit magnitude times 100 stays below 2^128.
    return Decimal(magnitude_ * kPow10[2 - scale_], 0, negative_).to_u64_exact();
  }
  const u128 divisor = kPow10[scale_ - 2];
  if (magnitude_ % divisor != 0) return fail(DecimalError::DigitsLost);
  return Decimal(magnitude_ / divisor, 0, negative_).to_u64_exact();
}

// Goes through the decimal text so that from_chars rounds once, to a nearest double. Dividing a
// converted magnitude by a power of ten could round more than once.
double Decimal::to_double() const noexcept {
  const std::string text = to_text();
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (error != std::errc{}) return 0;
  return value;
}

// Collects the digits from the right, then writes them in reverse. The buffer is padded to scale +
// 1 digits so that a digit stands before the point: 5 at scale 3 is filled up to four digits and
// comes out as "0.005".
std::string Decimal::to_text() const {
  char buffer[48];
  std::size_t length = 0;
  u128 m = magnitude_;
  do {
    buffer[length++] = static_cast<char>('0' + static_cast<unsigned>(m % 10));
    m /= 10;
  } while (m != 0);
  while (length < static_cast<std::size_t>(scale_) + 1) buffer[length++] = '0';
  std::string out;
  out.reserve(length + 2);
  if (negative_) out.push_back('-');
  for (std::size_t i = length; i > 0; --i) {
    // i counts the digits still to be written, so the point goes in when exactly scale_ of them
    // remain.
    if (i == scale_ && scale_ > 0) out.push_back('.');
    out.push_back(buffer[i - 1]);
  }
  return out;
}

// Hashes the normalized form, because 1.5 and 1.50 compare equal and must land on the same hash.
// The magnitude is fed in as two 64-bit halves.
std::size_t Decimal::hash() const noexcept {
  const Decimal n = normalized();
  const auto low = static_cast<std::uint64_t>(n.magnitude_);
  const auto high = static_cast<std::uint64_t>(n.magnitude_ >> 64);
  std::uint64_t h = 1469598103934665603ULL;
  for (const std::uint64_t part : {low, high, static_cast<std::uint64_t>(n.scale_),
                                   static_cast<std::uint64_t>(n.negative_ ? 1 : 0)}) {
    h ^= part;
    h *= 1099511628211ULL;
    h ^= h >> 29;
  }
  return static_cast<std::size_t>(h);
}

// ---- Helpers of the trial-balance reading -------------------------------------

std::optional<Decimal> parse_decimal_text(std::string_view text) noexcept {
  // Keeps only success or failure; a caller that needs the reason must use Decimal::parse.
  auto parsed = Decimal::parse(text);
  if (!parsed) return std::nullopt;
  return *parsed;
}

// Computes a - b exactly in signed 128-bit arithmetic and returns a result without trailing zeros
// after the point. For 1.50 and 0.5 the counts at scale 1 are 15 and 5, and the difference 10 is
// reduced to 1 at scale 0.
std::optional<Decimal> decimal_difference(const Decimal& a, const Decimal& b) noexcept {
  using i128 = Decimal::Mantissa;
  const Decimal na = a.normalized();
  const Decimal nb = b.normalized();
  unsigned scale = na.scale() > nb.scale() ? na.scale() : nb.scale();
  i128 count_a = 0;
  i128 count_b = 0;
  // Normalizing first keeps these shifts as small as possible. A large value beside one with many
  // places can still pass 128 bits, which gives nullopt and not a wrapped number.
  if (__builtin_mul_overflow(na.mantissa(), static_cast<i128>(kPow10[scale - na.scale()]), &count_a) ||
      __builtin_mul_overflow(nb.mantissa(), static_cast<i128>(kPow10[scale - nb.scale()]), &count_b)) {
    return std::nullopt;
  }
  i128 difference = 0;
  if (__builtin_sub_overflow(count_a, count_b, &difference)) return std::nullopt;
  while (scale > 0 && difference % 10 == 0) {
    difference /= 10;
    --scale;
  }
  const bool negative = difference < 0;
  // Negates in unsigned arithmetic, which is defined for every value, including the lowest signed
  // one that has no positive counterpart.
  const u128 magnitude = negative ? static_cast<u128>(0) - static_cast<u128>(difference)
                                  : static_cast<u128>(difference);
  // The difference may fit 128 bits and still exceed the 96-bit limit; from_parts catches that.
  auto result = Decimal::from_parts(magnitude, scale, negative);
  if (!result) return std::nullopt;
  return *result;
}

std::string decimal_text(const Decimal& value) { return value.to_normalized_text(); }

}  // namespace ledvik
