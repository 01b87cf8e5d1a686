#pragma once
// An interrupt monitor for long computations, with an optional progress indicator.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MComputation {
public:
    MComputation();
    virtual ~MComputation();
    void beginComputation(bool showProgressBar = false, bool isInterruptable = true, bool useWaitCursor = true);
    bool isInterruptRequested();
    void endComputation();
    MStatus setProgressRange(const int minValue, const int maxValue);
    MStatus setProgress(const int amount);
    int progress(MStatus* ReturnStatus = NULL) const;
    int progressMin(MStatus* ReturnStatus = NULL) const;
    int progressMax(MStatus* ReturnStatus = NULL) const;
    MStatus setProgressStatus(const MString&);
    static const char* className();

private:
    bool fActive = false;
    bool fProgressBar = false;
    bool fInterruptable = false;
    int fMin = 0;
    int fMax = 100;
    int fProgress = 0;
};

OPENMAYA_NAMESPACE_CLOSE
