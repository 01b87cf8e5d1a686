#pragma once
// The versioned namespace the API classes live in, and their forward declarations. Code that needs a class by
// name only includes this header: a declaration of its own at global scope clashes with the
// using-declarations below, as it does against the 2022 SDK.

#define AUTODESK_NAMESPACE Autodesk
#define MAYA_NAMESPACE Maya
#define OPENMAYA_NAMESPACE_OPEN(API_VERSION) \
    namespace AUTODESK_NAMESPACE {           \
    namespace MAYA_NAMESPACE {               \
    namespace API_VERSION {
#define OPENMAYA_NAMESPACE_CLOSE \
    }                            \
    }                            \
    }
#define OPENMAYA_NAMESPACE_SCHEMA(API_VERSION) AUTODESK_NAMESPACE::MAYA_NAMESPACE::API_VERSION

#define OPENMAYA_MAJOR_NAMESPACE OpenMaya20220000
#define OPENMAYA_MAJOR_NAMESPACE_OPEN OPENMAYA_NAMESPACE_OPEN(OPENMAYA_MAJOR_NAMESPACE)
#define OPENMAYA_MAJOR_NAMESPACE_SCHEMA OPENMAYA_NAMESPACE_SCHEMA(OPENMAYA_MAJOR_NAMESPACE)

OPENMAYA_MAJOR_NAMESPACE_OPEN

class M3dView;
class MAngle;
class MAnimControl;
class MArgDatabase;
class MArgList;
class MArgParser;
class MArrayDataBuilder;
class MArrayDataHandle;
class MBoundingBox;
class MCallbackIdArray;
class MColor;
class MColorArray;
class MCommandResult;
class MCursor;
class MDAGDrawOverrideInfo;
class MDGContext;
class MDGMessage;
class MDGModifier;
class MDagModifier;
class MDagPath;
class MDagPathArray;
class MDataBlock;
class MDataHandle;
class MDistance;
class MDoubleArray;
class MEulerRotation;
class MEvent;
class MFeedbackLine;
class MEvaluationManager;
class MEventMessage;
class MFloatArray;
class MFloatMatrix;
class MFloatPoint;
class MFloatPointArray;
class MFloatVector;
class MFloatVectorArray;
class MFn;
class MFnAttribute;
class MFnBase;
class MFnCamera;
class MFnComponent;
class MFnCompoundAttribute;
class MFnDagNode;
class MFnData;
class MFnDependencyNode;
class MFnDirectionalLight;
class MFnDoubleArrayData;
class MFnDoubleIndexedComponent;
class MFnEnumAttribute;
class MFnFloatArrayData;
class MFnGenericAttribute;
class MFnGeometryData;
class MFnIntArrayData;
class MFnLight;
class MFnMatrixAttribute;
class MFnMatrixData;
class MFnMesh;
class MFnMeshData;
class MFnMessageAttribute;
class MFnNonAmbientLight;
class MFnNonExtendedLight;
class MFnNumericAttribute;
class MFnNumericData;
class MFnNurbsCurve;
class MFnNurbsCurveData;
class MFnNurbsSurface;
class MFnNurbsSurfaceData;
class MFnPlugin;
class MFnPluginData;
class MFnPointArrayData;
class MFnPointLight;
class MFnSingleIndexedComponent;
class MFnSpotLight;
class MFnStringArrayData;
class MFnStringData;
class MFnTransform;
class MFnTypedAttribute;
class MFnUnitAttribute;
class MFnVectorArrayData;
class MGlobal;
class MInt64Array;
class MIntArray;
class MItDag;
class MItDependencyNodes;
class MItMeshPolygon;
class MItSelectionList;
class MManipData;
class MPxManipContainer;
class MPxManipulatorNode;
class MFnManip3D;
class MFnDistanceManip;
class MFnToggleManip;
class MFnCircleSweepManip;
class MFnPointOnSurfaceManip;
class MMatrix;
class MMatrixArray;
class MMeshIsectAccelParams;
class MMessage;
class MModelMessage;
class MNodeMessage;
class MObject;
class MObjectArray;
class MObjectHandle;
class MPlug;
class MPlugArray;
class MPoint;
class MPointArray;
class MProgressWindow;
class MPxCommand;
class MPxContext;
class MPxContextCommand;
class MPxData;
class MPxLocatorNode;
class MPxNode;
class MPxToolCommand;
class MQuaternion;
class MRampAttribute;
class MSceneMessage;
class MSelectionList;
class MSpace;
class MStatus;
class MString;
class MStringArray;
class MSyntax;
class MTime;
class MTimeArray;
class MTransformationMatrix;
class MTypeId;
class MUintArray;
class MUserData;
class MUserEventMessage;
class MVector;
class MVectorArray;

namespace MHWRender {
class MDrawContext;
class MDrawRegistry;
class MFrameContext;
class MPxDrawOverride;
class MRenderer;
class MUIDrawManager;
}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE

using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::M3dView;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MAngle;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MAnimControl;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MArgDatabase;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MArgList;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MArgParser;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MArrayDataBuilder;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MArrayDataHandle;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MBoundingBox;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MCallbackIdArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MColor;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MColorArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MCommandResult;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MCursor;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDAGDrawOverrideInfo;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDagModifier;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDagPath;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDagPathArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDataBlock;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDataHandle;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDGContext;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDGMessage;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDGModifier;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDistance;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MDoubleArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MEulerRotation;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MEvent;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFeedbackLine;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MEvaluationManager;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MEventMessage;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFloatArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFloatMatrix;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFloatPoint;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFloatPointArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFloatVector;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFloatVectorArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFn;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnAttribute;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnBase;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnCamera;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnComponent;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnCompoundAttribute;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnDagNode;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnDependencyNode;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnDirectionalLight;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnDoubleArrayData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnDoubleIndexedComponent;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnEnumAttribute;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnFloatArrayData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnGenericAttribute;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnGeometryData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnIntArrayData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnLight;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnMatrixAttribute;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnMatrixData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnMesh;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnMeshData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnMessageAttribute;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnNonAmbientLight;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnNonExtendedLight;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnNumericAttribute;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnNumericData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnNurbsCurve;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnNurbsCurveData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnNurbsSurface;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnNurbsSurfaceData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnPlugin;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnPluginData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnPointArrayData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnPointLight;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnSingleIndexedComponent;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnSpotLight;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnStringArrayData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnStringData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnTransform;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnTypedAttribute;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnUnitAttribute;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnVectorArrayData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MGlobal;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MInt64Array;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MIntArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MItDag;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MItDependencyNodes;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MItMeshPolygon;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MItSelectionList;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MManipData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPxManipContainer;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPxManipulatorNode;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnManip3D;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnDistanceManip;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnToggleManip;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnCircleSweepManip;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MFnPointOnSurfaceManip;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MMatrix;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MMatrixArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MMeshIsectAccelParams;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MMessage;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MModelMessage;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MNodeMessage;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MObject;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MObjectArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MObjectHandle;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPlug;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPlugArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPoint;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPointArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MProgressWindow;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPxCommand;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPxContext;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPxContextCommand;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPxData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPxLocatorNode;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPxNode;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPxToolCommand;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MQuaternion;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MRampAttribute;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MSceneMessage;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MSelectionList;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MSpace;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MStatus;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MString;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MStringArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MSyntax;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MTime;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MTimeArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MTransformationMatrix;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MTypeId;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MUintArray;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MUserData;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MUserEventMessage;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MVector;
using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MVectorArray;

namespace MHWRender {
using namespace OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MHWRender;
}  // namespace MHWRender
