from . import _tf
from ._tf import *

del _tf
