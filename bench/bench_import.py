#!/usr/bin/env python3
"""Cost of `import _veltrane` in a fresh interpreter, and that the import starts no thread.

    python3 bench/bench_import.py [--runs N]

Import time: wall time of `python3 -c "import _veltrane"` less that of `python3 -c pass`, runs
interleaved, median of the differences (target < 20 ms); beside it, the module's own figure from
`-X importtime`. Threads: threading.active_count() and the entries of /proc/self/task before and
after the import (target: no new thread), and, for reference, after a first extract_text call.

A missed target is reported, not an error: the exit status is non-zero only when the import or
a child interpreter fails.
"""

from __future__ import annotations

import argparse
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_common import machine_line  # noqa: E402

THREADS_CHILD = r"""
import json, os, sys, threading
def tasks():
    return len(os.listdir("/proc/self/task"))
out = {"before": [threading.active_count(), tasks()]}
import _veltrane
out["after_import"] = [threading.active_count(), tasks()]
if len(sys.argv) > 1:
    _veltrane.extract_text(sys.argv[1])
    out["after_extract"] = [threading.active_count(), tasks()]
print(json.dumps(out))
"""


def run_child(args: list[str]) -> subprocess.CompletedProcess:
    run = subprocess.run([sys.executable, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed ({run.returncode}): {run.stderr.strip()}")
    return run


def wall(args: list[str]) -> float:
    t0 = time.perf_counter()
    run_child(args)
    return time.perf_counter() - t0


def importtime_us() -> int:
    """The cumulative microseconds `-X importtime` reports for _veltrane itself."""
    err = run_child(["-X", "importtime", "-c", "import _veltrane"]).stderr
    for line in err.splitlines():
        m = re.match(r"import time:\s+(\d+)\s+\|\s+(\d+)\s+\|\s*_veltrane\s*$", line)
        if m:
            return int(m.group(2))
    raise RuntimeError("-X importtime printed no line for _veltrane")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=31, help="interpreter starts of each kind (default 31)")
    args = ap.parse_args()
    print(machine_line())
    try:
        # Warm the page cache for both commands before timing.
        wall(["-c", "pass"])
        wall(["-c", "import _veltrane"])
        bare, with_import, diffs = [], [], []
        for _ in range(args.runs):
            b = wall(["-c", "pass"])
            w = wall(["-c", "import _veltrane"])
            bare.append(b)
            with_import.append(w)
            diffs.append(w - b)
        own = [importtime_us() for _ in range(max(5, args.runs // 3))]

        threads = json.loads(run_child(["-c", THREADS_CHILD]).stdout)
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
            f.write("SECTION 1: Identification\nProduct name: SOLVENT MIX A-100\n")
            sample = f.name
        try:
            after_call = json.loads(run_child(["-c", THREADS_CHILD, sample]).stdout)
        finally:
            os.unlink(sample)
    except (RuntimeError, OSError, ValueError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 1

    ms = lambda s: f"{s * 1000:7.2f} ms"  # noqa: E731
    print(f"\n[import] {args.runs} interleaved runs of each")
    print(f"  python3 -c pass                 median {ms(statistics.median(bare))}  best {ms(min(bare))}")
    print(f"  python3 -c 'import _veltrane'   median {ms(statistics.median(with_import))}  best {ms(min(with_import))}")
    d = statistics.median(diffs)
    print(f"  difference                      median {ms(d)}  (best-to-best {ms(min(with_import) - min(bare))})")
    print(f"  -X importtime, _veltrane        median {statistics.median(own) / 1000:7.2f} ms (n={len(own)})")
    print(f"  import time {d * 1000:.2f} ms = {d / 0.020:.2f} of 20 ms  -> {'met' if d < 0.020 else 'MISSED'}")

    b, a = threads["before"], threads["after_import"]
    no_thread = a == b
    print("\n[threads] threading.active_count, /proc/self/task entries")
    print(f"  before import {b[0]}, {b[1]}; after import {a[0]}, {a[1]}"
          f"  -> {'met (the import starts no thread)' if no_thread else 'MISSED: the import started a thread'}")
    c = after_call["after_extract"]
    print(f"  after a first extract_text call: {c[0]}, {c[1]} (the runtime's threads start on first use; for reference)")
    met = (d < 0.020) + no_thread
    print(f"\n{met} of 2 targets met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
