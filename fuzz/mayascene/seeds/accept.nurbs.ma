//Maya ASCII 2022 scene
requires maya "2022";
createNode transform -n "c";
createNode nurbsCurve -n "cShape" -p "c";
	setAttr ".cc" -type "nurbsCurve" 3 1 0 no 3 6 0 0 0 1 1 1 4 0 0 0 1 1 0 2 0 0 3 1 0;
createNode transform -n "s";
createNode nurbsSurface -n "sShape" -p "s";
	setAttr ".cc" -type "nurbsSurface" 1 1 0 0 no 2 0 1 2 0 1 4 0 0 0 0 1 0 1 0 0 1 1 0;
