// The library-wide table of attached objects. A host holds a slot number
// (16-bit, -1 for failure). New objects take the slot above the highest ever
// used until the table has grown to its size; only then are holes reused,
// lowest first, so a handle stays valid until its own object is removed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace winutil {

using Handle = int16_t;
constexpr Handle kNoHandle = -1;

template <class T, int Size = 128>
class Instances {
public:
    Instances() = default;
    Instances(const Instances&) = delete;
    Instances& operator=(const Instances&) = delete;
    ~Instances() { DestroyAll(); }

    // The slot of the object; -1 (the object is freed) when the table is full.
    Handle Register(std::unique_ptr<T> object) {
        if (count_ < Size) {
            slots_[size_t(count_)] = std::move(object);
            return count_++;
        }
        for (int i = 0; i < Size; ++i) {
            if (!slots_[size_t(i)]) {
                slots_[size_t(i)] = std::move(object);
                return Handle(i);
            }
        }
        return kNoHandle;
    }

    // The object of a valid slot, else none.
    T* Get(int handle) const {
        if (handle < 0 || handle >= count_) return nullptr;
        return slots_[size_t(handle)].get();
    }

    // Destroys the object and frees the slot; invalid handles do nothing.
    void Unregister(int handle) {
        if (!Get(handle)) return;
        slots_[size_t(handle)].reset();
        if (handle == count_ - 1) {
            while (count_ > 0 && !slots_[size_t(count_ - 1)]) --count_;
        }
    }

    // Takes the object out without destroying it (the caller finishes with it).
    std::unique_ptr<T> Release(int handle) {
        if (!Get(handle)) return nullptr;
        std::unique_ptr<T> object = std::move(slots_[size_t(handle)]);
        if (handle == count_ - 1) {
            while (count_ > 0 && !slots_[size_t(count_ - 1)]) --count_;
        }
        return object;
    }

    void DestroyAll() {
        for (int i = 0; i < count_; ++i) slots_[size_t(i)].reset();
        count_ = 0;
    }

    Handle Count() const { return count_; }

protected:
    Handle count_ = 0;
    std::array<std::unique_ptr<T>, Size> slots_{};
};

// A table whose objects each serve one window (T::Window()).
template <class T, class Window, int Size = 128>
class WndInstances : public Instances<T, Size> {
public:
    // The lowest slot whose object serves that window; -1 when none.
    Handle FindByWindow(Window window) const {
        for (int i = 0; i < this->count_; ++i) {
            const auto& object = this->slots_[size_t(i)];
            if (object && object->Window() == window) return Handle(i);
        }
        return kNoHandle;
    }
};

}  // namespace winutil
