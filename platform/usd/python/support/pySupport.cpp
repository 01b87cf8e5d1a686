// The Python side of Tf: the interpreter lock, reprs, the tie of TfTypes to Python classes, error
// delivery to scripts and the module initialiser of the libraries' extension modules.
#include "pxr/base/tf/pyError.h"
#include "pxr/base/tf/pyLock.h"
#include "pxr/base/tf/pyModule.h"
#include "pxr/base/tf/pyObjWrapper.h"
#include "pxr/base/tf/pyUtils.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/scriptModuleLoader.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/error.h"
#include "pxr/base/tf/errorMark.h"
#include "pxr/base/tf/type.h"

#include "pySupportInternal.h"
#include "scriptModuleImport.h"

#include <boost/python.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

namespace bp = boost::python;

TfPyObjWrapper::TfPyObjWrapper() = default;
TfPyObjWrapper::TfPyObjWrapper(bp::object obj) : _obj(std::move(obj)) {}

TfPyLock::TfPyLock() : _acquired(false) { Acquire(); }
TfPyLock::~TfPyLock() { Release(); }
void TfPyLock::Acquire() {
    if (_acquired || !Py_IsInitialized())
        return;
    _gilState = PyGILState_Ensure();
    _acquired = true;
}
void TfPyLock::Release() {
    if (!_acquired)
        return;
    PyGILState_Release(_gilState);
    _acquired = false;
}

bool TfPyIsInitialized() { return Py_IsInitialized() != 0; }

std::string TfPyObjectRepr(bp::object const &t) {
    TfPyLock lock;
    PyObject *r = PyObject_Repr(t.ptr());
    if (!r) {
        PyErr_Clear();
        return "<repr failed>";
    }
    const char *text = PyUnicode_AsUTF8(r);
    std::string out = text ? text : "";
    Py_DECREF(r);
    return out;
}

namespace {
std::mutex &pythonClassMutex() {
    static std::mutex m;
    return m;
}
std::map<TfType, bp::object> &pythonClasses() {
    static auto *classes = new std::map<TfType, bp::object>;
    return *classes;
}
}  // namespace

void TfType::DefinePythonClass(const TfPyObjWrapper &classObj) const {
    if (IsUnknown()) {
        TF_CODING_ERROR("Cannot define a Python class for the unknown type");
        return;
    }
    std::lock_guard<std::mutex> lock(pythonClassMutex());
    auto &classes = pythonClasses();
    if (classes.count(*this)) {
        TF_CODING_ERROR("TfType '%s' already has a defined Python type; cannot redefine", GetTypeName().c_str());
        return;
    }
    classes[*this] = classObj.Get();
}

bp::object Tf_PyGetPythonClass(TfType const &type) {
    std::lock_guard<std::mutex> lock(pythonClassMutex());
    auto it = pythonClasses().find(type);
    return it == pythonClasses().end() ? bp::object() : it->second;
}

// ---- errors -------------------------------------------------------------------------------------

PyObject *Tf_PyErrorExceptionClass() {
    static PyObject *cls = [] {
        PyObject *c = PyErr_NewException("pxr.Tf.ErrorException", PyExc_RuntimeError, nullptr);
        return c;
    }();
    return cls;
}

bool TfPyConvertTfErrorsToPythonException(TfErrorMark const &m) {
    if (m.IsClean())
        return false;
    TfPyLock lock;
    // One text per error, as USD's exception shows them: where it was posted, then its commentary.
    std::string text;
    bp::list errors;
    for (TfError const &e : m) {
        text += "\n\tError in '" + e.GetSourceFunction() + "': " + e.GetCommentary();
        errors.append(e.GetCommentary());
    }
    m.Clear();
    if (!PyErr_Occurred()) {
        bp::object args = bp::make_tuple(text);
        PyObject *exc = PyObject_CallObject(Tf_PyErrorExceptionClass(), args.ptr());
        if (exc) {
            PyObject_SetAttrString(exc, "errors", errors.ptr());
            PyErr_SetObject(Tf_PyErrorExceptionClass(), exc);
            Py_DECREF(exc);
        }
    }
    return true;
}

// ---- the module initialiser -----------------------------------------------------------------------

namespace {

// A callable standing in for a bound function: it marks the error list, calls the function, and
// raises the Tf errors the call posted. It binds to instances as a method, like the function.
struct ErrorCheckingFunction {
    PyObject_HEAD PyObject *func;
    PyObject *doc;
};

void ecfDealloc(PyObject *self) {
    Py_XDECREF(reinterpret_cast<ErrorCheckingFunction *>(self)->func);
    Py_XDECREF(reinterpret_cast<ErrorCheckingFunction *>(self)->doc);
    Py_TYPE(self)->tp_free(self);
}

PyObject *ecfCall(PyObject *self, PyObject *args, PyObject *kwargs) {
    TfErrorMark mark;
    PyObject *result = PyObject_Call(reinterpret_cast<ErrorCheckingFunction *>(self)->func, args, kwargs);
    if (!result) {
        // The Python exception stands; the Tf errors of the failed call go with it.
        mark.Clear();
        return nullptr;
    }
    if (TfPyConvertTfErrorsToPythonException(mark)) {
        Py_DECREF(result);
        return nullptr;
    }
    return result;
}

PyObject *ecfDescrGet(PyObject *self, PyObject *obj, PyObject *) {
    if (!obj || obj == Py_None) {
        Py_INCREF(self);
        return self;
    }
    return PyMethod_New(self, obj);
}

PyObject *ecfGetAttr(PyObject *self, PyObject *name) {
    auto *w = reinterpret_cast<ErrorCheckingFunction *>(self);
    if (PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, "__doc__") == 0) {
        PyObject *doc = w->doc ? w->doc : Py_None;
        Py_INCREF(doc);
        return doc;
    }
    return PyObject_GetAttr(w->func, name);
}

PyTypeObject *errorCheckingFunctionType() {
    static PyTypeObject *type = [] {
// The type's slots are filled in one by one below; the rest stay zero.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
        static PyTypeObject t = {PyVarObject_HEAD_INIT(nullptr, 0)};
#pragma GCC diagnostic pop
        t.tp_name = "Tf_ErrorCheckingFunction";
        t.tp_basicsize = sizeof(ErrorCheckingFunction);
        t.tp_flags = Py_TPFLAGS_DEFAULT;
        t.tp_dealloc = ecfDealloc;
        t.tp_call = ecfCall;
        t.tp_descr_get = ecfDescrGet;
        t.tp_getattro = ecfGetAttr;
        if (PyType_Ready(&t) < 0)
            return static_cast<PyTypeObject *>(nullptr);
        return &t;
    }();
    return type;
}

bool isBoostFunction(PyObject *obj) {
    return obj && std::string(Py_TYPE(obj)->tp_name) == "Boost.Python.function";
}

PyObject *wrapFunction(PyObject *func) {
    PyTypeObject *type = errorCheckingFunctionType();
    auto *w = PyObject_New(ErrorCheckingFunction, type);
    Py_INCREF(func);
    w->func = func;
    // USD's stand-in function takes the docstring the bound function has while the module is
    // wrapped (Boost.Python's text, signatures off: a line break and the binding's text) and shows
    // it as Boost.Python shows a function's own, a line break ahead: "\n\n<text>".
    w->doc = nullptr;
    PyObject *doc = PyObject_GetAttrString(func, "__doc__");
    if (doc && PyUnicode_Check(doc))
        w->doc = PyUnicode_FromFormat("\n%U", doc);
    Py_XDECREF(doc);
    PyErr_Clear();
    return reinterpret_cast<PyObject *>(w);
}

// Wraps the functions of a namespace (the module, or a class) whose names are not special.
void wrapFunctionsOf(PyObject *owner, PyObject *dict, bool isClass) {
    bp::list keys(bp::handle<>(PyDict_Keys(dict)));
    for (long i = 0, n = bp::len(keys); i < n; ++i) {
        bp::object key = keys[i];
        const std::string name = bp::extract<std::string>(key);
        if (name.size() > 1 && name[0] == '_' && name[1] == '_')
            continue;
        PyObject *value = PyDict_GetItem(dict, key.ptr());
        if (isBoostFunction(value)) {
            PyObject *w = wrapFunction(value);
            PyObject_SetAttr(owner, key.ptr(), w);
            Py_DECREF(w);
        } else if (isClass && value && PyObject_TypeCheck(value, &PyStaticMethod_Type)) {
            PyObject *inner = PyObject_GetAttrString(value, "__func__");
            if (isBoostFunction(inner)) {
                PyObject *w = wrapFunction(inner);
                PyObject *sm = PyStaticMethod_New(w);
                PyObject_SetAttr(owner, key.ptr(), sm);
                Py_DECREF(sm);
                Py_DECREF(w);
            }
            Py_XDECREF(inner);
        } else if (!isClass && value && PyType_Check(value)) {
            PyObject *classDict = reinterpret_cast<PyTypeObject *>(value)->tp_dict;
            PyObject *moduleName = PyObject_GetAttrString(value, "__module__");
            PyObject *ownName = PyObject_GetAttrString(owner, "__name__");
            // Only the classes this module bound, not those it took from others.
            if (moduleName && ownName && PyObject_RichCompareBool(moduleName, ownName, Py_EQ) == 1)
                wrapFunctionsOf(value, classDict, true);
            Py_XDECREF(moduleName);
            Py_XDECREF(ownName);
            PyErr_Clear();
        }
    }
}

}  // namespace

void Tf_PyLoadScriptModule(std::string const &name) {
    TfPyLock pyLock;
    PyObject *mod = PyImport_ImportModule(name.c_str());
    if (!mod) {
        TF_WARN("Import failed for module '%s'!", name.c_str());
        PyErr_Print();
        return;
    }
    Py_DECREF(mod);
}

namespace {
// The script-module loader of libtf imports through this library, which only an interpreter loads.
const bool scriptModuleImportSet = [] {
    Tf_SetScriptModuleImport(&TfPyIsInitialized, &Tf_PyLoadScriptModule);
    return true;
}();
}  // namespace

void Tf_PyInitWrapModule(void (*wrapModule)(), const char *packageModule, const char *packageName,
                         const char *packageTag, const char *packageTag2) {
    (void)packageTag;
    (void)packageTag2;
    // As in USD, where the type system subscribes on first use: the types of the libraries loaded
    // for scripts are defined as those libraries load, before plug-in metadata declares them.
    TfRegistryManager::GetInstance().SubscribeTo<TfType>();
    TfScriptModuleLoader::GetInstance().LoadModulesForLibrary(TfToken(packageName));
    if (PyErr_Occurred())
        return;
    (void)packageModule;
    bp::scope current;
    // As USD does: the module carries the package's name.
    current.attr("__MFB_FULL_PACKAGE_NAME") = packageName;
    // As USD does: docstrings are the ones the bindings give, without generated signatures.
    bp::docstring_options docOptions(true, false, false);
    wrapModule();
    if (PyErr_Occurred())
        return;
    PyObject *dict = PyModule_GetDict(current.ptr());
    if (dict)
        wrapFunctionsOf(current.ptr(), dict, false);
}

PXR_NAMESPACE_CLOSE_SCOPE
