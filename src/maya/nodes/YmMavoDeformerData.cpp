#include "YmMavoDeformerData.h"

const MString YmMavoDeformerData::typeName("ymMavoDeformerData");
const MTypeId YmMavoDeformerData::id(4815, 67);

void* YmMavoDeformerData::creator() { return new YmMavoDeformerData; }

void YmMavoDeformerData::copy(const MPxData& src) {
    // Values of other types leave this one as it is, as the host's own data types do.
    const auto* other = dynamic_cast<const YmMavoDeformerData*>(&src);
    if (!other || other == this) return;
    deformer = other->deformer;
    isBound = other->isBound;
    regionName = other->regionName;
    mayaLive = other->mayaLive;
    prmanLive = other->prmanLive;
}
