#pragma once
// The reader's review-required error: the one way a step of the engine stops
// for a file it cannot read with certainty. The message is the sentence the
// user reads (or that the reading interface rewords).

#include <string>

#include "ledvik/core/result.hpp"

namespace ledvik::ageing {

struct ReviewRequired {
  std::string message;
};

template <class T>
using Reading = Result<T, ReviewRequired>;

[[nodiscard]] inline Failure<ReviewRequired> review_required(std::string message) {
  return {ReviewRequired{std::move(message)}};
}

}  // namespace ledvik::ageing
