"""extract_text as Python sees it: every input kind on real documents (real pdftotext, pdftoppm and
tesseract), the clean-up and the cut at max_chars, the error texts of bad input, the argument rules
of the wrapper and the function's surface."""
import datetime
import inspect
import os
import pathlib
import shutil
import threading

import pytest

import _veltrane
from _veltrane import extract_text

MARKER = "\n[テキスト省略]\n"
TEXT_LIMIT = 104_857_600  # txt, htm, html
DOCUMENT_LIMIT = 524_288_000  # every other kind
PDFTOPPM_FAILED = "PDF appears to be image-only (OCR unavailable): Extraction failed: pdftoppm exited with exit status: 1"
NOT_A_WORKBOOK = "Extraction failed: xlsx open failed: not an XLS, XLSX or XLSM workbook"
NOT_UTF8 = "Extraction failed: stream did not contain valid UTF-8"
NO_SUCH_FILE = "Extraction failed: file stat failed: No such file or directory (os error 2)"


def excel_serial(value):
    """The serial number a spreadsheet stores for a date or date-time (1900 date system)."""
    if isinstance(value, datetime.datetime):
        delta = value - datetime.datetime(1899, 12, 30)
        return delta.days + delta.seconds / 86400
    return (value - datetime.date(1899, 12, 30)).days


def compact(text):
    """The text without any white space: OCR puts blanks between Japanese characters at will."""
    return "".join(text.split())


def raises_runtime(path, *args, **kwargs):
    with pytest.raises(RuntimeError) as info:
        extract_text(path, *args, **kwargs)
    return str(info.value)


# ---- the function's surface -----------------------------------------------------------------------


def test_function_surface():
    assert extract_text.__module__ == "_veltrane"
    assert extract_text.__name__ == "extract_text"
    assert extract_text.__text_signature__ == "(path, max_chars=80000)"
    assert extract_text.__doc__ == "Extract raw text from a PDF/DOCX/XLSX/HTML/TXT file."
    params = inspect.signature(extract_text).parameters
    assert list(params) == ["path", "max_chars"]
    assert all(p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD for p in params.values())
    assert params["path"].default is inspect.Parameter.empty
    assert params["max_chars"].default == 80000
    assert _veltrane.__all__[0] == "extract_text"
    assert _veltrane.extract_text is extract_text


@pytest.mark.parametrize("length, cut", [(79_999, False), (80_000, True)])
def test_default_max_chars_is_80000(docs, length, cut):
    # length letters and the final line feed: 80,000 characters fit, 80,001 do not.
    path = docs.text("long.txt", "a" * length + "\n")
    expected = "a" * 80_000 + MARKER if cut else "a" * length + "\n"
    assert extract_text(path) == expected


def test_runtime_threads_start_with_the_first_call(docs, run_isolated):
    path = docs.text("note.txt", "hello\n")
    result = run_isolated(
        f"""
        def threads():
            return len(os.listdir("/proc/self/task"))
        imported = threads()
        try:
            _veltrane.extract_text(None)
        except TypeError:
            pass
        after_refused_arguments = threads()
        first = _veltrane.extract_text({path!r})
        after_first = threads()
        second = _veltrane.extract_text({path!r})
        after_second = threads()
        report(imported=imported, refused=after_refused_arguments, first=after_first,
               second=after_second, texts=[first, second], cpus=len(os.sched_getaffinity(0)))
        """
    )
    assert result["texts"] == ["hello\n", "hello\n"]
    # Arguments are converted before the runtime is made: a refused call starts nothing.
    assert result["refused"] == result["imported"]
    # The first call starts the worker threads (one per processor the process may run on) ...
    assert result["first"] - result["imported"] >= result["cpus"]
    # ... and later calls reuse them: no worker starts again; at most the blocking pool adds the one
    # thread it needs when the first call's thread has not yet gone back to idle.
    assert result["second"] <= result["first"] + 1


# ---- argument rules -------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        ((), {}, "extract_text() missing 1 required positional argument: 'path'"),
        ((), {"max_chars": 5}, "extract_text() missing 1 required positional argument: 'path'"),
        (("a.txt", 5, 6), {}, "extract_text() takes at most 2 positional arguments (3 given)"),
        (("a.txt",), {"limit": 5}, "extract_text() got an unexpected keyword argument 'limit'"),
        (("a.txt",), {"path": "b.txt"}, "extract_text() got multiple values for argument 'path'"),
        (("a.txt", 5), {"max_chars": 5}, "extract_text() got multiple values for argument 'max_chars'"),
        ((None,), {}, "argument 'path': expected str, got NoneType"),
        ((b"a.txt",), {}, "argument 'path': expected str, got bytes"),
        ((pathlib.Path("a.txt"),), {}, "argument 'path': expected str, got PosixPath"),
        ((7,), {}, "argument 'path': expected str, got int"),
        (("a.txt", None), {}, "argument 'max_chars': 'NoneType' object cannot be interpreted as an integer"),
        (("a.txt", 1.5), {}, "argument 'max_chars': 'float' object cannot be interpreted as an integer"),
        (("a.txt", "10"), {}, "argument 'max_chars': 'str' object cannot be interpreted as an integer"),
        # path is converted first: its error wins over the one of max_chars.
        ((None, -1), {}, "argument 'path': expected str, got NoneType"),
    ],
)
def test_argument_type_errors(args, kwargs, message):
    with pytest.raises(TypeError) as info:
        extract_text(*args, **kwargs)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "value, message",
    [
        (-1, "can't convert negative int to unsigned"),
        (-(2**70), "can't convert negative int to unsigned"),
        (2**64, "int too big to convert"),
    ],
)
def test_max_chars_out_of_range(docs, value, message):
    path = docs.text("a.txt", "abc\n")
    with pytest.raises(OverflowError) as info:
        extract_text(path, value)
    assert str(info.value) == message


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class FailingIndex:
    def __index__(self):
        raise ValueError("no index today")


class StrPath(str):
    pass


@pytest.mark.parametrize(
    "max_chars, expected",
    [
        (True, "a" + MARKER),
        (False, MARKER),
        (Index(3), "abc" + MARKER),
        (2**64 - 1, "abcdef\n"),
    ],
    ids=["True", "False", "__index__", "largest"],
)
def test_max_chars_accepts_any_index(docs, max_chars, expected):
    path = docs.text("a.txt", "abcdef\n")
    assert extract_text(path, max_chars) == expected
    assert extract_text(path=path, max_chars=max_chars) == expected


def test_max_chars_index_error_propagates(docs):
    path = docs.text("a.txt", "abcdef\n")
    with pytest.raises(ValueError, match="^no index today$"):
        extract_text(path, FailingIndex())


def test_path_str_subclass_is_accepted(docs):
    path = docs.text("a.txt", "abcdef\n")
    assert extract_text(StrPath(path)) == "abcdef\n"
    assert extract_text(path=StrPath(path), max_chars=Index(2)) == "ab" + MARKER


def test_path_that_cannot_be_utf8_is_refused():
    with pytest.raises(UnicodeEncodeError):
        extract_text("\udcff.txt")


# ---- input kinds ----------------------------------------------------------------------------------

ENGLISH_PAGES = [
    [f"Line {i}: Acetone is a highly flammable liquid and vapour, CAS 67-64-1." for i in range(8)],
    ["Section 2: Hazards identification", "Flammable liquids, Category 2"],
]


def test_text_pdf_english(docs):
    text = extract_text(docs.text_pdf("sds.pdf", ENGLISH_PAGES))
    lines = text.splitlines()
    expected = ENGLISH_PAGES[0] + ENGLISH_PAGES[1]
    # Every line, on its own line and in reading order, both pages.
    assert [l for l in lines if l] == expected
    assert text.endswith("\n")
    assert MARKER not in text


def test_text_pdf_japanese_committed(committed):
    text = extract_text(str(committed / "japanese.pdf"))
    lines = [l for l in text.splitlines() if l]
    assert lines[0] == "安全データシート English line 0"
    assert "CAS番号：67-64-1 English line 2" in lines
    assert lines[-1] == "引火性の高い液体及び蒸気 English line 11"
    assert len(lines) == 12


def test_text_pdf_japanese_built(docs):
    # Over 200 characters of text layer, so it is used as it is (no OCR).
    base = ["安全データシート", "製品名：アセトン", "危険有害性の要約：引火性の高い液体及び蒸気", "ＣＡＳ番号：６７－６４－１"]
    lines = [f"{i + 1}. {line}" for i, line in enumerate(base * 4)]
    text = extract_text(docs.text_pdf("ja.pdf", [lines], font="IPAGothic"))
    assert [l for l in text.splitlines() if l] == lines


def test_image_only_pdf_is_read_by_ocr(committed):
    text = extract_text(str(committed / "scanned.pdf"))
    assert "SAFETY DATA SHEET" in text
    assert "Acetone" in text


def test_image_only_japanese_pdf_is_read_by_ocr(docs):
    text = compact(extract_text(docs.image_pdf("ja-scan.pdf", ["安全データシート", "引火性液体"], font_size=72)))
    assert "データシート" in text
    assert "引火性液体" in text


def test_short_text_layer_gives_way_to_ocr(docs):
    # 11 characters of (invisible) text layer are too few: the page is recognised, and the
    # recognised text replaces the layer.
    path = docs.image_pdf("short.pdf", ["FLAMMABLE LIQUID", "Toluene"], hidden_lines=["HIDDENLAYER"])
    text = extract_text(path)
    assert "FLAMMABLE" in text
    assert "Toluene" in text
    assert "HIDDENLAYER" not in text


def test_long_text_layer_is_used_without_ocr(docs):
    hidden = [f"HIDDENLAYER line {i} of an invisible text layer long enough to count" for i in range(5)]
    text = extract_text(docs.image_pdf("long.pdf", ["FLAMMABLE LIQUID"], hidden_lines=hidden))
    assert [l for l in text.splitlines() if l] == hidden
    assert "FLAMMABLE" not in text


def test_image_only_pdf_with_nothing_to_recognise(committed):
    # No text layer and nothing OCR can read: a blank text, no error.
    text = extract_text(str(committed / "blank.pdf"))
    assert text.strip() == ""


def test_pdf_encrypted_with_owner_password_only(docs):
    from reportlab.lib.pdfencrypt import StandardEncryption
    from reportlab.pdfgen import canvas

    path = docs.path("owner.pdf")
    c = canvas.Canvas(str(path), encrypt=StandardEncryption("", ownerPassword="owner", canPrint=0))
    lines = [f"Protected line {i} of the safety data sheet, opened without a password" for i in range(6)]
    for i, line in enumerate(lines):
        c.drawString(60, 780 - i * 18, line)
    c.save()
    assert [l for l in extract_text(str(path)).splitlines() if l] == lines


def test_docx_paragraphs_and_table(docs):
    text = extract_text(docs.docx("sds.docx"))
    # Blocks one per line, the empty paragraph as one blank line, table cells by TAB and rows by
    # line feed, the tab inside a paragraph kept.
    assert text == (
        "Safety Data Sheet\n"
        "\n"
        "Product name:\tAcetone\n"
        "Name\tCAS\n"
        "Acetone\t67-64-1\n"
        "After the table\n"
    )


@pytest.mark.parametrize("name", ["book.xlsx", "book.xlsm", "BOOK.XLSM"])
def test_xlsx_cells(docs, name):
    text = extract_text(docs.xlsx(name))
    date = datetime.date(2024, 1, 15)
    stamp = datetime.datetime(2024, 1, 15, 12, 0)
    expected = [
        ["Name", "Value"],  # the empty B1 is left out, Value moves left
        ["Acetone", "3", "1.5", "true", "false"],  # 3.0 without a fraction
        # the empty row 3 gives no line; dates and times as serial numbers
        ["-42", str(excel_serial(date)), str(excel_serial(stamp)), "0.25", "#N/A"],
        ["second sheet"],  # the hidden second sheet follows directly
    ]
    assert text == "".join("\t".join(row) + "\n" for row in expected)


def test_xls_cells(docs):
    text = extract_text(docs.xls("book.xls"))
    date = datetime.date(2024, 1, 15)
    expected = [["Name", "Value"], ["Acetone", "3", "0.25"], ["true", "false", str(excel_serial(date))]]
    assert text == "".join("\t".join(row) + "\n" for row in expected)


def test_xls_committed(committed):
    text = extract_text(str(committed / "sample.xls"))
    date = datetime.date(2024, 1, 15)
    stamp = datetime.datetime(2024, 1, 15, 12, 0)
    assert text == f"Name\tValue\nAcetone\t3\t1.5\n-42\t{excel_serial(date)}\t{excel_serial(stamp)}\nsecond sheet\n"


HTML_PAGE = """<!DOCTYPE html>
<html><head><title>Page title</title><style>body { color: red }</style>
<script>var leaked = "SCRIPT-IN-HEAD";</script></head>
<body>Intro text
<nav><a href="/">Home</a> NAV-MENU</nav>
<header>HEADER-AREA</header>
<h1>Safety &amp; data</h1>
<p>Product <b>Acetone</b>&nbsp;</p>
<p>&lt;script&gt; is text here</p>
<table>
  <tr><th>Name</th><td>  </td><th>CAS</th></tr>
  <tr><td>Acetone <i>pure</i></td><td>67-64-1</td></tr>
  <tr><td></td></tr>
</table>
<script>document.write("SCRIPT-IN-BODY")</script>
<noscript>NOSCRIPT-TEXT</noscript>
<ul><li>first item</li><li>second item</li></ul>
<div><section><footer>FOOTER-AREA <p>deep</p></footer>kept</section></div>
</body></html>
"""


@pytest.mark.parametrize("name", ["page.html", "page.htm", "PAGE.HTML"])
def test_html_page(docs, name):
    text = extract_text(docs.text(name, HTML_PAGE))
    for hidden in ["Page title", "color", "SCRIPT-IN-HEAD", "SCRIPT-IN-BODY", "NAV-MENU", "Home", "HEADER-AREA",
                   "NOSCRIPT-TEXT", "FOOTER-AREA", "deep"]:
        assert hidden not in text
    assert text == (
        "Intro text\n"
        "Safety & data\n"
        "Product Acetone\n"
        "<script> is text here\n"
        "Name\tCAS\n"
        "Acetone pure\t67-64-1\n"
        "first item\n"
        "second item\n"
        "kept\n"
    )


@pytest.mark.parametrize(
    "content, expected",
    [
        (b"", ""),
        (b"Product: Acetone\n", "Product: Acetone\n"),
        # CR LF breaks, blanks around lines, runs of blank lines, control characters but TAB
        (b"  Section 1 \r\n\r\n\r\n\r\nName\tAcetone\x07\x1b\r\n", "Section 1\n\nName\tAcetone\n"),
        # rule lines are dropped, short ones stay
        (b"Title\n=====\n\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\n--\nBody\n", "Title\n--\nBody\n"),
        # a footer on every page stays once, a line seen three times stays three times
        (b"".join(b"Page text %d\nACME Chemicals Ltd.\n" % i + (b"thrice\n" if i < 3 else b"") for i in range(5)),
         "Page text 0\nACME Chemicals Ltd.\nthrice\nPage text 1\nthrice\nPage text 2\nthrice\nPage text 3\nPage text 4\n"),
        # ideographic spaces around a Japanese line are blanks too
        ("\u3000製品名：アセトン\u3000\n".encode(), "製品名：アセトン\n"),
        # a byte-order mark is text, not an encoding hint
        (b"\xef\xbb\xbfSDS\n", "\ufeffSDS\n"),
    ],
    ids=["empty", "plain", "blanks-and-controls", "rules", "repeats", "ideographic-space", "bom"],
)
def test_plain_text_cleanup(docs, content, expected):
    assert extract_text(docs.bytes("notes.txt", content)) == expected


def test_uppercase_and_mixed_case_extensions(docs, committed):
    for name, source in [("REPORT.PDF", "japanese.pdf"), ("Sample.Xls", "sample.xls")]:
        copy = docs.path(name)
        shutil.copy(committed / source, copy)
        assert extract_text(str(copy)) == extract_text(str(committed / source))
    assert extract_text(docs.text("notes.TXT", "upper\n")) == "upper\n"
    docx_lower = extract_text(docs.docx("lower.docx"))
    assert extract_text(docs.docx("UPPER.DOCX")) == docx_lower
    assert extract_text(docs.text("..txt", "two dots\n")) == "two dots\n"


def test_unicode_file_name_and_symbolic_link(docs):
    path = docs.text("安全データシート.txt", "日本語のテキスト\n")
    assert extract_text(path) == "日本語のテキスト\n"
    link = docs.path("link.txt")
    link.symlink_to(path)
    assert extract_text(str(link)) == "日本語のテキスト\n"


def test_relative_path(docs, monkeypatch):
    docs.text("sub/rel.txt", "relative\n")
    monkeypatch.chdir(docs.root)
    assert extract_text("sub/rel.txt") == "relative\n"
    assert extract_text("./sub/../sub/rel.txt") == "relative\n"


# ---- the cut at max_chars -------------------------------------------------------------------------


@pytest.mark.parametrize(
    "content, max_chars, expected",
    [
        ("abcdef\n", 0, MARKER),
        ("abcdef\n", 3, "abc" + MARKER),
        ("abcdef\n", 6, "abcdef" + MARKER),  # one less than the cleaned text: its last line feed goes
        ("abcdef\n", 7, "abcdef\n"),  # exactly the cleaned text: no cut, no marker
        ("abcdef\n", 8, "abcdef\n"),
        ("", 0, ""),  # nothing to cut
        ("日本語のテキスト\n", 3, "日本語" + MARKER),  # characters, not bytes
        ("a\n\n\n\nb\n", 3, "a\n\n" + MARKER),  # counted after the clean-up
        ("😀x\n", 1, "😀" + MARKER),  # a character outside the BMP is one character
    ],
)
def test_truncation(docs, content, max_chars, expected):
    assert extract_text(docs.text("cut.txt", content), max_chars) == expected


def test_truncation_applies_to_every_kind(docs):
    full = extract_text(docs.docx("sds.docx"))
    assert extract_text(docs.docx("sds2.docx"), 4) == full[:4] + MARKER
    sheet = extract_text(docs.xlsx("book.xlsx"))
    assert extract_text(docs.xlsx("book2.xlsx"), max_chars=len(sheet) - 1) == sheet[:-1] + MARKER
    page = extract_text(docs.text("p.html", HTML_PAGE))
    assert extract_text(docs.text("p2.html", HTML_PAGE), 10) == page[:10] + MARKER


# ---- bad input ------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "name, exists, message",
    [
        ("missing.txt", False, NO_SUCH_FILE),
        ("missing.pdf", False, NO_SUCH_FILE),
        ("nodir/missing.docx", False, NO_SUCH_FILE),
        # the kind is decided from the name before the file is looked at
        ("missing.csv", False, "Unsupported file format: csv"),
        ("data.CSV", True, "Unsupported file format: csv"),
        ("archive.tar.GZ", True, "Unsupported file format: gz"),
        ("old.doc", True, "Unsupported file format: doc"),
        ("sheet.xlsb", True, "Unsupported file format: xlsb"),
        ("README", True, "Unsupported file format: (no extension)"),
        ("dir.d/README", True, "Unsupported file format: (no extension)"),
        (".pdf", True, "Unsupported file format: (no extension)"),
        ("name.", True, "Unsupported file format: "),
    ],
)
def test_refused_by_name_or_missing(docs, name, exists, message):
    path = docs.text(name, "some text\n") if exists else str(docs.root / name)
    assert raises_runtime(path) == message


def test_directory_and_special_files(docs):
    os.mkdir(docs.path("folder.txt"))
    assert raises_runtime(str(docs.root / "folder.txt")) == "Extraction failed: Is a directory (os error 21)"
    null = docs.path("null.txt")
    null.symlink_to("/dev/null")
    assert raises_runtime(str(null)) == "Extraction failed: not a regular file"
    dangling = docs.path("dangling.pdf")
    dangling.symlink_to(docs.root / "nowhere.pdf")
    assert raises_runtime(str(dangling)) == NO_SUCH_FILE
    assert raises_runtime(docs.text("file.txt", "x") + "/") == (
        "Extraction failed: file stat failed: Not a directory (os error 20)"
    )


def test_named_pipe_is_refused_without_blocking(docs, run_isolated):
    # Opening a pipe with no writer would wait forever; it must be refused before it is opened.
    fifo = docs.path("pipe.txt")
    os.mkfifo(fifo)
    result = run_isolated(
        f"""
        try:
            _veltrane.extract_text({str(fifo)!r})
            report(error=None)
        except RuntimeError as e:
            report(error=str(e))
        """,
        timeout=30,
    )
    assert result["error"] == "Extraction failed: not a regular file"


def test_url_given_as_path(docs, monkeypatch):
    # No fetching here: a URL is a path like any other and is normally missing ...
    assert raises_runtime("https://example.com/sds.pdf") == NO_SUCH_FILE
    # ... and when a local file of that name exists, the URL is named as such.
    docs.text("http:/example.com/sds.txt", "local\n")
    monkeypatch.chdir(docs.root)
    assert raises_runtime("http://example.com/sds.txt") == "Extraction failed: Use extract_text_from_url() for URL inputs"


def test_nul_byte_does_not_shorten_the_path(docs):
    # "secret\0.txt" must not read the file "secret".
    secret = docs.text("secret", "not for reading\n")
    assert raises_runtime(secret + "\0.txt") == "Extraction failed: file stat failed: path contains a NUL byte"


@pytest.mark.parametrize(
    "name, size, limit_mib",
    [
        ("big.txt", TEXT_LIMIT + 1, 100),
        ("big.html", TEXT_LIMIT + 1, 100),
        ("big.HTM", TEXT_LIMIT + 1, 100),
        ("big.pdf", DOCUMENT_LIMIT + 1, 500),
        ("big.docx", DOCUMENT_LIMIT + 1, 500),
        ("big.xlsx", DOCUMENT_LIMIT + 1, 500),
        ("big.xls", DOCUMENT_LIMIT + 1, 500),
    ],
)
def test_over_the_size_limit(docs, name, size, limit_mib):
    path = docs.sparse(name, size)
    assert raises_runtime(path) == f"Extraction failed: input file too large ({size} bytes, limit {limit_mib} MB)"


def test_size_limit_is_inclusive(docs):
    # 100 MiB of NUL bytes: valid UTF-8, all control characters, so one blank line is left.
    assert extract_text(docs.sparse("limit.txt", TEXT_LIMIT)) == "\n"
    # A document kind may be larger than a text file.
    assert raises_runtime(docs.sparse("large.docx", TEXT_LIMIT + 1)).startswith("DOCX error: open failed: ")


def pdf_head(docs):
    with open(docs.text_pdf("whole.pdf", ENGLISH_PAGES), "rb") as f:
        return f.read(60)


TEXT = b"just a text file\n"
WRONG_CONTENT = [
    ("text.pdf", TEXT, PDFTOPPM_FAILED),
    ("empty.pdf", b"", PDFTOPPM_FAILED),
    ("cut.pdf", pdf_head, PDFTOPPM_FAILED),
    ("text.docx", TEXT, "DOCX error: open failed: ZIP error: Not a zip archive"),
    ("empty.docx", b"", "DOCX error: open failed: ZIP error: Not a zip archive"),
    ("text.xlsx", TEXT, NOT_A_WORKBOOK),
    ("text.xlsm", TEXT, NOT_A_WORKBOOK),
    ("text.xls", TEXT, NOT_A_WORKBOOK),
    ("tiny.xlsx", b"PK", NOT_A_WORKBOOK),
    ("latin1.txt", "café au lait\n".encode("latin-1"), NOT_UTF8),
    ("sjis.txt", "安全データシート\n".encode("shift_jis"), NOT_UTF8),
    ("utf16.txt", "SDS\n".encode("utf-16"), NOT_UTF8),
    ("surrogate.txt", b"\xed\xa0\x80\n", NOT_UTF8),
    ("sjis.html", "<p>アセトン</p>".encode("shift_jis"), NOT_UTF8),
    ("latin1.htm", "<p>café</p>".encode("latin-1"), NOT_UTF8),
]


@pytest.mark.parametrize("name, content, message", WRONG_CONTENT, ids=[c[0] for c in WRONG_CONTENT])
def test_wrong_or_damaged_content(docs, name, content, message):
    data = content(docs) if callable(content) else content
    assert raises_runtime(docs.bytes(name, data)) == message


def test_encrypted_pdf_needs_a_password(committed):
    # Without the user password no source can read it; the chain ends in the OCR pass.
    assert raises_runtime(str(committed / "encrypted.pdf")) == PDFTOPPM_FAILED


def _main_part_span(path):
    import zipfile

    with zipfile.ZipFile(path) as z:
        info = z.getinfo("word/document.xml")
    start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)
    return start, start + info.compress_size


@pytest.mark.parametrize(
    "damage, message",
    [
        ("first-half", "DOCX error: open failed: ZIP error: Not a zip archive"),
        ("no-directory-end", "DOCX error: open failed: ZIP error: Not a zip archive"),
        ("scrambled-part", "DOCX error: open failed: ZIP error: Zlib error: data error"),
    ],
)
def test_damaged_docx_container(docs, damage, message):
    data = bytearray(open(docs.docx("good.docx"), "rb").read())
    if damage == "first-half":
        data = data[: len(data) // 2]
    elif damage == "no-directory-end":
        data = data[:-22]
    else:
        start, end = _main_part_span(docs.root / "good.docx")
        for i in range(start + 8, end - 8):
            data[i] ^= 0x5A
    assert raises_runtime(docs.bytes("damaged.docx", bytes(data))) == message


def test_damaged_xlsx_container(docs):
    data = open(docs.xlsx("good.xlsx"), "rb").read()
    assert raises_runtime(docs.bytes("half.xlsx", data[: len(data) // 2])) == (
        "Extraction failed: xlsx open failed: ZIP error: Not a zip archive"
    )


def test_docx_with_broken_xml(docs):
    path = docs.raw_docx("broken.docx", b"<w:document><w:body><w:p>")
    assert raises_runtime(path).startswith("DOCX error: parse failed: XML error: ")


def test_docx_bytes_that_are_not_utf8_are_replaced(docs):
    # The reader passes the bytes through; the text handed to Python is still valid, with U+FFFD.
    xml = (b'<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
           b"<w:p><w:r><w:t>caf\xe9 ok</w:t></w:r></w:p></w:body></w:document>")
    assert extract_text(docs.raw_docx("latin1.docx", xml)) == "caf\ufffd ok\n"


def test_zip_bomb_committed(committed):
    assert raises_runtime(str(committed / "bomb.docx")) == (
        "DOCX error: open failed: ZIP error: word/document.xml inflates to more than 134217728 bytes"
    )


def test_zip_bomb_fails_fast_with_bounded_memory(docs, run_isolated):
    # 1 MiB on disk, 1 GiB inflated: the reading stops at the bound of one part.
    path = docs.zip_bomb_docx("bomb.docx", inflated_mib=1024)
    assert os.path.getsize(path) < 2 << 20
    result = run_isolated(
        f"""
        start = time.monotonic()
        try:
            _veltrane.extract_text({path!r})
            error = None
        except RuntimeError as e:
            error = str(e)
        report(error=error, seconds=time.monotonic() - start)
        """
    )
    assert result["error"] == "DOCX error: open failed: ZIP error: word/document.xml inflates to more than 134217728 bytes"
    assert result["seconds"] < 10
    assert result["max_rss_mib"] < 400, result


def _write_zip(path, parts):
    """Writes a deflated ZIP; a part given as (chunk, count) is that chunk repeated, streamed."""
    import zipfile

    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zf:
        for name, content in parts.items():
            with zf.open(name, "w", force_zip64=True) as out:
                for piece in content:
                    if isinstance(piece, tuple):
                        chunk, count = piece
                        block = chunk * 65536
                        for _ in range(count // 65536):
                            out.write(block)
                        out.write(chunk * (count % 65536))
                    else:
                        out.write(piece)
    return str(path)


def test_amplifying_documents_cost_bounded_memory(tmp_path, run_isolated):
    # Small files whose text (or tree) expands by thousands of times: a shared string of 1 MiB in
    # 12,000 cells, and 20 million empty paragraphs in a 120 MB main part.
    ss = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    big = ("Acetone " * (1 << 17)).encode()
    xlsx = _write_zip(tmp_path / "shared.xlsx", {
        "_rels/.rels": [f'<Relationships xmlns="{pkg}"><Relationship Id="rId1" Type="{rel}/officeDocument" '
                        f'Target="xl/workbook.xml"/></Relationships>'.encode()],
        "xl/workbook.xml": [f'<workbook xmlns="{ss}" xmlns:r="{rel}"><sheets><sheet name="S" sheetId="1" '
                            f'r:id="rId1"/></sheets></workbook>'.encode()],
        "xl/_rels/workbook.xml.rels": [f'<Relationships xmlns="{pkg}"><Relationship Id="rId1" Type="{rel}/worksheet" '
                                       f'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="{rel}/sharedStrings" '
                                       f'Target="sharedStrings.xml"/></Relationships>'.encode()],
        "xl/sharedStrings.xml": [f'<sst xmlns="{ss}"><si><t>'.encode() + big + b"</t></si></sst>"],
        "xl/worksheets/sheet1.xml": [f'<worksheet xmlns="{ss}"><sheetData><row r="1">'.encode(),
                                     (b'<c t="s"><v>0</v></c>', 12000), b"</row></sheetData></worksheet>"],
    })
    w = b'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
    paragraphs = 20_000_000
    docx = _write_zip(tmp_path / "empty.docx", {
        "word/document.xml": [b"<w:document " + w + b"><w:body>", (b"<w:p/>", paragraphs), b"</w:body></w:document>"],
    })
    assert os.path.getsize(xlsx) < 1 << 20 and os.path.getsize(docx) < 2 << 20
    result = run_isolated(
        f"""
        out = {{}}
        for name, path in (("xlsx", {xlsx!r}), ("docx", {docx!r})):
            text = _veltrane.extract_text(path)
            out[name] = [len(text), text[:16], text[-16:]]
        report(**out)
        """,
        timeout=300,
    )
    marker = "\n[テキスト省略]\n"
    assert result["xlsx"] == [80000 + len(marker), "Acetone Acetone ", ("Acetone " * 2)[-(16 - len(marker)):] + marker]
    # Empty paragraphs are blank lines: the clean-up keeps one.
    assert result["docx"] == [1, "\n", "\n"]
    assert result["max_rss_mib"] < 512, result


# ---- hostile structure, concurrency ---------------------------------------------------------------


@pytest.mark.parametrize(
    "name, content",
    [
        ("deep.html", "<body>" + "<div>" * 100_000 + "deep text" + "</div>" * 100_000 + "</body>"),
        ("deep-inline.html", "<body><p>" + "<span><b>" * 50_000 + "deep text" + "</b></span>" * 50_000 + "</p></body>"),
        ("unclosed.html", "<body>" + "<div><span>" * 100_000 + "deep text"),
    ],
    ids=["nested-blocks", "nested-inline", "never-closed"],
)
def test_deeply_nested_html_is_read_quickly(docs, run_isolated, name, content):
    path = docs.text(name, content)
    result = run_isolated(
        f"""
        start = time.monotonic()
        text = _veltrane.extract_text({path!r})
        report(text=text, seconds=time.monotonic() - start)
        """,
        timeout=60,
    )
    # The page stays one block of text however deep it is, and the parser's cost stays small.
    assert result["text"] == "\ndeep text\n"
    assert result["seconds"] < 10, result["seconds"]


def test_deeply_nested_docx(docs, run_isolated):
    w = b'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
    depth = 100_000
    body = b"<w:p>" + b"<w:hyperlink>" * depth + b"<w:r><w:t>deep text</w:t></w:r>" + b"</w:hyperlink>" * depth + b"</w:p>"
    path = docs.raw_docx("deep.docx", b"<w:document " + w + b"><w:body>" + body + b"</w:body></w:document>")
    result = run_isolated(f"report(text=_veltrane.extract_text({path!r}))", timeout=60)
    assert result["text"] == "deep text\n"


def test_calls_from_several_threads(docs, committed):
    paths = [docs.docx("a.docx"), docs.xlsx("b.xlsx"), docs.text("c.html", HTML_PAGE), str(committed / "japanese.pdf")]
    expected = [extract_text(p) for p in paths]
    results = [None] * (2 * len(paths))
    errors = []

    def work(i):
        try:
            results[i] = extract_text(paths[i % len(paths)])
        except BaseException as e:  # noqa: BLE001 - reported below
            errors.append(e)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(results))]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=60)
    assert not any(t.is_alive() for t in threads)
    assert errors == []
    assert results == expected * 2


def test_failed_call_leaves_the_module_usable(docs):
    assert raises_runtime(str(docs.root / "gone.txt")) == NO_SUCH_FILE
    assert extract_text(docs.text("ok.txt", "still works\n")) == "still works\n"
