#pragma once

// The maps of the pelt: for a texture position on the pelt's shape mesh, a value of N channels
// from a constant, a random number, a texture, per-vertex painted data, or a product of those.
// Sampling goes through routine slots chosen once by SetType, so no sample tests the type.

#include <orvo/Yvec2.h>
#include <ybitmap/Ybitmap.h>
#include <ygmath/Yrandom4.h>
#include <ygmath/Ysvec_base.h>
#include <ysubd/Ysubd.h>

#include <array>
#include <cstdint>
#include <string>

class Ypelt;

/// A bitmap that holds nothing: what a map without a texture samples (N zeros), shared by every
/// such map of N channels and never deleted by them.
template <int N>
class YnullBitmap : public Ybitmap<N> {
public:
    using Value = typename Ybitmap<N>::Value;

    bool SetSize(const Yvec2<unsigned>&, bool) override { return true; }
    const Yvec2<unsigned>& GetSize() const override { return m_size; }
    Value SampleXY(const Yvec2<unsigned>&) const override { return Value{}; }
    Value SampleUV(const Yvec2<float>&) const override { return Value{}; }
    void SetMinMax(const Yvec2<float>&) override {}
    bool Write(const char*, unsigned) const override { return true; }
    bool ReadRGBATile(YiffImageReaderNew&, int, int, int, int, unsigned) override { return true; }
    /// Stores the UV window.
    void SetUVMinMax(const Yvec2<float>& min, const Yvec2<float>& max) {
        this->m_uvMin = min;
        this->m_uvMax = max;
        this->m_uvRange = Yvec2<float>(max.x - min.x, max.y - min.y);
    }

    /// The instance of N channels.
    static YnullBitmap& instance();

private:
    Yvec2<unsigned> m_size{0u, 0u};
};

template <>
YnullBitmap<1>& YnullBitmap<1>::instance();
template <>
YnullBitmap<2>& YnullBitmap<2>::instance();
template <>
YnullBitmap<3>& YnullBitmap<3>::instance();
template <>
YnullBitmap<4>& YnullBitmap<4>::instance();

/// The base of every pelt map.
class YpeltMap {
public:
    /// Sampling modes, under the names the pelt node offers them.
    enum Type : uint32_t {
        kMinValue = 0,             ///< "min value"
        kRandom = 1,               ///< "random"
        kTexture = 2,              ///< "texture"
        kMinValueTimesTexture = 3, ///< "min value * texture"
        kRandomTimesTexture = 4,   ///< "random * texture"
        kArtisan = 5,              ///< "artisan"
        kMinValueTimesArtisan = 6, ///< "min value * artisan"
        kRandomTimesArtisan = 7    ///< "random * artisan"
    };

    YpeltMap(Ypelt& owner, const char* name, const char* shortName, uint32_t channels)
        : owner(owner), name(name), shortName(shortName), channels(channels) {}
    YpeltMap(const YpeltMap&) = delete;
    YpeltMap& operator=(const YpeltMap&) = delete;
    virtual ~YpeltMap() = default;

    /// Any value outside 0 to 7 selects type 0.
    virtual void SetType(uint32_t t) = 0;
    virtual uint32_t GetType() const = 0;
    /// Stores the seed and re-seeds the map's generator with it.
    virtual void SetRandomSeed(int32_t seed) = 0;
    virtual int32_t GetRandomSeed() const = 0;
    virtual void SetMinMaxPow(float min, float max, float pow) = 0;
    virtual float GetMin() const = 0;
    virtual float GetMax() const = 0;
    virtual float GetPow() const = 0;
    /// Takes the file and reads it; an unreadable path clears the texture, keeps the old name and
    /// returns false.
    virtual bool SetTexFilename(const char* path) = 0;
    virtual const char* GetTexFilename() const = 0;
    /// Drops the texture (the file name stays).
    virtual void Clear() = 0;
    virtual void SetTexMinMax(const Yvec2<float>& range) = 0;
    /// Stores the texture's value range and hands it to a texture already read.
    virtual void SetTexMinMax(float min, float max) = 0;
    virtual float GetTexMin() const = 0;
    virtual float GetTexMax() const = 0;
    virtual void SetTexUVMinMax(const Yvec2<float>& min, const Yvec2<float>& max) = 0;
    virtual int GetChannels() const { return int(channels); }

    Ypelt& owner;
    std::string name;       ///< long name, e.g. "density"
    std::string shortName;  ///< short name, e.g. "d"

protected:
    uint32_t type = 0;
    uint32_t channels;
};

/// A map of N channels (1 to 4).
template <int N>
class YtypedPeltMap : public YpeltMap {
public:
    using Value = std::array<float, N>;

    YtypedPeltMap(Ypelt& owner, const char* name, const char* shortName);
    ~YtypedPeltMap() override;

    void SetType(uint32_t t) override;
    uint32_t GetType() const override { return type; }
    void SetRandomSeed(int32_t seed) override;
    int32_t GetRandomSeed() const override { return randomSeed; }
    void SetMinMaxPow(float mn, float mx, float pw) override;
    float GetMin() const override { return min; }
    float GetMax() const override { return min + range; }
    float GetPow() const override { return pow; }
    bool SetTexFilename(const char* path) override;
    const char* GetTexFilename() const override { return texFilename.c_str(); }
    void Clear() override;
    void SetTexMinMax(const Yvec2<float>& r) override { SetTexMinMax(r.x, r.y); }
    void SetTexMinMax(float mn, float mx) override;
    float GetTexMin() const override { return texMin; }
    float GetTexMax() const override { return texMax; }
    void SetTexUVMinMax(const Yvec2<float>& mn, const Yvec2<float>& mx) override;

    /// Reads texFilename into a new bitmap (an empty name leaves none and succeeds).
    virtual bool ReadTexture();
    /// The painted data subdivided to the level-1 vertices of the owner's surface; false (and no
    /// level-1 data) when m0 does not hold one tuple per level-0 vertex.
    virtual bool BuildM1Data();
    virtual Ysvec<double>& M0Data() { return m0; }
    virtual Ysvec<double>& M1Data() { return m1; }
    virtual Ysubd_tdvs& M0tdvs() { return m0_tdvs; }
    virtual Ysubd_tdvs& M1tdvs() { return m1_tdvs; }

    /// Painted values from outside (count tuples of N), copied as given, with a new data stamp,
    /// then subdivided; returns BuildM1Data's result. Values are not checked: a non-finite value
    /// samples as such and the pelt copes with it.
    bool SetM0Data(const double* values, int count);

    Value Sample(const Yvec2<float>& uv) { return (this->*sample)(uv); }
    Value SampleTextureMap(const Yvec2<float>& uv) { return (this->*sampleTextureMap)(uv); }
    Value SampleValueTimesTextureMap(const Yvec2<float>& uv) { return (this->*sampleValueTimesTextureMap)(uv); }
    Value SampleRandomTimesTextureMap(const Yvec2<float>& uv) {
        return (this->*sampleRandomTimesTextureMap)(uv);
    }
    Value SampleM0Data(const Yvec2<float>& uv) { return (this->*sampleM0Data)(uv); }
    Value SampleValueTimesM0Data(const Yvec2<float>& uv) { return (this->*sampleValueTimesM0Data)(uv); }
    Value SampleRandomTimesM0Data(const Yvec2<float>& uv) { return (this->*sampleRandomTimesM0Data)(uv); }
    void StepRandom() { (this->*stepRandom)(); }
    void SeedRandom() { srandom4(randomState, randomSeed); }

    /// The texture (the shared null bitmap when there is none).
    const Ybitmap<N>& Bitmap() const { return *bitmap; }
    bool HasTexture() const { return bitmap != &YnullBitmap<N>::instance(); }

private:
    using SampleFn = Value (YtypedPeltMap::*)(const Yvec2<float>&);
    using StepFn = void (YtypedPeltMap::*)();

    float p_Random();
    Value p_Paint(const Yvec2<float>& uv);
    void p_DropBitmap();

    Value p_SampleValue(const Yvec2<float>& uv);
    Value p_SampleRandom(const Yvec2<float>& uv);
    Value p_SampleTextureMap(const Yvec2<float>& uv);
    Value p_SampleValueTimesTextureMap(const Yvec2<float>& uv);
    Value p_SampleRandomTimesTextureMap(const Yvec2<float>& uv);
    Value p_SampleM0Data(const Yvec2<float>& uv);
    Value p_SampleValueTimesM0Data(const Yvec2<float>& uv);
    Value p_SampleRandomTimesM0Data(const Yvec2<float>& uv);
    void p_StepRandomZero() {}
    void p_StepRandomOne();

    SampleFn sample = &YtypedPeltMap::p_SampleValue;
    SampleFn sampleTextureMap = &YtypedPeltMap::p_SampleTextureMap;
    SampleFn sampleValueTimesTextureMap = &YtypedPeltMap::p_SampleValueTimesTextureMap;
    SampleFn sampleRandomTimesTextureMap = &YtypedPeltMap::p_SampleRandomTimesTextureMap;
    SampleFn sampleM0Data = &YtypedPeltMap::p_SampleM0Data;
    SampleFn sampleValueTimesM0Data = &YtypedPeltMap::p_SampleValueTimesM0Data;
    SampleFn sampleRandomTimesM0Data = &YtypedPeltMap::p_SampleRandomTimesM0Data;
    StepFn stepRandom = &YtypedPeltMap::p_StepRandomZero;

    uint32_t randomState[kRandom4StateWords];
    int32_t randomSeed = 0;
    float min = 0.0f;
    float pow = 1.0f;
    float range = 1.0f;
    float texMin = 0.0f;
    float texMax = 1.0f;
    Yvec2<float> texUVMin{0.0f, 0.0f};
    Yvec2<float> texUVMax{1.0f, 1.0f};
    std::string texFilename;
    Ybitmap<N>* bitmap;
    Ysvec<double> m0{0, N};  ///< painted data: N values per level-0 vertex
    Ysvec<double> m1{0, N};  ///< the same subdivided to the level-1 vertices
    Ysubd_tdvs m0_tdvs;
    Ysubd_tdvs m1_tdvs;
};

extern template class YnullBitmap<1>;
extern template class YnullBitmap<2>;
extern template class YnullBitmap<3>;
extern template class YnullBitmap<4>;
extern template class YtypedPeltMap<1>;
extern template class YtypedPeltMap<2>;
extern template class YtypedPeltMap<3>;
extern template class YtypedPeltMap<4>;
