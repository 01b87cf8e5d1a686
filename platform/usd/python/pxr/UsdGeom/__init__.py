from . import _usdGeom
from ._usdGeom import *

del _usdGeom
