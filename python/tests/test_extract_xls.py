"""extract_text on XLS workbooks beside xlrd, read independently: the real workbooks of the shared
fixtures and workbooks written by xlwt. The reference text is built from xlrd's cells by the row
rule of the spreadsheet reader and then cleaned the way extract_text cleans every text."""
import datetime
import decimal
from pathlib import Path

import pytest

from _veltrane import extract_text

xlrd = pytest.importorskip("xlrd")

FIXTURES = Path(__file__).resolve().parents[3] / "shared" / "fixtures" / "xls"
WHOLE = 10**12  # max_chars that never cuts

WHITE_SPACE = set(
    "\t\n\x0b\x0c\r \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a"
    "\u2028\u2029\u202f\u205f\u3000"
)
DECORATION = set("#*+-/=\\_|~\u00b7\u2022\u2500\u2501\u2504\u2505\u2508\u2509\u254c\u254d\u2574\u2576\u2578")


def number_text(value: float) -> str:
    """The shortest decimal form that reads back as the same float, without exponent or a
    fractional part when whole."""
    text = format(decimal.Decimal(repr(float(value))), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


def cell_text(cell) -> str:
    kind = cell.ctype
    if kind in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
        return number_text(cell.value)
    if kind == xlrd.XL_CELL_TEXT:
        return cell.value
    if kind == xlrd.XL_CELL_BOOLEAN:
        return "true" if cell.value else "false"
    if kind == xlrd.XL_CELL_ERROR:
        return xlrd.error_text_from_code[cell.value]
    return ""  # XL_CELL_EMPTY, XL_CELL_BLANK


def xlrd_text(path) -> str:
    """One line per row with a value: the row's non-empty cells joined by TAB; sheets in order."""
    book = xlrd.open_workbook(str(path))
    lines = []
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            cells = [t for t in (cell_text(c) for c in sheet.row(r)) if t]
            if cells:
                lines.append("\t".join(cells) + "\n")
    return "".join(lines)


def split_lines(text):
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line[:-1] if line.endswith("\r") else line for line in lines]


def trim(s: str) -> str:
    start, end = 0, len(s)
    while start < end and s[start] in WHITE_SPACE:
        start += 1
    while end > start and s[end - 1] in WHITE_SPACE:
        end -= 1
    return s[start:end]


def clean(text: str) -> str:
    """What extract_text does to every text after reading it (no cut: max_chars is WHOLE)."""
    a = []
    blank = 0
    for line in split_lines(text):
        c = trim("".join(ch for ch in trim(line) if ch >= " " or ch == "\t"))
        if not c:
            blank += 1
            if blank == 1:
                a.append("")
        elif len(c) >= 3 and all(ch in DECORATION for ch in c):
            continue
        else:
            a.append(c)
            blank = 0
    short = lambda line: 1 <= len(line.encode("utf-8")) <= 80
    counts = {}
    for line in a:
        if short(line):
            counts[line] = counts.get(line, 0) + 1
    out, seen = [], set()
    for line in a:
        if short(line) and counts[line] >= 4:
            if line in seen:
                continue
            seen.add(line)
        out.append(line + "\n")
    return "".join(out)


def fixture_files():
    return sorted(FIXTURES.glob("*.xls")) if FIXTURES.is_dir() else []


@pytest.mark.skipif(not fixture_files(), reason=f"no XLS fixtures at {FIXTURES}")
@pytest.mark.parametrize("path", fixture_files(), ids=lambda p: p.name)
def test_fixture_matches_xlrd(path):
    expected = clean(xlrd_text(path))
    assert expected, "the reference text of a fixture is never empty"
    assert extract_text(str(path), max_chars=WHOLE) == expected


def test_clean_emulation_follows_extract_text(docs):
    # The reference's clean-up against extract_text's own, on a text file holding what it removes.
    raw = "  a\tb \r\n\n\n\x07x\u3000\n-----\n==\n" + "page 1\n" * 5 + ("y" * 81 + "\n") * 4
    assert extract_text(docs.text("t.txt", raw), max_chars=WHOLE) == clean(raw)
    assert clean(raw) == "a\tb\n\nx\n==\npage 1\n" + ("y" * 81 + "\n") * 4


def test_written_workbook_matches_xlrd(docs):
    """Texts longer than one record (8-bit and Japanese), numbers, booleans, dates and a hidden
    sheet, written by xlwt."""
    import xlwt

    wb = xlwt.Workbook(encoding="utf-8")
    s = wb.add_sheet("Data")
    s.write(0, 0, "L" * 20000)
    s.write(1, 0, "".join(chr(0x3042 + i % 80) for i in range(9000)))
    s.write(2, 0, True)
    s.write(2, 1, False)
    s.write(2, 3, 40293.73787133102, xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS"))
    s.write(3, 0, datetime.date(1900, 2, 28), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
    s.write(3, 1, 0.1)
    s.write(3, 2, -1.5e-7)
    s.write(3, 3, 123456789012)
    s.write(4, 5, "caf\u00e9 \u00fc\u00df")
    hidden = wb.add_sheet("Hidden")
    hidden.write(0, 0, "hidden sheet")
    hidden.visibility = 1  # hidden
    p = docs.path("written.xls")
    wb.save(str(p))
    assert xlrd.open_workbook(str(p)).sheet_by_name("Hidden").visibility == 1
    expected = clean(xlrd_text(p))
    assert "true\tfalse\t40293.73787133102" in expected  # booleans and an unrounded date-time
    assert extract_text(str(p), max_chars=WHOLE) == expected
