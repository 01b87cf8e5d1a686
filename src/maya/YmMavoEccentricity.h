#pragma once

// Making a strand wavy: dense samples pushed sideways by a sine of the distance along the strand,
// optionally turning about it, and the strand refitted to them.

#include <orvo/Yvec3.h>

#include <vector>

#include <maya/MApiNamespace.h>

class YMavoStrand;
class YsplineAttr;

class YmMavoEccentricity {
public:
    /// Moves each point sideways by |amplitude| * sin(2 pi frequency t) * ramp weight, t the distance
    /// travelled (the offset a phase in periods); the direction is the governing vertex's frame X,
    /// turned by the same angle about the strand unless `planar`, and reversed for a negative
    /// amplitude. Nothing for a null strand.
    static void sinFunc(YMavoStrand* strand, double frequency, double amplitude, double offset, bool planar,
                        const YsplineAttr& ramp, std::vector<Yvec3<float>>& points);
    /// As above, weighted by the Maya ramp's value at the governing vertex (1 without a ramp).
    static void sinFunc(YMavoStrand* strand, double frequency, double amplitude, double offset, bool planar,
                        MRampAttribute* ramp, std::vector<Yvec3<float>>& points);

    /// Reshapes the strand's vertices through the wave of dense samples, keeping its length; with
    /// `equalise`, every segment ends up the same length. Nothing for a null strand.
    static void wavyStrand(YMavoStrand* strand, double frequency, double amplitude, double offset, bool planar,
                           const YsplineAttr& ramp, bool equalise);
    static void wavyStrand(YMavoStrand* strand, double frequency, double amplitude, double offset, bool planar,
                           MRampAttribute* ramp, bool equalise);
};
