#pragma once
// The one scratch array of the kernels and solvers: inside the object (on the caller's stack) for
// the usual small sizes, on the heap only for unusually large ones, so that no thread's stack can
// overflow on a long strand, a large mesh or a large matrix. Running out of memory throws
// std::bad_alloc, as `new` does; callers whose contract forbids exceptions catch it at their edge.

#include <cstddef>

namespace yvalues_internal {

/// The inline element count of a scratch array of about 4 KiB.
template <class T>
constexpr std::size_t yscratch_inline() {
    return 4096 / sizeof(T) > 0 ? 4096 / sizeof(T) : 1;
}

/// A temporary array of at least n elements (default-initialised, so left as they are for plain
/// values), held in the object while n <= InlineCount.
template <class T, std::size_t InlineCount = yscratch_inline<T>()>
class Yscratch {
public:
    explicit Yscratch(std::size_t n) { reserve(n); }
    ~Yscratch() { release(); }
    Yscratch(const Yscratch&) = delete;
    Yscratch& operator=(const Yscratch&) = delete;

    /// Room for at least n elements; the contents are not kept when it grows.
    void reserve(std::size_t n) {
        if (n <= m_capacity) return;
        T* fresh = new T[n];
        release();
        m_data = fresh;
        m_capacity = n;
    }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    /// True while the elements live inside the object.
    bool isinline() const { return m_data == m_inline; }

private:
    void release() {
        if (m_data != m_inline) delete[] m_data;
        m_data = m_inline;
        m_capacity = InlineCount;
    }

    T m_inline[InlineCount];
    T* m_data = m_inline;
    std::size_t m_capacity = InlineCount;
};

}  // namespace yvalues_internal
