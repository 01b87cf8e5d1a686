/*
 * Implements the pelt's maps: SetType picks a sampling routine, and Sample then runs it for a
 * texture position. The routines combine up to two of four sources: the minimum value, the map's
 * own random generator, a bitmap filled by ReadTexture, and painted data that BuildM1Data
 * subdivides and p_Paint evaluates on the owner's surface. A map without a texture points at a
 * shared null bitmap, so sampling needs no null test. Painted data depends on the owner's topology
 * and has to be subdivided again when that changes.
 */
#include "pelt/YpeltMap.h"

#include "pelt/Ypelt.h"

#include <yexcept/Yexcept.h>
#include <yiff/YiffImageReaderNew.h>
#include <ysubd/Ysubd_f1e.h>

#include <unistd.h>

#include <cmath>

// One null bitmap per channel count for the life of the library.
static YnullBitmap<1> s_bitmap1;
static YnullBitmap<2> s_bitmap2;
static YnullBitmap<3> s_bitmap3;
static YnullBitmap<4> s_bitmap4;

// HasTexture compares a map's pointer with this address, so there must be exactly one instance per
// channel count.
template <>
YnullBitmap<1>& YnullBitmap<1>::instance() {
    return s_bitmap1;
}
template <>
YnullBitmap<2>& YnullBitmap<2>::instance() {
    return s_bitmap2;
}
template <>
YnullBitmap<3>& YnullBitmap<3>::instance() {
    return s_bitmap3;
}
template <>
YnullBitmap<4>& YnullBitmap<4>::instance() {
    return s_bitmap4;
}

template <int N>
YtypedPeltMap<N>::YtypedPeltMap(Ypelt& owner_, const char* name_, const char* shortName_)
    : YpeltMap(owner_, name_, shortName_, uint32_t(N)), bitmap(&YnullBitmap<N>::instance()) {
    srandom4(randomState, 1);
}

template <int N>
YtypedPeltMap<N>::~YtypedPeltMap() {
    p_DropBitmap();
}

// Deletes only a bitmap the map made itself, then points back at the shared one, so the pointer is
// never null and a second call does no harm.
template <int N>
void YtypedPeltMap<N>::p_DropBitmap() {
    if (HasTexture()) delete bitmap;
    bitmap = &YnullBitmap<N>::instance();
}

template <int N>
void YtypedPeltMap<N>::SetType(uint32_t t) {
    type = t <= kRandomTimesArtisan ? t : kMinValue;
    // The entries must stand in the order of YpeltMap::Type, because the type is the index; the
    // clamp above keeps it within 0 to 7.
    static const SampleFn routines[8] = {
        &YtypedPeltMap::p_SampleValue,          &YtypedPeltMap::p_SampleRandom,
        &YtypedPeltMap::p_SampleTextureMap,     &YtypedPeltMap::p_SampleValueTimesTextureMap,
        &YtypedPeltMap::p_SampleRandomTimesTextureMap, &YtypedPeltMap::p_SampleM0Data,
        &YtypedPeltMap::p_SampleValueTimesM0Data, &YtypedPeltMap::p_SampleRandomTimesM0Data};
    sample = routines[type];
    const bool random = type == kRandom || type == kRandomTimesTexture || type == kRandomTimesArtisan;
    // StepRandom must use up as many random numbers as one Sample of the same type, so that a
    // caller can skip a sample without shifting the later ones.
    stepRandom = random ? &YtypedPeltMap::p_StepRandomOne : &YtypedPeltMap::p_StepRandomZero;
}

template <int N>
void YtypedPeltMap<N>::SetRandomSeed(int32_t s) {
    randomSeed = s;
    SeedRandom();
}

// The maximum is kept only as its distance from the minimum, the form p_Random needs; GetMax adds
// the two again.
template <int N>
void YtypedPeltMap<N>::SetMinMaxPow(float mn, float mx, float pw) {
    min = mn;
    pow = pw;
    range = mx - mn;
}

template <int N>
bool YtypedPeltMap<N>::SetTexFilename(const char* path) {
    if (!path || access(path, R_OK) != 0) {
        Clear();
        return false;
    }
    // The name is stored before the read, so it stays even when the file turns out not to be a
    // readable image.
    texFilename = path;
    return ReadTexture();
}

template <int N>
void YtypedPeltMap<N>::Clear() {
    p_DropBitmap();
}

// The range reaches only a texture that is already there, and ReadTexture starts each new bitmap
// at 0 to 1, so call this after loading.
template <int N>
void YtypedPeltMap<N>::SetTexMinMax(float mn, float mx) {
    texMin = mn;
    texMax = mx;
    if (HasTexture()) bitmap->SetMinMax(Yvec2<float>(mn, mx));
}

template <int N>
void YtypedPeltMap<N>::SetTexUVMinMax(const Yvec2<float>& mn, const Yvec2<float>& mx) {
    texUVMin = mn;
    texUVMax = mx;
}

template <int N>
bool YtypedPeltMap<N>::ReadTexture() {
    p_DropBitmap();
    if (texFilename.empty()) return true;
    YiffImageReaderNew reader;
    if (reader.Open(texFilename.c_str()) != YiffImageReaderNew::Ok ||
        reader.ReadHeader() != YiffImageReaderNew::Ok) {
        reader.Close();
        return false;
    }
    const unsigned width = reader.GetWidth(), height = reader.GetHeight();
    const unsigned fileChannels = unsigned(reader.GetNumChannels());
    Ybitmap<N>* made = nullptr;
    // The depth counts bytes per channel: 1, 2 and 4 select char, short and float storage, and any
    // other depth leaves the map on the null bitmap.
    switch (reader.GetBitDepth()) {
    case 1: made = new YbitmapData<N, unsigned char>(); break;
    case 2: made = new YbitmapData<N, unsigned short>(); break;
    case 4: made = new YbitmapData<N, float>(); break;
    default: reader.Close(); return false;
    }
    // The member takes ownership at once, so on the early returns below the bitmap is still freed
    // by the next p_DropBitmap.
    bitmap = made;
    bitmap->SetMinMax(Yvec2<float>(0.0f, 1.0f));
    if (!bitmap->SetSize(Yvec2<unsigned>(width, height), false)) {
        reader.Close();
        return false;
    }
    // The whole file is there: a read that ends inside a chunk is an error, not a wait for data.
    reader.SetInputComplete();
    // Only running out of input counts as success; every other way out of the loop leaves ok
    // false.
    bool ok = false;
    for (;;) {
        const int r = reader.NextTile();
        if (r == YiffImageReaderNew::NeedData) {
            ok = true;
            break;
        }
        if (r != YiffImageReaderNew::Ok) break;
        if (!reader.IsTileRGBA()) continue;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        reader.GetTileCoordinates(&x1, &y1, &x2, &y2);
        // Tile corners are inclusive, so a 64 pixel wide image allows x2 up to 63. The signed
        // comparisons come first, so that a negative corner cannot turn into a large unsigned one.
        if (!(0 <= x1 && x1 <= x2 && unsigned(x2) < width && 0 <= y1 && y1 <= y2 && unsigned(y2) < height))
            break;
        if (!bitmap->ReadRGBATile(reader, x1, y1, x2, y2, fileChannels)) break;
    }
    reader.Close();
    return ok;
}

template <int N>
bool YtypedPeltMap<N>::BuildM1Data() {
    // calc_vh1_from_vh0 reads one tuple per level-0 vertex; painted data of another length (a
    // scene painted on an earlier version of the mesh) gives no level-1 data rather than a read
    // past its end.
    if (m0.count != owner.numv0 || owner.numv0 == 0) {
        m1.alloc(0);
        m1_tdvs = Ysubd_tdvs();
        return false;
    }
    // Marks the painted data as belonging to the owner's present topology, which the length test
    // above has just made plausible.
    m0_tdvs.tvs = owner.tvs.stamp();
    try {
        return owner.calc_vh1_from_vh0(m1, m1_tdvs, m0, m0_tdvs);
    } catch (const Ysubd_xc&) {
        // A failed subdivision ends like a wrong length, with no level-1 data, and p_Paint then
        // returns zeros.
        Ywhy::clear();
        m1.alloc(0);
        m1_tdvs = Ysubd_tdvs();
        return false;
    }
}

template <int N>
bool YtypedPeltMap<N>::SetM0Data(const double* values, int count) {
    // A negative count or a missing array is taken as no data, which empties m0 and makes
    // BuildM1Data return false.
    if (count < 0 || (count > 0 && !values)) count = 0;
    m0.alloc(count);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < N; ++c) m0[i][c] = values[size_t(i) * N + size_t(c)];
    m0_tdvs.dvs = Ysubd_dvs::next();
    return BuildM1Data();
}

// Scales a 31-bit draw to 0 to 1, bends it by the power and maps it onto the range. With minimum
// 2, maximum 6 and power 2, a draw of 0.5 gives 0.25 * 4 + 2 = 3.
template <int N>
float YtypedPeltMap<N>::p_Random() {
    const float r = float(random4(randomState)) * 4.656612873077393e-10f;  // 2^-31
    return std::pow(r, pow) * range + min;
}

template <int N>
typename YtypedPeltMap<N>::Value YtypedPeltMap<N>::p_Paint(const Yvec2<float>& uv) {
    Value out{};
    // Level-1 data left from another topology no longer matches the vertex count and samples as
    // zeros, as does a position for which no face is found.
    if (m1.count == 0 || m1.count != owner.numv1()) return out;
    Yvec2<double> param(0.0, 0.0);
    float dist = 0;
    const int f = owner.Getuvpt().findnearest(param, dist, uv, 1e19f);
    const Ysubd_f1* rec = owner.GetF1(f);
    if (f < 0 || !rec) return out;
    Ysubd_f1eval eval;
    Ysubd_f1eblock<> block(eval, owner, N);
    eval.attach(owner, rec, m1, m1_tdvs);
    eval.prepare();
    double v[N];
    Yvect<double> values(v, N);
    eval.calcpoint(values, param);
    for (int c = 0; c < N; ++c) out[size_t(c)] = float(v[c]);
    return out;
}

template <int N>
typename YtypedPeltMap<N>::Value YtypedPeltMap<N>::p_SampleValue(const Yvec2<float>&) {
    Value out;
    out.fill(min);
    return out;
}

template <int N>
typename YtypedPeltMap<N>::Value YtypedPeltMap<N>::p_SampleRandom(const Yvec2<float>&) {
    Value out;
    for (int c = 0; c < N; ++c) out[size_t(c)] = p_Random();
    return out;
}

template <int N>
typename YtypedPeltMap<N>::Value YtypedPeltMap<N>::p_SampleTextureMap(const Yvec2<float>& uv) {
    return bitmap->SampleUV(uv);
}

template <int N>
typename YtypedPeltMap<N>::Value YtypedPeltMap<N>::p_SampleValueTimesTextureMap(const Yvec2<float>& uv) {
    Value out = bitmap->SampleUV(uv);
    for (float& v : out) v *= min;
    return out;
}

template <int N>
typename YtypedPeltMap<N>::Value YtypedPeltMap<N>::p_SampleRandomTimesTextureMap(const Yvec2<float>& uv) {
    Value out = bitmap->SampleUV(uv);
    // One number is drawn per channel even where the texture is zero, so the sequence depends on
    // how many samples were taken and not on the image.
    for (float& v : out) v = p_Random() * v;
    return out;
}

template <int N>
typename YtypedPeltMap<N>::Value YtypedPeltMap<N>::p_SampleM0Data(const Yvec2<float>& uv) {
    return p_Paint(uv);
}

template <int N>
typename YtypedPeltMap<N>::Value YtypedPeltMap<N>::p_SampleValueTimesM0Data(const Yvec2<float>& uv) {
    Value out = p_Paint(uv);
    for (float& v : out) v *= min;
    return out;
}

template <int N>
typename YtypedPeltMap<N>::Value YtypedPeltMap<N>::p_SampleRandomTimesM0Data(const Yvec2<float>& uv) {
    Value out = p_Paint(uv);
    for (float& v : out) v = p_Random() * v;
    return out;
}

template <int N>
void YtypedPeltMap<N>::p_StepRandomOne() {
    for (int c = 0; c < N; ++c) random4(randomState);
}

// The member templates are defined only in this file and the header declares these instances
// extern, so another channel count needs a line in both, and its own null bitmap.
template class YnullBitmap<1>;
template class YnullBitmap<2>;
template class YnullBitmap<3>;
template class YnullBitmap<4>;
template class YtypedPeltMap<1>;
template class YtypedPeltMap<2>;
template class YtypedPeltMap<3>;
template class YtypedPeltMap<4>;
