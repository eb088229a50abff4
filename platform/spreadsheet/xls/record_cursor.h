/*
 * A cursor that moves forward through one record's body. Each read goes through Take, which checks
 * the count against what is left and then advances, so reads must follow the order of the record's
 * fields. The opcode and stream offset are used only to name the record when Fail reports an
 * error.
 */
#pragma once
// Bounds-checked little-endian reads over one record body. Every read fails
// with an XlsError naming the record when the bytes run out; no handler ever
// indexes the raw bytes itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/spreadsheet/xls/xls_error.h"

namespace spreadsheet::xls {

class RecordCursor {
public:
    RecordCursor(std::span<const std::byte> body, std::uint16_t opcode, std::uint64_t streamOffset)
        : body_(body), opcode_(opcode), offset_(streamOffset) {}

    // This cannot underflow, because Take never moves pos_ by more than Remaining().
    std::size_t Remaining() const { return body_.size() - pos_; }
    std::size_t Position() const { return pos_; }
    std::size_t Size() const { return body_.size(); }
    bool AtEnd() const { return pos_ >= body_.size(); }
    std::uint16_t Opcode() const { return opcode_; }
    std::uint64_t StreamOffset() const { return offset_; }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)[0]); }
    std::uint16_t U16() {
        auto b = Take(2);
        // The bytes are widened before the shift, and the first one lands lowest: 0x34 0x12 gives
        // 0x1234.
        return static_cast<std::uint16_t>(Byte(b, 0) | (Byte(b, 1) << 8));
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32() {
        auto b = Take(4);
        return Byte(b, 0) | (Byte(b, 1) << 8) | (Byte(b, 2) << 16) | (static_cast<std::uint32_t>(Byte(b, 3)) << 24);
    }
    double F64() {
        auto b = Take(8);
        std::uint64_t bits = 0;
        // The loop builds the 64-bit pattern from byte 7 down to byte 0, so the first byte ends up
        // least significant. memcpy then moves those bits into the double.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | Byte(b, static_cast<std::size_t>(i));
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::span<const std::byte> Bytes(std::size_t n) { return Take(n); }
    void Skip(std::size_t n) { Take(n); }
    // Leaves the cursor AtEnd. On a cursor with nothing left it returns an empty span.
    std::span<const std::byte> Rest() { return Take(Remaining()); }

    // Fails the load with "record 0xNNNN at 0xOFFSET: what".
    [[noreturn]] void Fail(const std::string& what) const;
    void Require(bool condition, const char* what) const {
        if (!condition) Fail(what);
    }

private:
    static std::uint32_t Byte(std::span<const std::byte> b, std::size_t i) {
        return static_cast<std::uint32_t>(b[i]);
    }
    std::span<const std::byte> Take(std::size_t n) {
        // The test compares n with Remaining() rather than adding n to pos_, so a huge n cannot
        // wrap around. A failed read throws before pos_ moves.
        if (n > Remaining()) Fail("record più corto del previsto");
        auto out = body_.subspan(pos_, n);
        pos_ += n;
        return out;
    }

    std::span<const std::byte> body_;
    std::size_t pos_ = 0;
    std::uint16_t opcode_;
    std::uint64_t offset_;
};

}  // namespace spreadsheet::xls
