#pragma once
// The RIB generator of a fur node: a procedural call whose data is the node's archive string.

#include <maya/MDagPath.h>

#include <string>

#include "YmMavoArchive.h"
#include "ymsRibGen.h"

/// The generator of one fur node; it owns the node's archive for one export.
class ymsMavoRibGen : public ymsRibGen, public YmMavoArchive {
public:
    explicit ymsMavoRibGen(const MDagPath& path);
    ~ymsMavoRibGen() override;

    void Init() override;
    void Sample() override;
    void Rib() override;
    void Finish() override {}

    MDagPath furShapePath;

private:
    // Writes nothing for the node, and says why with its name.
    void refuse(const std::string& why);
};

/// The factory the RIB host calls with a fur node's DAG path: the generator of that node,
/// created on first use (YmMavoFurNode::ymsRibGenCreate, given the host's signature). Null when
/// the path is not a fur node.
ymsRibGen* ymsMavoRibGenCreate(const MDagPath& path);
