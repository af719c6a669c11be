import importlib
import sys
import threading


def test_import_creates_module_without_threads():
    before = threading.active_count()
    sys.modules.pop("_veltrane", None)
    mod = importlib.import_module("_veltrane")
    assert mod.__name__ == "_veltrane"
    assert mod.__doc__ == ""
    assert isinstance(mod.__all__, list)
    assert threading.active_count() == before
