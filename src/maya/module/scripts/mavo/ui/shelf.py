"""The Mavo grooming shelf."""

SHELF_NAME = "MavoGrooming"


def create_mavo_grooming_shelf():
    from maya import cmds, mel

    destroy_mavo_grooming_shelf()
    top = mel.eval("$tmp = $gShelfTopLevel")
    cmds.shelfLayout(SHELF_NAME, parent=top)
    cmds.shelfButton(parent=SHELF_NAME, label="Fur", annotation="Create a fur node",
                     command="createNode ymMavoFurNode", sourceType="mel", imageOverlayLabel="Fur")


def destroy_mavo_grooming_shelf():
    """Removes the shelf; harmless when it is not there, so it may run twice in a row."""
    from maya import cmds

    if cmds.shelfLayout(SHELF_NAME, exists=True):
        cmds.deleteUI(SHELF_NAME, layout=True)
