"""Hotkeys of the Mavo grooming tools."""


def initialize_hotkeys():
    from maya import cmds

    if not cmds.runTimeCommand("MavoCreateFur", exists=True):
        cmds.runTimeCommand("MavoCreateFur", annotation="Create a fur node", category="Mavo",
                            command="createNode ymMavoFurNode", commandLanguage="mel")
