// FNV-1a, the 64-bit hash the golden-picture tests pin their pixels with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;

// Continues the hash h over n bytes.
inline std::uint64_t Fnv1a(const void* data, std::size_t n, std::uint64_t h = kFnvOffset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

inline std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) { return Fnv1a(bytes.data(), bytes.size()); }
