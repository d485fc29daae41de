#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace KESTO::Solvers {

// A zero-filled block of count elements of `size` bytes, freed once when it goes. calloc checks count * size for
// overflow and leaves the zero pages of a large block untouched until they are used.
class ZeroedBuffer {
public:
    ZeroedBuffer() = default;
    // Raises std::bad_alloc when the block cannot be had.
    ZeroedBuffer(std::size_t count, std::size_t size)
        : m_block(std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size)), m_bytes(count * size) {
        if (!m_block) {
            throw std::bad_alloc();
        }
    }

    template <class T>
    T* As() const noexcept {
        return static_cast<T*>(m_block.get());
    }
    std::size_t Bytes() const noexcept { return m_block ? m_bytes : 0; }
    void Release() noexcept { m_block.reset(); }

private:
    struct Free {
        void operator()(void* block) const noexcept { std::free(block); }
    };
    std::unique_ptr<void, Free> m_block;
    std::size_t m_bytes = 0;
};

}  // namespace KESTO::Solvers
