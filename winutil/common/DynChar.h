// Growable buffer of 1251 text with a fixed growth step. Reserving a length
// outside the kept band reallocates (dropping the old content), so the buffer
// also shrinks when a much shorter text is stored.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

namespace winutil {

class DynChar {
public:
    explicit DynChar(int32_t step) : step_(step > 0 ? step : 1) {}
    DynChar(const DynChar&) = delete;
    DynChar& operator=(const DynChar&) = delete;

    // Room for a text of that length plus its terminating zero.
    void Reserve(int64_t length) {
        if (length < 0 || length > 0x7FFFFFFE) return;
        const int64_t need = length + 1;
        if (data_ && capacity_ >= need && capacity_ < need + step_) return;
        data_.reset();
        capacity_ = 0;
        const int64_t size = int64_t(step_) * (length / step_ + 1);
        data_.reset(new (std::nothrow) char[size_t(size)]);
        if (!data_) return;
        capacity_ = int32_t(size);
        data_[0] = 0;
    }
    // None gives an empty text.
    void Assign(const char* text) {
        if (!text) {
            Reserve(0);
            if (data_) data_[0] = 0;
            return;
        }
        const size_t length = std::strlen(text);
        Reserve(int64_t(length));
        if (data_ && capacity_ > int64_t(length)) std::memcpy(data_.get(), text, length + 1);
    }
    void Assign(const char* text, size_t length) {
        Reserve(int64_t(length));
        if (!data_ || capacity_ <= int64_t(length)) return;
        if (length) std::memcpy(data_.get(), text, length);
        data_[length] = 0;
    }

    const char* Get() const { return data_ ? data_.get() : ""; }
    char* Data() { return data_.get(); }
    int32_t Capacity() const { return capacity_; }
    int32_t Step() const { return step_; }
    size_t Length() const { return data_ ? std::strlen(data_.get()) : 0; }

private:
    std::unique_ptr<char[]> data_;
    int32_t capacity_ = 0;
    int32_t step_;
};

}  // namespace winutil
