#ifndef PXR_BASE_VT_ARRAY_H
#define PXR_BASE_VT_ARRAY_H

#include "pxr/pxr.h"
#include "pxr/base/vt/api.h"
#include "pxr/base/tf/hash.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// Marks VtArray instantiations so that VtValue can tell array values apart.
class Vt_ArrayBase {
protected:
    Vt_ArrayBase() = default;
};

/// A copy-on-write array: copies share their elements until one of them is changed through a
/// non-const access, which gives that copy its own elements first. Non-const access on one
/// object from several threads needs outside locking, as for any container; reading shared
/// copies from several threads is safe.
template <typename ELEM>
class VtArray : public Vt_ArrayBase {
public:
    typedef ELEM ElementType;
    typedef ELEM value_type;
    typedef ELEM *pointer;
    typedef ELEM const *const_pointer;
    typedef ELEM &reference;
    typedef ELEM const &const_reference;
    typedef ELEM *iterator;
    typedef ELEM const *const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    VtArray() noexcept = default;
    explicit VtArray(size_t n) : _rep(n ? new _Rep(n) : nullptr) {}
    VtArray(size_t n, value_type const &value) : _rep(n ? new _Rep(n, value) : nullptr) {}
    VtArray(std::initializer_list<ELEM> il) : _rep(il.size() ? new _Rep(il.begin(), il.end()) : nullptr) {}
    template <typename LegacyInputIterator,
              typename = typename std::iterator_traits<LegacyInputIterator>::iterator_category>
    VtArray(LegacyInputIterator first, LegacyInputIterator last) : _rep(nullptr) {
        assign(first, last);
    }
    VtArray(VtArray const &other) noexcept : _rep(other._rep) { _AddRef(); }
    VtArray(VtArray &&other) noexcept : _rep(other._rep) { other._rep = nullptr; }
    ~VtArray() { _Release(); }

    VtArray &operator=(VtArray const &other) {
        if (_rep != other._rep) {
            other._AddRef();
            _Release();
            _rep = other._rep;
        }
        return *this;
    }
    VtArray &operator=(VtArray &&other) noexcept {
        if (this != &other) {
            _Release();
            _rep = other._rep;
            other._rep = nullptr;
        }
        return *this;
    }
    VtArray &operator=(std::initializer_list<ELEM> il) {
        assign(il);
        return *this;
    }

    size_t size() const { return _rep ? _rep->n : 0; }
    size_t capacity() const { return _rep ? _rep->cap : 0; }
    size_t max_size() const { return size_t(-1) / sizeof(ELEM); }
    bool empty() const { return size() == 0; }

    pointer data() { return _Writable().p; }
    const_pointer data() const { return cdata(); }
    const_pointer cdata() const { return _rep ? _rep->p : nullptr; }

    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return cdata(); }
    const_iterator end() const { return cdata() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }

    reference operator[](size_t index) { return data()[index]; }
    const_reference operator[](size_t index) const { return cdata()[index]; }
    reference front() { return *begin(); }
    const_reference front() const { return *begin(); }
    reference back() { return *(end() - 1); }
    const_reference back() const { return *(end() - 1); }

    void push_back(ElementType const &element) { _Writable().EmplaceBack(element); }
    void push_back(ElementType &&element) { _Writable().EmplaceBack(std::move(element)); }
    template <typename... Args>
    void emplace_back(Args &&...args) {
        _Writable().EmplaceBack(std::forward<Args>(args)...);
    }
    void pop_back() {
        if (!empty())
            _Writable().Resize(size() - 1, nullptr);
    }
    void reserve(size_t num) {
        if (num > capacity())
            _Writable().Reserve(num);
    }
    void resize(size_t newSize) { _Writable().Resize(newSize, nullptr); }
    /// Resizes to `newSize` elements, keeping those that remain. Elements added are not
    /// constructed here: `fillElems(first, last)` is handed the uninitialized storage
    /// [first, last) and must construct every element in it (placement new or, for trivial
    /// types, plain writes).
    template <class FillElemsFn>
    void resize(size_t newSize, FillElemsFn &&fillElems) {
        _Writable().ResizeFilled(newSize, std::forward<FillElemsFn>(fillElems));
    }
    void clear() {
        _Release();
        _rep = nullptr;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const size_t b = static_cast<size_t>(first - cbegin()), e = static_cast<size_t>(last - cbegin());
        _Rep &r = _Writable();
        r.Erase(b, e);
        return r.p + b;
    }

    template <class ForwardIter>
    void assign(ForwardIter first, ForwardIter last) {
        _Rep *fresh = new _Rep(first, last);
        _Release();
        if (fresh->n == 0) {
            delete fresh;
            fresh = nullptr;
        }
        _rep = fresh;
    }
    void assign(size_t n, const value_type &fill) {
        _Release();
        _rep = n ? new _Rep(n, fill) : nullptr;
    }
    void assign(std::initializer_list<ELEM> initializerList) { assign(initializerList.begin(), initializerList.end()); }

    void swap(VtArray &other) { std::swap(_rep, other._rep); }

    /// Whether both arrays share the same elements (not merely equal ones).
    bool IsIdentical(VtArray const &other) const { return _rep == other._rep; }

    bool operator==(VtArray const &other) const {
        return IsIdentical(other) || (size() == other.size() && std::equal(cbegin(), cend(), other.cbegin()));
    }
    bool operator!=(VtArray const &other) const { return !(*this == other); }

private:
    // Elements in one heap block. Not a std::vector: VtArray<bool> must hand out bool pointers.
    struct _Rep {
        std::atomic<size_t> refs{1};
        ELEM *p = nullptr;
        size_t n = 0, cap = 0;

        _Rep() = default;
        explicit _Rep(size_t count) { Fill(count, nullptr); }
        _Rep(size_t count, const ELEM &value) { Fill(count, &value); }
        template <class It>
        _Rep(It b, It e) {
            for (; b != e; ++b)
                EmplaceBack(*b);
        }
        ~_Rep() {
            std::destroy(p, p + n);
            ::operator delete(static_cast<void *>(p));
        }
        void Fill(size_t count, const ELEM *value) {
            Reserve(count);
            for (size_t i = 0; i < count; ++i)
                value ? EmplaceBack(*value) : EmplaceBack();
        }
        void Reserve(size_t want) {
            if (want <= cap)
                return;
            ELEM *q = static_cast<ELEM *>(::operator new(want * sizeof(ELEM)));
            std::uninitialized_move(p, p + n, q);
            std::destroy(p, p + n);
            ::operator delete(static_cast<void *>(p));
            p = q;
            cap = want;
        }
        template <class... Args>
        void EmplaceBack(Args &&...args) {
            if (n == cap)
                Reserve(cap ? cap * 2 : 4);
            ::new (static_cast<void *>(p + n)) ELEM(std::forward<Args>(args)...);
            ++n;
        }
        void Resize(size_t count, const ELEM *value) {
            if (count < n) {
                std::destroy(p + count, p + n);
                n = count;
                return;
            }
            Reserve(count);
            while (n < count)
                value ? EmplaceBack(*value) : EmplaceBack();
        }
        template <class FillElemsFn>
        void ResizeFilled(size_t count, FillElemsFn &&fillElems) {
            if (count <= n) {
                std::destroy(p + count, p + n);
                n = count;
                return;
            }
            Reserve(count);
            std::forward<FillElemsFn>(fillElems)(p + n, p + count);
            n = count;
        }
        void Erase(size_t b, size_t e) {
            std::move(p + e, p + n, p + b);
            std::destroy(p + n - (e - b), p + n);
            n -= e - b;
        }
    };

    void _AddRef() const {
        if (_rep)
            _rep->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void _Release() {
        if (_rep && _rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete _rep;
        _rep = nullptr;
    }
    // Gives this array sole ownership of its elements before a change.
    _Rep &_Writable() {
        if (!_rep) {
            _rep = new _Rep();
        } else if (_rep->refs.load(std::memory_order_acquire) != 1) {
            _Rep *mine = new _Rep(_rep->p, _rep->p + _rep->n);
            _Release();
            _rep = mine;
        }
        return *_rep;
    }

    _Rep *_rep = nullptr;
};

template <class T>
void swap(VtArray<T> &lhs, VtArray<T> &rhs) {
    lhs.swap(rhs);
}

template <class T>
struct VtIsArray : std::false_type {};
template <class T>
struct VtIsArray<VtArray<T>> : std::true_type {};

/// Prints as "[a, b, c]".
template <class T>
std::ostream &operator<<(std::ostream &out, const VtArray<T> &self) {
    out << '[';
    for (size_t i = 0; i < self.size(); ++i)
        out << (i ? ", " : "") << self[i];
    return out << ']';
}

template <class T, class = std::enable_if_t<Tf_HashDetail::IsHashable<T>::value>>
size_t hash_value(VtArray<T> const &array) {
    size_t h = array.size();
    for (const T &e : array)
        h = h * 1000003u ^ TfHash()(e);
    return h;
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
