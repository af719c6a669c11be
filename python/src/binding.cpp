/*
 * Implements the argument binding and conversion helpers declared in the header. bind_arguments
 * fills a fixed array of borrowed references from the positional tuple and the keyword dictionary,
 * and the to_* functions then turn those references into native values. Every failure leaves a
 * Python exception set before throwing PythonError, so that guard can return NULL. raise is the
 * one path that builds a message and throws. panic_exception_type creates a single exception type
 * on first need and keeps it in a function-local static.
 */
#include "binding.hpp"

#include <string_view>

namespace veltrane::py {

namespace {

// The whole text becomes the message, a NUL inside it included.
[[noreturn]] void raise(PyObject* type, const std::string& text) {
    // If building the message fails, CPython has already set its own exception (a decode error for
    // text that is not valid UTF-8, for example), and that exception stays in place.
    PyObject* message = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    if (message != nullptr) {
        PyErr_SetObject(type, message);
        Py_DECREF(message);
    }
    // Thrown on both paths, so raise never returns normally; guard turns this into a NULL return.
    throw PythonError{};
}

// tp_name is copied into a std::string so it can be joined into messages with +.
std::string type_name(PyObject* obj) { return Py_TYPE(obj)->tp_name; }

}  // namespace

// Binding runs in three passes: positions fill out[0..npos), keywords fill their named slots, then
// the first spec.required slots are checked. With names {path, max_chars}, count 2 and required 1,
// f("a", max_chars=5) gives out = {"a", 5}, while f(max_chars=5) fails with "missing 1 required
// positional argument: 'path'".
void bind_arguments(const ArgSpec& spec, PyObject* args, PyObject* kwargs, PyObject** out) {
    const std::string fn = std::string(spec.function) + "()";
    // Clearing first lets later steps read nullptr as "not given" and detect a keyword that
    // repeats a position.
    for (std::size_t i = 0; i < spec.count; ++i) out[i] = nullptr;
    // A null args counts as zero positional arguments.
    const Py_ssize_t npos = args ? PyTuple_GET_SIZE(args) : 0;
    // Checked before copying, so out, which holds spec.count slots, is never written past its end.
    if (static_cast<std::size_t>(npos) > spec.count) {
        raise(PyExc_TypeError, fn + " takes at most " + std::to_string(spec.count) + " positional argument" +
                                   (spec.count == 1 ? "" : "s") + " (" + std::to_string(npos) + " given)");
    }
    for (Py_ssize_t i = 0; i < npos; ++i) out[i] = PyTuple_GET_ITEM(args, i);
    if (kwargs != nullptr) {
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t pos = 0;
        // PyDict_Next yields borrowed key and value references, so nothing here needs releasing.
        while (PyDict_Next(kwargs, &pos, &key, &value)) {
            if (!PyUnicode_Check(key)) raise(PyExc_TypeError, fn + " keywords must be strings");
            Py_ssize_t size = 0;
            const char* utf8 = PyUnicode_AsUTF8AndSize(key, &size);
            // A failed encoding has already set a Python exception.
            if (utf8 == nullptr) throw PythonError{};
            // Compared with its length: a name holding a NUL is not the name before the NUL.
            const std::string k(utf8, static_cast<std::size_t>(size));
            // spec.count serves as the not-found marker.
            std::size_t idx = spec.count;
            for (std::size_t i = 0; i < spec.count; ++i) {
                if (std::string_view(spec.names[i]) == k) idx = i;
            }
            if (idx == spec.count) raise(PyExc_TypeError, fn + " got an unexpected keyword argument '" + k + "'");
            // A slot that is already filled, by position or by an earlier keyword, means one
            // parameter was given twice, as in f("a", path="b").
            if (out[idx] != nullptr) raise(PyExc_TypeError, fn + " got multiple values for argument '" + k + "'");
            out[idx] = value;
        }
    }
    std::string missing;
    std::size_t nmissing = 0;
    // Only the leading required parameters are checked; missing names are listed in parameter
    // order and joined by commas.
    for (std::size_t i = 0; i < spec.required; ++i) {
        if (out[i] != nullptr) continue;
        if (nmissing) missing += ", ";
        missing += "'";
        missing += spec.names[i];
        missing += "'";
        ++nmissing;
    }
    if (nmissing) {
        raise(PyExc_TypeError, fn + " missing " + std::to_string(nmissing) + " required positional argument" +
                                   (nmissing == 1 ? "" : "s") + ": " + missing);
    }
}

// Returns the str's UTF-8 bytes with their exact length, so embedded NUL characters are kept.
std::string to_text(PyObject* obj, const char* name) {
    if (!PyUnicode_Check(obj)) {
        raise(PyExc_TypeError, std::string("argument '") + name + "': expected str, got " + type_name(obj));
    }
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &size);
    if (utf8 == nullptr) throw PythonError{};  // a str that cannot be encoded (lone surrogates)
    return std::string(utf8, static_cast<std::size_t>(size));
}

std::uint64_t to_unsigned(PyObject* obj, const char* name, std::uint64_t max) {
    // PyNumber_Index accepts int and objects with __index__ but rejects float and str. Its
    // TypeError is replaced by one that names the argument, and any other error passes through
    // unchanged.
    PyObject* index = PyNumber_Index(obj);
    if (index == nullptr) {
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            raise(PyExc_TypeError,
                  std::string("argument '") + name + "': '" + type_name(obj) + "' object cannot be interpreted as an integer");
        }
        throw PythonError{};
    }
    // A negative value makes this call raise OverflowError.
    unsigned long long v = PyLong_AsUnsignedLongLong(index);
    Py_DECREF(index);
    // The all-ones value is also a valid result, so only PyErr_Occurred tells a failure apart from
    // it.
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonError{};
    // max_tokens, for example, passes the uint32 maximum as max, so 4294967296 is rejected here
    // even though it fits in 64 bits.
    if (v > max) raise(PyExc_OverflowError, "out of range integral type conversion attempted");
    return v;
}

bool to_bool(PyObject* obj, const char* name) {
    // Only True and False pass; ints such as 1 or 0 raise TypeError.
    if (!PyBool_Check(obj)) {
        raise(PyExc_TypeError, std::string("argument '") + name + "': expected bool, got " + type_name(obj));
    }
    return obj == Py_True;
}

PyObject* new_str(const std::string& text) {
    // Malformed UTF-8 bytes become replacement characters instead of failing, so bad native text
    // does not fail the call.
    PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (s == nullptr) throw PythonError{};
    return s;
}

void raise_runtime_error(const std::string& text) { raise(PyExc_RuntimeError, text); }

void raise_value_error(const std::string& text) { raise(PyExc_ValueError, text); }

PyObject* panic_exception_type() {
    // Created once and kept for the life of the process; calls hold the interpreter lock, so the
    // first creation cannot race.
    static PyObject* type = nullptr;
    if (type == nullptr) {
        // If creation fails, NULL is returned and the next call tries again; callers check for
        // NULL before setting the exception.
        type = PyErr_NewExceptionWithDoc("_veltrane.PanicException",
                                         "An internal failure of the _veltrane module.", PyExc_BaseException, nullptr);
    }
    return type;
}

}  // namespace veltrane::py
