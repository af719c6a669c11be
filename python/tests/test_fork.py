"""The module in children made by fork() after the parent has used it: multiprocessing's fork
start method. The runtime's threads do not exist in a child, so the child must build its own
runtime and page client instead of waiting on the parent's. Each case runs in a fresh interpreter
with a time limit, and the pool's work has its own, shorter limit, so a hang fails the test."""
import pytest

# A public host passes the host check, so the request is handed to a runtime worker and the
# shared page client, which refuses the scheme before any traffic.
PAGE_URL = "ftp://sds.example.com/sheet"

CODE = """
import multiprocessing
import _veltrane

PAGE_URL = {page_url!r}
with open("sheet.txt", "w", encoding="utf-8") as f:
    f.write("SAFETY DATA SHEET\\nProduct name: Acetone\\nCAS No. 67-64-1\\n")

def call(what):
    if what == "extract_text":
        return _veltrane.extract_text("sheet.txt")
    if what == "validate_json":
        return _veltrane.validate_json('{{"Identification": {{}}}}')
    try:
        _veltrane.to_json_url_with_report(PAGE_URL, backend="local")
        return "fetched"
    except RuntimeError as e:
        return "RuntimeError: " + str(e)

def calls(first):
    # validate_json, which needs no runtime, before and after the call that does.
    return [call("validate_json"), call(first), call("validate_json")]

# The parent uses every part first: the runtime's blocking pool (whose idle thread outlives the
# call), its workers, and the shared page client.
for what in ("extract_text", "validate_json", "url"):
    call(what)
parent = calls({what!r})
with multiprocessing.get_context("fork").Pool(2) as pool:
    pending = pool.map_async(calls, [{what!r}] * 4)
    try:
        children = pending.get(timeout=60)
    except multiprocessing.TimeoutError:
        children = None
report(parent=parent, children=children)
"""


@pytest.mark.parametrize(
    "what, expected",
    [
        ("extract_text", "Acetone"),
        ("url", "HTTP GET failed: builder error for url (ftp://sds.example.com/sheet)"),
    ],
)
def test_forked_children_use_the_module_after_the_parent(run_isolated, what, expected):
    out = run_isolated(CODE.format(page_url=PAGE_URL, what=what), timeout=120)
    findings, answer, findings_again = out["parent"]
    assert expected in answer
    assert '"level"' in findings and findings_again == findings
    assert out["children"] is not None, "the forked children hung"
    assert out["children"] == [out["parent"]] * 4
