// An array sized at run time, taken from the heap without exceptions (the
// WebAssembly build has none): resize gives false when the memory is not
// there. Zeroed on every resize.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace design {

template <class T>
class Storage {
public:
    bool resize(std::size_t n) {
        if (n != size_ || !data_) {
            data_.reset(new (std::nothrow) T[n > 0 ? n : 1]);
            size_ = data_ ? n : 0;
            if (!data_) return false;
        }
        for (std::size_t k = 0; k < size_; ++k) data_[k] = T();
        return true;
    }

    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t k) { return data_[k]; }
    const T& operator[](std::size_t k) const { return data_[k]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }

private:
    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0;
};

}  // namespace design
