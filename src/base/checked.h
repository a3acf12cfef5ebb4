#pragma once
// A whole number carried into a type that may not hold every value of its
// own: where the value is known to fit (an index from a bounded loop, a count
// of a short list), narrow says so and proves it, so that a value that does
// not fit stops the program at the conversion rather than going on changed.

#include <stdexcept>
#include <type_traits>

namespace checked {

// Whether value is the same number as a To.
template <typename To, typename From>
constexpr bool fits(From value) {
  static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
  const To converted = static_cast<To>(value);
  if (static_cast<From>(converted) != value) return false;
  if constexpr (std::is_signed_v<From> != std::is_signed_v<To>) {
    if ((converted < To{}) != (value < From{})) return false;
  }
  return true;
}

// value as a To; throws std::out_of_range where To cannot hold it.
template <typename To, typename From>
constexpr To narrow(From value) {
  if (!fits<To>(value)) throw std::out_of_range("a number out of its type's range");
  return static_cast<To>(value);
}

}  // namespace checked
