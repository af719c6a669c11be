// The _veltrane extension module: multi-phase initialisation, the function table and the
// Python-facing wrappers.
#include <cstdint>
#include <limits>
#include <string>

#include "binding.hpp"
#include "converter/extractor/extractor.hpp"
#include "converter/validator/findings.hpp"
#include "runtime/runtime.hpp"

namespace {

using veltrane::py::ArgSpec;
using veltrane::py::guard;
using veltrane::py::PythonError;

constexpr std::uint64_t kDefaultMaxChars = 80000;

// ---- extract_text(path, max_chars=80000) -------------------------------------------------------

constexpr const char* kExtractTextParams[] = {"path", "max_chars"};
constexpr ArgSpec kExtractTextSpec{"extract_text", kExtractTextParams, 2, 1};

PyObject* extract_text(PyObject* /*self*/, PyObject* args, PyObject* kwargs) {
    return guard([&]() -> PyObject* {
        PyObject* given[2];
        veltrane::py::bind_arguments(kExtractTextSpec, args, kwargs, given);
        const std::string path = veltrane::py::to_text(given[0], "path");
        const std::uint64_t max_chars = given[1] ? veltrane::py::to_unsigned(given[1], "max_chars",
                                                                             std::numeric_limits<std::uint64_t>::max())
                                                 : kDefaultMaxChars;
        auto& rt = veltrane::runtime::shared_runtime();
        auto text = rt.block_on([&] {
            return veltrane::extractor::extract_document_text(path, static_cast<std::size_t>(max_chars));
        });
        if (!text) veltrane::py::raise_runtime_error(text.error().to_string());
        return veltrane::py::new_str(*text);
    });
}

// ---- validate_json(json_text) -----------------------------------------------------------------

constexpr const char* kValidateJsonParams[] = {"json_text"};
constexpr ArgSpec kValidateJsonSpec{"validate_json", kValidateJsonParams, 1, 1};

// Reads the document and returns its findings; runs on the calling thread and never touches the
// runtime.
PyObject* validate_json(PyObject* /*self*/, PyObject* args, PyObject* kwargs) {
    return guard([&]() -> PyObject* {
        PyObject* given[1];
        veltrane::py::bind_arguments(kValidateJsonSpec, args, kwargs, given);
        const std::string json_text = veltrane::py::to_text(given[0], "json_text");
        auto findings = veltrane::validator::validate_json_text(json_text);
        if (!findings) veltrane::py::raise_value_error("invalid JSON: " + findings.error());
        return veltrane::py::new_str(*findings);
    });
}

// ---- registration ------------------------------------------------------------------------------

// The module's functions, registered in this order; each name is also appended to __all__.
// METH_VARARGS | METH_KEYWORDS | METH_STATIC: a positional tuple and a keyword dictionary.
constexpr int kFunctionFlags = METH_VARARGS | METH_KEYWORDS | METH_STATIC;

PyMethodDef kFunctions[] = {
    {"extract_text", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(extract_text)), kFunctionFlags,
     "extract_text(path, max_chars=80000)\n--\n\nExtract raw text from a PDF/DOCX/XLSX/HTML/TXT file."},
    {"validate_json", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(validate_json)), kFunctionFlags,
     "validate_json(json_text)\n--\n\n"
     "Validate a MHLW standard JSON (as a JSON string or Python dict serialised to string).\n"
     "Returns a JSON array of finding objects: [{\"level\": \"HIGH\", \"rule\": \"...\", \"message\": \"...\"}, ...]"},
};

int register_module_functions(PyObject* module) {
    PyObject* module_name = PyModule_GetNameObject(module);
    if (module_name == nullptr) return -1;
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (all == nullptr) {
        PyErr_Clear();
        all = PyList_New(0);
        if (all == nullptr || PyObject_SetAttrString(module, "__all__", all) < 0) {
            Py_XDECREF(all);
            Py_DECREF(module_name);
            return -1;
        }
    }
    int rc = 0;
    for (PyMethodDef& def : kFunctions) {
        PyObject* fn = PyCMethod_New(&def, module, module_name, nullptr);
        if (fn == nullptr) {
            rc = -1;
            break;
        }
        PyObject* name = PyObject_GetAttrString(fn, "__name__");
        if (name == nullptr) {
            Py_DECREF(fn);
            rc = -1;
            break;
        }
        if (!PyList_Check(all) || PyList_Append(all, name) < 0) {
            std::string cause = "__all__ is not a list";
            if (PyErr_Occurred()) {
                PyObject *type, *value, *tb;
                PyErr_Fetch(&type, &value, &tb);
                PyObject* s = value ? PyObject_Str(value) : nullptr;
                if (s && PyUnicode_AsUTF8(s)) cause = PyUnicode_AsUTF8(s);
                PyErr_Clear();
                Py_XDECREF(s);
                Py_XDECREF(type);
                Py_XDECREF(value);
                Py_XDECREF(tb);
            }
            if (PyObject* panic = veltrane::py::panic_exception_type()) {
                PyErr_SetString(panic, ("could not append __name__ to __all__: " + cause).c_str());
            }
            Py_DECREF(name);
            Py_DECREF(fn);
            rc = -1;
            break;
        }
        rc = PyObject_SetAttr(module, name, fn);
        Py_DECREF(name);
        Py_DECREF(fn);
        if (rc < 0) break;
    }
    Py_DECREF(all);
    Py_DECREF(module_name);
    return rc;
}

int module_exec_trampoline(PyObject* module) {
    PyObject* r = guard([&]() -> PyObject* {
        if (!PyModule_Check(module)) {
            PyErr_SetString(PyExc_TypeError, "the execution slot needs a module object");
            throw PythonError{};
        }
        if (register_module_functions(module) < 0) throw PythonError{};
        Py_RETURN_NONE;
    });
    if (r == nullptr) return -1;
    Py_DECREF(r);
    return 0;
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec_trampoline)},
    {0, nullptr},
};

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT, "_veltrane", "", 0, nullptr, kSlots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__veltrane(void) { return PyModuleDef_Init(&kModule); }
