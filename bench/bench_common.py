"""What the benchmarks print about the machine and the module they measured."""
from __future__ import annotations

import os
import platform
import time
from typing import Callable


def machine_line() -> str:
    cpu = platform.processor() or "?"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    import _veltrane
    built = time.strftime("%Y-%m-%d %H:%M", time.localtime(os.path.getmtime(_veltrane.__file__)))
    return (f"{time.strftime('%Y-%m-%d')}  nproc={os.cpu_count()}  cpu={cpu}  python={platform.python_version()}\n"
            f"module {_veltrane.__file__} (built {built})")


def measure(fn: Callable[[], object], reps: int, warmup: int = 1) -> tuple[list[float], object]:
    """Wall times of reps calls after warmup calls, and the last result."""
    result = None
    for _ in range(warmup):
        result = fn()
    times = []
    for _ in range(reps):
        t0 = time.perf_counter()
        result = fn()
        times.append(time.perf_counter() - t0)
    return times, result
