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
        MCommandResult r;
        ASSERT_TRUE(mayasim::executeMel("select -r head; ymMavoCreate -cm -dns 200 head", r))
            << messages(mayasim::MessageKind::Error);
        MStringArray made;
        r.getResult(made);
        ASSERT_EQ(made.length(), 1u);
        m_furTransform = made[0].asChar();
        const MDagPath path = shapePath(m_furTransform);
        ASSERT_TRUE(path.isValid());
        m_furShape = MFnDependencyNode(path.node()).name().asChar();
        ASSERT_TRUE(mel("select -r " + m_furTransform, false));
    }
    mavotest::TempDir m_files;
};

}  // namespace studio
