// The node as owner of its groom: edit-batch reports, update requests and the current view that the
// groom relates strands to the screen with.
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <limits>

#include "YGLMavoFur.h"
#include "YGLMavoStrandsVBO.h"
#include "YMavoMsg.h"
#include "YmMavoFurNode.h"

namespace {

constexpr const char* kThisFile = "src/maya/nodes/YmMavoFurNode_owner";

// The camera of the active view; false with an error message when there is no active view (`cached`
// then stays the answer), false and no camera when the view has none.
enum class ViewCamera { kNoView, kNoCamera, kCamera };

// Takes the caller's name for the error message. The camera path may be used only after kCamera.
ViewCamera activeCamera(const char* who, MDagPath& camera) {
    MStatus status;
    M3dView view = M3dView::active3dView(&status);
    if (!status) {
        yMavoMsg << yMavoError << "YmMavoFurNode::" << who << "() : failed to retrieve active M3dView."
                 << std::endl;
        return ViewCamera::kNoView;
    }
    status = view.getCamera(camera);
    if (status == MStatus::kFailure) return ViewCamera::kNoCamera;
    return ViewCamera::kCamera;
}

}  // namespace

// Turns an edit report into dirty marks on the draw buffers. Bit 0x1 is part of every mask below
// and so dirties all of them, while the other bits pick one each: 0x6 marks positions and colours
// and leaves indices, UVs and root extensions alone.
void YmMavoFurNode::ownerActivateUpdate(const YMavoStrand* const* strands, std::size_t count,
                                        unsigned int flags) {
    YGLMavoStrandsVBO& buffers = glFur().strandsVBO();
    // A list is used only if it names fewer strands than the groom has. A null list or a full one
    // marks the whole range.
    if (strands && count < mFur.numStrands())
        buffers.setDirtyStrands(strands, count);
    else
        buffers.setDirtyStrandsRange(0, std::numeric_limits<std::uint64_t>::max());
    if (flags & 0x1) buffers.indexBufferIsDirty();
    if (flags & 0x3) buffers.setDirtyPositions();
    if (flags & 0x5) buffers.setDirtyColours();
    if (flags & 0x9) buffers.setDirtyStrandUVs();
    if (flags & 0x21) buffers.setDirtyRootExtensions();
    glFur().shadowsAreDirty(false);
    if (!mIsComputing) {
        // An edit from outside the update (a command, a tool) makes Maya evaluate the node again.
        MPlug(thisMObject(), ia_internalFurDataHasChanged).setBool(true);
        // Moved positions make the root extensions stale. During an update this is recorded only
        // while tool nodes are being pulled, as the branch below shows.
        if (flags & 0x2) mFur.rootExtensionsDirty() = true;
    } else if (mIsPullingToolNodes && (flags & 0x2)) {
        mFur.rootExtensionsDirty() = true;
    }
}

void YmMavoFurNode::ownerUpdate() {
    // Reading the plug makes Maya run the update if it is dirty; the value itself is not used.
    MPlug(thisMObject(), ca_update).asBool();
}

// Rebuilds the cached matrix from the active view's camera and returns a pointer to the member,
// which the next call overwrites. Callers must expect null when the view has no camera, and the
// last matrix when there is no active view.
const Yhmat3<float>* YmMavoFurNode::projectionMatrix() const {
    // The view records are caches the const queries refresh; the node itself is never const.
    Yhmat3<float>& p = const_cast<Yhmat3<float>&>(mProjectionMatrix);
    MDagPath path;
    switch (activeCamera("projectionMatrix", path)) {
        case ViewCamera::kNoView:
            return &mProjectionMatrix;
        case ViewCamera::kNoCamera:
            return nullptr;
        case ViewCamera::kCamera:
            break;
    }
    MStatus status;
    M3dView view = M3dView::active3dView(&status);
    const double aspect = double(view.portWidth()) / double(view.portHeight());
    MFnCamera camera(path, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    double l = 0.0, r = 0.0, b = 0.0, t = 0.0;
    // Overscan is applied; film squeeze and 2D pan and zoom are not.
    status = camera.getViewingFrustum(aspect, l, r, b, t, true, false, false);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    const float fl = float(l), fr = float(r), fb = float(b), ft = float(t);
    const float n = float(camera.nearClippingPlane(&status));
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    const float f = float(camera.farClippingPlane(&status));
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    const bool ortho = camera.isOrtho(&status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    // Each branch writes only the entries that differ from identity. The orthographic one relies
    // on m[11] staying 0 and m[15] staying 1.
    p.setidentity();
    float* m = p.data();
    if (ortho) {
        // Maps the view box to -1..1. With left -2 and right 6, m[0] is 0.25 and m[12] is -0.5, so
        // x = -2 gives -1 and x = 6 gives 1.
        m[0] = 2.0f / (fr - fl);
        m[5] = 2.0f / (ft - fb);
        m[10] = -(2.0f / (f - n));
        m[12] = -((fr + fl) / (fr - fl));
        m[13] = -((ft + fb) / (ft - fb));
        m[14] = -((n + f) / (f - n));
    } else {
        m[0] = 2.0f * n / (fr - fl);
        m[5] = 2.0f * n / (ft - fb);
        m[8] = (fr + fl) / (fr - fl);
        m[9] = (ft + fb) / (ft - fb);
        m[10] = -((n + f) / (f - n));
        // Makes w equal to -z, so the later division by w shrinks distant points; m[15] must then
        // be 0. With near 1 and far 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 and z = -3
        // gives 3 / 3.
        m[11] = -1.0f;
        m[14] = -(2.0f * f * n / (f - n));
        m[15] = 0.0f;
    }
    return &mProjectionMatrix;
}

const Yhmat3<float>* YmMavoFurNode::modelViewMatrix() const {
    Yhmat3<float>& out = const_cast<Yhmat3<float>&>(mModelViewMatrix);
    MDagPath path;
    switch (activeCamera("modelViewMatrix", path)) {
        case ViewCamera::kNoView:
            return &mModelViewMatrix;
        case ViewCamera::kNoCamera:
            return nullptr;
        case ViewCamera::kCamera:
            break;
    }
    MStatus status;
    MFnCamera camera(path, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    const MPoint e = camera.eyePoint(MSpace::kWorld, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    MVector d = camera.viewDirection(MSpace::kWorld, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    MVector u = camera.upDirection(MSpace::kWorld, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    // A vector of almost no length is left as it is, since it has no direction to normalise.
    if (d * d > 1e-20) d.normalize();
    if (u * u > 1e-20) u.normalize();
    const MVector s = d ^ u;
    // Up is derived again from the side and view directions, so it is perpendicular to both.
    // Looking along (0, 0, -1) with up (0, 1, 0) gives s = (1, 0, 0) and v = (0, 1, 0).
    const MVector v = s ^ d;
    // World to camera, row vectors: translate by -e, then the rows of the camera axes.
    double view[4][4] = {
        {s.x, v.x, -d.x, 0.0}, {s.y, v.y, -d.y, 0.0}, {s.z, v.z, -d.z, 0.0}, {0.0, 0.0, 0.0, 1.0}};
    // With those axes and the eye at (0, 0, 5) the last row becomes (0, 0, -5), which puts the
    // world origin 5 units in front of the camera.
    for (int c = 0; c < 3; ++c) view[3][c] = -(e.x * view[0][c] + e.y * view[1][c] + e.z * view[2][c]);
    const Yhmat3<double>& fm = mFur.surfaceMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            // Surface matrix first, then view, as row vectors require. The sum is kept in double
            // and narrowed at the end, so large world offsets can cancel before they are rounded
            // to float.
            for (int k = 0; k < 4; ++k) sum += fm(r, k) * view[k][c];
            out(r, c) = float(sum);
        }
    return &mModelViewMatrix;
}

const std::uint32_t* YmMavoFurNode::viewport() const {
    std::uint32_t* vp = const_cast<std::uint32_t*>(mViewport.data());
    MStatus status;
    M3dView view = M3dView::active3dView(&status);
    if (!status) {
        yMavoMsg << yMavoError << "YmMavoFurNode::viewport() : failed to retrieve active M3dView."
                 << std::endl;
        return mViewport.data();
    }
    // The locals start from the stored values, so anything the call leaves unwritten keeps its
    // last value.
    unsigned int x = vp[0], y = vp[1], w = vp[2], h = vp[3];
    status = view.viewport(x, y, w, h);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    vp[0] = x;
    vp[1] = y;
    vp[2] = w;
    vp[3] = h;
    return mViewport.data();
}
