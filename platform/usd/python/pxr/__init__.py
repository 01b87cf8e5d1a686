# The stand-in of USD's Python package: one package per library over its extension module.
