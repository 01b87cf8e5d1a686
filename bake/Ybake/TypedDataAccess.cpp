// Typed access to a data attribute's elements in a frame: sub-frame blocks, strided writes and
// copies between attributes.
#include <cstring>

#include "Scene.h"

namespace Ybake {

// Block k begins k x n elements after address(f). With n = 4, k = 2 and 12-byte elements at stride
// 12, it starts at element 8 and ends at offset + 11 x 12 + 12 = offset + 144. The result is null
// when address() gives null, so callers must test it.
template <typename T>
const unsigned char* TypedDataAttr<T>::blockStart(const Frame& f, unsigned int k) const {
    const unsigned char* base = address(f);
    const std::uint32_t n = getSize(f);
    if (!base) return nullptr;
    // k x n in 32 bits, as the stored layout counts it; the block must still lie in the buffer.
    const std::uint64_t first = static_cast<std::uint32_t>(k * n);
    // The last element counts with its own size, not a full stride, so the buffer may end right
    // behind it.
    const std::uint64_t endByte =
        getOffset(f) + (first + n - 1) * static_cast<std::uint64_t>(getStride()) + getBytesPerElement();
    if (endByte > f.getBufferSize())
        throw InternalException("frame does not hold %u elements of '%s' (sub-frame %u)", n,
                                getPathName(false).c_str(), k);
    return base + first * getStride();
}

// The stride is lost here: a caller stepping on from this pointer must add getStride() bytes, not
// sizeof(T).
template <typename T>
void* TypedDataAttr<T>::getVoidData(Frame* frame, unsigned int k) const {
    const iterator it = getData(frame, k);
    return static_cast<T*>(it);
}

template <typename T>
const void* TypedDataAttr<T>::getVoidData(const Frame* frame, unsigned int k) const {
    const const_iterator it = getData(frame, k);
    return static_cast<const T*>(it);
}

// The cast only undoes the const that blockStart() adds; the caller's Frame is mutable.
template <typename T>
typename TypedDataAttr<T>::iterator TypedDataAttr<T>::getData(Frame* frame, unsigned int k) const {
    return iterator(getStride(), reinterpret_cast<T*>(const_cast<unsigned char*>(blockStart(*frame, k))));
}

template <typename T>
typename TypedDataAttr<T>::const_iterator TypedDataAttr<T>::getData(const Frame* frame, unsigned int k) const {
    return const_iterator(getStride(), reinterpret_cast<const T*>(blockStart(*frame, k)));
}

// The index i counts within block k: with 4 elements per block only 0 to 3 pass, whatever k is.
template <typename T>
void TypedDataAttr<T>::setData(Frame* frame, const T& value, unsigned int i, unsigned int k) const {
    const unsigned char* block = blockStart(*frame, k);
    if (!block || i >= getSize(*frame))
        throw InternalException("element %u of '%s' lies outside the frame", i, getPathName(false).c_str());
    std::memcpy(const_cast<unsigned char*>(block) + static_cast<std::size_t>(i) * getStride(),
                static_cast<const void*>(&value), sizeof(T));
}

// Copies what both sides have before it reports a size difference: with 5 elements here and 3 in
// the source, three are written, then the exception names the source as too small. A caller that
// catches it has a partly changed destination.
template <typename T>
void TypedDataAttr<T>::copy(Frame* frame, const DataAttr* source, const Frame* sourceFrame) const {
    const auto* src = dynamic_cast<const TypedDataAttr<T>*>(source);
    if (!src)
        throw InternalException("TypedDataAttr::copy() type mismatch on '%s': %s != %s", getPathName(false).c_str(),
                                dataTypeName(getDataType()), dataTypeName(source->getDataType()));
    const std::uint32_t nd = getSize(*frame);
    const std::uint32_t ns = src->getSize(*sourceFrame);
    const std::uint32_t n = nd < ns ? nd : ns;
    // With nothing to copy the addresses are not tested, so an empty attribute may have a null
    // one.
    if (n) {
        unsigned char* d = address(*frame);
        const unsigned char* s = src->address(*sourceFrame);
        if (!d || !s)
            throw InternalException("TypedDataAttr::copy() on '%s': the frames do not hold the elements",
                                    getPathName(false).c_str());
        // Separate strides let a packed array be copied into interleaved records and back.
        const std::size_t ds = getStride(), ss = src->getStride();
        // Elements of packed records need not be aligned: copy bytes, not values.
        for (std::uint32_t i = 0; i < n; ++i) std::memcpy(d + i * ds, s + i * ss, sizeof(T));
    }
    if (nd != ns)
        throw InternalException("TypedDataAttr::copy() size mismatch on '%s': %s too small", getPathName(false).c_str(),
                                nd > ns ? "source" : "destination");
}

// Template bodies in a .cpp reach other sources only through explicit instantiation, so a member
// defined above needs its line here as well.
#define YBAKE_INSTANTIATE_ACCESS(T, code)                                                                        \
    template const unsigned char* TypedDataAttr<T>::blockStart(const Frame&, unsigned int) const;                \
    template void* TypedDataAttr<T>::getVoidData(Frame*, unsigned int) const;                                     \
    template const void* TypedDataAttr<T>::getVoidData(const Frame*, unsigned int) const;                         \
    template TypedDataAttr<T>::iterator TypedDataAttr<T>::getData(Frame*, unsigned int) const;                    \
    template TypedDataAttr<T>::const_iterator TypedDataAttr<T>::getData(const Frame*, unsigned int) const;        \
    template void TypedDataAttr<T>::setData(Frame*, const T&, unsigned int, unsigned int) const;                  \
    template void TypedDataAttr<T>::copy(Frame*, const DataAttr*, const Frame*) const;
YBAKE_DATA_TYPES(YBAKE_INSTANTIATE_ACCESS)
#undef YBAKE_INSTANTIATE_ACCESS

}  // namespace Ybake
