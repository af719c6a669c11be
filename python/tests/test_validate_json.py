import json
import os
import pathlib
import subprocess
import sys

import pytest

import _veltrane

ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = pathlib.Path(__file__).resolve().parent / "data"
COMPLETE = ROOT / "core" / "tests" / "data" / "golden" / "complete.json"
CONFORMANCE = ROOT.parent / "shared" / "conformance" / "json" / "test_parsing"

SECTIONS = [
    "Identification", "HazardIdentification", "Composition", "FirstAidMeasures",
    "FireFightingMeasures", "AccidentalReleaseMeasures", "HandlingAndStorage",
    "ExposureControlPersonalProtection", "PhysicalChemicalProperties", "StabilityReactivity",
    "ToxicologicalInformation", "EcologicalInformation", "DisposalConsiderations",
    "TransportInformation", "RegulatoryInformation", "OtherInformation",
]


def structural(message):
    return {"level": "WARN", "rule": "STRUCTURAL", "message": message}


def rule(level, name, message):
    return {"level": level, "rule": name, "message": message}


def printed(findings):
    # The module prints with two-space indentation and keys in declaration order, which is
    # what json.dumps gives for these dicts.
    return json.dumps(findings, indent=2, ensure_ascii=False)


def not_extracted(number):
    return structural(f"Section {number} ({SECTIONS[number - 1]}): section not extracted — check source document.")


def test_module_surface():
    assert _veltrane.__all__[-1] == "validate_json"
    fn = _veltrane.validate_json
    assert fn.__module__ == "_veltrane"
    assert fn.__name__ == "validate_json"
    assert fn.__text_signature__ == "(json_text)"
    assert fn.__doc__ == (
        "Validate a MHLW standard JSON (as a JSON string or Python dict serialised to string).\n"
        'Returns a JSON array of finding objects: [{"level": "HIGH", "rule": "...", "message": "..."}, ...]'
    )


def test_empty_document_reports_every_section_in_order():
    out = _veltrane.validate_json("{}")
    assert out == printed([not_extracted(n) for n in range(1, 17)])


def test_complete_golden_document():
    # Every section is filled; the only gap is the second substance, named without a CAS number.
    out = _veltrane.validate_json(COMPLETE.read_text(encoding="utf-8"))
    assert out == printed([
        rule("HIGH", "S3-NAME-WITHOUT-CAS",
             "Section 3 (Composition[1]): substance name present but CAS number is missing."),
    ])


def test_document_failing_every_step_keeps_step_order():
    out = _veltrane.validate_json((DATA / "faulty_document.json").read_text(encoding="utf-8"))
    expected = [
        structural("Section 1 (Identification): SupplierInformation is missing."),
        structural("Section 2 (HazardStatement): unknown H-code 'H999'"),
        structural("Section 2 (PrecautionaryStatement): unknown P-code 'P301+P999'"),
        structural("Section 3 (Composition[0]): CAS check digit mismatch '64-17-6' "
                   "(expected check digit 5, source has 6)"),
        structural("Section 3 (Composition[1]): invalid CAS format '6417-5' (expected \\d{2,7}-\\d{2}-\\d)"),
        not_extracted(5),
        structural("Section 10 (StabilityReactivity): neither StabilityDescription nor ReactivityDescription "
                   "extracted."),
        structural("Section 11 (ToxicologicalInformation): array is present but empty."),
        not_extracted(12),
        not_extracted(16),
        structural("Datasheet.IssueDate 'R5.4.1' does not look like a valid date."),
        structural("Datasheet.RevisionDate '改訂なし' does not look like a valid date."),
        structural("Section 1 (Identification.TradeNameEN): value 'Unknown ' looks like a placeholder."),
        structural("Section 3 (Composition[0]): concentration 110% is outside the valid range 0-100."),
        structural("Section 3 (Composition[3]): concentration 100.5% is outside the valid range 0-100."),
        rule("HIGH", "S2-GHS-INCOMPLETE",
             "Section 2: HazardStatement present but HazardPictogram is empty — GHS labelling incomplete."),
        rule("HIGH", "S2-GHS-INCOMPLETE",
             "Section 2: HazardStatement present but SignalWord is missing — GHS labelling incomplete."),
        rule("HIGH", "S3-CAS-WITHOUT-NAME",
             "Section 3 (Composition[1]): CAS number present but substance name is missing."),
        rule("HIGH", "S3-NAME-WITHOUT-CAS",
             "Section 3 (Composition[2]): substance name present but CAS number is missing."),
        rule("HIGH", "S14-UN-INCOMPLETE", "Section 14: UN No. 'UN1993' present but ProperShippingName is missing."),
        rule("HIGH", "S14-UN-INCOMPLETE", "Section 14: UN No. 'UN1993' present but PackingGroup is missing."),
        rule("MED", "S2-DUPLICATE-HCODE", "Section 2: H-code 'H302' appears more than once."),
        rule("MED", "S2-DUPLICATE-HCODE", "Section 2: H-code 'H302' appears more than once."),
        rule("MED", "S2-DUPLICATE-PCODE", "Section 2: P-code 'P264' appears more than once."),
        rule("MED", "S9-VALUE-WITHOUT-UNIT",
             'Section 9: numeric physical property value present without a Unit — add unit '
             '(e.g. "°C", "kPa", "g/cm³").'),
    ]
    assert out == printed(expected)


def test_keyword_argument_and_str_subclass():
    class Text(str):
        pass

    assert _veltrane.validate_json(json_text=Text("{}")) == _veltrane.validate_json("{}")


@pytest.mark.parametrize(
    "text, message",
    [
        ("", "invalid JSON: EOF while parsing a value at line 1 column 0"),
        ("{} x", "invalid JSON: trailing characters at line 1 column 4"),
        ('"text"', 'invalid JSON: invalid type: string "text", expected struct SdsRoot at line 1 column 6'),
        ("[]", "invalid JSON: invalid length 0, expected struct SdsRoot with 17 elements at line 1 column 1"),
        ('{"Datasheet":{},"Datasheet":{}}', "invalid JSON: duplicate field `Datasheet` at line 1 column 27"),
        ('{"Datasheet": 5}', "invalid JSON: invalid type: integer `5`, expected struct Datasheet at line 1 column 15"),
        ('{"ToxicologicalInformation": {}}',
         "invalid JSON: invalid type: map, expected a sequence at line 1 column 29"),
    ],
)
def test_unreadable_documents_raise_value_error(text, message):
    with pytest.raises(ValueError) as info:
        _veltrane.validate_json(text)
    assert str(info.value) == message


def test_white_space_after_the_document_is_allowed():
    assert _veltrane.validate_json(" {} \n\t") == _veltrane.validate_json("{}")


def test_deeply_nested_unknown_values_are_skipped():
    deep = '{"OtherInformation": {"x": ' + "[" * 100000 + "]" * 100000 + "}}"
    assert json.loads(_veltrane.validate_json(deep))[-1]["message"].startswith("Section 15")
    with pytest.raises(ValueError, match=r"^invalid JSON: EOF while parsing"):
        _veltrane.validate_json('{"OtherInformation": {"x": ' + "[" * 100000)


@pytest.mark.parametrize(
    "args, kwargs, exc, pattern",
    [
        ((), {}, TypeError, "missing 1 required positional argument: 'json_text'"),
        (("{}", "{}"), {}, TypeError, "at most 1 positional argument"),
        ((), {"text": "{}"}, TypeError, "unexpected keyword argument 'text'"),
        (("{}",), {"json_text": "{}"}, TypeError, "multiple values for argument 'json_text'"),
        (({},), {}, TypeError, "argument 'json_text': expected str, got dict"),
        ((None,), {}, TypeError, "argument 'json_text': expected str, got NoneType"),
        ((b"{}",), {}, TypeError, "argument 'json_text': expected str, got bytes"),
    ],
)
def test_argument_errors(args, kwargs, exc, pattern):
    with pytest.raises(exc, match=pattern):
        _veltrane.validate_json(*args, **kwargs)


def conformance_cases():
    if not CONFORMANCE.is_dir():
        return []
    return sorted(p.name for p in CONFORMANCE.iterdir() if p.suffix == ".json")


@pytest.mark.skipif(not CONFORMANCE.is_dir(), reason="JSON conformance suite not present")
@pytest.mark.parametrize("name", conformance_cases())
def test_conformance_file(name):
    raw = (CONFORMANCE / name).read_bytes()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        text = None
    if text is None:
        # A str handed over by Python is always valid UTF-8; the undecodable files arrive as
        # replacement characters, which must still be read or refused cleanly.
        text = raw.decode("utf-8", errors="replace")
    try:
        expected_object = isinstance(json.loads(text), dict) and name.startswith("y_")
    except (ValueError, RecursionError):
        expected_object = False
    try:
        out = _veltrane.validate_json(text)
    except ValueError as e:
        assert str(e).startswith("invalid JSON: ")
        assert not name.startswith("y_") or not expected_object, "valid JSON object refused"
        return
    assert not name.startswith("n_"), "invalid JSON accepted"
    findings = json.loads(out)
    assert isinstance(findings, list) and findings
    assert all(list(f) == ["level", "rule", "message"] for f in findings)


def test_validate_json_never_starts_the_runtime():
    code = (
        "import os, threading, _veltrane\n"
        "for _ in range(3):\n"
        "    _veltrane.validate_json('{}')\n"
        "try:\n"
        "    _veltrane.validate_json('[')\n"
        "except ValueError:\n"
        "    pass\n"
        "print(len(os.listdir('/proc/self/task')), threading.active_count())\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                         env={**os.environ})
    assert out.stdout.split() == ["1", "1"]
