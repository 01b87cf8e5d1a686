#pragma once
// Data a draw override prepares for its draw callback; the renderer keeps it from frame to frame unless it
// asks to be deleted after use.
#include <maya/MApiNamespace.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MUserData {
public:
    MUserData(bool deleteAfterUse);
    MUserData();
    virtual ~MUserData();
    MUserData(const MUserData&) = delete;
    MUserData& operator=(const MUserData&) = delete;

    bool deleteAfterUse();
    void setDeleteAfterUse(bool shouldDelete);
    static const char* className();

private:
    bool fDeleteAfterUse = false;
};

OPENMAYA_NAMESPACE_CLOSE
