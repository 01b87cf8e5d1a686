//Maya ASCII 2022 scene
requires maya "2022";
currentUnit -l cm -a deg -t film;
createNode transform -n "a";
	setAttr -k off ".v";
	setAttr -l on -k off ".tx";
	setAttr -cb on ".sx";
	setAttr ".t" -type "double3" 1 2 3;
	setAttr -l on ".r";
createNode mesh -n "aShape" -p "a";
	setAttr -k off ".v";
