#pragma once
// Hand-written byte fixtures: a zeroed record of `size` bytes with runs of known bytes at their offsets.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ztest {

inline std::vector<std::uint8_t> Fixture(
    std::size_t size, const std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>>& runs) {
    std::vector<std::uint8_t> b(size, 0);
    for (const auto& [at, run] : runs)
        for (std::size_t k = 0; k < run.size(); ++k) b.at(at + k) = run[k];
    return b;
}

}  // namespace ztest
