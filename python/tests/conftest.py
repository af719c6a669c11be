"""Builders of small documents for the extract_text tests, and a runner for the cases that must be
watched from outside the test process (a crash, a hang, memory use, thread counts)."""
import datetime
import json
import os
import struct
import subprocess
import sys
import textwrap
import zipfile
import zlib
from pathlib import Path

import pytest

import _veltrane

IPA_GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
COMMITTED_FIXTURES = Path(__file__).resolve().parents[2] / "core" / "tests" / "data" / "extract"


class Documents:
    """Writes documents into one test's temporary directory; every method returns the path as str."""

    def __init__(self, root: Path):
        self.root = root

    def path(self, name) -> Path:
        p = self.root / name
        p.parent.mkdir(parents=True, exist_ok=True)
        return p

    def bytes(self, name, data: bytes) -> str:
        p = self.path(name)
        p.write_bytes(data)
        return str(p)

    def text(self, name, text: str) -> str:
        return self.bytes(name, text.encode("utf-8"))

    def sparse(self, name, size: int) -> str:
        # A file of the given size that takes no disk space (only its size is looked at first).
        p = self.path(name)
        p.touch()
        os.truncate(p, size)
        return str(p)

    def text_pdf(self, name, pages, font="Helvetica") -> str:
        """A PDF with a text layer: pages is a list of lists of lines."""
        from reportlab.pdfgen import canvas

        p = self.path(name)
        c = canvas.Canvas(str(p))
        if font != "Helvetica":
            from reportlab.pdfbase import pdfmetrics
            from reportlab.pdfbase.ttfonts import TTFont

            pdfmetrics.registerFont(TTFont(font, IPA_GOTHIC))
        for lines in pages:
            c.setFont(font, 11)
            for i, line in enumerate(lines):
                c.drawString(60, 780 - i * 18, line)
            c.showPage()
        c.save()
        return str(p)

    def image_pdf(self, name, lines, hidden_lines=(), font_size=64) -> str:
        """A page that shows the lines only as a picture; hidden_lines go into an invisible text
        layer (render mode 3), so the text layer and the picture can say different things."""
        from PIL import Image, ImageDraw, ImageFont
        from reportlab.lib.utils import ImageReader
        from reportlab.pdfgen import canvas

        img = Image.new("L", (1400, 120 + len(lines) * 2 * font_size), 255)
        draw = ImageDraw.Draw(img)
        font = ImageFont.truetype(IPA_GOTHIC, font_size)
        for i, line in enumerate(lines):
            draw.text((80, 60 + i * 2 * font_size), line, font=font, fill=0)
        p = self.path(name)
        c = canvas.Canvas(str(p))
        w, h = img.size
        scale = 0.4
        c.drawImage(ImageReader(img), 30, 820 - h * scale, w * scale, h * scale)
        if hidden_lines:
            t = c.beginText(40, 200)
            t.setTextRenderMode(3)
            t.setFont("Helvetica", 10)
            for line in hidden_lines:
                t.textLine(line)
            c.drawText(t)
        c.save()
        return str(p)

    def docx(self, name) -> str:
        """A heading, an empty paragraph, a body paragraph with a tab, a 2x2 table and a closing
        paragraph."""
        import docx

        d = docx.Document()
        d.add_heading("Safety Data Sheet", 1)
        d.add_paragraph("")
        para = d.add_paragraph("Product name:")
        para.add_run().add_tab()
        para.add_run("Acetone")
        table = d.add_table(rows=2, cols=2)
        for r, row in enumerate([("Name", "CAS"), ("Acetone", "67-64-1")]):
            for c, value in enumerate(row):
                table.cell(r, c).text = value
        d.add_paragraph("After the table")
        p = self.path(name)
        d.save(str(p))
        return str(p)

    def raw_docx(self, name, document_xml: bytes) -> str:
        """A container holding only the given main document part."""
        p = self.path(name)
        with zipfile.ZipFile(p, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("word/document.xml", document_xml)
        return str(p)

    def xlsx(self, name) -> str:
        """Two data sheets (the second hidden) with gaps, text, whole and fractional numbers, a
        negative integer, booleans, a date, a date-time, a time and an error value."""
        import openpyxl

        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = "First"
        ws["A1"] = "Name"
        ws["C1"] = "Value"  # B1 empty: Value moves left
        ws["A2"] = "Acetone"
        ws["B2"] = 3.0
        ws["C2"] = 1.5
        ws["D2"] = True
        ws["E2"] = False
        # row 3 empty: no line
        ws["A4"] = -42
        ws["B4"] = datetime.date(2024, 1, 15)
        ws["C4"] = datetime.datetime(2024, 1, 15, 12, 0)
        ws["D4"] = datetime.time(6, 0)
        ws["E4"] = "#N/A"
        second = wb.create_sheet("Second")
        second["D5"] = "second sheet"
        second.sheet_state = "hidden"
        p = self.path(name)
        wb.save(str(p))
        return str(p)

    def xls(self, name) -> str:
        """An XLS workbook with a gap, numbers, booleans and a date."""
        import xlwt

        wb = xlwt.Workbook()
        s = wb.add_sheet("First")
        s.write(0, 0, "Name")
        s.write(0, 2, "Value")
        s.write(1, 0, "Acetone")
        s.write(1, 1, 3.0)
        s.write(1, 2, 0.25)
        s.write(2, 0, True)
        s.write(2, 1, False)
        s.write(2, 2, datetime.date(2024, 1, 15), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
        p = self.path(name)
        wb.save(str(p))
        return str(p)

    def zip_bomb_docx(self, name, inflated_mib: int) -> str:
        """A DOCX whose main part inflates to inflated_mib MiB of blanks from about 1 KiB per MiB.
        The deflate stream is one compressed MiB repeated: each copy ends in a full flush, so it
        refers to nothing before it and the copies can be laid end to end."""
        head = b'<?xml version="1.0"?><w:document xmlns:w="w"><w:body><w:p><w:r><w:t>'
        tail = b"</w:t></w:r></w:p></w:body></w:document>"
        mib = b" " * (1 << 20)

        def segment(data, mode):
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            return c.compress(data) + c.flush(mode)

        blanks = segment(mib, zlib.Z_FULL_FLUSH)
        crc = zlib.crc32(head)
        for _ in range(inflated_mib):
            crc = zlib.crc32(mib, crc)
        crc = zlib.crc32(tail, crc)
        packed = segment(head, zlib.Z_FULL_FLUSH) + blanks * inflated_mib + segment(tail, zlib.Z_FINISH)
        size = len(head) + (inflated_mib << 20) + len(tail)
        fname = b"word/document.xml"
        local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(packed), size, len(fname), 0)
        central = struct.pack(
            "<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc, len(packed), size, len(fname), 0, 0, 0, 0, 0, 0
        )
        cd_offset = len(local) + len(fname) + len(packed)
        cd = central + fname
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(cd), cd_offset, 0)
        p = self.path(name)
        p.write_bytes(local + fname + packed + cd + end)
        return str(p)


@pytest.fixture
def docs(tmp_path):
    return Documents(tmp_path)


@pytest.fixture(scope="session")
def committed():
    """The small documents committed with the C++ extraction tests."""
    assert COMMITTED_FIXTURES.is_dir(), COMMITTED_FIXTURES
    return COMMITTED_FIXTURES


_PRELUDE = """
import json, os, resource, sys, time
import _veltrane

def report(**values):
    values["max_rss_mib"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print("REPORT " + json.dumps(values, ensure_ascii=False), flush=True)
"""


@pytest.fixture
def run_isolated(tmp_path):
    """Runs code in a fresh interpreter with the same _veltrane, within a time limit, and returns
    the values it passed to report(). A crash, a hang or a missing report fails the test."""

    def run(code, timeout=60):
        env = dict(os.environ)
        module_dir = os.path.dirname(_veltrane.__file__)
        env["PYTHONPATH"] = os.pathsep.join(filter(None, [module_dir, env.get("PYTHONPATH")]))
        try:
            proc = subprocess.run(
                [sys.executable, "-c", _PRELUDE + textwrap.dedent(code)],
                cwd=tmp_path,
                env=env,
                stdin=subprocess.DEVNULL,
                capture_output=True,
                text=True,
                timeout=timeout,
            )
        except subprocess.TimeoutExpired:
            pytest.fail(f"no answer within {timeout} s")
        assert proc.returncode == 0, f"exit {proc.returncode}\nstdout:\n{proc.stdout}\nstderr:\n{proc.stderr[-4000:]}"
        reports = [line[len("REPORT ") :] for line in proc.stdout.splitlines() if line.startswith("REPORT ")]
        assert reports, f"no report\nstdout:\n{proc.stdout}\nstderr:\n{proc.stderr[-4000:]}"
        return json.loads(reports[-1])

    return run
