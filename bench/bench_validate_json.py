"""validate_json on a generated MHLW document of about 5 MB beside json.loads on the same text.

    python3 bench/bench_validate_json.py

The document is the complete test document with its list sections grown until the text reaches
the target size, so every section is read and every rule has entries to walk. Target:
validate_json at least as fast as json.loads (it parses, reads every field and runs every rule).
"""
import copy
import json
import pathlib
import statistics
import sys
import time

import _veltrane

ROOT = pathlib.Path(__file__).resolve().parents[1]
COMPLETE = ROOT / "core" / "tests" / "data" / "golden" / "complete.json"
TARGET_BYTES = 5 * 1024 * 1024


def grow(doc, target):
    comp = doc["Composition"]["CompositionAndConcentration"]
    tox = doc["ToxicologicalInformation"]
    eco = doc["EcologicalInformation"]
    seeds = [(comp, copy.deepcopy(comp)), (tox, copy.deepcopy(tox)), (eco, copy.deepcopy(eco))]
    text = json.dumps(doc, ensure_ascii=False)
    step = 0
    while len(text.encode("utf-8")) < target:
        for lst, seed in seeds:
            for entry in seed:
                lst.append(copy.deepcopy(entry))
        step += 1
        if step % 8 == 0:
            text = json.dumps(doc, ensure_ascii=False, indent=2)
    return json.dumps(doc, ensure_ascii=False, indent=2)


def timed(fn, rounds):
    times = []
    for _ in range(rounds):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return min(times), statistics.median(times)


def main():
    doc = json.loads(COMPLETE.read_text(encoding="utf-8"))
    text = grow(doc, TARGET_BYTES)
    size_mb = len(text.encode("utf-8")) / (1024 * 1024)
    findings = json.loads(_veltrane.validate_json(text))
    if not findings:
        print("validate_json returned no findings on the generated document", file=sys.stderr)
        return 1

    rounds = 10
    ours_best, ours_median = timed(lambda: _veltrane.validate_json(text), rounds)
    py_best, py_median = timed(lambda: json.loads(text), rounds)

    print(f"document: {size_mb:.2f} MB, {len(findings)} findings")
    print(f"validate_json: best {ours_best * 1000:.1f} ms, median {ours_median * 1000:.1f} ms "
          f"({size_mb / ours_best:.0f} MB/s)")
    print(f"json.loads:    best {py_best * 1000:.1f} ms, median {py_median * 1000:.1f} ms "
          f"({size_mb / py_best:.0f} MB/s)")
    ratio = py_best / ours_best
    verdict = "met" if ratio >= 1.0 else "MISSED"
    print(f"json.loads time / validate_json time = {ratio:.2f} (target >= 1.00: {verdict})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
