// Command syntax, argument lists and the argument parser.
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MArgParser.h>
#include <maya/MPoint.h>
#include <maya/MPxNode.h>
#include <maya/MSyntax.h>
#include <maya/MVector.h>
#include <mayasim/Arrays.h>

#include "CommandTestSupport.h"

namespace {

using mayacmdtest::SessionTest;

// Checks how command arguments are stored, converted and matched against a syntax. Words or typed
// values go into an MArgList, an MSyntax describes the flags, arguments and objects allowed, and
// MArgDatabase or MArgParser matches the two on construction and reports through a status.
// Accessors are then read by flag name, use number or argument index. The parser tests run in a
// simulated session because failed parses also leave messages there, while the list and enum tests
// need no session.
MArgList argsOf(std::initializer_list<const char*> words) {
    MArgList a;
    for (const char* w : words) a.addArg(MString(w));
    return a;
}

// The numbers are written out because enum values are compiled into the code that uses them;
// reordering an enumerator would change the meaning of calls built earlier without any compile
// error.
TEST(SyntaxEnumTest, ValuesAreTheHostsOwn) {
    EXPECT_EQ(MSyntax::kNoArg, 1);
    EXPECT_EQ(MSyntax::kBoolean, 2);
    EXPECT_EQ(MSyntax::kLong, 3);
    EXPECT_EQ(MSyntax::kDouble, 4);
    EXPECT_EQ(MSyntax::kString, 5);
    EXPECT_EQ(MSyntax::kUnsigned, 6);
    EXPECT_EQ(MSyntax::kDistance, 7);
    EXPECT_EQ(MSyntax::kAngle, 8);
    EXPECT_EQ(MSyntax::kTime, 9);
    EXPECT_EQ(MSyntax::kSelectionItem, 10);
    EXPECT_EQ(MPxNode::kDependNode, 0);
    EXPECT_EQ(MPxNode::kLocatorNode, 1);
    EXPECT_EQ(MPxNode::kManipContainer, 3);
    EXPECT_EQ(MPxNode::kManipulatorNode, 18);
    EXPECT_EQ(MCommandResult::kInvalid, 0);
    EXPECT_EQ(MCommandResult::kDouble, 5);
    EXPECT_EQ(MCommandResult::kStringArray, 8);
}

TEST(ArgListTest, KeepsTypesAndConvertsLikeTheHost) {
    MArgList a;
    a.addArg(7);
    a.addArg(0.1);
    a.addArg(MString("on"));
    a.addArg(MString("abc"));
    a.addArg(true);
    EXPECT_EQ(a.length(), 5u);
    MStatus s;
    EXPECT_EQ(a.asInt(0, &s), 7);
    EXPECT_TRUE(s);
    EXPECT_DOUBLE_EQ(a.asDouble(1), 0.1);
    EXPECT_EQ(a.asString(1), MString("0.1"));
    // The word "on" reads as a boolean, while "abc" below is neither a number nor a boolean and
    // gives a status error for both reads.
    EXPECT_TRUE(a.asBool(2, &s));
    EXPECT_TRUE(s);
    a.asInt(3, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    a.asBool(3, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    EXPECT_EQ(a.asString(4), MString("true"));
    MArgList exact;
    exact.addArg(1.0 / 3.0);
    // Compared with EXPECT_EQ on purpose: a double that had passed through text with fewer digits
    // would come back slightly different.
    EXPECT_EQ(exact.asDouble(0), 1.0 / 3.0) << "a double argument keeps every bit";
    // Five arguments have the indices 0 to 4, so 5 is the first one past the end.
    a.asString(5, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
}

TEST(ArgListTest, ReadsVectorsPointsAndArraysFromConsecutiveArguments) {
    MArgList a;
    for (double d : {1.0, 2.0, 3.0, 4.0}) a.addArg(d);
    // The vector is added as one argument, so the list has five entries: four scalars at 0 to 3
    // and the packed vector at 4.
    a.addArg(MVector(5, 6, 7));
    unsigned int i = 0;
    // The index is passed by reference and moved past what was read: three scalars here, so it
    // goes from 0 to 3.
    const MVector v = a.asVector(i);
    EXPECT_EQ(i, 3u);
    EXPECT_EQ(v, MVector(1, 2, 3));
    // The increment steps over the unused scalar at 3 and lands on the packed vector at 4. That
    // counts as a single argument, so the index ends at 5.
    const MVector packed = a.asVector(++i);
    EXPECT_EQ(i, 5u);
    EXPECT_EQ(packed, MVector(5, 6, 7));
    unsigned int j = 2;
    MStatus s;
    a.asPoint(j, 4, &s);
    EXPECT_FALSE(s) << "only one scalar is left before the packed vector";
    // MArgList has no addArg for arrays (those come from scripts); a scalar reads as a one-element array.
    MArgList b;
    b.addArg(3);
    b.addArg(-4);
    unsigned int k = 0;
    EXPECT_EQ(mayasim::values(b.asIntArray(k)), std::vector<int>{3});
    EXPECT_EQ(k, 1u);
    EXPECT_EQ(mayasim::values(b.asIntArray(k)), std::vector<int>{-4});
    EXPECT_EQ(k, 2u);
    // The name matches with or without its dash, and either the short or the long form may match;
    // the result is the position of the flag in the list, 2 for -long in the next check.
    EXPECT_EQ(argsOf({"-a", "x", "-long"}).flagIndex("a"), 0u);
    EXPECT_EQ(argsOf({"-a", "x", "-long"}).flagIndex("-q", "long"), 2u);
    EXPECT_EQ(argsOf({"-a"}).flagIndex("b"), MArgList::kInvalidArgIndex);
}

class ParserTest : public SessionTest {};

// Shared by most of the parser tests. Neither query nor edit mode is enabled here, so -q counts as
// an unknown flag until a test turns the mode on.
MSyntax sampleSyntax() {
    MSyntax s;
    s.addFlag("-h", "-help");
    s.addFlag("-r", "-radius", MSyntax::kDouble);
    s.addFlag("-n", "-name", MSyntax::kString);
    s.addFlag("-p", "-point", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
    s.addFlag("-on", "-enable", MSyntax::kBoolean);
    s.addFlag("-i", "-item", MSyntax::kLong);
    // Without this a second -item in one list would not be allowed; the tests use it to read the
    // arguments of each use separately.
    s.makeFlagMultiUse("-item");
    // Between zero and two objects are accepted, so a third plain word is an error.
    s.setObjectType(MSyntax::kStringObjects, 0, 2);
    return s;
}

TEST_F(ParserTest, FlagsByShortOrLongNameWithTheirArguments) {
    MArgList args = argsOf(
        {"-radius", "2.5", "-n", "foo", "-p", "1", "2", "3", "-on", "off", "-i", "4", "-item", "5", "objA"});
    MStatus s;
    MArgDatabase db(sampleSyntax(), args, &s);
    ASSERT_TRUE(s);
    EXPECT_TRUE(db.isFlagSet("-r"));
    EXPECT_TRUE(db.isFlagSet("-radius"));
    EXPECT_FALSE(db.isFlagSet("-help"));
    EXPECT_DOUBLE_EQ(db.flagArgumentDouble("-r", 0), 2.5);
    EXPECT_EQ(db.flagArgumentString("-name", 0), MString("foo"));
    EXPECT_DOUBLE_EQ(db.flagArgumentDouble("-p", 2), 3.0);
    EXPECT_FALSE(db.flagArgumentBool("-enable", 0));
    EXPECT_EQ(db.numberOfFlagUses("-i"), 2u);
    // Counts uses, not different flags: -item appears twice, so five flags give 6.
    EXPECT_EQ(db.numberOfFlagsUsed(), 6u);
    MArgList second;
    // Uses are counted from 0, so 1 is the second one. The list returned holds its arguments
    // without the flag, which puts the value 5 at index 0.
    ASSERT_TRUE(db.getFlagArgumentList("-item", 1, second));
    EXPECT_EQ(second.asInt(0), 5);
    unsigned int pos = 0;
    ASSERT_TRUE(db.getFlagArgumentPosition("-item", 1, pos));
    // The position is that of the flag word itself: counting the words from 0, -item stands at 12
    // and its value at 13.
    EXPECT_EQ(pos, 12u);
    MStringArray objects;
    db.getObjects(objects);
    ASSERT_EQ(objects.length(), 1u);
    EXPECT_EQ(objects[0], MString("objA"));
}

TEST_F(ParserTest, BadListsAreReportedByTheHostWithOneErrorLine) {
    struct Case {
        std::vector<const char*> words;
        const char* error;
    };
    // The texts name a flag by its long form even when the short one was typed, and a flag with
    // too few values gives the same message as one with a wrong value.
    const Case cases[] = {
        {{"-bogus"}, "Invalid flag '-bogus'"},
        {{"-r"}, "Flag '-radius' must be passed a float argument"},
        {{"-r", "wide"}, "Flag '-radius' must be passed a float argument"},
        {{"-on", "maybe"}, "Flag '-enable' must be passed a boolean argument"},
        {{"-p", "1", "2"}, "Flag '-point' must be passed a float argument"},
        {{"a", "b", "c"}, "Too many objects"},
        {{"-q"}, "Invalid flag '-q'"},
        // An int flag takes only the numbers an int holds.
        {{"-i", "1e10"}, "Flag '-item' must be passed a int argument"},
        {{"-i", "-3e9"}, "Flag '-item' must be passed a int argument"},
    };
    for (const Case& c : cases) {
        // Messages pile up in the session, so they are cleared for each case; otherwise the exact
        // comparison would also see the errors of earlier cases.
        mayasim::clearMessages();
        MArgList args;
        for (const char* w : c.words) args.addArg(MString(w));
        MStatus s;
        MArgDatabase db(sampleSyntax(), args, &s);
        EXPECT_EQ(s, MStatus::kInvalidParameter) << c.error;
        EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error), std::vector<std::string>{c.error});
        // A failed parse leaves no flag set, even in the cases where -r was among the words.
        EXPECT_FALSE(db.isFlagSet("-r"));
    }
}

TEST_F(ParserTest, NumbersAnIntCannotHoldAreNoInts) {
    // As a script hands them over: numbers, not words.
    for (const double v : {1e10, -1.7976931348623157e308, 2147483648.0}) {
        mayasim::clearMessages();
        MArgList args;
        args.addArg(MString("-i"));
        args.addArg(v);
        MStatus s;
        MArgDatabase db(sampleSyntax(), args, &s);
        EXPECT_EQ(s, MStatus::kInvalidParameter) << v;
        EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
                  std::vector<std::string>{"Flag '-item' must be passed a int argument"});
        MArgList one;
        one.addArg(v);
        MStatus read;
        // The value returned on failure is 0, which is also a valid argument, so a caller can tell
        // the two apart only by the status.
        EXPECT_EQ(one.asInt(0, &read), 0) << v;
        EXPECT_FALSE(read) << v;
    }
    // The ends of the range are ints.
    MArgList ends;
    ends.addArg(MString("-i"));
    ends.addArg(2147483647.0);
    ends.addArg(MString("-i"));
    ends.addArg(-2147483648.0);
    MStatus s;
    MArgDatabase db(sampleSyntax(), ends, &s);
    ASSERT_TRUE(s);
    MArgList first, second;
    ASSERT_TRUE(db.getFlagArgumentList("-item", 0, first));
    ASSERT_TRUE(db.getFlagArgumentList("-item", 1, second));
    EXPECT_EQ(first.asInt(0), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the literal would take a
    // wider type before the minus sign was applied.
    EXPECT_EQ(second.asInt(0), -2147483647 - 1);
}

// The value starts with a dash like a flag does, so the parser has to see that it is a number
// before it looks for a flag of that name.
TEST_F(ParserTest, NegativeNumbersAreArgumentsNotFlags) {
    MArgList args;
    args.addArg(MString("-r"));
    args.addArg(MString("-1.5"));
    MStatus s;
    MArgParser p(sampleSyntax(), args, &s);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(p.flagArgumentDouble("-r", 0), -1.5);
}

TEST_F(ParserTest, QueryFlagsTakeNoValueUnlessMadeToAndEditIsSeparate) {
    MSyntax s = sampleSyntax();
    s.enableQuery();
    s.enableEdit();
    // By default a queried flag takes no value, as -radius does below. This makes -name take its
    // argument in query mode too; otherwise "x" would be left over as an object beside "ctx".
    s.makeFlagQueryWithFullArgs("-name", false);
    MStatus st;
    MArgParser q(s, argsOf({"-q", "-radius", "-n", "x", "ctx"}), &st);
    ASSERT_TRUE(st);
    EXPECT_TRUE(q.isQuery());
    EXPECT_FALSE(q.isEdit());
    EXPECT_TRUE(q.isFlagSet("-radius"));
    EXPECT_EQ(q.flagArgumentString("-name", 0), MString("x"));
    MStringArray objects;
    q.getObjects(objects);
    ASSERT_EQ(objects.length(), 1u);
    EXPECT_EQ(objects[0], MString("ctx"));
    // Edit mode does not drop values: -r takes 3 here, whereas in the query above the same flag
    // stood alone.
    MArgParser e(s, argsOf({"-e", "-r", "3", "ctx"}), &st);
    ASSERT_TRUE(st);
    EXPECT_TRUE(e.isEdit());
    EXPECT_DOUBLE_EQ(e.flagArgumentDouble("-r", 0), 3.0);
    mayasim::clearMessages();
    MArgParser both(s, argsOf({"-e", "-q", "ctx"}), &st);
    EXPECT_FALSE(st);
}

TEST_F(ParserTest, AddFlagRefusesTakenAndReservedNames) {
    MSyntax s;
    EXPECT_TRUE(s.addFlag("-e", "-effect", MSyntax::kDouble)) << "without edit mode -e is free";
    // A clash on either name is enough to refuse a flag: here the short one is taken, and in the
    // next check the long one.
    EXPECT_EQ(s.addFlag("-e", "-else"), MStatus::kFailure);
    EXPECT_EQ(s.addFlag("-x", "-effect"), MStatus::kFailure);
    MSyntax edit;
    // Enabling edit mode reserves both -e and -edit, so each is tried with an otherwise free
    // partner name.
    edit.enableEdit();
    EXPECT_EQ(edit.addFlag("-e", "-effect"), MStatus::kFailure);
    EXPECT_EQ(edit.addFlag("-ef", "-edit"), MStatus::kFailure);
    EXPECT_EQ(s.addFlag("x", "-noDash"), MStatus::kInvalidParameter);
    EXPECT_EQ(s.addArg(MSyntax::kNoArg), MStatus::kInvalidParameter);
}

TEST_F(ParserTest, CopiesOfASyntaxShareItsFlags) {
    MSyntax original;
    MSyntax copy = original;
    // The flag is added to the copy but parsed with the original, which accepts it because both
    // refer to the same flag data. Code that needs a variant has to build a new syntax.
    copy.addFlag("-w", "-width", MSyntax::kDouble);
    MStatus s;
    MArgParser p(original, argsOf({"-w", "2"}), &s);
    EXPECT_TRUE(s);
}

TEST_F(ParserTest, CommandArgumentsComeBeforeObjectsAndAreTyped) {
    MSyntax s;
    s.addArg(MSyntax::kString);
    s.addArg(MSyntax::kDistance);
    s.setObjectType(MSyntax::kStringObjects, 1, 1);
    MStatus st;
    // Words are handed out in order: the first two fill the declared arguments and the rest become
    // objects. The distance is read as 2 centimeters, the unit in force here.
    MArgParser p(s, argsOf({"path", "2", "obj"}), &st);
    ASSERT_TRUE(st);
    EXPECT_EQ(p.commandArgumentString(0), MString("path"));
    EXPECT_DOUBLE_EQ(p.commandArgumentMDistance(1).asCentimeters(), 2.0);
    // Both words are used up by the arguments, so nothing is left for the one object required.
    MArgParser missing(s, argsOf({"path", "2"}), &st);
    EXPECT_FALSE(st);
    EXPECT_EQ(lastError(), "Not enough objects");
    MArgParser notNumber(s, argsOf({"path", "far", "obj"}), &st);
    EXPECT_FALSE(st);
    // Messages count arguments from 1, while commandArgumentString and its relatives count from 0,
    // so the distance is argument 2 here and index 1 above.
    EXPECT_EQ(lastError(), "Argument 2 must be a linear");
}

}  // namespace

// MArgList has no addArg for a char pointer: a string literal converts to bool, as with the SDK, so text has
// to go in as an MString.
TEST(ArgListTest, AStringLiteralIsAddedAsABoolean) {
    MArgList a;
    // A pointer converts to bool by a built-in conversion, which overload resolution prefers to
    // building an MString through its constructor.
    ASSERT_TRUE(a.addArg("x"));
    ASSERT_TRUE(a.addArg(MString("x")));
    MStatus s;
    EXPECT_TRUE(a.asBool(0, &s));
    EXPECT_TRUE(s);
    EXPECT_NE(std::string(a.asString(0).asChar()), "x")
        << "the literal arrived as a boolean, not as its text";
    EXPECT_EQ(std::string(a.asString(1).asChar()), "x");
}
