#pragma once
// RK numbers: a 30-bit integer or the top 30 bits of a double, optionally
// scaled by 100, packed in 32 bits (RK and MULRK records).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace spreadsheet::xls {

inline double DecodeRK(std::uint32_t rk) {
    double value;
    if (rk & 0x02) {
        // Arithmetic shift of the signed 30-bit integer.
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

// The RK form of value when it holds the value exactly (only the plain integer
// form is used, so decoding gives back the very same double).
inline std::optional<std::uint32_t> EncodeRK(double value) {
    if (!(value >= -536870912.0 && value <= 536870911.0)) return std::nullopt;
    if (value != std::floor(value) || (value == 0 && std::signbit(value))) return std::nullopt;
    const auto i = static_cast<std::int32_t>(value);
    return (static_cast<std::uint32_t>(i) << 2) | 0x02u;
}

}  // namespace spreadsheet::xls
