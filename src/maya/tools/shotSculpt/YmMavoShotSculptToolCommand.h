#pragma once
// The shot-sculpt command: zaps, separates or marks non-deformable a list of strands of one fur node, or
// takes strands back out of those lists. The lists live in the fur node's attributes `zappedStrands`,
// `separatedStrands` and `nonDeformableStrands`, which the fur node applies to the strand flags while it
// plays; since it only ever sets the flags of listed strands, removals and undo set the flags themselves.
#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPxToolCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <cstddef>
#include <set>
#include <string>

class YmMavoShotSculptToolCommand : public MPxToolCommand {
public:
    static const MString cmdString;   ///< "ymMavoShotSculpt"
    static const MString helpString;  ///< the text -help shows

    enum Operation : int {
        kHelp = 0,
        kUnknown,
        kZap,
        kUnzap,
        kClearZap,
        kSeparate,
        kAttach,
        kNonDeformable,
        kDeformable
    };

    YmMavoShotSculptToolCommand();
    ~YmMavoShotSculptToolCommand() override;
    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }
    bool hasSyntax() const override { return true; }
    MStatus finalize() override;

    /// Stores the node as the fur node when it is one; failure and nothing stored otherwise.
    MStatus setFurNode(const MObject& node);
    void setMode(Operation mode) { m_mode = mode; }
    Operation mode() const { return m_mode; }
    /// Appends every strand of the range, in its order.
    template <class Iterator>
    void setStrandIds(Iterator first, Iterator last) {
        for (; first != last; ++first) m_strandIds.append(int(*first));
    }
    const MIntArray& strandIds() const { return m_strandIds; }
    void printHelp() const;
    /// Appends the integers of a blank-separated list; words that are not integers are skipped.
    static void stringToIndices(const MString& text, MIntArray& out);
    /// The operation a mode word of -mode names (exact words; anything else is kUnknown).
    static Operation operationOfWord(const MString& word);
    /// The mode word of an operation that edits a list, empty for the others.
    static const char* wordOfOperation(Operation mode);

private:
    MStatus findFurNode(MObject& shape, MObject& transform) const;
    MStatus runOperation();
    MStatus undoOperation();
    MStatus addToList(const MObject& attribute);
    MStatus removeFromList(const MObject& attribute);
    MStatus clearZapped();
    bool furNodeIsValid() const;

    MIntArray m_previous;
    MIntArray m_strandIds;
    MObject m_furTransform;
    MObject m_furShape;
    MSelectionList m_objects;
    Operation m_mode = kHelp;
};
