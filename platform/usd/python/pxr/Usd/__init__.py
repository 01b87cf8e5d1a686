from . import _usd
from ._usd import *

del _usd
