#include "YmMavoDeformerData.h"

const MString YmMavoDeformerData::typeName("ymMavoDeformerData");
const MTypeId YmMavoDeformerData::id(0x12CF, 67);

void* YmMavoDeformerData::creator() { return new YmMavoDeformerData; }

void YmMavoDeformerData::init(const std::shared_ptr<YMavoGuideCurveDeformer>& deformer_, bool isBound_,
                              const MString& name_, bool mayaLive_, bool prmanLive_) {
    deformer = deformer_;
    isBound = isBound_;
    regionName = name_;
    mayaLive = mayaLive_;
    prmanLive = prmanLive_;
}

void YmMavoDeformerData::copy(const MPxData& src) {
    if (&src == this) return;
    const auto* other = src.typeId() == id ? dynamic_cast<const YmMavoDeformerData*>(&src) : nullptr;
    if (other == nullptr) {
        // Whatever the value carried is of no use beside data of another kind: nothing stays bound.
        init(nullptr, false, MString(), false, false);
        return;
    }
    init(other->deformer, other->isBound, other->regionName, other->mayaLive, other->prmanLive);
}
