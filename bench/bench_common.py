"""What the benchmarks print about the machine and the module they measured."""
from __future__ import annotations

import os
import platform
import time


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
