#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// The header values of a tiled IFF image, as read from or written into its header chunks.
class YlifInfo {
public:
    /// Default Cineon parameters.
    static constexpr double DefaultBlack = 95.0;
    static constexpr double DefaultWhite = 685.0;
    static constexpr double DefaultNGamma = 0.6;
    static constexpr double DefaultDGamma = 1.7;
    static constexpr double DefaultSoftClip = 0.0;

    /// Beginning of a comment that carries the Cineon parameters, and the pattern of its values.
    static const char* const CineonPrefix;
    static const char* const CineonValues;
    /// Beginning of an Orvo comment.
    static const char* const OrvoPrefix;

    /// Major and minor number from a 4-byte "FVER" chunk.
    void setFVER(const char* data, unsigned size);
    /// Every TBHD field from a 32-byte chunk, which is turned into host byte order in place.
    void setTBHD(char* data, unsigned size);
    /// The author, cut after its last printable non-blank character.
    void setAUTH(const char* data, unsigned size);
    /// The date, cut like the author.
    void setDATE(const char* data, unsigned size);
    /// The DOD rectangle from a "FLDS" chunk of at least 32 bytes.
    void setFLDS(const char* data, unsigned size);
    /// The five Cineon values from the text after the Cineon prefix.
    void setCineon(const char* text, unsigned size);
    /// Appends a plain comment.
    void setComment(const char* text, unsigned size);
    /// Appends an Orvo comment (the text after its prefix).
    void setOrvoComment(const char* text, unsigned size);
    /// Forgets which chunks were present, the texts and the comments; numbers keep their values.
    void clear();

    /// Whether `text` begins with the Cineon prefix, ignoring case.
    static bool isCineonComment(const char* text, unsigned size);
    /// Whether `text` begins with the Orvo prefix, ignoring case.
    static bool isOrvoComment(const char* text, unsigned size);
    /// Channels per pixel from the low byte of the TBHD channel flags.
    static int channelsFromFlags(std::uint32_t flags);
    /// Bytes per sample from the TBHD bytes code.
    static int bytesFromCode(int code);
    /// Whether the low byte of the channel flags is one that writers use: any mix of the colour (1),
    /// alpha (2) and depth (4) bits, alpha alone with the black bit (18), or the black bit alone.
    static bool knownChannelFlags(std::uint32_t flags);
    /// Whether the bytes code is one that writers use: 0, 1 or 3 (1, 2 or 4 bytes per sample).
    static bool knownBytesCode(int code);

    bool hasFVER = false;
    std::int16_t major = 0;
    std::int16_t minor = 0;

    bool hasTBHD = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t ratioNum = 0;
    std::int32_t ratioDen = 0;
    std::uint32_t flags = 0;
    std::int16_t bytesCode = 0;
    std::uint16_t tiles = 0;
    std::uint32_t compression = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;

    bool hasAUTH = false;
    std::string author;

    bool hasDATE = false;
    std::string date;

    bool hasDOD = false;
    std::int32_t dodX1 = 0;
    std::int32_t dodY1 = 0;
    std::int32_t dodX2 = 0;
    std::int32_t dodY2 = 0;

    bool hasCineon = false;
    double black = DefaultBlack;
    double white = DefaultWhite;
    double ngamma = DefaultNGamma;
    double dgamma = DefaultDGamma;
    double softclip = DefaultSoftClip;

    bool hasOrvoComments = false;
    std::vector<std::string> orvoComments;

    bool hasComments = false;
    std::vector<std::string> comments;
};
