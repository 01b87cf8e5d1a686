// Script arrays passed to plug-in commands: whole arrays for the argument list, one use per element for
// multi-use flags, single values everywhere else.
#include <maya/MArgDatabase.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MPxCommand.h>

#include "CommandTestSupport.h"

namespace {

using mayacmdtest::SessionTest;

// itemsCmd [-i int]... [-p x y z] [objects]: answers the -i values, then the point, then the objects.
class ItemsCommand : public MPxCommand {
public:
    static void* creator() { return new ItemsCommand; }
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-i", "-item", MSyntax::kLong);
        s.makeFlagMultiUse("-item");
        s.addFlag("-p", "-point", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        s.setObjectType(MSyntax::kStringObjects, 0, 4);
        return s;
    }
    MStatus doIt(const MArgList& args) override {
        MStatus s;
        MArgDatabase db(syntax(), args, &s);
        if (!s) return s;
        MStringArray out;
        for (unsigned int k = 0; k < db.numberOfFlagUses("-i"); ++k) {
            MArgList use;
            if (!db.getFlagArgumentList("-i", k, use)) return MStatus::kFailure;
            out.append(MString("i") + use.asInt(0));
        }
        if (db.isFlagSet("-p"))
            for (unsigned int k = 0; k < 3; ++k) out.append(MString("p") + db.flagArgumentDouble("-p", k));
        MStringArray objects;
        db.getObjects(objects);
        for (const MString& o : objects) out.append(o);
        setResult(out);
        return MStatus::kSuccess;
    }
};

// sumsCmd: no syntax; reads each argument as a number array and answers each array's length and sum.
class SumsCommand : public MPxCommand {
public:
    static void* creator() { return new SumsCommand; }
    bool hasSyntax() const override { return false; }
    MStatus doIt(const MArgList& args) override {
        MStringArray out;
        for (unsigned int i = 0; i < args.length();) {
            MStatus s;
            const MDoubleArray a = args.asDoubleArray(i, &s);
            if (!s) return s;
            double sum = 0;
            for (unsigned int k = 0; k < a.length(); ++k) sum += a[k];
            out.append(MString() + a.length() + ":" + sum);
        }
        setResult(out);
        return MStatus::kSuccess;
    }
};

class ArrayArgumentTest : public SessionTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerCommand("itemsCmd", ItemsCommand::creator, ItemsCommand::syntax));
        ASSERT_TRUE(mayasim::registerCommand("sumsCmd", SumsCommand::creator));
    }
};

TEST_F(ArrayArgumentTest, ArraysReachTheCommandWholeAndTheParserSpreadsThem) {
    struct Case {
        const char* script;
        std::vector<std::string> result;
    };
    const Case cases[] = {
        // Every element of an array given to a multi-use flag is one use of the flag.
        {"int $a[] = {4, 5, 6}; itemsCmd -i $a obj", {"i4", "i5", "i6", "obj"}},
        {"int $a[] = {4, 5}; itemsCmd -i 1 -item $a -i 9", {"i1", "i4", "i5", "i9"}},
        {"int $none[]; itemsCmd -i $none obj", {"obj"}},
        // A flag of several values takes them from an array in order.
        {"float $p[] = {1.5, 2, 3}; itemsCmd -p $p", {"p1.5", "p2", "p3"}},
        // Objects given as an array are the array's elements.
        {"string $o[] = {\"x\", \"y\"}; itemsCmd -i 2 $o \"z\"", {"i2", "x", "y", "z"}},
    };
    for (const Case& c : cases) EXPECT_EQ(runStrings(c.script), c.result) << c.script;
    EXPECT_EQ(runFailing("string $s[] = {\"a\"}; itemsCmd -i $s"),
              std::vector<std::string>{"Flag '-item' must be passed a int argument"});
}

TEST_F(ArrayArgumentTest, ArgumentListReadsEveryElementOfAnArray) {
    EXPECT_EQ(runStrings("int $a[] = {1, 2, 3, 4}; float $f[] = {0.5, 0.25}; sumsCmd $a 7 $f"),
              (std::vector<std::string>{"4:10", "1:7", "2:0.75"}));
}

}  // namespace
