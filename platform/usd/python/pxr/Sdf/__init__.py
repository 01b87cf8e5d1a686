from . import _sdf
from ._sdf import *

del _sdf
