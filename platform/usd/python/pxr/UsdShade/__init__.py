from . import _usdShade
from ._usdShade import *

del _usdShade
