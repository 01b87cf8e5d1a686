//Maya ASCII 2022 scene
requires maya "2022";
currentUnit -l centimeter -a degree -t film;
createNode transform -n "t";
createNode mesh -n "s" -p "t";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 3 ".uvst[0].uvsp[0:2]" -type "float2" 0 0 1 0 0 1;
	setAttr ".uvst[1].uvsn" -type "string" "other";
	setAttr -s 3 ".uvst[1].uvsp[0:2]" -type "float2" 0.5 0.5 1 0.5 0.5 1;
	setAttr ".cuvs" -type "string" "other";
	setAttr -s 3 ".vt[0:2]" 0 0 0 1 0 0 0 0 1;
	setAttr -s 3 ".ed[0:2]" 0 1 0 1 2 0 2 0 0;
	setAttr ".fc[0]" -type "polyFaces" f 3 0 1 2 mu 0 3 0 1 2 mu 1 3 2 1 0;
	setAttr ".cd" -type "dataPolyComponent" Index_Data Edge 1 0 1.5;
// End of mesh_uvs_creases.ma
