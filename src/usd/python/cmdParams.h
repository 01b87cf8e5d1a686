#ifndef MAVOUSD_PYTHON_CMD_PARAMS_H
#define MAVOUSD_PYTHON_CMD_PARAMS_H

// A parameter struct's field as a read-write property: reading hands Python a copy (a list or an
// interval changed in place leaves the field as it was); writing converts and assigns.

#include <boost/python.hpp>

#define MAVOUSD_PY_FIELD(STRUCT, FIELD)                                                           \
    add_property(#FIELD,                                                                          \
                 boost::python::make_getter(&STRUCT::FIELD,                                       \
                                            boost::python::return_value_policy<boost::python::return_by_value>()), \
                 boost::python::make_setter(&STRUCT::FIELD))

#endif
