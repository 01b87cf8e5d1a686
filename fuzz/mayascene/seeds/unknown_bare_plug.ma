//Maya ASCII 2022 scene
requires maya "2022";
createNode someonesNode -n "c";
	setAttr "c";
	setAttr ".x" 1;
connectAttr "c" "c.y";
