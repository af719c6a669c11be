#!/usr/bin/env python3
"""Speed and memory of _veltrane.extract_text on generated documents, beside other extractors.

    python3 bench/bench_extract.py [--only pdf,docx,xlsx,rss] [--reps N] [--keep DIR]

Measures, in one run:
  pdf   a 50-page text PDF: extract_text (whole document and default max_chars) beside pdftotext
        alone, pdfminer.six and PyMuPDF; targets: <= 1.2x pdftotext, >= 10x faster than pdfminer.six
  docx  extract_text beside python-docx reading every paragraph and table cell; target >= 10x
  xlsx  extract_text beside openpyxl reading every cell; target >= 10x
  rss   peak RSS of extracting a 200-page PDF in a fresh child process; target < 300 MB

A missed target is reported, not an error: the exit status is non-zero only when something fails
(an extractor raises, a tool is missing, or the text read is incomplete).
"""

from __future__ import annotations

import argparse
import json
import os
import platform
import resource
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sds_fixtures  # noqa: E402
from bench_common import machine_line, measure  # noqa: E402

WHOLE = 10**12  # a max_chars no document reaches: the whole text is returned
MB = 1024 * 1024


class BenchError(Exception):
    pass


def fmt_ms(seconds: float) -> str:
    return f"{seconds * 1000:9.2f} ms"


def row(name: str, times: list[float], extra: str = "") -> None:
    print(f"  {name:<40} median {fmt_ms(statistics.median(times))}  best {fmt_ms(min(times))}  (n={len(times)}) {extra}")


def verdict(text: str, ok: bool) -> str:
    return f"{text}  -> {'met' if ok else 'MISSED'}"


def children_cpu() -> float:
    ru = resource.getrusage(resource.RUSAGE_CHILDREN)
    return ru.ru_utime + ru.ru_stime


def require_marker(name: str, text: str, marker: str) -> None:
    if marker not in text:
        raise BenchError(f"{name}: the extracted text lacks {marker!r}: the document was not read to its end")


# ---- PDF ---------------------------------------------------------------------------------------

def bench_pdf(workdir: str, reps: int) -> list[bool]:
    import _veltrane
    from pdfminer.high_level import extract_text as pdfminer_extract
    try:
        import pymupdf
    except ImportError:  # older PyMuPDF releases only have the fitz name
        import fitz as pymupdf

    pages = 50
    path = os.path.join(workdir, "sds_50.pdf")
    sds_fixtures.write_pdf(path, pages)
    marker = sds_fixtures.end_marker(pages)
    print(f"\n[pdf] {pages}-page text PDF, {os.path.getsize(path) / 1024:.0f} KiB")

    def pdftotext_stdout() -> str:
        run = subprocess.run(["pdftotext", path, "-"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        return run.stdout.decode("utf-8")

    def pymupdf_text() -> str:
        with pymupdf.open(path) as doc:
            return "".join(page.get_text() for page in doc)

    cpu0 = children_cpu()
    t_ours, text_ours = measure(lambda: _veltrane.extract_text(path, max_chars=WHOLE), reps)
    child_cpu_per_call = (children_cpu() - cpu0) / (reps + 1)
    require_marker("extract_text", text_ours, marker)
    t_ours_default, text_default = measure(lambda: _veltrane.extract_text(path), reps)
    t_pdftotext, text_pt = measure(pdftotext_stdout, reps)
    require_marker("pdftotext", text_pt, marker)
    t_mupdf, text_mupdf = measure(pymupdf_text, reps)
    miner_reps = max(3, reps // 2)
    t_miner, text_miner = measure(lambda: pdfminer_extract(path), miner_reps, warmup=0)

    # Phase estimate: the clean-up alone is extract_text on pdftotext's output saved as plain text.
    txt_path = os.path.join(workdir, "sds_50_pdftotext.txt")
    with open(txt_path, "w", encoding="utf-8") as f:
        f.write(text_pt)
    t_cleanup, _ = measure(lambda: _veltrane.extract_text(txt_path, max_chars=WHOLE), reps)

    row("extract_text (whole, max_chars=1e12)", t_ours, f"{len(text_ours)} chars")
    row("extract_text (default max_chars=80000)", t_ours_default, f"{len(text_default)} chars")
    row("pdftotext alone (subprocess, stdout)", t_pdftotext, f"{len(text_pt)} chars")
    row("PyMuPDF page.get_text()", t_mupdf, f"{len(text_mupdf)} chars")
    row("pdfminer.six extract_text", t_miner, f"{len(text_miner)} chars")
    print(f"  child-process CPU per extract_text call: {child_cpu_per_call * 1000:.2f} ms"
          f" ({'an external program runs on every call' if child_cpu_per_call > 0.001 else 'no external program'})")
    m_ours, m_pt = statistics.median(t_ours), statistics.median(t_pdftotext)
    m_clean = statistics.median(t_cleanup)
    print(f"  phase estimate: clean-up of the text {m_clean * 1000:.2f} ms (TXT route on pdftotext's output),"
          f" pdftotext {m_pt * 1000:.2f} ms, rest (library text layer, threads) {(m_ours - m_pt - m_clean) * 1000:.2f} ms")

    ratio_pt = m_ours / m_pt
    ratio_pt_default = statistics.median(t_ours_default) / m_pt
    speedup_miner = statistics.median(t_miner) / m_ours
    ok_pt = ratio_pt <= 1.2
    ok_miner = speedup_miner >= 10
    print("  " + verdict(f"extract_text / pdftotext = {ratio_pt:.2f}x whole, {ratio_pt_default:.2f}x default"
                         f" (target <= 1.20x, on the whole document)", ok_pt))
    print("  " + verdict(f"pdfminer.six / extract_text = {speedup_miner:.1f}x (target >= 10x)", ok_miner))
    print(f"  (PyMuPDF / extract_text = {statistics.median(t_mupdf) / m_ours:.2f}x, for reference)")
    return [ok_pt, ok_miner]


# ---- DOCX --------------------------------------------------------------------------------------

def bench_docx(workdir: str, reps: int) -> list[bool]:
    import _veltrane
    import docx

    path = os.path.join(workdir, "sds.docx")
    sds_fixtures.write_docx(path)

    def python_docx_text() -> str:
        d = docx.Document(path)
        parts = [p.text for p in d.paragraphs]
        for table in d.tables:
            for tr in table.rows:
                parts.append("\t".join(cell.text for cell in tr.cells))
        return "\n".join(parts)

    t_ours, text_ours = measure(lambda: _veltrane.extract_text(path, max_chars=WHOLE), reps)
    require_marker("extract_text", text_ours, sds_fixtures.DOCX_END_MARKER)
    lib_reps = reps
    t_lib, text_lib = measure(python_docx_text, lib_reps)
    require_marker("python-docx", text_lib, sds_fixtures.DOCX_END_MARKER)
    d = docx.Document(path)
    cells = sum(len(t.rows) * len(t.columns) for t in d.tables)
    print(f"\n[docx] {len(d.paragraphs)} paragraphs, a table of {cells} cells, {os.path.getsize(path) / 1024:.0f} KiB")
    row("extract_text (whole)", t_ours, f"{len(text_ours)} chars")
    row("python-docx paragraphs + table cells", t_lib, f"{len(text_lib)} chars")
    speedup = statistics.median(t_lib) / statistics.median(t_ours)
    ok = speedup >= 10
    print("  " + verdict(f"python-docx / extract_text = {speedup:.1f}x (target >= 10x)", ok))
    return [ok]


# ---- XLSX --------------------------------------------------------------------------------------

def bench_xlsx(workdir: str, reps: int) -> list[bool]:
    import _veltrane
    import openpyxl

    sheets, rows, cols = 5, 1200, 8
    path = os.path.join(workdir, "sds.xlsx")
    sds_fixtures.write_xlsx(path, sheets=sheets, rows=rows, cols=cols)

    def openpyxl_cells(read_only: bool) -> str:
        wb = openpyxl.load_workbook(path, read_only=read_only, data_only=True)
        parts = []
        for ws in wb.worksheets:
            for values in ws.iter_rows(values_only=True):
                parts.append("\t".join("" if v is None else str(v) for v in values))
        wb.close()
        return "\n".join(parts)

    t_ours, text_ours = measure(lambda: _veltrane.extract_text(path, max_chars=WHOLE), reps)
    require_marker("extract_text", text_ours, sds_fixtures.XLSX_END_MARKER)
    lib_reps = reps
    t_ro, text_ro = measure(lambda: openpyxl_cells(True), lib_reps)
    require_marker("openpyxl", text_ro, sds_fixtures.XLSX_END_MARKER)
    t_full, _ = measure(lambda: openpyxl_cells(False), lib_reps)
    # Phase estimate: reading, clean-up and conversion to str alone, by the TXT route on the same text.
    txt_path = os.path.join(workdir, "sds_xlsx.txt")
    with open(txt_path, "w", encoding="utf-8") as f:
        f.write(text_ours)
    t_text, _ = measure(lambda: _veltrane.extract_text(txt_path, max_chars=WHOLE), reps)
    n_cells = sheets * ((rows + 1) * cols) + 1
    print(f"\n[xlsx] {sheets} sheets, {n_cells} cells, {os.path.getsize(path) / 1024:.0f} KiB")
    row("extract_text (whole)", t_ours, f"{len(text_ours)} chars")
    row("openpyxl read_only, iter_rows", t_ro, f"{len(text_ro)} chars")
    row("openpyxl default mode, iter_rows", t_full)
    m_text = statistics.median(t_text)
    print(f"  phase estimate: clean-up and str of the text {m_text * 1000:.2f} ms (TXT route on the same text),"
          f" workbook reading {(statistics.median(t_ours) - m_text) * 1000:.2f} ms")
    fastest = min(statistics.median(t_ro), statistics.median(t_full))
    speedup = fastest / statistics.median(t_ours)
    ok = speedup >= 10
    print("  " + verdict(f"openpyxl (faster mode) / extract_text = {speedup:.1f}x (target >= 10x)", ok))
    return [ok]


# ---- peak RSS ----------------------------------------------------------------------------------

# Runs in a fresh interpreter: the peak of the process itself (VmHWM, ru_maxrss) and of the
# programs it waited for (RUSAGE_CHILDREN), before and after the extraction.
RSS_CHILD = r"""
import json, resource, sys
def hwm_kb():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1
import _veltrane
before = hwm_kb()
text = "" if sys.argv[2] == "none" else _veltrane.extract_text(sys.argv[1], max_chars=int(sys.argv[2]))
print(json.dumps({
    "after_import_kb": before,
    "self_hwm_kb": hwm_kb(),
    "self_maxrss_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss,
    "children_maxrss_kb": resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss,
    "chars": len(text),
}))
"""


def rss_child(path: str, max_chars: str) -> dict:
    run = subprocess.run([sys.executable, "-c", RSS_CHILD, path, max_chars], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        raise BenchError(f"RSS child failed ({run.returncode}): {run.stderr.strip()}")
    return json.loads(run.stdout)


def bench_rss(workdir: str, reps: int) -> list[bool]:
    pages = 200
    path = os.path.join(workdir, "sds_200.pdf")
    sds_fixtures.write_pdf(path, pages, seed=7)
    print(f"\n[rss] {pages}-page text PDF, {os.path.getsize(path) / 1024:.0f} KiB, fresh child process per run")
    runs = max(2, reps // 2)
    baseline = rss_child(path, "none")
    print(f"  import _veltrane only: peak {baseline['self_hwm_kb'] / 1024:.1f} MB")
    results = {}
    for label, max_chars in (("whole", str(WHOLE)), ("default", "80000")):
        samples = [rss_child(path, max_chars) for _ in range(runs)]
        self_mb = max(s["self_hwm_kb"] for s in samples) / 1024
        child_mb = max(s["children_maxrss_kb"] for s in samples) / 1024
        results[label] = (self_mb, child_mb)
        print(f"  extract_text ({label:<7}) Python process peak {self_mb:7.1f} MB"
              f" (+{self_mb - baseline['self_hwm_kb'] / 1024:.1f} over the import),"
              f" child programs peak {child_mb:6.1f} MB, sum {self_mb + child_mb:7.1f} MB"
              f"  ({samples[0]['chars']} chars, max of {runs} runs)")
    self_mb, child_mb = results["whole"]
    ok = self_mb < 300
    print("  " + verdict(f"Python process peak {self_mb:.1f} MB = {self_mb / 300:.2f} of 300 MB;"
                         f" with the child programs {self_mb + child_mb:.1f} MB = {(self_mb + child_mb) / 300:.2f}"
                         f" (target < 300 MB)", ok))
    return [ok]


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--only", default="pdf,docx,xlsx,rss", help="comma-separated: pdf,docx,xlsx,rss")
    ap.add_argument("--reps", type=int, default=7, help="timed repetitions per measurement (default 7)")
    ap.add_argument("--keep", metavar="DIR", help="write the generated documents to DIR and keep them")
    args = ap.parse_args()
    benches = {"pdf": bench_pdf, "docx": bench_docx, "xlsx": bench_xlsx, "rss": bench_rss}
    chosen = [b.strip() for b in args.only.split(",") if b.strip()]
    unknown = [b for b in chosen if b not in benches]
    if unknown:
        ap.error(f"unknown benchmark(s): {', '.join(unknown)}")

    print(machine_line())
    start = time.perf_counter()
    outcomes: list[bool] = []
    try:
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for name in chosen:
                outcomes += benches[name](args.keep, args.reps)
        else:
            with tempfile.TemporaryDirectory(prefix="veltrane-bench-") as workdir:
                for name in chosen:
                    outcomes += benches[name](workdir, args.reps)
    except (BenchError, subprocess.CalledProcessError, OSError, RuntimeError, ImportError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    missed = outcomes.count(False)
    print(f"\n{len(outcomes) - missed} of {len(outcomes)} targets met; {time.perf_counter() - start:.1f} s in all")
    return 0


if __name__ == "__main__":
    sys.exit(main())
