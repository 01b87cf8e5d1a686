//Maya ASCII 2022 scene
//Name: wire.ma
//Codeset: UTF-8
requires maya "2022";
requires -nodeType "ymMavoFurNode" -nodeType "ymMavoWirePinNode" -nodeType "ymMavoWirePinFullNode" -nodeType "ymMavoWireDeformerNode" "ymMavo" "1.0";
currentUnit -l cm -a deg -t film;
createNode transform -n "fur";
createNode ymMavoFurNode -n "furShape" -p "fur";
createNode transform -n "ymMavoWireDeformerNode1";
createNode ymMavoWireDeformerNode -n "wireDeformerShape" -p "ymMavoWireDeformerNode1";
	setAttr ".wbd" -type "doubleArray" 16 1 1 3 1 2.5 3 0 0 0 0 1 0 0 2 0 0 ;
createNode transform -n "wireDeformerShapeWire" -p "ymMavoWireDeformerNode1";
createNode nurbsCurve -n "wireDeformerShapeWireShape" -p "wireDeformerShapeWire";
	setAttr ".cc" -type "nurbsCurve" 1 2 0 no 3 3 0 1 2 3 0 0 0 0 1 0 0 2 0 ;
createNode transform -n "wireDeformerShapeWire_reference" -p "wireDeformerShapeWire";
	setAttr ".v" no;
createNode nurbsCurve -n "wireDeformerShapeWire_referenceShape" -p "wireDeformerShapeWire_reference";
	setAttr ".cc" -type "nurbsCurve" 1 2 0 no 3 3 0 1 2 3 0 0 0 0 1 0 0 2 0 ;
createNode transform -n "ymMavoWirePinNode1";
createNode ymMavoWirePinNode -n "wirePinShape" -p "ymMavoWirePinNode1";
	setAttr ".stv" -type "Int32Array" 2 0 4 ;
	setAttr ".wbd" -type "doubleArray" 2 1 0 ;
createNode transform -n "ymMavoWirePinFullNode1";
createNode ymMavoWirePinFullNode -n "fullShape" -p "ymMavoWirePinFullNode1";
	setAttr ".ifs" -type "Int32Array" 1 2 ;
connectAttr "wireDeformerShapeWireShape.ws" "wireDeformerShape.iwc";
connectAttr "wireDeformerShapeWire_referenceShape.l" "wireDeformerShape.rwc";
connectAttr "wireDeformerShape.wcd" "furShape.fc[0]";
connectAttr "wirePinShape.fc" "furShape.fc[1]";
connectAttr "fullShape.fc" "furShape.fc[2]";
