//Maya ASCII 2022 scene
requires maya "2022";
currentUnit -l cm -a deg -t film;
createNode transform -n "a";
	setAttr ".ro" 1e9;
	setAttr ".ovc" 40000;
	setAttr ".ovc" "nan";
	setAttr ".ro" "inf";
	setAttr ".ovdt" -1e300;
