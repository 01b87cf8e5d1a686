#pragma once
// A session whose head already carries a fur node grown by `ymMavoCreate -cm`, with the scene named in a
// folder of its own so that the files nodes write beside the scene land there.
#include "StudioSupport.h"

#include <maya/MCommandResult.h>
#include <maya/MFileIO.h>
#include <maya/MStringArray.h>
#include <mavotest/TempDir.h>

#include <string>

namespace studio {

class GrownHeadSession : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        MFnDependencyNode(makeHead()).setName("head");
        ASSERT_TRUE(MFileIO::setCurrentFile(MString(m_files.file("scene.ma").c_str())));
        ASSERT_NO_FATAL_FAILURE(growFurOnHead(200.0));
    }
    mavotest::TempDir m_files;
};

}  // namespace studio
