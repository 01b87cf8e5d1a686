#pragma once

class YMavoFur;

/// Copies a whole groom into another fur: surface, strands, vertex positions, per-strand
/// attributes and the growth, width and display-colour settings. The destination keeps its
/// owner, debris, surface transformation, level of detail and other settings.
class YMavoCopyFur {
public:
    /// Makes `destination` a copy of `source`; closes one batch with flags 0x1F on it.
    static void Copy(YMavoFur& destination, const YMavoFur& source);
    /// Makes the strands of `destination` those of `source`: vertices per strand, strand count, every
    /// vertex position, colour and distance byte, and every per-strand attribute; the surface and the
    /// settings stay. The caller closes the batch. Needs `source`'s vertices in strand order.
    static void CopyStrands(YMavoFur& destination, const YMavoFur& source);
};
