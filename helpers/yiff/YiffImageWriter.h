#pragma once

#include <cstdint>

#include "yiff/Yiff.h"
#include "yiff/YiffLut.h"
#include "yiff/YlifInfo.h"

/// Writes a tiled IFF image: header fields, the header, tiles one by one (run-length coded when
/// that is smaller), the tile count, then Close. Optionally stores 16-bit Cineon colours.
class YiffImageWriter {
public:
    /// Result codes.
    enum {
        Ok = 0,
        OpenFailed = 1,  ///< the file could not be opened, or one is already open
        Unfit = 6,       ///< a value does not fit the format's fields (tile bounds, counts, sizes)
        NotAllowed = 7   ///< not allowed in the current state, or the chunk writer failed
    };

    YiffImageWriter();
    virtual ~YiffImageWriter();
    YiffImageWriter(const YiffImageWriter&) = delete;
    YiffImageWriter& operator=(const YiffImageWriter&) = delete;

    virtual int Open(const char* path);
    /// Finishes the groups and closes the file; 7 when that failed.
    virtual int Close();
    /// Writes every header chunk and starts the group of tiles.
    virtual int WriteHeader();
    virtual void SetWidth(int w);
    virtual void SetHeight(int h);
    /// The TBHD channel flags (0, 18, 1 or 3 for 1 to 4 channels). When never set, WriteHeader
    /// writes the flags of the channel count; when set, they must give that count.
    virtual void SetChannels(unsigned char flags) {
        m_info.flags = flags;
        m_flagsSet = true;
    }
    /// Channels per pixel of the tile data (1 to 4).
    virtual void SetNumChannels(int n) { m_channels = n; }
    /// Bytes per sample: 1, 2 or 4 (2 with Cineon encoding).
    virtual void SetBitDepth(int bytes) { m_bytes = bytes; }
    virtual void SetNumTiles(int n);
    virtual void SetOriginX(int x) { m_info.originX = x; }
    virtual void SetOriginY(int y) { m_info.originY = y; }
    virtual void SetHasDod(bool on) { m_info.hasDOD = on; }
    virtual void SetDod(int x1, int y1, int x2, int y2);
    virtual int GetWidth() const { return m_width; }
    virtual int GetHeight() const { return m_height; }
    virtual unsigned char GetChannels() const { return static_cast<unsigned char>(m_info.flags); }
    virtual int GetNumChannels() const { return m_channels; }
    virtual int GetBitDepth() const { return m_bytes; }
    virtual int GetNumTiles() const { return m_tiles; }
    virtual int GetOriginX() const { return m_info.originX; }
    virtual int GetOriginY() const { return m_info.originY; }
    virtual bool HasDod() const { return m_info.hasDOD; }
    virtual void GetDod(int* x1, int* y1, int* x2, int* y2) const;
    virtual void SetHasCineonEncoding(bool on) { m_info.hasCineon = on; }
    virtual void SetCineonBlackPoint(double v) { m_info.black = v; }
    virtual void SetCineonWhitePoint(double v) { m_info.white = v; }
    virtual void SetCineonNGamma(double v) { m_info.ngamma = v; }
    virtual void SetCineonDGamma(double v) { m_info.dgamma = v; }
    virtual void SetCineonSoftClip(double v) { m_info.softclip = v; }
    virtual bool HasCineonEncoding() const { return m_info.hasCineon; }
    virtual double GetCineonBlackPoint() const { return m_info.black; }
    virtual double GetCineonWhitePoint() const { return m_info.white; }
    virtual double GetCineonNGamma() const { return m_info.ngamma; }
    virtual double GetCineonDGamma() const { return m_info.dgamma; }
    virtual double GetCineonSoftClip() const { return m_info.softclip; }
    virtual void SetHasOrvoComments(bool on) { m_info.hasOrvoComments = on; }
    virtual bool HasOrvoComments() const { return m_info.hasOrvoComments; }
    virtual void SetHasComments(bool on) { m_info.hasComments = on; }
    virtual bool HasComments() const { return m_info.hasComments; }
    /// Writes one tile covering (x1, y1)-(x2, y2): rows of pixels with their channels in logical
    /// order, each row followed by `rowPad` unused samples of `bytesPerSample` bytes.
    virtual int WriteRGBATileData(int x1, int y1, int x2, int y2, const void* data, int bytesPerSample,
                                  int rowPad);
    /// Depth tiles are not written; 0 once the header is written.
    virtual int WriteZBUFTileData(int x1, int y1, int x2, int y2, const float* data);
    /// Writes a Cineon tile from four-sample pixels (odd channel counts) or alpha-first pixels.
    virtual int WriteShakeRGBATileData(int x1, int y1, int x2, int y2, const void* data, int bytesPerSample,
                                       int rowPad);
    /// Stores the tile count, also in the file once the header is written.
    virtual int WriteTileCount(int count);

    /// Run-length codes the bytes src[k * stride], k < count, into `out`; the number of bytes
    /// written when they end before out + room, else 0. Never writes at or past out + room.
    static int compressrle(char* out, int room, const char* src, int count, int stride);

    /// The header record; the caller fills its comment lists before WriteHeader.
    YlifInfo& GetInfo() { return m_info; }

private:
    int checkTile(int x1, int y1, int x2, int y2, const void* data) const;
    int writeTile(int x1, int y1, int x2, int y2, unsigned char* raw, std::uint64_t rawBytes);

    YIFFWriter m_iff;
    YlifInfo m_info;
    int m_channels = 0;
    int m_bytes = 0;
    int m_width = 0;
    int m_height = 0;
    int m_tiles = 0;
    YiffLut m_lut;
    bool m_headerWritten = false;
    long m_tbhdPos = 0;
    // Whether SetChannels was called.
    bool m_flagsSet = false;
};
