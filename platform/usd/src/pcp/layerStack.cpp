// Layer stacks: a root layer and a session layer with their sublayers, composed once per
// identifier by the cache, with the errors met on the way.
#include "pxr/usd/pcp/layerStack.h"

#include <algorithm>
#include <ostream>
#include <tuple>

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/errorMark.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/usd/pcp/cache.h"
#include "pxr/usd/pcp/detail/layerTree.h"
#include "pxr/usd/pcp/errors.h"
#include "pxr/usd/pcp/layerStackIdentifier.h"
#include "pxr/usd/pcp/mapFunction.h"
#include "pxr/usd/sdf/layerUtils.h"
#include "pxr/usd/sdf/schema.h"

PXR_NAMESPACE_OPEN_SCOPE

// --- identifiers ---

PcpLayerStackIdentifier::PcpLayerStackIdentifier() : rootLayer(), sessionLayer(), pathResolverContext() {}

PcpLayerStackIdentifier::PcpLayerStackIdentifier(const SdfLayerHandle &rootLayer_, const SdfLayerHandle &sessionLayer_,
                                                 const ArResolverContext &pathResolverContext_)
    : rootLayer(rootLayer_), sessionLayer(sessionLayer_), pathResolverContext(pathResolverContext_) {}

bool PcpLayerStackIdentifier::operator==(const This &rhs) const {
    return rootLayer == rhs.rootLayer && sessionLayer == rhs.sessionLayer &&
           pathResolverContext == rhs.pathResolverContext;
}

// Compares the same three fields as operator==, one after the other, so that neither identifier
// sorts before the other just when the two are equal.
bool PcpLayerStackIdentifier::operator<(const This &rhs) const {
    if (rootLayer != rhs.rootLayer)
        return rootLayer < rhs.rootLayer;
    if (sessionLayer != rhs.sessionLayer)
        return sessionLayer < rhs.sessionLayer;
    return pathResolverContext < rhs.pathResolverContext;
}

// Prints "@root@,@session@", with nothing between the signs for a missing layer. The resolver
// context is not printed, so identifiers that differ only there look the same.
std::ostream &operator<<(std::ostream &out, const PcpLayerStackIdentifier &id) {
    return out << "@" << (id.rootLayer ? id.rootLayer->GetIdentifier() : std::string()) << "@,@"
               << (id.sessionLayer ? id.sessionLayer->GetIdentifier() : std::string()) << "@";
}

// --- errors ---

PcpErrorBase::~PcpErrorBase() = default;
PcpErrorInvalidSublayerPath::~PcpErrorInvalidSublayerPath() = default;
PcpErrorSublayerCycle::~PcpErrorSublayerCycle() = default;

// The error may outlive the layer it names, so the handle is tested before use. The path shown is
// the authored one, not the resolved one.
std::string PcpErrorInvalidSublayerPath::ToString() const {
    std::string out = TfStringPrintf("Could not load sublayer @%s@ of layer @%s@; skipping.", sublayerPath.c_str(),
                                     layer ? layer->GetIdentifier().c_str() : "<expired>");
    if (!messages.empty())
        out += " " + messages;
    return out;
}

std::string PcpErrorSublayerCycle::ToString() const {
    return TfStringPrintf("Sublayer hierarchy with root layer @%s@ has cycles. Detected when layer @%s@ was seen "
                          "in the layer stack for the second time.",
                          layer ? layer->GetIdentifier().c_str() : "<expired>",
                          sublayer ? sublayer->GetIdentifier().c_str() : "<expired>");
}

// --- map functions ---

const PcpMapFunction &PcpMapFunction::Identity() {
    // Initialised once, even when several threads make the first call, and shared by all callers.
    static const PcpMapFunction identity;
    return identity;
}

// --- layer stacks ---

PcpLayerStack::PcpLayerStack(const PcpLayerStackIdentifier &identifier) : _identifier(identifier) {}
PcpLayerStack::~PcpLayerStack() = default;

const PcpLayerStackIdentifier &PcpLayerStack::GetIdentifier() const { return _identifier; }
const SdfLayerRefPtrVector &PcpLayerStack::GetLayers() const { return _layers; }
const PcpErrorVector &PcpLayerStack::GetLocalErrors() const { return _localErrors; }

// Null means there is no offset to apply: the layer's times are already the stack's, or the index
// is out of range. Otherwise the pointer reaches into _layerOffsets and is good only as long as
// this stack.
const SdfLayerOffset *PcpLayerStack::GetLayerOffsetForLayer(size_t layerIdx) const {
    if (layerIdx >= _layerOffsets.size() || _layerOffsets[layerIdx].IsIdentity())
        return nullptr;
    return &_layerOffsets[layerIdx];
}

bool PcpLayerStack::HasLayer(const SdfLayerHandle &layer) const {
    for (const SdfLayerRefPtr &l : _layers)
        if (SdfLayerHandle(l) == layer)
            return true;
    return false;
}

namespace {

// The layer, then its sublayers depth first in their order. `chain` holds the layers above this one,
// so a sublayer that reaches back into it is a cycle, reported and not followed.
void AddLayerTree(const SdfLayerRefPtr &layer, const SdfLayerHandle &stackRoot,
                  std::vector<SdfLayerHandle> *chain, SdfLayerRefPtrVector *layers, PcpErrorVector *errors,
                  const SdfLayerOffset &toRoot, SdfLayerOffsetVector *offsets) {
    // Layers and offsets are pushed as pairs, so that one index serves both lists in
    // GetLayerOffsetForLayer.
    layers->push_back(layer);
    if (offsets) offsets->push_back(toRoot);
    // Only the layers on the way down to this one are in the chain. A layer reached along two
    // branches is no cycle and is listed twice: a root with sublayers A and B that both include C
    // gives root, A, C, B, C.
    chain->push_back(layer);
    const std::vector<std::string> subLayers =
        layer->GetFieldAs<std::vector<std::string>>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayers);
    // Read with the same index as subLayers below, so it relies on one offset per sublayer path.
    const SdfLayerOffsetVector subOffsets = layer->GetSubLayerOffsets();
    for (size_t index = 0; index < subLayers.size(); ++index) {
        const std::string &assetPath = subLayers[index];
        // Anchored to the layer that names the sublayer, not to the root of the stack.
        const std::string resolved = SdfComputeAssetPathRelativeToLayer(layer, assetPath);
        SdfLayerRefPtr sub;
        std::string messages;
        {
            // The opening's own errors become the composition error's text.
            TfErrorMark mark;
            sub = SdfLayer::FindOrOpen(resolved);
            for (auto it = mark.begin(); it != mark.end(); ++it)
                messages += (messages.empty() ? "" : " ") + it->GetCommentary();
            // The errors now live in the message text; left in place, they would be reported a
            // second time when the mark ends.
            mark.Clear();
        }
        // A sublayer that cannot be opened costs only its own branch: the error is recorded and
        // the loop goes on with the next path.
        if (!sub) {
            PcpErrorInvalidSublayerPathPtr err = PcpErrorInvalidSublayerPath::New();
            err->layer = layer;
            err->sublayerPath = assetPath;
            err->messages = messages;
            errors->push_back(err);
            continue;
        }
        // Layers are compared, not paths, so the sublayer has to be open first, and two spellings
        // that open the same layer still count as a cycle.
        if (std::find(chain->begin(), chain->end(), SdfLayerHandle(sub)) != chain->end()) {
            PcpErrorSublayerCyclePtr err = PcpErrorSublayerCycle::New();
            err->layer = stackRoot;
            err->sublayer = sub;
            errors->push_back(err);
            continue;
        }
        // A sublayer's offset maps its times into this layer's: applied first, then this layer's own.
        // The offset is in this layer's time codes, so a sublayer of another rate has its times
        // scaled into this layer's rate before it.
        const SdfLayerOffset rate(0.0, Pcp_TimeCodesPerSecond(layer) / Pcp_TimeCodesPerSecond(sub));
        // Reads from right to left. With this layer at 24 time codes per second, the sublayer at
        // 48 and an offset of 10, sublayer time 48 is scaled by 0.5 to 24 and shifted to 34, then
        // toRoot is applied.
        AddLayerTree(sub, stackRoot, chain, layers, errors, toRoot * subOffsets[index] * rate, offsets);
    }
    // Undoes the push above, so that the next sibling sees only its own ancestors.
    chain->pop_back();
}

}  // namespace

// Appends to the lists and does not clear them, which lets ComputeLayerStack put the session tree
// and the root tree into one stack. Each call starts its own chain, so cycles are looked for
// within one tree.
void Pcp_AppendLayerTree(const SdfLayerRefPtr &layer, SdfLayerRefPtrVector *layers, PcpErrorVector *errors,
                         SdfLayerOffsetVector *offsets, double stackTimeCodesPerSecond) {
    std::vector<SdfLayerHandle> chain;
    // Brings the top layer's times to the stack's rate: a layer at 48 in a stack at 24 gets the
    // scale 0.5, so its time 96 becomes 48. Without an offsets list the scale is never read, and
    // 1.0 will do.
    const double toStack = offsets ? stackTimeCodesPerSecond / Pcp_TimeCodesPerSecond(layer) : 1.0;
    AddLayerTree(layer, layer, &chain, layers, errors, SdfLayerOffset(0.0, toStack), offsets);
}

namespace {

// The layer's authored value of a rate field, if it holds one.
bool AuthoredRate(const SdfLayerHandle &layer, const TfToken &field, double *rate) {
    // On false *rate is untouched, which lets callers preset a default. A value that is not a
    // double counts as not authored.
    VtValue value;
    if (!layer || !layer->HasField(SdfPath::AbsoluteRootPath(), field, &value) || !value.IsHolding<double>())
        return false;
    *rate = value.UncheckedGet<double>();
    return true;
}

}  // namespace

double Pcp_TimeCodesPerSecond(const SdfLayerHandle &layer) {
    // The time code rate wins over the frame rate, and 24 stays when the layer holds neither.
    double rate = 24.0;
    if (!AuthoredRate(layer, SdfFieldKeys->TimeCodesPerSecond, &rate))
        AuthoredRate(layer, SdfFieldKeys->FramesPerSecond, &rate);
    return rate;
}

double Pcp_StackTimeCodesPerSecond(const SdfLayerHandle &sessionLayer, const SdfLayerHandle &rootLayer) {
    double rate = 24.0;
    // The field is the outer choice and the layer the inner one. A session layer with only a frame
    // rate of 30 over a root layer with a time code rate of 48 gives 48; when both hold the same
    // field, the session layer wins.
    for (const TfToken &field : {SdfFieldKeys->TimeCodesPerSecond, SdfFieldKeys->FramesPerSecond})
        if (AuthoredRate(sessionLayer, field, &rate) || AuthoredRate(rootLayer, field, &rate))
            return rate;
    return rate;
}

// --- cache ---

PcpCache::PcpCache(const PcpLayerStackIdentifier &layerStackIdentifier, const std::string &fileFormatTarget, bool usd)
    : _identifier(layerStackIdentifier), _fileFormatTarget(fileFormatTarget), _usd(usd) {}

PcpCache::~PcpCache() = default;

const PcpLayerStackIdentifier &PcpCache::GetLayerStackIdentifier() const { return _identifier; }
bool PcpCache::IsUsd() const { return _usd; }
const std::string &PcpCache::GetFileFormatTarget() const { return _fileFormatTarget; }

// Computes the stack on first use, which changes the cache although the method is const. The
// errors dropped here stay available from the stack's GetLocalErrors. The cache's own reference
// keeps the stack alive behind the pointer returned.
PcpLayerStackPtr PcpCache::GetLayerStack() const {
    PcpErrorVector ignored;
    return const_cast<PcpCache *>(this)->ComputeLayerStack(_identifier, &ignored);
}

PcpLayerStackRefPtr PcpCache::ComputeLayerStack(const PcpLayerStackIdentifier &identifier, PcpErrorVector *allErrors) {
    // Held for the whole computation, so two threads asking for the same identifier get one stack,
    // not two.
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _layerStacks.find(identifier);
    // A cached stack is returned without touching allErrors: only the call that computes the stack
    // appends to it, and later callers read GetLocalErrors.
    if (it != _layerStacks.end())
        return it->second;
    PcpLayerStackRefPtr stack = TfCreateRefPtr(new PcpLayerStack(identifier));
    // Nothing is cached on this path, so a repeated call fails and reports again.
    if (!identifier.rootLayer) {
        TF_CODING_ERROR("Cannot compute a layer stack without a root layer");
        return PcpLayerStackRefPtr();
    }
    // One rate serves both trees, so that all offsets map into the same time line.
    const double rate = Pcp_StackTimeCodesPerSecond(identifier.sessionLayer, identifier.rootLayer);
    // Session layers go in first, as the list runs from strongest to weakest.
    if (identifier.sessionLayer)
        Pcp_AppendLayerTree(SdfLayerRefPtr(identifier.sessionLayer), &stack->_layers, &stack->_localErrors,
                            &stack->_layerOffsets, rate);
    Pcp_AppendLayerTree(SdfLayerRefPtr(identifier.rootLayer), &stack->_layers, &stack->_localErrors,
                        &stack->_layerOffsets, rate);
    if (allErrors)
        allErrors->insert(allErrors->end(), stack->_localErrors.begin(), stack->_localErrors.end());
    _layerStacks.emplace(identifier, stack);
    return stack;
}

PXR_NAMESPACE_CLOSE_SCOPE
