#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>

#include <iterator>

#include "detail/DataAccess.h"
#include "detail/NodeImpl.h"

using namespace MayaInternal;

namespace {

void setDirtyTree(PlugData& d, bool dirty) {
    if (dirty) noteLevelChange();
    d.dirty = dirty;
    for (auto& e : d.elements) setDirtyTree(e.second, dirty);
    for (PlugData& c : d.children) setDirtyTree(c, dirty);
}

PlugData& newElement(PlugData& array, const Attribute* attr, unsigned int index) {
    auto it = array.elements.find(index);
    if (it == array.elements.end()) {
        noteLevelChange();
        it = array.elements.emplace(index, PlugData{}).first;
        attr->initialise(it->second);
    }
    return it->second;
}

}  // namespace

MArrayDataHandle::MArrayDataHandle(const MDataHandle& handle, MStatus* status) {
    const Attribute* attr = DataAccess::attr(handle);
    const bool ok = attr && attr->array && DataAccess::data(handle);
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
    if (!ok) return;
    fNode = DataAccess::node(handle);
    fData = DataAccess::data(handle);
    fAttr = attr;
}

bool MArrayDataHandle::keyAt(unsigned int position, unsigned int& key) {
    auto& elements = fData->elements;
    if (position >= elements.size()) return false;
    const std::uint64_t changes = levelChanges();
    auto it = elements.begin();
    unsigned int from = 0;
    // Elements only come and go with a level change, so with neither that nor the size moved the
    // last element reached is still at its position; it is found again by its key, never kept by
    // iterator, so a level replaced meanwhile costs a search, not a stale reference.
    if (fHaveLast && fLastSize == elements.size() && fLastChanges == changes && fLastPosition <= position &&
        position - fLastPosition < position) {
        const auto last = elements.find(fLastKey);
        if (last != elements.end()) {
            it = last;
            from = fLastPosition;
        }
    }
    std::advance(it, position - from);
    key = it->first;
    fHaveLast = true;
    fLastPosition = position;
    fLastKey = key;
    fLastSize = elements.size();
    fLastChanges = changes;
    return true;
}

MDataHandle MArrayDataHandle::element(bool, MStatus* status) {
    unsigned int key = 0;
    if (!fData || !keyAt(fPosition, key)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MDataHandle();
    }
    if (status) *status = MStatus::kSuccess;
    return DataAccess::handle(fNode, &fData->elements.find(key)->second, fAttr, -1);
}

MDataHandle MArrayDataHandle::inputValue(MStatus* status) {
    return element(true, status);
}
MDataHandle MArrayDataHandle::outputValue(MStatus* status) {
    return element(false, status);
}

MArrayDataHandle MArrayDataHandle::inputArrayValue(MStatus* status) {
    MDataHandle h = element(true, status);
    return MArrayDataHandle(h, status);
}

MArrayDataHandle MArrayDataHandle::outputArrayValue(MStatus* status) {
    return inputArrayValue(status);
}

MStatus MArrayDataHandle::next() {
    if (!fData || fPosition + 1 >= fData->elements.size()) {
        if (fData) fPosition = static_cast<unsigned int>(fData->elements.size());
        return MStatus::kFailure;
    }
    ++fPosition;
    return MStatus::kSuccess;
}

unsigned int MArrayDataHandle::elementCount(MStatus* status) {
    if (status) *status = fData ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return fData ? static_cast<unsigned int>(fData->elements.size()) : 0;
}

unsigned int MArrayDataHandle::elementIndex(MStatus* status) {
    unsigned int key = 0;
    if (!fData || !keyAt(fPosition, key)) {
        if (status) *status = MStatus::kFailure;
        return static_cast<unsigned int>(-1);
    }
    if (status) *status = MStatus::kSuccess;
    return key;
}

MStatus MArrayDataHandle::jumpToElement(unsigned int logicalIndex) {
    if (!fData) return MStatus::kInvalidParameter;
    auto it = fData->elements.find(logicalIndex);
    if (it == fData->elements.end()) return MStatus::kInvalidParameter;
    fPosition = static_cast<unsigned int>(std::distance(fData->elements.begin(), it));
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::jumpToArrayElement(unsigned int physicalIndex) {
    if (!fData || physicalIndex >= fData->elements.size()) return MStatus::kInvalidParameter;
    fPosition = physicalIndex;
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::setClean() {
    if (!fData) return MStatus::kInvalidParameter;
    fData->dirty = false;
    return MStatus::kSuccess;
}

MStatus MArrayDataHandle::setAllClean() {
    if (!fData) return MStatus::kInvalidParameter;
    setDirtyTree(*fData, false);
    return MStatus::kSuccess;
}

MArrayDataBuilder MArrayDataHandle::builder(MStatus* status) {
    MArrayDataBuilder b;
    if (status) *status = fData ? MStatus::kSuccess : MStatus::kInvalidParameter;
    b.fNode = fNode;
    b.fAttr = fAttr;
    b.fTarget = fData;
    return b;
}

MStatus MArrayDataHandle::set(MArrayDataBuilder& builder) {
    if (!fData || !builder.fTarget || builder.fAttr != fAttr) return MStatus::kInvalidParameter;
    if (builder.fTarget != fData) {
        noteLevelChange();
        fData->elements.clear();
        for (const auto& e : builder.fTarget->elements) fData->elements.emplace(e.first, deepCopy(e.second));
    }
    fPosition = 0;
    return MStatus::kSuccess;
}

MArrayDataBuilder::MArrayDataBuilder(const MObject& attribute, unsigned int, MStatus* status) {
    auto a = attributeOf(attribute);
    if (status) *status = a && a->array ? MStatus::kSuccess : MStatus::kInvalidParameter;
    if (!a || !a->array) return;
    fAttr = a.get();
    fOwned = std::make_shared<PlugData>();
    fTarget = fOwned.get();
}

MArrayDataBuilder::MArrayDataBuilder(MDataBlock*, const MObject& attribute, unsigned int numElements,
                                     MStatus* status)
    : MArrayDataBuilder(attribute, numElements, status) {}

MDataHandle MArrayDataBuilder::addElement(unsigned int index, MStatus* status) {
    if (!fTarget) {
        if (status) *status = MStatus::kInvalidParameter;
        return MDataHandle();
    }
    if (status) *status = MStatus::kSuccess;
    return DataAccess::handle(fNode, &newElement(*fTarget, fAttr, index), fAttr, -1);
}

MDataHandle MArrayDataBuilder::addLast(MStatus* status) {
    const unsigned int index =
        fTarget && !fTarget->elements.empty() ? fTarget->elements.rbegin()->first + 1 : 0;
    return addElement(index, status);
}

MArrayDataHandle MArrayDataBuilder::addElementArray(unsigned int index, MStatus* status) {
    MDataHandle h = addElement(index, status);
    return MArrayDataHandle(h, status);
}

MArrayDataHandle MArrayDataBuilder::addLastArray(MStatus* status) {
    MDataHandle h = addLast(status);
    return MArrayDataHandle(h, status);
}

MStatus MArrayDataBuilder::removeElement(unsigned int index) {
    if (!fTarget || !fTarget->elements.erase(index)) return MStatus::kInvalidParameter;
    noteLevelChange();
    return MStatus::kSuccess;
}

unsigned int MArrayDataBuilder::elementCount(MStatus* status) const {
    if (status) *status = fTarget ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return fTarget ? static_cast<unsigned int>(fTarget->elements.size()) : 0;
}

MStatus MArrayDataBuilder::growArray(unsigned int) {
    return fTarget ? MStatus::kSuccess : MStatus::kInvalidParameter;
}
