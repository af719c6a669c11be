import glob
import json
import os
import pathlib
import subprocess
import sys
import tempfile

import pytest

import _veltrane
from fake_model import FakeModel, chat_answer

ROOT = pathlib.Path(__file__).resolve().parents[2]
COMPLETE = ROOT / "core" / "tests" / "data" / "golden" / "complete.json"
GOLDEN = json.loads(COMPLETE.read_text(encoding="utf-8"))
LOCAL = {"backend": "local", "api_key": "k", "model": "m"}

ENGLISH_SDS = (
    "SAFETY DATA SHEET\nSection 1. Identification\nProduct name: Acetone\n"
    "Supplier: Example Chemicals Ltd.\nSection 3. Composition\nAcetone CAS 67-64-1 100%\n"
)


@pytest.fixture
def model():
    with FakeModel(GOLDEN) as fake:
        yield fake


@pytest.fixture
def golden_source(tmp_path):
    # The source text holds every text of the golden document, so the source checks find them.
    path = tmp_path / "sds.txt"
    path.write_text(COMPLETE.read_text(encoding="utf-8"), encoding="utf-8")
    return path


def test_module_surface():
    assert _veltrane.__all__ == [
        "extract_text", "to_json_with_report", "to_json_bytes_with_report", "to_json_url_with_report",
        "validate_json",
    ]
    for name in _veltrane.__all__:
        assert getattr(_veltrane, name).__module__ == "_veltrane"
    assert _veltrane.to_json_with_report.__text_signature__ == (
        '(path, backend="anthropic", api_key="", model="claude-haiku-4-5-20251001", lang=None, '
        "country=None, max_chars=80000, max_tokens=16384, correct=False, enrich=False)"
    )
    assert _veltrane.to_json_bytes_with_report.__doc__ == (
        "Convert raw bytes to MHLW standard JSON (for API / in-memory use).\nReturns (sds_json, report_json)."
    )
    assert _veltrane.to_json_url_with_report.__doc__.startswith("Fetch an SDS from a URL")


def test_path_road_round_trips_the_model_document(model, golden_source):
    sds, report_text = _veltrane.to_json_with_report(str(golden_source), **LOCAL)
    # Every section the model sent comes back, printed sorted and pruned like the golden file.
    assert sds == COMPLETE.read_text(encoding="utf-8").rstrip("\n")
    asked = model.sections_asked()
    assert len(asked) == 2 and sorted(asked[0] + asked[1]) == sorted(GOLDEN)
    # No language was given: the prompt carries no language hint.
    assert all(not r["user"].startswith("This document is in") for r in model.requests)
    report = json.loads(report_text)
    assert list(report) == sorted(report)
    assert report["source_language"] == "ja" and report["language_auto_detected"] is True
    assert report["empty_sections"] == [] and len(report["populated_sections"]) == 16
    assert report["compliance_diff"]["target_country"] == "Japan"
    assert "[HIGH][S3-NAME-WITHOUT-CAS] Section 3 (Composition[1]): substance name present but CAS number is missing." \
        in report["warnings"]
    assert "enrichment_warnings" not in report


def test_bytes_road_prints_the_report_in_declaration_order(model):
    before = set(glob.glob(os.path.join(tempfile.gettempdir(), ".tmp*")))
    sds, report_text = _veltrane.to_json_bytes_with_report(
        ENGLISH_SDS.encode(), "Upload.TXT", lang="en", **LOCAL)
    assert set(glob.glob(os.path.join(tempfile.gettempdir(), ".tmp*"))) <= before  # the upload is gone
    assert report_text.startswith('{\n  "source_language": "en",\n  "language_auto_detected": false,\n')
    report = json.loads(report_text)
    assert list(report) == ["source_language", "language_auto_detected", "populated_sections", "empty_sections",
                            "standardization_notes", "warnings"]  # English and no country: no gap list
    assert report["standardization_notes"] == ["Section headings follow GHS Rev.10 / ISO 11014."]
    assert all(r["user"].startswith("This document is in English. ") for r in model.requests)
    assert json.loads(sds)["Identification"] == GOLDEN["Identification"]


@pytest.mark.parametrize(
    "data, filename, message",
    [
        (b" \n\xe3\x80\x80\n", "blank.TXT", "Extraction failed: No text extracted — document may be image-only or empty"),
        (b"not a PDF at all", "sheet.pdf", None),
        (b"\xff\xfe not UTF-8", "notes.txt", None),
    ],
)
def test_bytes_road_removes_the_upload_when_it_fails(data, filename, message):
    before = set(glob.glob(os.path.join(tempfile.gettempdir(), ".tmp*")))
    with pytest.raises(RuntimeError) as info:
        _veltrane.to_json_bytes_with_report(data, filename, **LOCAL)
    assert set(glob.glob(os.path.join(tempfile.gettempdir(), ".tmp*"))) <= before
    if message:
        assert str(info.value) == message


def test_country_overrides_the_language(model, tmp_path):
    src = tmp_path / "sds.txt"
    src.write_text(ENGLISH_SDS, encoding="utf-8")
    _, report_text = _veltrane.to_json_with_report(str(src), country="kr", lang="JA", **LOCAL)
    report = json.loads(report_text)
    assert report["compliance_diff"]["target_country"] == "Korea"
    assert report["language_auto_detected"] is True  # "JA" is no language: it is detected
    assert report["source_language"] == "en"


def test_skipped_section_is_retried_then_reported(model, tmp_path):
    src = tmp_path / "sds.txt"
    src.write_text(ENGLISH_SDS, encoding="utf-8")
    model.set(section_text={"Composition": '"not a composition"'})
    sds, report_text = _veltrane.to_json_with_report(str(src), lang="en", **LOCAL)
    asked = model.sections_asked()
    assert asked[-1] == ["Composition"]  # the one retry asks only for the failed section
    assert len(model.requests) == 3
    report = json.loads(report_text)
    assert report["warnings"][0] == "Composition: skipped (schema mismatch — check logs for details)"
    assert "Composition" in report["empty_sections"]
    assert "Composition" not in json.loads(sds)


def test_correction_repairs_cas_check_digits(model, tmp_path):
    doc = json.loads(json.dumps(GOLDEN))
    entry = doc["Composition"]["CompositionAndConcentration"][0]
    entry["SubstanceIdentifiers"]["SubstanceIdentity"]["CASno"]["FullText"] = ["64-17-6"]
    model.set(document=doc)
    src = tmp_path / "sds.txt"
    src.write_text(COMPLETE.read_text(encoding="utf-8"), encoding="utf-8")
    sds, report_text = _veltrane.to_json_with_report(str(src), correct=True, **LOCAL)
    report = json.loads(report_text)
    assert "CAS corrected: '64-17-6' → '64-17-5' (composition[0])" in report["warnings"]
    cas = json.loads(sds)["Composition"]["CompositionAndConcentration"][0]["SubstanceIdentifiers"]
    assert cas["SubstanceIdentity"]["CASno"]["FullText"] == ["64-17-5"]
    assert len(model.requests) == 2  # the codes are all known: no correction request


@pytest.mark.parametrize(
    "status, body, message",
    [
        (401, '{"error": "bad key"}', 'LLM API error: 401 - {"error": "bad key"}'),
        (200, chat_answer("I cannot help with that."), None),
    ],
)
def test_model_failures_raise_runtime_error(model, tmp_path, status, body, message):
    src = tmp_path / "sds.txt"
    src.write_text(ENGLISH_SDS, encoding="utf-8")
    model.set(replies=[(status, body), (status, body)])
    with pytest.raises(RuntimeError) as info:
        _veltrane.to_json_with_report(str(src), **LOCAL)
    if message:
        assert str(info.value) == message
    else:
        assert str(info.value).startswith("LLM response parse error: ")


def test_blank_document_fails_before_any_request(tmp_path):
    src = tmp_path / "blank.txt"
    src.write_text(" \n\u3000\t", encoding="utf-8")
    # The default backend is the public service; no request may leave, and none does.
    with pytest.raises(RuntimeError) as info:
        _veltrane.to_json_with_report(str(src))
    assert str(info.value) == "Extraction failed: No text extracted — document may be image-only or empty"
    with pytest.raises(RuntimeError) as info:
        _veltrane.to_json_bytes_with_report(b"x", "README")
    assert "(no extension)" in str(info.value)


@pytest.mark.parametrize(
    "url, fragment",
    [
        ("http://127.0.0.1:11434/sds", "Extraction failed: "),
        ("ftp://example.com/sds", "Extraction failed: "),
        ("http://user:secret@10.0.0.1/", "Extraction failed: "),
    ],
)
def test_url_road_refuses_private_and_bad_urls(url, fragment):
    with pytest.raises(RuntimeError) as info:
        _veltrane.to_json_url_with_report(url, **LOCAL)
    assert str(info.value).startswith(fragment)
    assert "secret" not in str(info.value)


@pytest.mark.parametrize(
    "fn, args, kwargs, exc, pattern",
    [
        ("to_json_with_report", ("x.txt",), {"backend": None}, TypeError, "argument 'backend'"),
        ("to_json_with_report", ("x.txt",), {"api_key": 1}, TypeError, "argument 'api_key'"),
        ("to_json_with_report", ("x.txt",), {"max_tokens": 2**32}, OverflowError, "out of range"),
        ("to_json_with_report", ("x.txt",), {"max_chars": -1}, OverflowError, "negative"),
        ("to_json_with_report", ("x.txt",), {"correct": 1}, TypeError, "argument 'correct'"),
        ("to_json_with_report", ("x.txt",), {"enrich": "yes"}, TypeError, "argument 'enrich'"),
        ("to_json_with_report", ("x.txt",) + (None,) * 10, {}, TypeError, "at most 10 positional"),
        ("to_json_with_report", ("x.txt",), {"lang": 5}, TypeError, "argument 'lang'"),
        ("to_json_bytes_with_report", (bytearray(b"x"), "a.txt"), {}, TypeError, "argument 'data'"),
        ("to_json_bytes_with_report", (b"x",), {}, TypeError, "'filename'"),
        ("to_json_url_with_report", (b"http://x",), {}, TypeError, "argument 'url'"),
        ("to_json_url_with_report", ("http://x",), {"enrich": False}, TypeError, "unexpected keyword"),
    ],
)
def test_argument_errors(fn, args, kwargs, exc, pattern):
    with pytest.raises(exc, match=pattern):
        getattr(_veltrane, fn)(*args, **kwargs)


@pytest.mark.parametrize(
    "fn, kwargs, name",
    [
        ("extract_text", {"path\x00junk": "x.txt"}, "path\x00junk"),
        ("validate_json", {"json_text\x00": "{}"}, "json_text\x00"),
        ("to_json_with_report", {"path": "x.txt", "backend\x00": "local"}, "backend\x00"),
    ],
)
def test_keyword_names_are_compared_whole(fn, kwargs, name):
    # A keyword that holds a NUL is not the parameter named by its part before the NUL.
    with pytest.raises(TypeError) as info:
        getattr(_veltrane, fn)(**kwargs)
    assert str(info.value) == f"{fn}() got an unexpected keyword argument '{name}'"


# A product name in katakana that the truncation marker also holds, and an English source.
KATAKANA_NAMES = {"Identification": {"TradeProductIdentity": {"TradeNameJP": "テキスト", "TradeNameEN": "Acetone"}}}


@pytest.mark.parametrize("road", ["path", "bytes"])
def test_source_checks_ignore_the_truncation_marker(model, tmp_path, road):
    model.set(document=KATAKANA_NAMES)
    text = ENGLISH_SDS + "".join(f"Note {i}: keep the container closed.\n" for i in range(20))
    if road == "path":
        src = tmp_path / "sds.txt"
        src.write_text(text, encoding="utf-8")
        _, report_text = _veltrane.to_json_with_report(str(src), lang="en", max_chars=200, **LOCAL)
    else:
        _, report_text = _veltrane.to_json_bytes_with_report(text.encode(), "sds.txt", lang="en", max_chars=200,
                                                             **LOCAL)
    # The model saw the cut text with its marker...
    assert model.requests[0]["user"].count("[テキスト省略]") == 1
    # ...but the source checks see an English source without kana.
    source_checks = [w for w in json.loads(report_text)["warnings"] if w.startswith("[SourceVerify]")]
    assert source_checks == [
        "[SourceVerify] Section 1 (TradeNameJP): 'テキスト' not found verbatim in source text "
        "(source has no Japanese — likely a language hallucination).",
        "[SourceVerify] Section 1 (TradeNameJP): 'テキスト' contains Japanese kana but none appears in the source "
        "document — likely a transliteration hallucination.",
    ]


def test_all_ten_arguments_by_position(model, tmp_path):
    src = tmp_path / "sds.txt"
    src.write_text(ENGLISH_SDS, encoding="utf-8")
    sds, report = _veltrane.to_json_with_report(
        str(src), "local", "k", "m", None, None, 80000, 0, False, False)
    assert json.loads(report)["source_language"] == "en"
    assert model.requests[0]["body"]["max_tokens"] == 0
    assert model.requests[0]["body"]["model"] == "m"


PROXY = """
import socket, sys
proxy = socket.socket()
proxy.bind(("127.0.0.1", 0))
proxy.listen(8)
print(proxy.getsockname()[1], flush=True)
while True:
    conn, _ = proxy.accept()
    line = conn.recv(4096).split(b"\\r\\n")[0].decode()
    with open(sys.argv[1], "a") as log:
        log.write(line + "\\n")
    conn.close()
"""


def test_enrichment_errors_never_fail_the_call(model, golden_source, tmp_path, monkeypatch):
    # PubChem is reached through a proxy on the loopback interface (its own process: the call
    # holds the interpreter lock) that reads the tunnel request and hangs up, so every lookup
    # fails and nothing leaves the machine. Lookup failures are diagnostics only.
    log = tmp_path / "proxy.log"
    proxy = subprocess.Popen([sys.executable, "-c", PROXY, str(log)], stdout=subprocess.PIPE, text=True)
    try:
        port = int(proxy.stdout.readline())
        for name in ("https_proxy", "HTTPS_PROXY"):
            monkeypatch.setenv(name, f"http://127.0.0.1:{port}")
        for name in ("no_proxy", "NO_PROXY"):
            monkeypatch.setenv(name, "localhost,127.0.0.1")
        _, report_text = _veltrane.to_json_with_report(str(golden_source), enrich=True, **LOCAL)
    finally:
        proxy.terminate()
        proxy.wait(timeout=10)
    assert "enrichment_warnings" not in json.loads(report_text)
    seen = log.read_text().splitlines()
    # One lookup per CAS number of the composition (the golden document has one).
    assert seen == ["CONNECT pubchem.ncbi.nlm.nih.gov:443 HTTP/1.1"]
