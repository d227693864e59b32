#pragma once
// Whether two readings of one account agree with its reference label, letter
// case, white space, hyphens and slashes aside.
//
//   texts_agree_with_label("1000-Bank", "1000 bank", "1000 Bank")  -> true
//   texts_agree_with_label("1000.Bank", "1000 bank", "1000 Bank")  -> false

#include <string>
#include <string_view>

namespace ledvik::import {

// The label's ASCII letters and digits upper-cased, every other character a
// separator, the words joined by single spaces; "UNCODED" without any.
[[nodiscard]] std::string account_label_key(std::string_view label);
// The second key form of a label; no other form is defined, so it is the
// account-label key itself.
[[nodiscard]] std::string account_label_alternative_key(std::string_view label);

[[nodiscard]] bool texts_agree_with_label(std::string_view first, std::string_view second,
                                          std::string_view label);

}  // namespace ledvik::import
