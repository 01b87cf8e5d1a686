//Maya ASCII 2022 scene
requires maya "2022";
createNode transform -n "plane";
createNode mesh -n "planeShape" -p "plane";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 6 ".uvst[0].uvsp[0:5]" -type "float2" 0 0 0.5 0 1 0 0 1 0.5 1 1 1;
	setAttr ".clst[0].clsn" -type "string" "colorSet1";
	setAttr -s 3 ".clst[0].clsp[0:2]" 1 0 0 1 0 1 0 1 0 0 1 0.5;
	setAttr -s 6 ".vt[0:5]" 0 0 0 1 0 0 2 0 0 0 0 1 1 0 1 2 0 1;
	setAttr -s 7 ".ed[0:6]" 1 4 1 0 1 0 4 3 0 3 0 0 1 2 0 2 5 0 5 4 0;
	setAttr -s 2 ".fc[0:1]" -type "polyFaces" f 4 1 0 2 3 mu 0 4 0 1 4 3 mc 0 4 0 1 2 0 f 4 4 5 6 -1 mc 0 4 2 1 0 -1;
