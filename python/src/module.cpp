// The _veltrane extension module: multi-phase initialisation, the function table and the
// Python-facing wrappers.
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <string>

#include "binding.hpp"
#include "converter/extractor/extractor.hpp"
#include "converter/llm/backend.hpp"
#include "converter/mod/driver.hpp"
#include "converter/options.hpp"
#include "converter/validator/findings.hpp"
#include "runtime/runtime.hpp"

namespace {

using veltrane::py::ArgSpec;
using veltrane::py::guard;
using veltrane::py::PythonError;

// These defaults must match the signatures written in the kFunctions docstrings, because those
// strings are what Python introspection shows.
constexpr std::uint64_t kDefaultMaxChars = 80000;
constexpr std::uint64_t kDefaultMaxTokens = 16384;
constexpr const char* kDefaultBackend = "anthropic";
constexpr const char* kDefaultModel = "claude-haiku-4-5-20251001";

// ---- extract_text(path, max_chars=80000) -------------------------------------------------------

constexpr const char* kExtractTextParams[] = {"path", "max_chars"};
// With count 2 and required 1, path is required and max_chars is optional.
constexpr ArgSpec kExtractTextSpec{"extract_text", kExtractTextParams, 2, 1};

PyObject* extract_text(PyObject* /*self*/, PyObject* args, PyObject* kwargs) {
    return guard([&]() -> PyObject* {
        // Sized to the spec's count, because bind_arguments writes exactly that many slots.
        PyObject* given[2];
        veltrane::py::bind_arguments(kExtractTextSpec, args, kwargs, given);
        const std::string path = veltrane::py::to_text(given[0], "path");
        // An absent max_chars falls back to kDefaultMaxChars.
        const std::uint64_t max_chars = given[1] ? veltrane::py::to_unsigned(given[1], "max_chars",
                                                                             std::numeric_limits<std::uint64_t>::max())
                                                 : kDefaultMaxChars;
        auto& rt = veltrane::runtime::shared_runtime();
        // The extraction runs as a lambda handed to the shared runtime's block_on, and its result
        // comes back to this thread.
        auto text = rt.block_on([&] {
            return veltrane::extractor::extract_document_text(path, static_cast<std::size_t>(max_chars));
        });
        // A failed result becomes a RuntimeError carrying the error's text.
        if (!text) veltrane::py::raise_runtime_error(text.error().to_string());
        return veltrane::py::new_str(*text);
    });
}

// ---- the three conversions ---------------------------------------------------------------------

// The options every conversion takes after its own leading arguments, in positional order.
struct CommonArgs {
    std::string backend = kDefaultBackend;
    // Empty when not given.
    std::string api_key;
    std::string model = kDefaultModel;
    std::optional<std::string> lang;
    std::optional<std::string> country;
    std::uint64_t max_chars = kDefaultMaxChars;
    // Stored as 32-bit; convert_common caps the Python value at the uint32 maximum, so this
    // narrowing loses nothing.
    std::uint32_t max_tokens = static_cast<std::uint32_t>(kDefaultMaxTokens);
    bool correct = false;
};

// None counts as not given for lang and country only.
std::optional<std::string> optional_text(PyObject* obj, const char* name) {
    // nullptr means the argument was not given. None is also accepted here, but it would raise
    // TypeError for the other text options.
    if (obj == nullptr || obj == Py_None) return std::nullopt;
    return veltrane::py::to_text(obj, name);
}

// Converts given[0..7] (backend, api_key, model, lang, country, max_chars, max_tokens, correct).
CommonArgs convert_common(PyObject* const* given) {
    CommonArgs a;
    // Any slot left unset keeps its CommonArgs default.
    if (given[0]) a.backend = veltrane::py::to_text(given[0], "backend");
    if (given[1]) a.api_key = veltrane::py::to_text(given[1], "api_key");
    if (given[2]) a.model = veltrane::py::to_text(given[2], "model");
    a.lang = optional_text(given[3], "lang");
    a.country = optional_text(given[4], "country");
    if (given[5]) a.max_chars = veltrane::py::to_unsigned(given[5], "max_chars", std::numeric_limits<std::uint64_t>::max());
    if (given[6]) {
        a.max_tokens = static_cast<std::uint32_t>(
            veltrane::py::to_unsigned(given[6], "max_tokens", std::numeric_limits<std::uint32_t>::max()));
    }
    if (given[7]) a.correct = veltrane::py::to_bool(given[7], "correct");
    return a;
}

veltrane::converter::ConversionOptions options_of(const CommonArgs& a) {
    // The views borrow from a's strings, which stay alive for the whole call.
    std::optional<std::string_view> lang, country;
    if (a.lang) lang = *a.lang;
    if (a.country) country = *a.country;
    return veltrane::converter::parse_conversion_options(lang, country, a.max_chars, a.correct);
}

// Runs a conversion body on the shared runtime and returns its two texts as a tuple.
template <class Body>
PyObject* run_body(Body&& body) {
    auto& rt = veltrane::runtime::shared_runtime();
    auto result = rt.block_on(std::forward<Body>(body));
    // The error is passed straight to raise_runtime_error, so its type must convert to
    // std::string.
    if (!result) veltrane::py::raise_runtime_error(result.error());
    PyObject* first = veltrane::py::new_str(result->first);
    PyObject* second = nullptr;
    // If the second str cannot be made, the first is released before the exception goes on, so no
    // reference leaks.
    try {
        second = veltrane::py::new_str(result->second);
    } catch (...) {
        Py_DECREF(first);
        throw;
    }
    // PyTuple_Pack takes its own references, so both locals are dropped whether or not packing
    // succeeded.
    PyObject* pair = PyTuple_Pack(2, first, second);
    Py_DECREF(first);
    Py_DECREF(second);
    if (pair == nullptr) throw PythonError{};
    return pair;
}

constexpr const char* kToJsonParams[] = {"path",    "backend",   "api_key",    "model",   "lang",
                                         "country", "max_chars", "max_tokens", "correct", "enrich"};
// Ten parameters with only path required; enrich comes last, outside the common block, and is read
// from given[9].
constexpr ArgSpec kToJsonSpec{"to_json_with_report", kToJsonParams, 10, 1};

PyObject* to_json_with_report(PyObject* /*self*/, PyObject* args, PyObject* kwargs) {
    return guard([&]() -> PyObject* {
        PyObject* given[10];
        veltrane::py::bind_arguments(kToJsonSpec, args, kwargs, given);
        const std::string path = veltrane::py::to_text(given[0], "path");
        const CommonArgs a = convert_common(given + 1);
        // An absent enrich means false; any non-bool value raises TypeError.
        const bool enrich = given[9] ? veltrane::py::to_bool(given[9], "enrich") : false;
        const auto backend = veltrane::llm::backend_from_name(a.backend, a.api_key, a.model, a.max_tokens);
        const auto options = options_of(a);
        return run_body([&] { return veltrane::converter::convert_path_with_report(path, backend, options, enrich); });
    });
}

constexpr const char* kBytesParams[] = {"data",    "filename",  "backend",    "api_key", "model",
                                        "lang",    "country",   "max_chars",  "max_tokens", "correct"};
// Both data and filename are required, so the common block starts at given + 2.
constexpr ArgSpec kBytesSpec{"to_json_bytes_with_report", kBytesParams, 10, 2};

PyObject* to_json_bytes_with_report(PyObject* /*self*/, PyObject* args, PyObject* kwargs) {
    return guard([&]() -> PyObject* {
        PyObject* given[10];
        veltrane::py::bind_arguments(kBytesSpec, args, kwargs, given);
        // PyBytes_Check accepts bytes and its subclasses, so bytearray and memoryview are rejected
        // with a TypeError that names the argument.
        if (!PyBytes_Check(given[0])) {
            PyErr_Format(PyExc_TypeError, "argument 'data': expected bytes, got %s", Py_TYPE(given[0])->tp_name);
            throw PythonError{};
        }
        const std::string filename = veltrane::py::to_text(given[1], "filename");
        const CommonArgs a = convert_common(given + 2);
        const auto backend = veltrane::llm::backend_from_name(a.backend, a.api_key, a.model, a.max_tokens);
        const auto options = options_of(a);
        // The bytes are copied into a std::string after every argument has converted, so the body
        // no longer depends on the Python object. The copy is then moved into the conversion call.
        std::string data(PyBytes_AS_STRING(given[0]), static_cast<std::size_t>(PyBytes_GET_SIZE(given[0])));
        return run_body([&] {
            return veltrane::converter::convert_bytes_with_report(std::move(data), filename, backend, options);
        });
    });
}

constexpr const char* kUrlParams[] = {"url",     "backend",   "api_key",    "model",  "lang",
                                      "country", "max_chars", "max_tokens", "correct"};
// Nine parameters: url plus the eight common options, with no enrich.
constexpr ArgSpec kUrlSpec{"to_json_url_with_report", kUrlParams, 9, 1};

PyObject* to_json_url_with_report(PyObject* /*self*/, PyObject* args, PyObject* kwargs) {
    return guard([&]() -> PyObject* {
        PyObject* given[9];
        veltrane::py::bind_arguments(kUrlSpec, args, kwargs, given);
        const std::string url = veltrane::py::to_text(given[0], "url");
        const CommonArgs a = convert_common(given + 1);
        const auto backend = veltrane::llm::backend_from_name(a.backend, a.api_key, a.model, a.max_tokens);
        const auto options = options_of(a);
        return run_body([&] { return veltrane::converter::convert_url_with_report(url, backend, options); });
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
        // Unlike the conversions, failure here raises ValueError with an "invalid JSON: " prefix.
        auto findings = veltrane::validator::validate_json_text(json_text);
        if (!findings) veltrane::py::raise_value_error("invalid JSON: " + findings.error());
        return veltrane::py::new_str(*findings);
    });
}

// ---- registration ------------------------------------------------------------------------------

// The module's functions, registered in this order; each name is also appended to __all__.
// METH_VARARGS | METH_KEYWORDS | METH_STATIC: a positional tuple and a keyword dictionary.
constexpr int kFunctionFlags = METH_VARARGS | METH_KEYWORDS | METH_STATIC;

// Each handler takes the self, tuple and dictionary arguments; the double cast through
// void(*)(void) stores it as a PyCFunction without function-cast warnings. Each docstring begins
// with a signature line followed by "--", which CPython exposes as __text_signature__.
PyMethodDef kFunctions[] = {
    {"extract_text", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(extract_text)), kFunctionFlags,
     "extract_text(path, max_chars=80000)\n--\n\nExtract raw text from a PDF/DOCX/XLSX/HTML/TXT file."},
    {"to_json_with_report", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(to_json_with_report)),
     kFunctionFlags,
     "to_json_with_report(path, backend=\"anthropic\", api_key=\"\", model=\"claude-haiku-4-5-20251001\", lang=None, "
     "country=None, max_chars=80000, max_tokens=16384, correct=False, enrich=False)\n--\n\n"
     "Convert a file to MHLW standard JSON.\n"
     "Returns (sds_json, report_json) as JSON strings."},
    {"to_json_bytes_with_report",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(to_json_bytes_with_report)), kFunctionFlags,
     "to_json_bytes_with_report(data, filename, backend=\"anthropic\", api_key=\"\", "
     "model=\"claude-haiku-4-5-20251001\", lang=None, country=None, max_chars=80000, max_tokens=16384, "
     "correct=False)\n--\n\n"
     "Convert raw bytes to MHLW standard JSON (for API / in-memory use).\n"
     "Returns (sds_json, report_json)."},
    {"to_json_url_with_report",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(to_json_url_with_report)), kFunctionFlags,
     "to_json_url_with_report(url, backend=\"anthropic\", api_key=\"\", model=\"claude-haiku-4-5-20251001\", "
     "lang=None, country=None, max_chars=80000, max_tokens=16384, correct=False)\n--\n\n"
     "Fetch an SDS from a URL and convert to MHLW standard JSON.\n"
     "Returns (sds_json, report_json)."},
    {"validate_json", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(validate_json)), kFunctionFlags,
     "validate_json(json_text)\n--\n\n"
     "Validate a MHLW standard JSON (as a JSON string or Python dict serialised to string).\n"
     "Returns a JSON array of finding objects: [{\"level\": \"HIGH\", \"rule\": \"...\", \"message\": \"...\"}, ...]"},
};

// For each entry in kFunctions, creates a function bound to the module, appends its __name__ to
// __all__ and then sets it as a module attribute. It stops at the first failure and returns -1
// with an exception set; otherwise it returns 0.
int register_module_functions(PyObject* module) {
    PyObject* module_name = PyModule_GetNameObject(module);
    if (module_name == nullptr) return -1;
    // A missing __all__ is replaced by a new empty list. An existing __all__ that is not a list is
    // kept, and the loop reports it.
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
        // With a NULL class, the created function's self is the module and its __module__ is
        // module_name.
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
        // When __all__ is not a list, no exception is pending and the fixed cause is used. If the
        // append itself failed, the pending exception's text replaces that cause, and the panic
        // exception is set in its place.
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
        // rc carries the outcome out of the loop: 0 after the last function, or -1 when the loop
        // breaks.
        rc = PyObject_SetAttr(module, name, fn);
        Py_DECREF(name);
        Py_DECREF(fn);
        if (rc < 0) break;
    }
    // Both all and module_name are owned references on every path that reaches this point.
    Py_DECREF(all);
    Py_DECREF(module_name);
    return rc;
}

// Wraps registration in guard so any C++ exception becomes a Python one. guard's NULL maps to the
// slot's -1, and the None returned on success is released.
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

// One exec slot, ended by the zero entry, is what makes this multi-phase initialisation.
PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec_trampoline)},
    {0, nullptr},
};

// A state size of 0 means no per-module state, and the null methods table means every function
// comes from the exec slot.
PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT, "_veltrane", "", 0, nullptr, kSlots, nullptr, nullptr, nullptr,
};

}  // namespace

// PyModuleDef_Init returns the definition itself; CPython then creates the module and runs kSlots.
PyMODINIT_FUNC PyInit__veltrane(void) { return PyModuleDef_Init(&kModule); }
