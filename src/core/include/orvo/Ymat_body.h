#pragma once
// Bodies of the Ymat and Yvec templates (included by Ymat.h).

#include <orvo/Ymat.h>
#include <orvo/detail/Yscratch.h>
#include <orvo/detail/Ystorage.h>
#include <yexcept/Yexcept.h>
#include <ygmath/Ymath.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace yvalues_internal {

// Allocates n elements; a failed allocation ends the process, as the solvers promise no throw.
template <class T>
T* ymat_newstorage(std::int64_t n) {
    T* p = (n > 0 && n <= INT32_MAX) ? new (std::nothrow) T[static_cast<std::size_t>(n)] : nullptr;
    if (!p) std::abort();
    return p;
}

// The solvers' scratch: the one scratch array, but a failed allocation ends the process, as the
// solvers let no exception but their own leave them.
template <class T>
class Ymatscratch : public Yscratch<T, 256> {
public:
    explicit Ymatscratch(std::int64_t n) try : Yscratch
        <T, 256>(count(n)) {}
    catch (...) {
        std::abort();
    }

private:
    static std::size_t count(std::int64_t n) {
        if (n > INT32_MAX) std::abort();
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
};

// The storage rule of Yvec and Ymat with their allocation, which ends the process on failure.
template <class T>
struct Ymatnew {
    T* operator()(std::int64_t n) const { return ymat_newstorage<T>(n); }
};

// Makes the storage hold n > 0 elements: kept while n fits (lent or owned), else lent storage is
// dropped without being freed, owned storage freed, and `fresh` elements allocated.
template <class T>
void ystorage_fit(T*& data, int& capacity, std::int64_t n, std::int64_t fresh) {
    ystorage_grow(data, capacity, n, 0, fresh, Ymatnew<T>());
}

}  // namespace yvalues_internal

// ---- Yvec ----

template <class T>
Yvec<T>::Yvec(const Yvec& o) : Yvec() {
    *this = o;
}

template <class T>
Yvec<T>::Yvec(Yvec&& o) noexcept : Yvec() {
    if (o._capacity > 0) {
        _data = o._data;
        _capacity = o._capacity;
        _size = o._size;
        o._data = nullptr;
        o._capacity = 0;
        o._size = 0;
    } else {
        *this = o;
    }
}

template <class T>
Yvec<T>& Yvec<T>::operator=(const Yvec& o) {
    if (this != &o) {
        alloc(o._size);
        for (int i = 0; i < _size; ++i) _data[i] = o._data[i];
    }
    return *this;
}

template <class T>
Yvec<T>::~Yvec() {
    static_assert(offsetof(Yvec, _data) == 0 && offsetof(Yvec, _capacity) == sizeof(T*) &&
                      offsetof(Yvec, _size) == sizeof(T*) + sizeof(int),
                  "Yvec holds data, capacity, size in this order");
    _release();
}

template <class T>
void Yvec<T>::_release() {
    yvalues_internal::ystorage_release(_data, _capacity);
}

template <class T>
void Yvec<T>::alloc(int n) {
    _size = n;
    if (n < 0) {
        _release();
        _size = 0;
        return;
    }
    if (n == 0) return;
    yvalues_internal::ystorage_fit(_data, _capacity, n, n);
}

template <class T>
void Yvec<T>::fill(T v) {
    for (int i = 0; i < _size; ++i) _data[i] = v;
}

// ---- Ymat: storage ----

template <class T>
Ymat<T>::Ymat(T* lent, int count, int rows, int cols) : Ymat(lent, count) {
    alloc(rows, cols);
}

template <class T>
Ymat<T>::Ymat(const Ymat& o) : Ymat() {
    _copyfrom(o);
}

template <class T>
Ymat<T>::Ymat(Ymat&& o) noexcept : Ymat() {
    if (o._capacity > 0) {
        _data = o._data;
        _capacity = o._capacity;
        _rows = o._rows;
        _cols = o._cols;
        o._data = nullptr;
        o._capacity = o._rows = o._cols = 0;
    } else {
        _copyfrom(o);
    }
}

template <class T>
Ymat<T>& Ymat<T>::operator=(const Ymat& o) {
    if (this != &o) _copyfrom(o);
    return *this;
}

template <class T>
Ymat<T>::~Ymat() {
    static_assert(offsetof(Ymat, _data) == 0 && offsetof(Ymat, _capacity) == sizeof(T*) &&
                      offsetof(Ymat, _rows) == sizeof(T*) + sizeof(int) &&
                      offsetof(Ymat, _cols) == sizeof(T*) + 2 * sizeof(int),
                  "Ymat holds data, capacity, rows, cols in this order");
    _release();
}

template <class T>
void Ymat<T>::_release() {
    yvalues_internal::ystorage_release(_data, _capacity);
}

template <class T>
void Ymat<T>::_copyfrom(const Ymat& o) {
    alloc(o._rows, o._cols);
    const int n = _rows * _cols;
    for (int i = 0; i < n; ++i) _data[i] = o._data[i];
}

template <class T>
void Ymat<T>::alloc(int rows, int cols) {
    _rows = rows;
    _cols = cols;
    if (rows < 0 || cols < 0) {
        _release();
        _rows = _cols = 0;
        return;
    }
    if (rows == 0 || cols == 0) {
        _rows = _cols = 0;
        return;
    }
    // Owned storage comes in multiples of 32 elements so that small growth reuses it.
    const std::int64_t n = std::int64_t(rows) * cols;
    yvalues_internal::ystorage_fit(_data, _capacity, n, (n + 31) / 32 * 32);
}

template <class T>
void Ymat<T>::realloc(int rows, int cols) {
    if (rows <= 0 || cols <= 0) {
        alloc(rows, cols);
        return;
    }
    const int mag = _capacity < 0 ? -_capacity : _capacity;
    if (cols == _cols && std::int64_t(rows) * cols < mag) {
        _rows = rows;
        return;
    }
    const int kr = rows < _rows ? rows : _rows;
    const int kc = cols < _cols ? cols : _cols;
    yvalues_internal::Ymatscratch<T> keep(std::int64_t(kr) * kc);
    T* k = keep.data();
    for (int r = 0; r < kr; ++r)
        for (int c = 0; c < kc; ++c) k[r * kc + c] = (*this)(r, c);
    alloc(rows, cols);
    for (int r = 0; r < kr; ++r)
        for (int c = 0; c < kc; ++c) (*this)(r, c) = k[r * kc + c];
}

template <class T>
template <class S>
void Ymat<T>::build(const S* values, int rows, int cols) {
    alloc(rows, cols);
    if (!values || rows <= 0 || cols <= 0) return;
    const int n = _rows * _cols;
    for (int i = 0; i < n; ++i) _data[i] = static_cast<T>(values[i]);
}

template <class T>
void Ymat<T>::fill(T v) {
    const int n = _rows * _cols;
    for (int i = 0; i < n; ++i) _data[i] = v;
}

template <class T>
void Ymat<T>::setidentity(int n) {
    alloc(n, n);
    fill(T(0));
    for (int i = 0; i < _rows; ++i) (*this)(i, i) = T(1);
}

// ---- Ymat: transpose and product ----

template <class T>
Ymat<T>& Ymat<T>::assign_transpose(const Ymat& a) {
    if (a._rows == 0 || a._cols == 0) return *this;
    if (this == &a) {
        if (_rows == _cols) {
            for (int r = 0; r < _rows; ++r)
                for (int c = r + 1; c < _cols; ++c) {
                    const T t = (*this)(r, c);
                    (*this)(r, c) = (*this)(c, r);
                    (*this)(c, r) = t;
                }
            return *this;
        }
        const int n = _rows * _cols;
        yvalues_internal::Ymatscratch<T> s(n);
        Ymat t(s.data(), n);
        t = a;
        return assign_transpose(t);
    }
    alloc(a._cols, a._rows);
    for (int r = 0; r < a._rows; ++r)
        for (int c = 0; c < a._cols; ++c) (*this)(c, r) = a(r, c);
    return *this;
}

template <class T>
Ymat<T>& Ymat<T>::assign_prod(const Ymat& a, const Ymat& b) {
    if (a._rows == 0 || b._cols == 0) {
        alloc(0, 0);
        return *this;
    }
    if (this == &a || this == &b) {
        const int n = a._rows * b._cols;
        yvalues_internal::Ymatscratch<T> s(n);
        Ymat t(s.data(), n);
        t.assign_prod(a, b);
        return *this = t;
    }
    _prod(a, b, false);
    return *this;
}

template <class T>
void Ymat<T>::_prod(const Ymat& a, const Ymat& b, bool btransposed) {
    const int brows = btransposed ? b._cols : b._rows, bcols = btransposed ? b._rows : b._cols;
    const int kn = a._cols < brows ? a._cols : brows;
    alloc(a._rows, bcols);
    for (int r = 0; r < _rows; ++r)
        for (int c = 0; c < _cols; ++c) {
            T sum = T(0);
            for (int k = 0; k < kn; ++k) sum += a(r, k) * (btransposed ? b(c, k) : b(k, c));
            (*this)(r, c) = sum;
        }
}

// ---- Ymat: Gauss-Jordan inversion ----

template <class T>
void Ymat<T>::c_gaussjordan() {
    // Only the leading square block is inverted.
    if (_rows > _cols)
        realloc(_cols, _cols);
    else if (_cols > _rows)
        realloc(_rows, _rows);
    const int n = _rows;
    if (n < 1) return;
    yvalues_internal::Ymatscratch<T> scales(n);
    yvalues_internal::Ymatscratch<int> marks(n), prows(n), pcols(n);
    T* scale = scales.data();
    int* mark = marks.data();
    int* prow = prows.data();
    int* pcol = pcols.data();
    Ymat& a = *this;
    for (int r = 0; r < n; ++r) {
        T big = T(0);
        for (int c = 0; c < n; ++c)
            if (std::fabs(a(r, c)) > big) big = std::fabs(a(r, c));
        scale[r] = big;
        mark[r] = 0;
    }
    for (int step = 0; step < n; ++step) {
        // Full pivoting on |a(r, c)| / scale(r); scanning downwards leaves ties to the lowest
        // row, then the lowest column.
        T best = T(0);
        int p = -1, k = -1;
        bool singular = false;
        for (int r = n - 1; r >= 0 && !singular; --r) {
            if (mark[r] == 1) continue;
            for (int c = n - 1; c >= 0; --c) {
                if (mark[c] == 0) {
                    const T v = std::fabs(a(r, c));
                    if (v >= best * scale[r]) {
                        best = v / scale[r];
                        p = r;
                        k = c;
                    }
                } else if (mark[c] >= 2) {
                    singular = true;
                    break;
                }
            }
        }
        // No candidate at all happens only with NaN elements; nothing can be eliminated then.
        if (!singular && k >= 0) {
            ++mark[k];
            if (p != k)
                for (int c = 0; c < n; ++c) {
                    const T t = a(p, c);
                    a(p, c) = a(k, c);
                    a(k, c) = t;
                }
            prow[step] = p;
            pcol[step] = k;
        }
        if (singular || k < 0 || a(k, k) == T(0)) {
            Ywhy::logpers("Attempted Gauss-Jordan Elmination of singular matrix");
            throw Ygmath_singular(__FILE__, __LINE__);
        }
        const T pivot = a(k, k);
        if (pivot != T(1)) {
            // The pivot's place takes the inverse's element: 1 / pivot after the division.
            a(k, k) = T(1);
            for (int c = 0; c < n; ++c) a(k, c) /= pivot;
        }
        for (int r = 0; r < n; ++r) {
            if (r == k) continue;
            const T f = a(r, k);
            if (f == T(0)) continue;
            a(r, k) = T(0);
            for (int c = 0; c < n; ++c) a(r, c) -= f * a(k, c);
        }
    }
    // Undo the row swaps as column swaps, last first.
    for (int step = n - 1; step >= 0; --step) {
        if (prow[step] == pcol[step]) continue;
        for (int r = 0; r < n; ++r) {
            const T t = a(r, prow[step]);
            a(r, prow[step]) = a(r, pcol[step]);
            a(r, pcol[step]) = t;
        }
    }
}

// ---- Ymat: singular value decomposition (Golub-Reinsch) ----

template <class T>
void Ymat<T>::c_svdecomposition(Yvec<T>& values, Ymat& right) {
    const int m = _rows, n = _cols;
    values.alloc(n);
    right.alloc(n, n);
    if (m <= 0 || n <= 0) return;
    yvalues_internal::Ymatscratch<T> superdiag(n);
    T* e = superdiag.data();
    T* w = values.data();
    Ymat& a = *this;
    Ymat& v = right;
    const auto sign = [](T mag, T s) { return s >= T(0) ? std::fabs(mag) : -std::fabs(mag); };

    // Householder reduction to upper bidiagonal form.
    T g = T(0), scale = T(0), anorm = T(0);
    int l = 0;
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        e[i] = scale * g;
        g = scale = T(0);
        T s = T(0);
        if (i < m) {
            for (int k = i; k < m; ++k) scale += std::fabs(a(k, i));
            if (scale != T(0)) {
                for (int k = i; k < m; ++k) {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                const T f = a(i, i);
                g = -sign(std::sqrt(s), f);
                const T h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j < n; ++j) {
                    T sj = T(0);
                    for (int k = i; k < m; ++k) sj += a(k, i) * a(k, j);
                    const T fj = sj / h;
                    for (int k = i; k < m; ++k) a(k, j) += fj * a(k, i);
                }
                for (int k = i; k < m; ++k) a(k, i) *= scale;
            }
        }
        w[i] = scale * g;
        g = scale = s = T(0);
        if (i < m && i != n - 1) {
            for (int k = l; k < n; ++k) scale += std::fabs(a(i, k));
            if (scale != T(0)) {
                for (int k = l; k < n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const T f = a(i, l);
                g = -sign(std::sqrt(s), f);
                const T h = f * g - s;
                a(i, l) = f - g;
                for (int k = l; k < n; ++k) e[k] = a(i, k) / h;
                for (int j = l; j < m; ++j) {
                    T sj = T(0);
                    for (int k = l; k < n; ++k) sj += a(j, k) * a(i, k);
                    for (int k = l; k < n; ++k) a(j, k) += sj * e[k];
                }
                for (int k = l; k < n; ++k) a(i, k) *= scale;
            }
        }
        // Written so that a NaN never enters anorm.
        const T t = std::fabs(w[i]) + std::fabs(e[i]);
        if (t > anorm) anorm = t;
    }

    // Right-hand transformations into V.
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != T(0)) {
                // Two divisions, not one, against underflow.
                for (int j = l; j < n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int j = l; j < n; ++j) {
                    T s = T(0);
                    for (int k = l; k < n; ++k) s += a(i, k) * v(k, j);
                    for (int k = l; k < n; ++k) v(k, j) += s * v(k, i);
                }
            }
            for (int j = l; j < n; ++j) v(i, j) = v(j, i) = T(0);
        }
        v(i, i) = T(1);
        g = e[i];
        l = i;
    }

    // Left-hand transformations: the target becomes U.
    for (int i = (m < n ? m : n) - 1; i >= 0; --i) {
        l = i + 1;
        g = w[i];
        for (int j = l; j < n; ++j) a(i, j) = T(0);
        if (g != T(0)) {
            g = T(1) / g;
            for (int j = l; j < n; ++j) {
                T s = T(0);
                for (int k = l; k < m; ++k) s += a(k, i) * a(k, j);
                const T f = (s / a(i, i)) * g;
                for (int k = i; k < m; ++k) a(k, j) += f * a(k, i);
            }
            for (int j = i; j < m; ++j) a(j, i) *= g;
        } else {
            for (int j = i; j < m; ++j) a(j, i) = T(0);
        }
        a(i, i) += T(1);
    }

    // Diagonalisation of the bidiagonal form.
    const T tiny = T(2) * Ymath<T>::Eps * anorm;
    const auto negligible = [tiny](T x) { return std::fabs(x) <= tiny; };
    for (int k = n - 1; k >= 0; --k) {
        for (int its = 1; its <= 30; ++its) {
            bool cancel = true;
            int nm = 0;
            for (l = k; l >= 0; --l) {
                nm = l - 1;
                // e[0] is always 0, so the search ends at l = 0 at the latest.
                if (l == 0 || negligible(e[l])) {
                    cancel = false;
                    break;
                }
                if (negligible(w[nm])) break;
            }
            if (cancel) {
                // w[l - 1] is negligible: zero e[l] by rotations applied to the columns of U.
                T c = T(0), s = T(1);
                for (int i = l; i <= k; ++i) {
                    const T f = s * e[i];
                    e[i] = c * e[i];
                    if (negligible(f)) break;
                    g = w[i];
                    T h = std::hypot(f, g);
                    w[i] = h;
                    h = T(1) / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < m; ++j) {
                        const T y = a(j, nm), z = a(j, i);
                        a(j, nm) = y * c + z * s;
                        a(j, i) = z * c - y * s;
                    }
                }
            }
            T z = w[k];
            if (l == k) {
                if (z < T(0)) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            if (its == 30) {
                Ywhy::logpers("Did not converge in Singular Value Decomposition");
                throw Yexcept(__FILE__, __LINE__);
            }
            // One implicitly shifted QR sweep from l to k, shift from the trailing 2x2 block.
            T x = w[l];
            nm = k - 1;
            T y = w[nm];
            g = e[nm];
            T h = e[k];
            T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (T(2) * h * y);
            g = std::hypot(f, T(1));
            f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
            T c = T(1), s = T(1);
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = std::hypot(f, h);
                e[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < n; ++jj) {
                    x = v(jj, j);
                    z = v(jj, i);
                    v(jj, j) = x * c + z * s;
                    v(jj, i) = z * c - x * s;
                }
                z = std::hypot(f, h);
                w[j] = z;
                if (z != T(0)) {
                    z = T(1) / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < m; ++jj) {
                    y = a(jj, j);
                    z = a(jj, i);
                    a(jj, j) = y * c + z * s;
                    a(jj, i) = z * c - y * s;
                }
            }
            e[l] = T(0);
            e[k] = f;
            w[k] = x;
        }
    }
}

// ---- Ymat: pseudo-inverse and inverse ----

template <class T>
Ymat<T>& Ymat<T>::assign_pseudoinverse(const Ymat& a, T tolerance) {
    if (a._rows == 0 && a._cols == 0) return *this;
    const int m = a._rows, n = a._cols;
    yvalues_internal::Ymatscratch<T> us(std::int64_t(m) * n), vs(std::int64_t(n) * n), ss(n);
    Ymat u(us.data(), m * n);
    u = a;
    Ymat v(vs.data(), n * n);
    Yvec<T> sigma(ss.data(), n);
    u.c_svdecomposition(sigma, v);
    T smax = T(0);
    for (int i = 0; i < n; ++i)
        if (sigma[i] > smax) smax = sigma[i];
    // The tolerance is relative to the largest singular value; a zero matrix inverts to zero.
    for (int i = 0; i < n; ++i) sigma[i] = sigma[i] <= tolerance * smax ? T(0) : T(1) / sigma[i];
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) v(r, c) *= sigma[c];
    // this = V·Uᵀ; a was copied into u, so this may be a.
    _prod(v, u, true);
    return *this;
}

template <class T>
Ymat<T>& Ymat<T>::assign_inverse(const Ymat& a) {
    if (a._rows == 0 && a._cols == 0) return *this;
    const T tolerance = T(256) * Ymath<T>::Eps;
    if (a._rows != a._cols) return assign_pseudoinverse(a, tolerance);
    const int n = a._rows * a._cols;
    yvalues_internal::Ymatscratch<T> s(this == &a ? n : 0);
    Ymat t(s.data(), this == &a ? n : 0);
    Ymat& work = this == &a ? t : *this;
    work = a;
    try {
        work.c_gaussjordan();
    } catch (const Ygmath_singular&) {
        return assign_pseudoinverse(a, tolerance);
    }
    if (&work != this) *this = work;
    return *this;
}
