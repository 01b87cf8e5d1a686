//Maya ASCII 2022 scene
createNode transform -n "x";
setAttr ".t" -type "double3" 1;
setAttr -s 4 ".ids[0:99999999]" 1;
