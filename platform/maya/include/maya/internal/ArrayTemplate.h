#pragma once
// The storage and the common operations of the host's array classes.
#include <maya/MStatus.h>

#include <ostream>
#include <vector>

namespace MayaInternal {

struct ApiAccess;

template <class T>
class ArrayTemplate {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    ArrayTemplate() = default;
    ArrayTemplate(const T src[], unsigned int count) : fItems(src, src + count) {}
    ArrayTemplate(unsigned int initialSize, const T& initialValue) : fItems(initialSize, initialValue) {}
    ArrayTemplate(const ArrayTemplate&) = default;
    ArrayTemplate& operator=(const ArrayTemplate&) = default;

    const T& operator[](unsigned int index) const { return fItems[index]; }
    T& operator[](unsigned int index) { return fItems[index]; }

    MStatus set(const T& value, unsigned int index) {
        if (index >= fItems.size()) return MStatus::kFailure;
        fItems[index] = value;
        return MStatus::kSuccess;
    }
    MStatus setLength(unsigned int length) {
        fItems.resize(length);
        return MStatus::kSuccess;
    }
    unsigned int length() const { return static_cast<unsigned int>(fItems.size()); }
    MStatus remove(unsigned int index) {
        if (index >= fItems.size()) return MStatus::kFailure;
        fItems.erase(fItems.begin() + index);
        return MStatus::kSuccess;
    }
    MStatus insert(const T& value, unsigned int index) {
        if (index > fItems.size()) return MStatus::kFailure;
        fItems.insert(fItems.begin() + index, value);
        return MStatus::kSuccess;
    }
    MStatus append(const T& value) {
        fItems.push_back(value);
        return MStatus::kSuccess;
    }
    MStatus copy(const ArrayTemplate& source) {
        fItems = source.fItems;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        fItems.clear();
        return MStatus::kSuccess;
    }
    MStatus get(T dest[]) const {
        for (size_t i = 0; i < fItems.size(); ++i) dest[i] = fItems[i];
        return MStatus::kSuccess;
    }
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    iterator begin() { return fItems.begin(); }
    iterator end() { return fItems.end(); }
    const_iterator begin() const { return fItems.begin(); }
    const_iterator end() const { return fItems.end(); }
    const_iterator cbegin() const { return fItems.cbegin(); }
    const_iterator cend() const { return fItems.cend(); }

private:
    // The host's own code reaches the elements through Access.
    friend struct ApiAccess;
    std::vector<T> fItems;
};

template <class T>
std::ostream& operator<<(std::ostream& os, const ArrayTemplate<T>& array) {
    os << "[";
    for (unsigned int i = 0; i < array.length(); ++i) os << (i ? ", " : "") << array[i];
    return os << "]";
}

}  // namespace MayaInternal

// The members every API array has, in the SDK's form, over a private ArrayTemplate<ITEM> base; CONST_ITEM is
// what the const operator[] answers (a copy for numbers, a reference for classes, as in the SDK).
#define MAYA_ARRAY_MEMBERS(NAME, ITEM, CONST_ITEM)                   \
    using Base = MayaInternal::ArrayTemplate<ITEM>;                  \
    friend struct MayaInternal::ApiAccess;                           \
                                                                     \
public:                                                              \
    NAME() = default;                                                \
    NAME(const ITEM src[], unsigned int count) : Base(src, count) {} \
    using Base::append;                                              \
    using Base::clear;                                               \
    using Base::insert;                                              \
    using Base::length;                                              \
    using Base::remove;                                              \
    using Base::set;                                                 \
    using Base::setLength;                                           \
    using Base::setSizeIncrement;                                    \
    using Base::sizeIncrement;                                       \
    MStatus copy(const NAME& source) {                               \
        return Base::copy(source);                                   \
    }                                                                \
    ITEM& operator[](unsigned int index) {                           \
        return Base::operator[](index);                              \
    }                                                                \
    CONST_ITEM operator[](unsigned int index) const {                \
        return Base::operator[](index);                              \
    }                                                                \
    using Base::begin;                                               \
    using Base::cbegin;                                              \
    using Base::cend;                                                \
    using Base::end;                                                 \
    static const char* className() {                                 \
        return #NAME;                                                \
    }
