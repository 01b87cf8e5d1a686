//Maya ASCII 2022 scene
requires maya "2022";
currentUnit -l cm -a deg -t film;
createNode transform -n "a";
