/*
 * Maps a time to frame positions inside takes, reads the needed frames from a stream and mixes
 * them into one playback frame. A playTime call picks takes through getAllTakes, turns the time
 * into indices and weights with the Take methods, then hands the frames to the Scene methods,
 * which apply one operation attribute by attribute. The first key frame is read straight into the
 * output and the others into m_multi, so mixing happens in place. Further takes may then be
 * layered on top by weight. SceneFilePlayer ties this to a scene and stream of its own, which it
 * opens and closes.
 */
#include "ScenePlayer.h"
#include "YbakeDiag.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace Ybake {

// ---- takes: frame positions ----

double Take::framePosition(const MayaTime& t) const {
    // Both times are converted to the step's unit before subtracting, so take and query may use
    // different units. With start 10, step 2 and t 15 the position is 2.5, halfway between frames
    // 2 and 3.
    return (t.as(step.unit()) - start.as(step.unit())) / step.value();
}

std::uint32_t Take::getFrameIndex(const MayaTime& t) const {
    // An empty take has no valid index; 0xFFFFFFFF is the marker callers test for.
    if (frameCount == 0) return 0xFFFFFFFFu;
    const double r = std::round(framePosition(t));
    // The negated test also catches NaN, which would otherwise reach the integer cast below.
    if (!(r >= 0.0)) return 0;
    if (r > frameCount - 1.0) return frameCount - 1;
    return static_cast<std::uint32_t>(r);
}

// Returns true only when two distinct frames must be mixed. On false, weight is left untouched and
// frames[0] alone tells what to read: the marker for an empty take, a clamped end frame, or an
// exact hit.
bool Take::frameLinearInterpolation(const MayaTime& t, std::uint32_t (&frames)[2], float& weight) const {
    if (frameCount == 0) {
        frames[0] = 0xFFFFFFFFu;
        return false;
    }
    const double p = framePosition(t);
    if (!(p >= 0.0)) {
        frames[0] = frames[1] = 0;
        return false;
    }
    if (p > frameCount - 1.0) {
        frames[0] = frames[1] = frameCount - 1;
        return false;
    }
    frames[0] = static_cast<std::uint32_t>(std::floor(p));
    frames[1] = static_cast<std::uint32_t>(std::ceil(p));
    if (frames[0] == frames[1]) return false;
    // The weight belongs to frames[1]: position 2.25 gives frames 2 and 3 with weight 0.25.
    weight = static_cast<float>(p - std::floor(p));
    return true;
}

// Widens the linear pair by one neighbour on each side. On false only frames[0] is set, and w is
// not written.
bool Take::frameCatmullRomInterpolation(const MayaTime& t, std::uint32_t (&frames)[4], float (&w)[4]) const {
    std::uint32_t pair[2] = {0, 0};
    float x = 0.0f;
    if (!frameLinearInterpolation(t, pair, x)) {
        frames[0] = pair[0];
        return false;
    }
    // At either end the missing neighbour is replaced by the end frame itself. With 10 frames and
    // position 8.5 the indices are 7, 8, 9, 9.
    frames[0] = pair[0] == 0 ? 0 : pair[0] - 1;
    frames[1] = pair[0];
    frames[2] = pair[1];
    frames[3] = pair[1] + 1 > frameCount - 1 ? frameCount - 1 : pair[1] + 1;
    // Catmull-Rom weights for the four frames, which sum to 1. At x = 0.5 they are -0.0625,
    // 0.5625, 0.5625, -0.0625; at x = 0 only w[1] is non-zero, so the curve passes through the
    // keys.
    w[0] = ((-0.5f * x + 1.0f) * x - 0.5f) * x;
    w[1] = (1.5f * x - 2.5f) * x * x + 1.0f;
    w[2] = ((-1.5f * x + 2.0f) * x + 0.5f) * x;
    w[3] = (0.5f * x - 0.5f) * x * x;
    return true;
}

// Fills out with the takes to read and returns the time to read them at. An unknown id leaves out
// empty, which interpolateFrame reports as failure.
MayaTime Takes::getAllTakes(const MayaTime& t, std::uint32_t id, std::vector<const Take*>& out) const {
    out.clear();
    const TimeRange* range = getTimeRange(id);
    const Take* take = find(id);
    if (!range || !take) return t;
    MayaTime u = t;
    if (u < range->start) u = range->start;
    if (u > range->end) u = range->end;
    // Only id 0 is held at the ends of its range: with a range of 1 to 10, time 12 is read as 10.
    // For other ids a time outside the range selects no take.
    if (id != 0 && u != t) return t;
    if (take->start <= u && u <= take->end) {
        out.push_back(take);
        return u;
    }
    // The id's range is wider than its take (an earlier take of the id was replaced): the take lies
    // wholly before or after the time.
    const Take* before = nullptr;
    const Take* after = nullptr;
    if (take->end < u)
        before = take;
    else if (take->start > u)
        after = take;
    else
        YBAKE_DEBUG_IN("bake/Ybake/Takes", "getAllTakes", " * Not What We're Looking For (" << u << ") vs [" << take->start << ", "
                                                                      << take->end);
    // A take that misses the time is still usable, because the frame lookup clamps to its first or
    // last frame.
    if (before) out.push_back(before);
    if (after) out.push_back(after);
    return u;
}

// ---- scene-wide playback ----

namespace {
// Visits the data attributes of the scene's nodes that carry the Animated flag; other attribute
// kinds fail the cast and are skipped.
template <typename Fn>
void eachAnimated(const Scene& scene, Fn fn) {
    for (Node* n : scene.allNodes())
        for (std::size_t i = 0; i < n->getAttributeCount(); ++i)
            if (auto* d = dynamic_cast<DataAttr*>(n->getAttribute(i)))
                if (d->getFlags() & AttrFlags::Animated) fn(*d);
}
// Guards the element-wise operations below: when an attribute's element count differs between
// frames there is no pairing, so out keeps the values it already had.
bool sameCount(const DataAttr& a, const Frame& x, const Frame& y) { return a.getSize(x) == a.getSize(y); }
}  // namespace

// On entry out holds the earlier key and b the later one; t is the weight of b.
void Scene::interpolateAnimatedData(Frame* out, const Frame* b, float t) const {
    // Multi-sample data hold their own samples across the frame: they are mixed between those below.
    eachAnimated(*this, [&](const DataAttr& a) {
        const bool samples = (a.getFlags() & AttrFlags::SubFrames) && a.isVariable();
        if (!samples && sameCount(a, *out, *b)) a.interpolate(out, b, t);
    });
    if (subFrameCount <= 1) return;
    const double step = (subFrameEnd - subFrameStart) / (subFrameCount - 1);
    // A zero, negative, NaN or infinite spacing cannot place t among the samples, so the data stay
    // as read.
    if (!(step > 0.0) || !std::isfinite(step)) return;
    const double pos = std::floor((static_cast<double>(t) - subFrameStart) / step);
    // k is capped at the second last sample so that k + 1 exists. With 5 samples over 0 to 1 the
    // step is 0.25: t = 0.6 gives k = 2 and s = 0.4, while t = 1 gives k = 3 and s = 1.
    const std::uint32_t k =
        pos < 0.0 ? 0u : static_cast<std::uint32_t>(std::min<double>(pos, static_cast<double>(subFrameCount - 2)));
    const double base = subFrameStart + k * step;
    const float s = static_cast<float>((static_cast<double>(t) - base) / step);
    for (const auto& a : m_variable.attrs)
        if ((a->getFlags() & AttrFlags::SubFrames) && a->getSize(*out) != 0)
            a->interpolateSubFrame(out, out, k, k + 1, s);
}

void Scene::deltaAnimatedData(Frame* out, const Frame* a, const Frame* b) const {
    eachAnimated(*this, [&](const DataAttr& d) {
        if (sameCount(d, *a, *b) && sameCount(d, *out, *a)) d.delta(out, a, b);
    });
}

// out doubles as the first of the four keys, so it must already hold that frame, matching w[0].
void Scene::catmullRomAnimatedData(Frame* out, const Frame* p1, const Frame* p2, const Frame* p3,
                                   const float (&w)[4]) const {
    eachAnimated(*this, [&](const DataAttr& a) {
        if (sameCount(a, *out, *p1) && sameCount(a, *out, *p2) && sameCount(a, *out, *p3))
            a.catmullRom(out, p1, p2, p3, w);
    });
}

// base is kept apart from out so that several layers can be accumulated in out while each is still
// compared with the same starting values.
void Scene::blendAnimatedData(Frame* out, const Frame* base, const Frame* layer, float x) const {
    eachAnimated(*this, [&](const DataAttr& a) {
        if (sameCount(a, *out, *base) && sameCount(a, *out, *layer)) a.blend(out, base, layer, x);
    });
}

void Scene::blendDeltaAnimatedData(Frame* out, const Frame* d, float x) const {
    eachAnimated(*this, [&](const DataAttr& a) {
        if (sameCount(a, *out, *d)) a.blendDelta(out, d, x);
    });
}

// ---- player ----

void ScenePlayer::MultiFrame::resize(std::size_t n) {
    while (m_frames.size() > n) m_frames.pop_back();
    while (m_frames.size() < n) m_frames.push_back(std::make_unique<Frame>());
}

void ScenePlayer::checkFrames() {
    // Mode 1 needs three frames besides the output, which holds the first of four keys; linear
    // mixing needs one. The interpolate methods index m_multi without checking, so it must be
    // sized before they run.
    m_multi.resize(interpolationMode == 1 ? 3 : 1);
    m_staticFrame->m_access = AccessStatic;
    for (Frame* f : {&m_play, &m_base, &m_blend}) f->m_access = AccessAnimated;
    for (std::size_t i = 0; i < m_multi.size(); ++i) m_multi[i].m_access = AccessAnimated;
}

void ScenePlayer::clear() {
    // The Invalid unit keeps the next playTime from taking its unchanged-time shortcut over
    // emptied frames.
    m_lastTime = MayaTime(0, MayaTime::Invalid);
    m_valid = false;
    *m_staticFrame = Frame();
    m_play = m_base = m_blend = Frame();
    for (std::size_t i = 0; i < m_multi.size(); ++i) m_multi[i] = Frame();
}

bool ScenePlayer::playTime(const MayaTime& t) {
    if (!m_scene || !m_stream) {
        m_valid = false;
        return false;
    }
    checkDataSize();
    m_valid = true;
    const auto& weights = m_scene->getTakes().weights();
    // The frame in m_play is reused only if time, mode, blending switch and weights all match the
    // last call. Comparing sizes first keeps the paired iteration below within both maps.
    if (m_lastTime.unit() != MayaTime::Invalid && t == m_lastTime && interpolationMode == m_lastMode &&
        takeBlending == m_lastBlending && weights.size() == m_lastWeights.size()) {
        bool same = true;
        auto b = m_lastWeights.cbegin();
        for (auto a = weights.cbegin(); a != weights.cend(); ++a, ++b)
            if (a->first != b->first || !(a->second == b->second)) same = false;
        if (same) return true;
    }
    const Takes& takes = m_scene->getTakes();
    if (m_scene->formatVersion == kFormat_USD) {
        // A stage answers by time; each take asks at its own frame position.
        for (const auto& kv : takes) m_stream->readFrameAtTime(&m_play, kv.second->framePosition(t));
    } else if (!interpolateFrame(&m_play, t, 0)) {
        m_valid = false;
        return false;
    } else if (takeBlending && takes.size() > 1) {
        // Snapshot of the id 0 result, taken before any layer changes m_play; non-delta layers
        // blend against it.
        m_base = m_play;
        for (const auto& kv : takes) {
            const float w = takes.getTakeWeight(kv.first);
            // Skips zero, negative and NaN weights, sparing the stream reads for layers that
            // contribute nothing.
            if (!(w > 0.0f)) continue;
            if (interpolateFrame(&m_blend, t, kv.first)) {
                if (kv.second->type == Take::Delta)
                    m_scene->blendDeltaAnimatedData(&m_play, &m_blend, w);
                else
                    m_scene->blendAnimatedData(&m_play, &m_base, &m_blend, w);
            } else {
                m_valid = false;
            }
        }
    }
    m_lastTime = t;
    m_lastMode = interpolationMode;
    m_lastBlending = takeBlending;
    m_lastWeights = weights;
    return m_valid;
}

bool ScenePlayer::interpolateFrame(Frame* frame, const MayaTime& t, std::uint32_t takeId) {
    // Without takes there is nothing to read over time, so this succeeds and leaves the frame as
    // it is.
    if (m_scene->getTakes().size() == 0) return true;
    std::vector<const Take*> found;
    const MayaTime u = m_scene->getTakes().getAllTakes(t, takeId, found);
    if (found.empty()) return false;
    if (found.size() >= 2) return interpolateFrameLinearBetweenTakes(frame, u, *found[0], *found[1]);
    return interpolationMode == 1 ? interpolateFrameCatmullRom(frame, u, *found[0])
                                  : interpolateFrameLinear(frame, u, *found[0]);
}

bool ScenePlayer::interpolateFrameLinear(Frame* frame, const MayaTime& t, const Take& take) {
    std::uint32_t f[2] = {0, 0};
    float a = 0.0f;
    const bool blend = take.frameLinearInterpolation(t, f, a);
    // The marker must be tested before reading, as it is not a real index.
    if (f[0] == 0xFFFFFFFFu || !m_stream->readFrame(frame, f[0], &take)) return false;
    if (!blend) return true;
    if (!m_stream->readFrame(&m_multi[0], f[1], &take)) return false;
    m_scene->interpolateAnimatedData(frame, &m_multi[0], a);
    return true;
}

bool ScenePlayer::interpolateFrameCatmullRom(Frame* frame, const MayaTime& t, const Take& take) {
    std::uint32_t f[4] = {0, 0, 0, 0};
    float w[4] = {0, 0, 0, 0};
    const bool blend = take.frameCatmullRomInterpolation(t, f, w);
    if (f[0] == 0xFFFFFFFFu || !m_stream->readFrame(frame, f[0], &take)) return false;
    if (!blend) return true;
    // Keys 1 to 3 go to m_multi[0] to m_multi[2], in step with w[1] to w[3].
    for (int k = 0; k < 3; ++k)
        if (!m_stream->readFrame(&m_multi[k], f[k + 1], &take)) return false;
    m_scene->catmullRomAnimatedData(frame, &m_multi[0], &m_multi[1], &m_multi[2], w);
    return true;
}

// Bridges the gap between two takes by mixing the frame at the end of one with the frame at the
// start of the next. With a gap from 10 to 20, time 12.5 gives a weight of 0.25 for the later
// take.
bool ScenePlayer::interpolateFrameLinearBetweenTakes(Frame* frame, const MayaTime& t, const Take& before,
                                                     const Take& after) {
    const MayaTime ta = before.end, tb = after.start;
    if (!m_stream->readFrame(frame, before.getFrameIndex(ta), &before)) return false;
    if (!m_stream->readFrame(&m_multi[0], after.getFrameIndex(tb), &after)) return false;
    const MayaTime::Unit u = t.unit();
    const float a = static_cast<float>((t.as(u) - ta.as(u)) / (tb.as(u) - ta.as(u)));
    m_scene->interpolateAnimatedData(frame, &m_multi[0], a);
    return true;
}

// Animated attributes are measured in m_play, so the box reflects the last time played. If there
// are no values the box stays inverted, with mn at +infinity and mx at -infinity; callers must
// expect that.
void ScenePlayer::getVectorAttrBounds(const TypedDataAttr<Yvec3<float>>* attr, const Yhmat3<float>* m,
                                      Yvec3<float>& mn, Yvec3<float>& mx) const {
    const float inf = std::numeric_limits<float>::infinity();
    mn = Yvec3<float>(inf, inf, inf);
    mx = Yvec3<float>(-inf, -inf, -inf);
    const Frame& f = (attr->getFlags() & AttrFlags::Animated) ? m_play : *m_staticFrame;
    if (!attr->address(f)) return;
    // Values are read as a plain run of vectors: refused for a member of a wider packed record.
    (void)static_cast<const Yvec3<float>*>(attr->getData(&f));
    const std::uint32_t n = attr->getSize(f);
    for (std::uint32_t i = 0; i < n; ++i) {
        Yvec3<float> p = attr->get(f, i);
        if (m) {
            const float* a = m->m;
            // Points are row vectors: translation sits in elements 12 to 14, and w comes from the
            // fourth column. For an affine matrix w is 1 and the division changes nothing.
            const float w = p.x * a[3] + p.y * a[7] + p.z * a[11] + a[15];
            p = Yvec3<float>((p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12]) / w,
                             (p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13]) / w,
                             (p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14]) / w);
        }
        mn = Yvec3<float>(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
        mx = Yvec3<float>(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
    }
}

// Counts the static frame once and adds the size of m_play for each step, in either direction.
// From 1 to 2.5 it plays 1 and 2, then stops at 3.
std::uint32_t ScenePlayer::getDataSize(const MayaTime& from, const MayaTime& to) {
    const MayaTime last = m_lastTime;
    std::uint32_t size = m_staticFrame->getFrameSize();
    MayaTime t = from;
    const bool forward = from <= to;
    for (;;) {
        playTime(t);
        size += m_play.getFrameSize();
        if (t == to) break;
        if (forward) ++t;
        else --t;
        // A `to` between whole units is never met exactly: stop once the steps have passed it.
        if (forward ? t > to : t < to) break;
    }
    // The loop has overwritten m_play, so the time that was current before is played again.
    playTime(last);
    return size;
}

SceneFilePlayer::SceneFilePlayer() {
    setScene(&m_ownScene);
    setReadData(&m_ownStream);
}

SceneFilePlayer::SceneFilePlayer(const std::string& path) { checkOpenReadFile(path); }

SceneFilePlayer::~SceneFilePlayer() { checkCloseReadFile(); }

void SceneFilePlayer::open(const std::string& path) {
    checkCloseReadFile();
    checkOpenReadFile(path);
}

void SceneFilePlayer::checkOpenReadFile(const std::string& path) {
    // An empty path opens nothing, so open with one amounts to a close.
    if (path.empty()) return;
    try {
        if (m_ownStream.readBegin(path, &m_ownScene, getStaticFrame())) {
            // Scene and stream are attached only after readBegin succeeds; until both are set,
            // playTime returns false.
            setScene(&m_ownScene);
            setReadData(&m_ownStream);
        }
    } catch (const StreamFileException&) {
        // Detach before passing the exception on, so that a caller who catches it is left with a
        // player that refuses to play rather than one bound to a half-read scene.
        setScene(nullptr);
        setReadData(nullptr);
        throw;
    }
}

void SceneFilePlayer::checkCloseReadFile() {
    // The stream is ended while it is still attached, since getReadData is how it is reached here.
    // Detaching first would skip readEnd.
    if (getReadData() && getReadData()->fd().valid()) getReadData()->readEnd();
    setReadData(nullptr);
    setScene(nullptr);
    clear();
}

}  // namespace Ybake
