// The small binding layer between CPython and the module's functions: argument binding from the
// positional tuple and keyword dictionary, conversion to native values, and the guard that turns
// failures into Python exceptions.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace veltrane::py {

// Thrown when a Python exception has been set and the call must return NULL.
struct PythonError {};

// The parameters of one function: its name, the parameter names in positional order, and how many
// of them (from the front) are required. Every parameter may be given by position or by keyword.
struct ArgSpec {
    const char* function;
    const char* const* names;
    std::size_t count;
    std::size_t required;
};

// Binds the arguments of a call to the parameters; out[i] is a borrowed reference or nullptr when
// parameter i was not given. Raises TypeError for a missing, surplus, unknown or repeated argument.
void bind_arguments(const ArgSpec& spec, PyObject* args, PyObject* kwargs, PyObject** out);

// Conversions; each raises TypeError prefixed with the argument's name for a wrong type.
std::string to_text(PyObject* obj, const char* name);
// An int or any object with __index__, from 0 to max; out of range raises OverflowError.
std::uint64_t to_unsigned(PyObject* obj, const char* name, std::uint64_t max);
bool to_bool(PyObject* obj, const char* name);

// New str from UTF-8 text.
PyObject* new_str(const std::string& text);

// Raises RuntimeError with the text.
[[noreturn]] void raise_runtime_error(const std::string& text);

// Raises ValueError with the text.
[[noreturn]] void raise_value_error(const std::string& text);

// The exception for internal failures: a subclass of BaseException, created on first need.
PyObject* panic_exception_type();

// Runs the body and returns its result; a PythonError returns NULL with the exception set, any
// other C++ exception becomes the panic exception with the failure text.
template <class F>
PyObject* guard(F&& body) noexcept {
    try {
        return body();
    } catch (const PythonError&) {
        return nullptr;
    } catch (const std::exception& e) {
        if (PyObject* type = panic_exception_type()) PyErr_SetString(type, e.what());
        return nullptr;
    } catch (...) {
        if (PyObject* type = panic_exception_type()) PyErr_SetString(type, "unknown internal failure");
        return nullptr;
    }
}

}  // namespace veltrane::py
