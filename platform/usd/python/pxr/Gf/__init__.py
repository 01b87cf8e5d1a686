from . import _gf
from ._gf import *

del _gf
