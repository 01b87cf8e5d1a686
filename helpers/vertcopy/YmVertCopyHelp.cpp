#include "vertcopy/YmVertCopyOptions.h"

namespace ymVertCopy {

// What -help returns, byte for byte: it starts with a line break and every line ends in one.
const char* const kVertCopyHelpText = R"YVCHELP(
Version ymMavo 1.0.0-beta.1 Usage:
  ymVertCopy -help

  ymVertCopy -bind [-maxdist m]
   [-addsourcemap] [-sourcemat t | -sourcelocal]
   [-adddrivenmap] [-drivenmat t | -drivenlocal]
   [-byuv [-sourceuvset suv] [-drivenuvset duv]]
   [-match] [-relative r] [-allowtemplated]
   [source... driven]

  ymVertCopy -addsourcemap [-allowtemplated] [source...]
  ymVertCopy -adddrivenmap [-allowtemplated] [driven]
  ymVertCopy -relative r [-allowtemplated] [source...]

  ymVertCopy -rebind [-maxdist m] [-allowtemplated]
   [-all | vertcopy...]

  ymVertCopy -getpairs [-allowtemplated] [source driven]
  ymVertCopy -numundriven [-allowtemplated] [driven]

  ymVertCopy -select [-allowtemplated] [-all | vertcopy...]
  ymVertCopy -nodestate s [-allowtemplated] [-all | vertcopy...]

Specifics:
  -help             Give help.

  -bind/-b          Determine the correspondence between the vertices
                     of the selected/specified source geometry shapes
                     and the vertices of the selected/specified driven
                     geometry shape, and create (or reuse) a ymVertCopy
                     node to copy the appropriate vertices from the
                     source geometry shapes to the driven geometry
                     shape.  A copy of the original driven geometry
                     shape is kept as history.
  -maxdist/-mxd m   Specify the maximum distance (in current linear
                     units) allowed for determining coincidence between
                     the vertices in the source geometry shapes and the
                     vertices in the driven geometry shape.

  -sourcemat/-sm t  Use the specified transform t as if it were the
                     parent of the selected/specified source geometry
                     shapes.
  -sourcelocal/-sl  Use the selected/specified source geometry shapes
                     in the local space of each shape.

  -drivenmat/-dm t  Use the specified transform t as if it were the
                     parent of the selected/specified driven geometry
                     shape.
  -drivenlocal/-dl  Use the selected/specified driven geometry shape
                     in its local space.

  -addsourcemap/    Add extra control attributes (ymVertCopySrc0,
   -asm              ymVertCopySrc1, and ymVertCopySrc) to the
                     selected/specified source geometry shapes for
                     controlling the weights of the source vertices.
  -adddrivenmap/    Add extra control attributes (ymVertCopyDrv0,
   -adm              ymVertCopyDrv1, and ymVertCopyDrv) to the
                     selected/specified driven geometry shape for
                     controlling the weights that source vertices
                     have in affecting the driven vertices.

  -byuv/-uv         Specify that the vertex correspondence should be
                     determined by using UV coordinates rather than
                     by using vertex positions.
  -sourceuvset/     Specify the name of the UV set to examine on the
   -suv suv          source geometry shapes when binding with -byuv.
  -drivenuvset/     Specify the name of the UV set to examine on the
   -duv duv          driven geometry shape when binding with -byuv.

  -match/-m         Specify that the source and driven geometry have
                     matching vertex ordering so that the vertex
                     correspondence should be by vertex index rather
                     the initial spatial location.

  -relative/-r r    Specify the degree to which the modifications
                     presented by the source geometry should be
                     interpreted as having been relative to the
                     original driven geometry (in history).  A
                     value of 0 means that the modifications are
                     taken as having been relative to any changes
                     made by any previous source geometry on the
                     same ymVertCopy node.  A value of 1 means that
                     the modifications are taken as having been
                     relative to the original driven geometry.
                     Values between 0 and 1 interpolate between
                     these two interpretations.  (The specified
                     value is recorded in extra control attributes,
                     named ymVertCopyRel, added to each source
                     geometry shape.)

  -allowtemplated/  When interpreting the selected or specified
   -at               nodes (source, driven, vertcopy), allow the
                     consideration of templated shapes.

  source...         Are the optional names of the nurbs surfaces, nurbs
                     curves, polygonal meshes, and/or plug-in shapes
                     (that output nurbs surfaces, nurbs curves, or
                     polygonal meshes) to be used as the source
                     geometry for vertex copying.  (Vertex components
                     are also recognized.)  If specified, the current
                     selection is ignored, and the driven geometry must
                     also be specified.
  driven            Is the optional name of the nurbs surface, nurbs
                     curve, or polygonal mesh to be used as the driven
                     geometry for vertex copying.  (Vertex components
                     are also recognized.)  If specified, the current
                     selection is ignored, and the source... geometry
                     must also be specified.

  -all              Use all of the existing ymVertCopy nodes and ignore
                     the current selection.
  vertcopy...       Are the optional names of existing ymVertCopy nodes
                     (or the names of the geometry associated with
                     ymVertCopy nodes).  If specified, the current
                     selection is ignored.  If no ymVertCopy nodes are
                     selected or specified, all existing ymVertCopy
                     nodes are used.

  -rebind/-rb       Redetermine the correspondence between the vertices
                     of the source geometry and the vertices of the
                     driven geometry related to the selected/specified
                     ymVertCopy nodes.

  -getpairs/-gp     Get an array of integers that has pairs of vertex
                     indices to identify how the selected/specified
                     source and driven geometry are bound together
                     in the existing ymVertCopy node that drives that
                     driven geometry.
  source            Is the optional name of the source geometry for
                     which correspondence information is wanted.
                     If specified, the current selection is ignored,
                     and the driven geometry must also be specified.
  driven            Is the optional name of the driven geometry for
                     which correspondence information is wanted.
                     If specified, the current selection is ignored,
                     and the source geometry must also be specified.

  -numundriven/     Get the number of vertices on the selected or
   -nud              specified driven geometry shape that are not bound
                     to any vertex of source geometry according to the
                     existing ymVertCopy node that drives that
                     driven geometry.
  driven            Is the optional name of the driven geometry for
                     the -numundriven option.  If specified, the
                     current selection is ignored.

  -select/-sel      Select the selected/specified ymVertCopy nodes.
  -nodestate/-nds   Set the .nodeState attribute of the selected/
   s                 specified ymVertCopy nodes to the specified value,
                     which can be 0, Normal, 1, HasNoEffect, 2, or
                     Blocking.

This command builds and manipulates the ymVertCopy node for copying
 vertices from source nurbs surfaces, nurbs curves, polygonal meshes,
 and/or plug-in shapes (that output nurbs surfaces, nurbs curves, or
 polygonal meshes) to a driven nurbs surface, nurbs curve, or polygonal
 mesh.
The -bind option determines the correspondence between the vertices
 of the selected/specified source geometry shapes and the vertices of
 the selected/specified driven geometry shape.  If that driven geometry
 shape is already directly driven by a ymVertCopy node, the ymVertCopy
 command will expand that ymVertCopy node as necessary.  Otherwise,
 the ymVertCopy command creates a ymVertCopy node and a history copy
 of the driven geometry shape, and connects the nodes together.
 The ymVertCopy command will also add extra control attributes on
 source (ymVertCopySrc0 and ymVertCopySrc1) and driven (ymVertCopyDrv0
 and ymVertCopyDrv1) geometry (if necessary) and connect them to the
 appropriate ymVertCopy node.
The source and driven geometry shapes can be specified by name with
 the ymVertCopy command, or they can be identified by selection.  If
 they are specified by name, the current selection is ignored.  Note
 that the last selected/specified shape is the driven geometry shape,
 while the other selected/specified shapes are the source geometry
 shapes.  The ymVertCopy command also recognizes and supports vertex
 components.  If vertex components are selected/specified, then
 vertex correspondence will be restricted to only consider those
 vertices.  The ymVertCopy plug-in currently supports nurbs surfaces,
 nurbs curves, polygonal meshes, and plug-in shapes (that output
 nurbs surfaces, nurbs curves, or polygonal meshes) and these geometry
 types can be freely mixed.  Thus, for example, vertices from a nurbs
 surface can drive vertices on a polygonal mesh.  (Note, however, that
 plug-in shapes can only be used as source geometry and not as driven
 geometry.)
By default, the ymVertCopy command determines correspondence by
 comparing vertex locations.  If the location of a vertex of the
 source geometry is within a small distance from a vertex of the
 driven geometry, the vertices are considered to be coincident and
 the correspondence is recorded.  If there is no vertex of the driven
 geometry that is close enough, then that source vertex will not affect
 the driven geometry.  Note that any single source vertex will affect
 no more than one driven vertex.  Also note that driven geometry can
 have vertices that are not driven by any source vertices; such driven
 vertices are copied from the history.

By default, the small tolerance distance used when determining
 coincidence is chosen automatically.  If necessary or desired, use
 the -maxdist option to specify this maximum distance for coincidence.

Optionally, the ymVertCopy command will determine correspondence by
 comparing UV coordinates when the -byuv option is specified.  Use
 the -sourceuvset and -drivenuvset options to specify the names of
 the UV sets on the source and driven geometry to examine instead of
 the current UV set.  Note:  ymVertCopy version ymMavo 1.0.0-beta.1 only supports
 UV matching for polygonal meshes (or plug-in shapes that output
 polygonal meshes); a form of UV matching for nurbs surfaces and
 nurbs curves could be added later if desired.

Alternatively, the -match option specifies that the source and
 driven geometry have matching vertex ordering so that the vertex
 correspondence should be by vertex index rather than initial
 spatial location.

By default, ymVertCopy does its vertex calculations in world space.
 Use the -sourcemat option to specify an alternate transform node
 to use as if it were the parent of the selected/specified source
 geometry shape nodes.  Use the -sourcelocal option to use the
 selected/specified source geometry shape nodes in the local space
 each shape.  Use the -drivenmat option to specify an alternate
 transform node to use as if it were the parent of the selected/
 specified driven geometry shape node (in relation to the selected/
 specified source geometry shapes).  Use the -drivenlocal option to
 use the selected/specified driven geometry shape node in its local
 space (in relation to the selected/specified source geometry shapes).

Use the -addsourcemap option to add extra control attributes
 (ymVertCopySrc0, ymVertCopySrc1, and ymVertCopySrc) to the
 selected/specified source geometry shapes for controlling the
 weights of the source vertices.  Use the -adddrivenmap option
 to add extra control attributes (ymVertCopyDrv0, ymVertCopyDrv1,
 and ymVertCopyDrv) to the selected/specified driven geometry
 shape for controlling the weights that source vertices have
 in affecting the driven vertices.  (Note that ymVertCopySrc0,
 ymVertCopySrc1, ymVertCopyDrv0, and ymVertCopyDrv1 are added
 when using the -bind option if necessary).  When any of these
 attributes are added, they are also connected to any related
 ymVertCopy nodes.  Note that the source control attributes on
 a given source geometry shape will be used by multiple ymVertCopy
 nodes if that shape is used by multiple ymVertCopy nodes.
The ymVertCopySrc and ymVertCopyDrv attributes are doubleArray
 attributes that are paintable with Artisan.  By default, these
 maps will be set to all ones.  When a ymVertCopySrc map is used,
 its values are transformed so that a value of 0 is interpreted as
 ymVertCopySrc0, a value of 1 is interpreted as ymVertCopySrc1,
 and other values are linearly interpolated.  Likewise, when a
 ymVertCopyDrv map is used, its values are transformed so that a
 value of 0 is interpreted as ymVertCopyDrv0, a value of 1 is
 interpreted as ymVertCopyDrv1, and other values are linearly
 interpolated.  If a weight map is not present (or does not have
 enough elements), the missing map values are assumed to be 1.
By default, ymVertCopySrc0 and ymVertCopyDrv0 are set to 0, while
 ymVertCopySrc1 and ymVertCopyDrv1 are set to 1.  Since these
 attributes are keyable, they provide a convenient way for scaling
 the affect of the corresponding weight map.  For instance, by
 setting both ymVertCopySrc0 and ymVertCopySrc1 to 0, the
 corresponding source geometry will have no effect.  By setting
 both ymVertCopySrc0 and ymVertCopySrc1 to 1, the corresponding
 source geometry will have the standard effect as if there were
 no ymVertCopySrc map.  By setting ymVertCopySrc0 to 1 and setting
 ymVertCopySrc1 to 0, the effect of the ymVertCopySrc map will be
 reversed.
If a ymVertCopy node has multiple source geometry shapes, the effect
 of each source geometry shape is applied in order (by default).  Thus,
 if the first source geometry shape affects a driven vertex with a
 weight of 0.25, that vertex will move to be 25% of the way between
 where it was in the driven geometry's history and where the
 corresponding source vertex is.  If the second source geometry
 shape also affects that same driven vertex with a weight of 0.4,
 that vertex will move to be 40% of the way between where the
 first source geometry shape moved it and where the corresponding
 second source geometry shape source vertex is.
If the ymVertCopyRel attribute on a source geometry shape is set to
 1 (as when using "-relative 1" with the -bind option), then the
 modifications for each vertex are taken as having been relative to
 the original driven geometry (in history).  In contrast to the
 example given in the previous paragraph, if the second source
 geometry shape affects that same driven vertex with a weight of 0.4,
 but with ymVertCopyRel set to 1, that vertex will move an additional
 distance corresponding to being 40% along the vector between where
 the vertex was in the driven geometry's history and where the second
 source geometry shape source vector is.  (Values for ymVertCopyRel
 between 0 and 1 interpolate between the original behaviour and the
 relative behaviour.)  With ymVertCopyRel set to 1, the weight
 controls will behave like the weight controls for a blendShape.
The driven vertex weights are applied after determining the effects
 of the source geometry vertices.  If the driven weight for a vertex
 is 0, then that vertex will remain in the same place it was in the
 driven geometry's history.  If the driven weight for a vertex is
 1, then that vertex will be placed according to the corresponding
 source geometry.  For other driven weight values, the driven vertex
 location is linearly interpolated.

Use the -rebind option to redetermine the correspondence between the
 vertices of the source geometry and the vertices of the driven
 geometry related to the selected/specified ymVertCopy nodes.

Use the -getpairs option to get an array of integers that has pairs
 of vertex indices to identify how the selected/specified source and
 driven geometry are bound together in the existing ymVertCopy node
 that drives that driven geometry.  The integer array that is returned
 will have an even number of elements.  The values at even index
 elements (0, 2, 4, ...) will give vertex indices of the source
 geometry, while the values at the next higher odd index elements
 (1, 3, 5, ...) will give corresponding vertex indices of the driven
 geometry.  (Do not depend on any particular order for these vertex
 indices.)  To get this information, the ymVertCopy command will look
 for a ymVertCopy node that directly drives the selected or specified
 driven geometry shape.  It will then look to see if the selected
 or specified source geometry shape is directly connected into this
 same ymVertCopy node.  If it does not succeed in finding this
 information, it will generate an error.  If it does find this
 information, it will look at the appropriate correspondence data
 stored on the ymVertCopy node and report it as described above.
 Note that if there are no correspondences, ymVertCopy will return
 an empty array.

Use the -numundriven option to get the number of vertices on the
 selected or specified driven geometry that are not bound to any
 vertex of source geometry according to the existing ymVertCopy
 node that drives that driven geometry.  If all of the vertices
 of the driven geometry are bound, this option returns 0.  To get
 this information, the ymVertCopy command will look for a
 ymVertCopy node that directly drives the selected or specified
 driven geometry shape.  If it does not succeed in finding the
 ymVertCopy node, it will generate an error.  If it does find the
 ymVertCopy node, it will look at the appropriate correspondence
 data stored on the ymVertCopy node and determine the number of
 vertices on the driven geometry that are not bound.

Use the -select option to select the ymVertCopy nodes that are related
 to the selected/specified source and/or driven geometry shapes.
Use the -nodestate option as a convenience for setting the .nodeState
 attribute to a specified value for all of the ymVertCopy nodes that
 are related to the selected/specified source and/or driven nodes.
 The value can be specified either numerically (0, 1, or 2) or by the
 name of the desired state (Normal, HasNoEffect, or Blocking).  When
 .nodeState is Normal, normal vertex copy operations proceed in the
 usual manor.  When .nodeState is HasNoEffect, the driven geometry
 shape from the history before the ymVertCopy node is passed through
 without modification.  When .nodeState is Blocking, no driven geometry
 shape is passed downstream.

By default, when interpreting the selected or specified nodes (source,
 driven, vertcopy), shapes are ignored if they are templated.  Use the
 -allowtemplated option to allow for templated shapes to be considered
 as well.  (This is an option in order to preserve the behaviour of
 existing scripts which may rely on the fact the templated shapes are
 ignored by default.)

To remove a ymVertCopy node, use the ymVertCopyRemove MEL script.  If
 the corresponding driven shape has no history before that ymVertCopy
 node, and if you wish to undo the effects of the ymVertCopy node, use
 "ymVertCopy -nodestate hasnoeffect;" before using ymVertCopyRemove.
)YVCHELP";

}  // namespace ymVertCopy
