#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <vector>

#include "yiff/YlifInfo.h"

/// A file stream buffer that closes its file when destroyed.
template <class C, class Traits = std::char_traits<C>>
class Yfdfilebuf_tc : public std::basic_filebuf<C, Traits> {
public:
    ~Yfdfilebuf_tc() override { this->close(); }
};

/// An input stream that owns its file stream buffer.
template <class C, class Traits = std::char_traits<C>>
class Yifdstream_tc : public std::basic_istream<C, Traits> {
public:
    Yifdstream_tc() : std::basic_istream<C, Traits>(nullptr) { this->init(&m_buf); }
    ~Yifdstream_tc() override { m_buf.close(); }
    Yfdfilebuf_tc<C, Traits>* filebuf() { return &m_buf; }

private:
    Yfdfilebuf_tc<C, Traits> m_buf;
};

/// Reads a tiled IFF image: the header chunks first, then the tiles one at a time. A call that
/// runs out of data returns 5 and continues where it stopped when called again: the data may still
/// be arriving. Once the caller says it is complete (SetInputComplete), data that ends inside a
/// chunk or before the header's tile count is reached is a damaged file (6).
class YiffImageReaderNew {
public:
    /// Result codes.
    enum {
        Ok = 0,
        OpenFailed = 1,   ///< the file could not be opened
        AlreadyOpen = 2,  ///< a file is already open
        NotOpen = 3,      ///< no file is open
        NotImage = 4,     ///< the file is not an image of this format
        NeedData = 5,     ///< the data ended before the step was complete (also the end of the tiles)
        Corrupt = 6,      ///< a chunk, tile or run-length packet does not fit the data
        NoOutput = 7      ///< a required output pointer is missing
    };

    YiffImageReaderNew();
    virtual ~YiffImageReaderNew();
    YiffImageReaderNew(const YiffImageReaderNew&) = delete;
    YiffImageReaderNew& operator=(const YiffImageReaderNew&) = delete;

    /// Opens `path` for binary input.
    virtual int Open(const char* path);
    /// Closes the file and forgets the header's chunks.
    virtual void Close();
    /// Bytes read or skipped since Open.
    virtual std::int64_t GetBytesRead() const { return m_bytesRead; }
    /// Whether the next bytes to read are a chunk header.
    virtual bool IsReadingTag() const { return m_readingTag; }
    virtual bool IsReadingTagData() const { return !m_readingTag; }
    /// Reads the header chunks up to the group of tiles; 0 when the first tile can be asked for.
    /// 6 when the header has no "TBHD" chunk, or one whose channel flags or bytes code no writer
    /// uses (YlifInfo::knownChannelFlags, knownBytesCode).
    virtual int ReadHeader();
    virtual unsigned GetWidth() const { return m_info.width; }
    virtual unsigned GetHeight() const { return m_info.height; }
    /// The TBHD channel flags.
    virtual unsigned GetChannels() const { return m_info.flags; }
    /// Channels per pixel (1 to 4), 0 before a TBHD.
    virtual int GetNumChannels() const { return m_channels; }
    /// Bytes per sample (1, 2 or 4), 0 before a TBHD.
    virtual int GetBitDepth() const { return m_bytes; }
    virtual int GetNumTiles() const { return m_info.tiles; }
    virtual int GetOriginX() const { return m_info.originX; }
    virtual int GetOriginY() const { return m_info.originY; }
    virtual bool HasDod() const { return m_info.hasDOD; }
    virtual void GetDod(int* x1, int* y1, int* x2, int* y2) const;
    virtual bool HasCineonEncoding() const { return m_info.hasCineon; }
    virtual double GetCineonBlackPoint() const { return m_info.black; }
    virtual double GetCineonWhitePoint() const { return m_info.white; }
    virtual double GetCineonNGamma() const { return m_info.ngamma; }
    virtual double GetCineonDGamma() const { return m_info.dgamma; }
    virtual double GetCineonSoftClip() const { return m_info.softclip; }
    virtual bool HasOrvoComments() const { return m_info.hasOrvoComments; }
    virtual bool HasComments() const { return m_info.hasComments; }
    /// Moves to the next "RGBA" or "ZBUF" tile: 0 when one is current, 5 at the end of the data
    /// (6 instead, once the input is complete, when it ends inside a chunk or before the header's
    /// tile count was delivered).
    virtual int NextTile();
    virtual bool IsTileRGBA() const;
    virtual bool IsTileZBUF() const;
    /// The current tile's inclusive pixel bounds.
    virtual int GetTileCoordinates(int* x1, int* y1, int* x2, int* y2) const;
    /// Decoded size of the current tile in bytes.
    virtual std::int64_t GetTileBytes() const;
    /// Decodes the current RGBA tile into `dst`: rows from y1, channels in logical order, host
    /// byte order; with `cineon` and a Cineon header, 16-bit samples become linear floats.
    virtual int GetRGBATile(void* dst, bool cineon);
    /// Decodes the current ZBUF tile into `dst` as host floats.
    virtual int GetZBUFTile(float* dst);

    /// Says that no more data will arrive (a whole file, or a stream at its end): from then on the
    /// end of the data is the end of the image, and what is missing there is damage. Open and
    /// Close clear it.
    void SetInputComplete(bool complete = true) { m_inputComplete = complete; }
    bool IsInputComplete() const { return m_inputComplete; }
    /// Tiles delivered by NextTile since Open.
    int GetTilesRead() const { return m_tilesRead; }

    /// The header record.
    const YlifInfo& GetInfo() const { return m_info; }
    /// The linear value of each 16-bit Cineon sample, filled when a Cineon comment is read.
    const std::vector<float>& GetCineonTable() const { return m_cineonTable; }

protected:
    virtual void setTBHD(char* data, std::int64_t size);
    virtual void setCOMT(char* text, std::int64_t size);
    virtual void setRGBA(char* data, std::int64_t size);
    virtual void setZBUF(char* data, std::int64_t size);
    /// Reads up to n bytes; returns how many arrived.
    virtual int Read(char* p, int n);
    /// Advances by up to n bytes, not past the end of the data; returns the distance moved.
    virtual std::int64_t Skip(std::int64_t n);

private:
    int walk(bool header);
    int endOfData(bool header) const;
    bool readData();
    bool acceptShortTile();
    int tileChecked();
    void releaseBuffer();
    void forgetTile();
    void setTile(int tag, char* data, std::int64_t size);
    /// Bytes of raw pixel data of the current RGBA tile.
    std::uint64_t rawTileBytes() const;
    int decodeRGBA(unsigned char* out) const;

    Yifdstream_tc<char> m_in;
    std::int64_t m_bytesRead = 0;
    YlifInfo m_info;
    int m_channels = 0;
    int m_bytes = 0;
    std::vector<float> m_cineonTable;

    bool m_readingTag = true;
    unsigned char m_header[8] = {};
    int m_headerGot = 0;
    std::uint32_t m_tag = 0;
    std::uint32_t m_size = 0;
    unsigned char m_groupType[4] = {};

    enum class Data { Group, Keep, Skip };
    Data m_dataMode = Data::Skip;
    std::vector<char> m_buffer;
    std::int64_t m_length = 0;  ///< bytes of the chunk's data with its padding
    std::int64_t m_pos = 0;     ///< bytes of them read or skipped so far
    std::int64_t m_owed = 0;    ///< padding of a tile accepted at the end of the data, skipped next
    bool m_inputComplete = false;
    int m_tilesRead = 0;

    int m_tileTag = 0;
    int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    const unsigned char* m_tileData = nullptr;
    std::int64_t m_tileSize = 0;
};
