#pragma once
// ymMavoStrandAttr: creates, reads, writes, removes and computes the named per-strand properties of
// the grooms behind fur nodes, one operation per call.
#include <maya/MApiNamespace.h>
#include <maya/MObjectArray.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <string>

#include "YMavoStrandAttributes.h"

class YMavoFur;

class YmMavoStrandAttrCmd : public MPxCommand {
public:
    YmMavoStrandAttrCmd();
    ~YmMavoStrandAttrCmd() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return false; }
    bool hasSyntax() const override { return true; }

    static void* creator();
    static MSyntax syntaxCreator();
    void printHelp() const;

    static const MString cmdString;

private:
    MStatus parseArguments(const MArgList& args);
    void findFurNodes();

    MStatus addProperty();
    MStatus removeProperty();
    MStatus getPropertyValues();
    MStatus setPropertyValues();
    MStatus getPropertyFlags();
    MStatus setPropertyFlags();
    MStatus cloneProperty();
    MStatus transferProps();
    MStatus addIntrinsicProps();
    MStatus removeIntrinsicProps();
    MStatus floodPropertyValues();
    MStatus computeStrandLength();
    MStatus maskFromAttr(bool low);
    MStatus findFlyAways();
    MStatus computeStrandSaliencies();
    MStatus computeLocalDensities();
    MStatus detectClumps();
    MStatus makeClumpCurves();
    MStatus bakeSimpleLighting();

    /// The groom of the one fur node a single-node operation needs, or null after its error.
    YMavoFur* singleFur();
    YMavoFur* furOf(unsigned int i) const;
    /// The partial DAG path name of fur node i, as messages name it.
    std::string furNodeName(unsigned int i) const;
    /// The property named by the call on the one fur node, or null after the error that says why.
    YMavoStrandAttributes::AttributeInterface* singleAttribute();

    MSelectionList m_objects;
    int m_operation = 0;
    MString m_propertyName;
    MString m_secondText;
    unsigned int m_dimension = 1;
    unsigned int m_unsignedArgument = 0;
    double m_realArgument = 1.0;
    double m_ratio = 0.0;
    unsigned int m_neighbours = 8;
    bool m_updateRootCurvature = false;
    MStringArray m_floodNames;
    MStringArray m_floodValues;
    MObjectArray m_furNodes;
};
