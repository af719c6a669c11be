// The _veltrane extension module: multi-phase initialisation.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {

int veltrane_exec(PyObject* module) {
    PyObject* all = PyList_New(0);
    if (all == nullptr) return -1;
    if (PyModule_AddObject(module, "__all__", all) < 0) {
        Py_DECREF(all);
        return -1;
    }
    return 0;
}

PyModuleDef_Slot veltrane_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(veltrane_exec)},
    {0, nullptr},
};

PyModuleDef veltrane_module = {
    PyModuleDef_HEAD_INIT, "_veltrane", "", 0, nullptr, veltrane_slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__veltrane(void) { return PyModuleDef_Init(&veltrane_module); }
