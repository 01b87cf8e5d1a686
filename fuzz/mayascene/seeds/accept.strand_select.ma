//Maya ASCII 2022 scene
requires maya "2022";
requires "ymMavo" "1.0";
currentUnit -l cm -a deg -t film;
createNode transform -n "fur";
createNode ymMavoFurNode -n "furShape" -p "fur";
createNode transform -n "ymMavoStrandSelectNode1" -p "fur";
createNode ymMavoStrandSelectNode -n "ymMavoStrandSelectNodeShape1" -p "ymMavoStrandSelectNode1";
	setAttr -k off ".v";
	setAttr ".ss" -type "Int32Array" 4 1 2 3 40 ;
	setAttr ".asl" yes;
createNode ymMavoSelectionManip -n "ymMavoSelectionManip1";
connectAttr "ymMavoStrandSelectNodeShape1.upd" "furShape.fns[0]";
// End of scene
