from . import _vt
from ._vt import *

del _vt
