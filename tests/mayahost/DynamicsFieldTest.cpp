// The dynamics field shapes: their types and function-set types, the field protocol's attributes, and
// the forces of the uniform and gravity fields on the points handed to inputData.
#include <gtest/gtest.h>
#include <maya/MDagModifier.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlug.h>
#include <maya/MVectorArray.h>
#include <mayasim/Session.h>

#include <string>

namespace {

class DynamicsFieldTest : public ::testing::Test {
protected:
    MObject create(const char* type) {
        MDagModifier mod;
        MStatus status;
        const MObject node = mod.createNode(MString(type), MObject::kNullObj, &status);
        EXPECT_TRUE(status) << type;
        EXPECT_TRUE(mod.doIt());
        return node;
    }
    static MPlug plug(const MObject& node, const char* name) {
        return MFnDependencyNode(node).findPlug(MString(name), true);
    }
    // Hands the points to element `b` of inputData and answers the matching element of outputForce.
    static MStatus forces(const MObject& field, unsigned b, const MVectorArray& points, MVectorArray& out) {
        MPlug element = plug(field, "inputData").elementByLogicalIndex(b);
        MFnVectorArrayData fn;
        MObject child = MFnDependencyNode(field).attribute(MString("inputPositions"));
        MPlug positions = element.child(child);
        const MStatus set = positions.setValue(fn.create(points));
        if (!set) return set;
        MObject data;
        const MStatus got = plug(field, "outputForce").elementByLogicalIndex(b).getValue(data);
        if (!got) return got;
        if (data.isNull()) return MStatus::kFailure;
        out = MFnVectorArrayData(data).array();
        return MStatus::kSuccess;
    }
    mayasim::Session session;
};

TEST_F(DynamicsFieldTest, EveryFieldShapeIsATransformOfItsOwnTypeWithTheFieldProtocol) {
    const struct {
        const char* type;
        MFn::Type fn;
        int value;
    } rows[] = {{"airField", MFn::kAir, 257},       {"dragField", MFn::kDrag, 258},
                {"gravityField", MFn::kGravity, 259}, {"newtonField", MFn::kNewton, 260},
                {"radialField", MFn::kRadial, 261},   {"turbulenceField", MFn::kTurbulence, 262},
                {"uniformField", MFn::kUniform, 263}, {"vortexField", MFn::kVortex, 264}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        const MObject field = create(row.type);
        EXPECT_EQ(int(row.fn), row.value);
        EXPECT_EQ(field.apiType(), row.fn);
        EXPECT_TRUE(field.hasFn(MFn::kField));
        EXPECT_TRUE(field.hasFn(MFn::kTransform));
        EXPECT_EQ(MFnDependencyNode(field).typeName(), MString(row.type));
        const struct {
            const char* longName;
            const char* shortName;
        } attributes[] = {{"magnitude", "mag"},       {"attenuation", "att"},     {"maxDistance", "max"},
                          {"useMaxDistance", "umd"},  {"inputData", "ind"},       {"inputPositions", "inp"},
                          {"inputVelocities", "inv"}, {"inputMass", "inm"},       {"deltaTime", "dt"},
                          {"outputForce", "of"}};
        for (const auto& a : attributes) {
            const MObject attribute = MFnDependencyNode(field).attribute(MString(a.longName));
            ASSERT_FALSE(attribute.isNull()) << a.longName;
            EXPECT_EQ(MFnAttribute(attribute).shortName(), MString(a.shortName));
        }
        EXPECT_TRUE(MFnAttribute(MFnDependencyNode(field).attribute(MString("inputData"))).isArray());
        EXPECT_TRUE(MFnAttribute(MFnDependencyNode(field).attribute(MString("outputForce"))).isArray());
        EXPECT_EQ(plug(field, "magnitude").asDouble(), 1.0);
        const bool directed = row.fn == MFn::kUniform || row.fn == MFn::kGravity;
        EXPECT_EQ(MFnDependencyNode(field).hasAttribute(MString("direction")), directed);
    }
    // The abstract base is not made by name.
    MDagModifier mod;
    MStatus status;
    mod.createNode(MString("field"), MObject::kNullObj, &status);
    EXPECT_FALSE(status);
}

TEST_F(DynamicsFieldTest, UniformAndGravityFieldsPushEveryPointWithinTheirMaximumDistance) {
    MVectorArray points;
    for (const MVector& p : {MVector(0, 0, 0), MVector(1, 0, 0), MVector(3, 0, 0), MVector(1, 2.5, 0)}) points.append(p);

    const MObject gravity = create("gravityField");
    MVectorArray out;
    ASSERT_TRUE(forces(gravity, 0, points, out));
    ASSERT_EQ(out.length(), points.length());
    for (unsigned i = 0; i < out.length(); ++i) EXPECT_EQ(out[i], MVector(0, -1, 0)) << i;  // down by default

    const MObject uniform = create("uniformField");
    ASSERT_TRUE(plug(uniform, "magnitude").setValue(2.0));
    ASSERT_TRUE(plug(uniform, "directionX").setValue(0.3));
    ASSERT_TRUE(plug(uniform, "directionY").setValue(0.4));
    ASSERT_TRUE(plug(uniform, "translateX").setValue(1.0));
    ASSERT_TRUE(plug(uniform, "useMaxDistance").setValue(true));
    ASSERT_TRUE(plug(uniform, "maxDistance").setValue(2.0));
    // Element 3 of the protocol, beside nothing else: each element is answered for its own points.
    ASSERT_TRUE(forces(uniform, 3, points, out));
    ASSERT_EQ(out.length(), 4u);
    EXPECT_EQ(out[0], MVector(0.6, 0.8, 0));  // distance 1 from the field at (1, 0, 0)
    EXPECT_EQ(out[1], MVector(0.6, 0.8, 0));  // 0
    EXPECT_EQ(out[2], MVector(0.6, 0.8, 0));  // 2: on the limit
    EXPECT_EQ(out[3], MVector(0, 0, 0));      // 2.5: beyond it
    // Moving the field changes the answer.
    ASSERT_TRUE(plug(uniform, "translateX").setValue(5.0));
    ASSERT_TRUE(forces(uniform, 3, points, out));
    EXPECT_EQ(out[2], MVector(0.6, 0.8, 0));
    EXPECT_EQ(out[0], MVector(0, 0, 0));
    // No positions: no forces.
    ASSERT_TRUE(forces(uniform, 3, MVectorArray(), out));
    EXPECT_EQ(out.length(), 0u);
}

TEST_F(DynamicsFieldTest, FieldsWhoseForceIsNotModelledGiveNone) {
    MVectorArray points;
    points.append(MVector(0, 0, 0));
    MVectorArray out;
    for (const char* type : {"airField", "dragField", "newtonField", "radialField", "turbulenceField", "vortexField"}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(forces(create(type), 0, points, out));
    }
    // An attenuation other than 0 is not modelled either.
    const MObject uniform = create("uniformField");
    ASSERT_TRUE(plug(uniform, "attenuation").setValue(1.0));
    EXPECT_FALSE(forces(uniform, 0, points, out));
}

}  // namespace
