// Attribute categories: names an attribute is filed under, kept in the order first added.
#include <maya/MFnAttribute.h>
#include <maya/MStringArray.h>

#include <algorithm>

#include "detail/Access.h"
#include "detail/Attribute.h"

using namespace MayaInternal;

MStatus MFnAttribute::addToCategory(const MString& category) {
    AttrPtr a = attributeOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    if (category.length() == 0) return MStatus::kInvalidParameter;
    const std::string name = category.asChar();
    if (std::find(a->categories.begin(), a->categories.end(), name) == a->categories.end())
        a->categories.push_back(name);
    return MStatus::kSuccess;
}

bool MFnAttribute::hasCategory(const MString& category) const {
    AttrPtr a = attributeOf(fObject);
    return a && std::find(a->categories.begin(), a->categories.end(), std::string(category.asChar())) !=
                    a->categories.end();
}

MStatus MFnAttribute::getCategories(MStringArray& ReturnStatus) const {
    AttrPtr a = attributeOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    ReturnStatus.clear();
    for (const std::string& c : a->categories) ReturnStatus.append(MString(c.c_str()));
    return MStatus::kSuccess;
}
