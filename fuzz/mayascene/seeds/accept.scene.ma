//Maya ASCII 2022 scene
//Name: fur.ma
//Codeset: UTF-8
requires maya "2022";
requires -nodeType "sceneTestNode" -dataType "sceneTestData" "mayaSceneTestPlugin" "1.0";
currentUnit -l cm -a deg -t film;
fileInfo "application" "maya";
fileInfo "product" "Maya 2022";
fileInfo "version" "2022";
createNode transform -n "body";
	setAttr ".t" -type "double3" 1 2.5 -3;
createNode mesh -n "bodyShape" -p "body";
	setAttr ".v" no;
createNode transform -n "holder";
	addAttr -ci true -sn "dens" -ln "density" -at "double" -dv 1;
	addAttr -ci true -sn "nt" -ln "note" -dt "string";
	addAttr -ci true -sn "ids" -ln "ids" -m -at "long";
	addAttr -ci true -sn "wts" -ln "weights" -dt "doubleArray";
	addAttr -ci true -sn "tn" -ln "tint" -at "double3";
	addAttr -ci true -sn "tn0" -ln "tint0" -at "double" -p "tint";
	addAttr -ci true -sn "tn1" -ln "tint1" -at "double" -p "tint";
	addAttr -ci true -sn "tn2" -ln "tint2" -at "double" -p "tint";
	addAttr -ci true -sn "md" -ln "mode" -at "enum" -en "plain=0:curly=1";
	setAttr ".dens" 6.5;
	setAttr -l on ".nt" -type "string" "grooms/a \"quoted\" name.groom";
	setAttr -s 2 ".ids[2:3]" 5 6;
	setAttr ".wts" -type "doubleArray" 3 0.25 0.5 1;
	setAttr ".tn" -type "double3" 0.5 0.25 1;
	setAttr ".md" 1;
select -ne :persp;
	setAttr ".t" -type "double3" 28 21 28;
connectAttr "body.tx" "holder.dens";
// End of fur.ma
