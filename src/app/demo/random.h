#pragma once

#include <cstdint>
#include <initializer_list>

namespace zpx::demo {

// SplitMix64: a small generator whose output depends only on its seed, so the same
// seed gives the same data with every compiler and standard library.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed) {}

    // A seed derived from a base seed and a list of keys (table, store, day …), so
    // every stream can be regenerated on its own in any order.
    static std::uint64_t derive(std::uint64_t seed, std::initializer_list<std::uint64_t> keys) {
        std::uint64_t s = seed;
        for (const std::uint64_t k : keys) {
            Random r(s ^ (k * 0x9E3779B97F4A7C15ULL));
            s = r.next();
        }
        return s;
    }

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // Uniform integer in [low, high].
    std::int64_t between(std::int64_t low, std::int64_t high) {
        const auto span = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<std::int64_t>(next() % span);
    }

    bool chance(double probability) { return unit() < probability; }

private:
    std::uint64_t m_state;
};

} // namespace zpx::demo
