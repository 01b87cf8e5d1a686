#include "pelt/maya/YmapAttr.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MPxNode.h>
#include <maya/MVectorArray.h>

#include <functional>
#include <vector>

namespace {

const char* const kTypeNames[] = {"min value", "random",  "texture",   "min value * texture", "random * texture",
                                  "artisan",   "min value * artisan", "random * artisan"};

// Keeps the first failure, as every step goes on after one.
void keep(MStatus& result, const MStatus& st) {
    if (!st && result) result = st;
}

}  // namespace

MStatus YmapAttr::AddAttrs(const MString& P, const MString& p, int channels, double minDefault, double maxDefault,
                           double softMin, double softMax, double texMinDefault, double texMaxDefault,
                           MObjectArray inputs, MObjectArray outputs, YpeltMap::Type defaultType) {
    MStatus result;
    MFnNumericAttribute n;
    MFnTypedAttribute t;
    MFnEnumAttribute e;
    MStatus st;

    const auto add = [&](MObject& member, const MObject& created, const MStatus& status,
                         const std::function<void()>& flags) {
        member = created;
        if (!status) {
            keep(result, status);
            return;
        }
        flags();
        keep(result, MPxNode::addAttribute(member));
    };

    MObject a = e.create(P + "Type", p + "ty", short(defaultType), &st);
    add(type, a, st, [&] {
        for (short k = 0; k < 8; ++k) e.addField(kTypeNames[k], k);
    });
    a = n.create(P + "RndSeed", p + "rs", MFnNumericData::kInt, 0, &st);
    add(rndSeed, a, st, [&] {
        n.setSoftMin(0);
        n.setSoftMax(100);
    });
    a = n.create(P + "Min", p + "mn", MFnNumericData::kDouble, minDefault, &st);
    add(min, a, st, [&] {
        n.setSoftMin(softMin);
        n.setSoftMax(softMax);
    });
    a = n.create(P + "Max", p + "mx", MFnNumericData::kDouble, maxDefault, &st);
    add(max, a, st, [&] {
        n.setSoftMin(softMin);
        n.setSoftMax(softMax);
    });
    a = n.create(P + "Pow", p + "pw", MFnNumericData::kDouble, 1.0, &st);
    add(pow, a, st, [&] {
        n.setSoftMin(0);
        n.setSoftMax(10);
    });
    MFnStringData emptyString;
    a = t.create(P + "TexFilename", p + "tf", MFnData::kString, emptyString.create(""), &st);
    add(texFilename, a, st, [] {});
    a = n.create(P + "TexMin", p + "tn", MFnNumericData::kDouble, texMinDefault, &st);
    add(texMin, a, st, [&] {
        n.setSoftMin(softMin);
        n.setSoftMax(softMax);
    });
    a = n.create(P + "TexMax", p + "tx", MFnNumericData::kDouble, texMaxDefault, &st);
    add(texMax, a, st, [&] {
        n.setSoftMin(softMin);
        n.setSoftMax(softMax);
    });
    a = t.create(P + "Artisan", p + "ar", channels == 1 ? MFnData::kDoubleArray : MFnData::kVectorArray, MObject::kNullObj,
                 &st);
    add(artisan, a, st, [&] { t.setHidden(true); });
    a = n.create(P + "ComputeSyncArtizan", p + "ca", MFnNumericData::kBoolean, 0, &st);
    add(computeSyncArtizan, a, st, [&] { n.setHidden(true); });
    a = n.create(P + "ComputeSyncMap", p + "cs", MFnNumericData::kBoolean, 0, &st);
    add(computeSyncMap, a, st, [&] { n.setHidden(true); });
    if (!result) return result;

    const MObject* family[] = {&type,    &rndSeed, &min,     &max,
                               &pow,     &texFilename, &texMin, &texMax,
                               &artisan, &computeSyncArtizan, &computeSyncMap};
    for (int k = 0; k < 10; ++k) keep(result, MPxNode::attributeAffects(*family[k], computeSyncMap));
    keep(result, MPxNode::attributeAffects(artisan, computeSyncArtizan));
    for (unsigned k = 0; k < inputs.length(); ++k) keep(result, MPxNode::attributeAffects(inputs[k], computeSyncMap));
    for (unsigned o = 0; o < outputs.length(); ++o) {
        for (const MObject* f : family) keep(result, MPxNode::attributeAffects(*f, outputs[o]));
        for (unsigned k = 0; k < inputs.length(); ++k)
            if (!(inputs[k] == outputs[o])) keep(result, MPxNode::attributeAffects(inputs[k], outputs[o]));
    }
    return result;
}

bool YmapAttr::MapFromMaya(MDataBlock& block, YpeltMap& map, MString& prefix) {
    const short kind = block.inputValue(type).asShort();
    const int seed = block.inputValue(rndSeed).asInt();
    const double mn = block.inputValue(min).asDouble();
    const double mx = block.inputValue(max).asDouble();
    const double pw = block.inputValue(pow).asDouble();
    MString file = block.inputValue(texFilename).asString();
    const double tn = block.inputValue(texMin).asDouble();
    const double tx = block.inputValue(texMax).asDouble();
    map.SetType(uint32_t(kind));
    map.SetRandomSeed(seed);
    map.SetMinMaxPow(float(mn), float(mx), float(pw));
    map.SetTexMinMax(float(tn), float(tx));
    if (kind != YpeltMap::kTexture && kind != YpeltMap::kMinValueTimesTexture && kind != YpeltMap::kRandomTimesTexture)
        return true;
    if (prefix.length() > 0 && file.length() > 0 && file.asChar()[0] != '/') file = prefix + "/" + file;
    if (file.length() == 0) {
        map.Clear();
        return true;
    }
    if (!map.SetTexFilename(file.asChar())) {
        MGlobal::displayError(MString(map.name.c_str()) + ":Couldn't read texture map: " + file);
        return false;
    }
    return true;
}

bool YmapAttr::ArtisanFromMaya(MDataBlock& block, YpeltMap& map) {
    MObject data = block.inputValue(artisan).data();
    if (data.isNull()) return true;
    std::vector<double> values;
    const int channels = map.GetChannels();
    if (channels == 1 && data.hasFn(MFn::kDoubleArrayData)) {
        const MDoubleArray a = MFnDoubleArrayData(data).array();
        values.assign(a.length(), 0.0);
        for (unsigned k = 0; k < a.length(); ++k) values[k] = a[k];
    } else if (channels == 3 && data.hasFn(MFn::kVectorArrayData)) {
        const MVectorArray a = MFnVectorArrayData(data).array();
        values.reserve(size_t(a.length()) * 3);
        for (unsigned k = 0; k < a.length(); ++k)
            for (int c = 0; c < 3; ++c) values.push_back(a[k][c]);
    } else {
        return true;
    }
    const int count = int(values.size() / size_t(channels));
    if (auto* one = dynamic_cast<YtypedPeltMap<1>*>(&map))
        one->SetM0Data(values.data(), count);
    else if (auto* three = dynamic_cast<YtypedPeltMap<3>*>(&map))
        three->SetM0Data(values.data(), count);
    return true;
}
