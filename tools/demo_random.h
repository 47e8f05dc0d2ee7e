// The demo database generator's own random numbers (splitmix64): small, fast and the same on
// every machine, so that one seed gives the same database everywhere.
#ifndef QUORBIX_TOOLS_DEMO_RANDOM_H_
#define QUORBIX_TOOLS_DEMO_RANDOM_H_

#include <cstdint>
#include <vector>

namespace demo {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }  // n > 0
  int Between(int low, int high) { return low + Below(high - low + 1); }  // inclusive
  bool Percent(double p) { return static_cast<double>(Next() % 100000) < p * 1000.0; }
  template <typename T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace demo

#endif  // QUORBIX_TOOLS_DEMO_RANDOM_H_
