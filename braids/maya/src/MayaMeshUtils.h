#pragma once
// Maya polygon meshes as braid scalps: conversion into the braid library's mesh, optionally clipped
// to a painted per-vertex mask, and the mask attribute itself.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

#include "core/Mesh.h"

/// Fills `mesh` from a Maya mesh in world space: plain triangles, or, with mask values, the part of
/// the surface where the values are above 0.5, cut along the half-value line. False, with an empty
/// mesh, when no mesh function set attaches or when the result is beyond the braid mesh's edge-data
/// limits (the artist is told; a scalp the braids cannot walk is never handed on half-built).
bool ConvertFromMayaMesh(orvo::trelix::Mesh& mesh, MObject mayaMesh, const double* values, unsigned long count);

/// The mesh node's paintable `VertexClipMask` (one double per vertex), created when missing.
MStatus GetVertexClipMaskPlug(MPlug& plug, MObject& meshNode);
/// The values of `VertexClipMask`; kFailure, unreported, when it holds no data.
MStatus GetVertexClipMaskValues(MDoubleArray& values, MObject& meshNode);
