#include "YMavoCopyFur.h"

#include <algorithm>

#include "YMavoFur.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"

namespace {

/// Copies one attribute of the source table into the destination table: an attribute of the
/// same name and value type is reused, any other is replaced by a new one.
template <class T>
struct CopyStrandAttrFunctor {
    static void Eval(const YMavoStrandAttributes::Attribute<T>& source, YMavoStrandAttributes& destination) {
        using Attr = YMavoStrandAttributes::Attribute<T>;
        const char* name = source.name().c_str();
        YMavoStrandAttributes::AttributeInterface* target = destination.findAttribute(name);
        if (!target || target->typeId() != source.typeId()) {
            destination.deleteAttribute(name);
            target = destination.createAttributeFromTypeId(name, source.dim(), source.typeId());
            if (!target || target->typeId() != source.typeId()) return;
            if (source.flags() & YMavoStrandAttributes::Interpolated) target->assignDefaultWeightedSumFun();
        }
        target->setFlags(source.flags());
        target->setDim(source.dim());
        target->updateNumStrands(source.numStrands());
        std::copy_n(source.values().begin(), source.numStrands() * source.dim(),
                    static_cast<Attr&>(*target).values().begin());
    }
};

}  // namespace

void YMavoCopyFur::CopyStrands(YMavoFur& destination, const YMavoFur& source) {
    // The old strands go before the vertex count changes, so that none is resampled only to be deleted;
    // the attributes not stored in groom files keep their size until the copy below resizes them.
    destination.deleteStrands(0, true);
    destination.numVerticesPerStrand(source.numVerticesPerStrand());
    source.attributes().map<CopyStrandAttrFunctor>(destination.attributes());
    const std::size_t count = source.numStrands();
    destination.resetNumStrands(count);
    const std::size_t vertices = count * source.numVerticesPerStrand();
    std::copy_n(source.vertexBuffer().positions.begin(), vertices,
                destination.vertexBuffer().positions.begin());
    std::copy_n(source.vertexBuffer().colours.begin(), vertices, destination.vertexBuffer().colours.begin());
}

void YMavoCopyFur::Copy(YMavoFur& destination, const YMavoFur& source) {
    destination.subd() = source.subd();
    destination.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);

    destination.density() = source.density();
    destination.renderDensity() = source.renderDensity();
    destination.shouldGrowTotallyFresh() = source.shouldGrowTotallyFresh();
    destination.growthSeed(source.growthSeed());

    destination.startUpdatingStrands();
    CopyStrands(destination, source);

    // After the strands: a new vertex count paints them with the display gradient and clears isColoured.
    destination.isColoured(source.isColoured());
    destination.width(source.width());
    destination.tipScale(source.tipScale());
    destination.tipScaleOffset(source.tipScaleOffset());
    destination.displayRootColour(source.displayRootColour());
    destination.displayTipColour(source.displayTipColour());
    destination.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged |
                                    YMavoFur::ColoursChanged | YMavoFur::TextureCoordinatesChanged |
                                    YMavoFur::DebrisToBeReplaced);
    destination.rebuildStrandFaces(false);
    destination.rootExtensionsDirty() = true;
}
