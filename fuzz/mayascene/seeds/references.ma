//Maya ASCII 2022 scene
//Name: references.ma
//Codeset: UTF-8
file -rdi 1 -ns "hero" -rfn "heroRN" -op "v=0;" -typ "mayaAscii" "/nonexistent/asset.ma";
file -r -ns "hero" -dr 1 -rfn "heroRN" -op "v=0;" -typ "mayaAscii" "/nonexistent/asset.ma";
file -r -ns "prop" -lck -rfn "propRN" -typ "mayaAscii" "/nonexistent/prop.ma";
file -r -ns "dev" -rfn "devRN" "/dev/zero";
requires maya "2022";
currentUnit -l cm -a deg -t film;
fileInfo "application" "maya";
createNode reference -n "heroRN";
	setAttr ".ed" -type "dataReferenceEdits" 
		"heroRN"
		"heroRN" 5
		1 "hero:body" "" " -ci true -sn \"note\" -ln \"note\" -dt \"string\""
		4 "hero:driver.tx" "hero:arm.ty" ""
		2 "hero:body" "t" " -type \"double3\" 7 0 0"
		2 "hero:body" "note" " -type \"string\" \"hi\""
		3 "hero:body.tx" "hero:arm.tz" "";
createNode reference -n "propRN";
	setAttr ".ed" -type "dataReferenceEdits" "propRN" "propRN" 1 2 "prop:x" "tx" " 1; file -new";
createNode transform -n "prop";
createNode mesh -n "propShape" -p "prop";
createNode fancyPluginNode -n "mystery" -p "prop";
createNode transform -n "kid" -p "mystery";
connectAttr "hero:arm.tx" "prop.ty";
// End of references.ma
