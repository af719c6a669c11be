"""Runs a short use of the _veltrane module under valgrind's memcheck and fails when valgrind
reports an invalid read, write or free whose stack passes through the module.

    python3 scripts/valgrind_check.py            # run the check (uses the importable _veltrane)
    python3 scripts/valgrind_check.py --exercise # the workload itself, as valgrind runs it

The workload: extract_text on a small text file twenty times (each call hands its reading to the
runtime's blocking pool and waits for the answer), validate_json on a small document, and one URL
conversion of an ftp URL with a public host: it passes the host check, so the request goes to a
runtime worker and the shared HTTP client, which refuses the scheme before any traffic. CPython's own reports (its allocator is switched to malloc, the rest is
noise in the interpreter) are ignored: only stacks with a frame in the module's shared object
count.
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

MEMORY_ERRORS = {"InvalidRead", "InvalidWrite", "InvalidFree", "MismatchedFree"}


def exercise():
    import _veltrane

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "sheet.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("SAFETY DATA SHEET\nProduct name: Acetone\nCAS No. 67-64-1\n")
        for _ in range(20):
            text = _veltrane.extract_text(path)
            assert "Acetone" in text, text
    findings = _veltrane.validate_json('{"Identification": {}}')
    assert findings.startswith("["), findings
    try:
        _veltrane.to_json_url_with_report("ftp://sds.example.com/sheet", backend="local")
    except RuntimeError as e:
        assert "HTTP GET failed: builder error" in str(e), e
    else:
        raise AssertionError("the loopback page was fetched")
    print("workload done", flush=True)


def frames_text(stack, limit=8):
    lines = []
    for frame in stack.findall("frame")[:limit]:
        obj = frame.findtext("obj") or "?"
        fn = frame.findtext("fn") or "?"
        where = frame.findtext("file")
        line = frame.findtext("line")
        lines.append(f"    {fn} ({obj}{f' {where}:{line}' if where else ''})")
    return "\n".join(lines)


def check():
    import _veltrane

    module_file = os.path.realpath(_veltrane.__file__)
    module_dir = os.path.dirname(module_file)
    with tempfile.TemporaryDirectory() as tmp:
        xml_path = os.path.join(tmp, "memcheck.xml")
        env = dict(os.environ, PYTHONMALLOC="malloc")
        env["PYTHONPATH"] = os.pathsep.join(filter(None, [module_dir, env.get("PYTHONPATH")]))
        cmd = [
            "valgrind",
            "--tool=memcheck",
            "--xml=yes",
            f"--xml-file={xml_path}",
            "--leak-check=no",
            "--track-origins=no",
            "--child-silent-after-fork=yes",
            "--trace-children=no",
            sys.executable,
            os.path.abspath(__file__),
            "--exercise",
        ]
        proc = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=900)
        if proc.returncode != 0 or "workload done" not in proc.stdout:
            sys.stderr.write(proc.stdout[-4000:] + proc.stderr[-4000:])
            print(f"valgrind check: the workload failed (exit {proc.returncode})")
            return 1
        root = ET.parse(xml_path).getroot()
    found = []
    for error in root.iter("error"):
        kind = error.findtext("kind")
        if kind not in MEMORY_ERRORS:
            continue
        stack = error.find("stack")
        if stack is None:
            continue
        objs = [os.path.realpath(o.text) for o in stack.iter("obj") if o.text]
        if module_file not in objs:
            continue
        found.append(f"{kind}: {error.findtext('what') or ''}\n{frames_text(stack)}")
    if found:
        print(f"valgrind check: {len(found)} memory error(s) in {os.path.basename(module_file)}")
        for text in found[:5]:
            print(text)
        return 1
    print("valgrind check: no invalid read, write or free in the module")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--exercise"]:
        exercise()
    else:
        sys.exit(check())
