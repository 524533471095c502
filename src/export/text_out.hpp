// Text of the data outputs written through a raw pointer into one buffer: either kept whole (a
// string for the caller) or handed to a file every time a block has gathered. A large table
// (the maximal case writes 1.6 MB of CSV and 1.4 MB of JSON) then never needs a buffer of its
// size: fresh pages cost a fault each, and a 64 KiB block is reused from table to table.
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace korva::exporting {

// The shortest text that reads back to `value` (std::to_chars), into `digits` (32 characters);
// returns its end. Whole numbers of up to five digits, common in the tables (lengths at whole
// increments, zeros), take the integer conversion, which gives the same text far faster; larger
// ones may be shorter in exponent form ("1e+05"), so they take the general path. A value that is
// not finite (NaN, an infinity) has no text: the callers write an empty field or null for it.
inline char* shortest_digits(char* digits, double value) {
    if (!std::isfinite(value)) return digits;
    if (value > -1.0e5 && value < 1.0e5 && value != 0.0) {
        const auto whole = static_cast<long>(value);
        if (static_cast<double>(whole) == value) {
            return std::to_chars(digits, digits + 32, whole).ptr;
        }
    }
    return std::to_chars(digits, digits + 32, value).ptr;
}

// The shortest texts of the doubles written last, by their bits: a direct-mapped table that
// remembers one text per slot. The tables repeat many values (the segment positions for every
// tip movement, the tip depth and plug length of a penetration for every method); a text found
// here costs a copy instead of a conversion (~600 instructions). Whole numbers are cheaper to
// convert than to look up and stay out of it. A value that is not finite gives no text.
class NumberMemo {
  public:
    // Every slot starts as the text of 0.0 ("0"): never looked up (a whole number), and right
    // if it were, so no bit pattern can find a slot that holds no text.
    NumberMemo() : slots_(std::make_unique_for_overwrite<Slot[]>(kSlots)) {
        for (std::size_t i = 0; i < kSlots; ++i) slots_[i] = Slot{0, 1, {'0'}};
    }

    char* digits(char* at, double value) {
        if (value > -1.0e5 && value < 1.0e5 &&
            static_cast<double>(static_cast<long>(value)) == value) {
            return shortest_digits(at, value);
        }
        if (!std::isfinite(value)) return at;  // no text: an empty field
        const auto bits = std::bit_cast<std::uint64_t>(value);
        Slot& slot = slots_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
        if (slot.bits == bits) {
            std::memcpy(at, slot.text, sizeof slot.text);
            return at + slot.size;
        }
        char* end = std::to_chars(at, at + 32, value).ptr;
        slot.bits = bits;
        slot.size = static_cast<unsigned char>(end - at);
        std::memcpy(slot.text, at, sizeof slot.text);
        return end;
    }

  private:
    static constexpr int kSlotBits = 11;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    // The longest shortest text of a double is 24 characters ("-2.2250738585072014e-308").
    struct Slot {
        std::uint64_t bits;
        unsigned char size;
        char text[24];
    };
    std::unique_ptr<Slot[]> slots_;
};

class TextOut {
  public:
    static constexpr std::size_t kBlock = 64 * 1024;

    // Keeps the whole text (take()).
    TextOut() { grow(kBlock); }
    // Hands the text to `file` in blocks (finish()).
    explicit TextOut(std::ostream& file) : file_(&file) { grow(kBlock); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    // Room for `n` more characters at the returned pointer; advance() past what was written.
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(capacity_ - used_) < n) make_room(n);
        return buffer_.get() + used_;
    }
    void advance(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

    void put(char c) {
        *room(1) = c;
        ++used_;
    }
    void append(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        used_ += text.size();
    }
    void number(double value) { advance(digits(room(32), value)); }
    // The shortest text of `value` at `at` (32 characters); returns its end.
    char* digits(char* at, double value) { return memo_.digits(at, value); }
    void integer(long long value) {
        char* at = room(24);
        advance(std::to_chars(at, at + 24, value).ptr);
    }

    // The whole text (kept mode).
    std::string take() const { return std::string(buffer_.get(), used_); }
    // Writes what is left to the file (block mode); false when any write failed.
    bool finish() {
        flush();
        return static_cast<bool>(*file_);
    }

  private:
    void make_room(std::size_t n) {
        if (file_ != nullptr) flush();
        if (capacity_ - used_ < n) grow(std::max(2 * capacity_, used_ + n));
    }
    void flush() {
        if (used_ > 0 && *file_) file_->write(buffer_.get(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }
    void grow(std::size_t capacity) {
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (used_ > 0) std::memcpy(bigger.get(), buffer_.get(), used_);
        buffer_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::ostream* file_ = nullptr;
    NumberMemo memo_;
};

}  // namespace korva::exporting
