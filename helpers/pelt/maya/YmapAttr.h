#pragma once
// The attribute family of one pelt map on a node: its kind, seed, value range and exponent, an
// optional texture with a range of its own, the values painted per vertex, and the two hidden
// sync attributes through which the node reads the family into a YpeltMap.

#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include "pelt/YpeltMap.h"

class YmapAttr {
public:
    YmapAttr() = default;
    YmapAttr(const YmapAttr&) = delete;
    YmapAttr& operator=(const YmapAttr&) = delete;
    virtual ~YmapAttr() = default;

    /// Adds the family's eleven attributes to the node type being initialised, with their
    /// dependencies; `inputs` also feed every sync stage and output, `outputs` depend on all of them.
    MStatus AddAttrs(const MString& longPrefix, const MString& shortPrefix, int channels, double minDefault,
                     double maxDefault, double softMin, double softMax, double texMinDefault, double texMaxDefault,
                     MObjectArray inputs, MObjectArray outputs, YpeltMap::Type defaultType);

    /// Reads kind, seed, ranges and (for the texture kinds) the texture into `map`; a relative
    /// texture name is taken under `prefix`. False when the texture cannot be read.
    virtual bool MapFromMaya(MDataBlock& block, YpeltMap& map, MString& prefix);
    /// Copies the painted values into `map`; always true.
    virtual bool ArtisanFromMaya(MDataBlock& block, YpeltMap& map);

    MObject type;
    MObject rndSeed;
    MObject min;
    MObject max;
    MObject pow;
    MObject texFilename;
    MObject texMin;
    MObject texMax;
    MObject artisan;
    MObject computeSyncArtizan;
    MObject computeSyncMap;
};
