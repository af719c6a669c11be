"""Writes the small committed fixtures of the extraction tests (run by hand; the files are kept).

    python3 make_fixtures.py

Needs reportlab, Pillow and xlwt, and the IPA Gothic font for the Japanese PDF.
"""
import datetime
import io
import zipfile

from PIL import Image, ImageDraw, ImageFont
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas
import xlwt

IPA = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"


def scanned_pdf():
    # A page that is only a picture of text: no text layer, so only OCR can read it.
    img = Image.new("L", (1275, 500), 255)
    draw = ImageDraw.Draw(img)
    font = ImageFont.truetype("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 64)
    draw.text((80, 100), "SAFETY DATA SHEET", font=font, fill=0)
    draw.text((80, 250), "Acetone 67-64-1", font=font, fill=0)
    img.save("scanned.pdf", resolution=150)


def blank_pdf():
    # A page with no text and no picture: OCR finds nothing.
    c = canvas.Canvas("blank.pdf")
    c.rect(100, 100, 50, 50)
    c.save()


def japanese_pdf():
    pdfmetrics.registerFont(TTFont("IPAG", IPA))
    c = canvas.Canvas("japanese.pdf")
    c.setFont("IPAG", 12)
    lines = ["安全データシート", "製品名：アセトン", "CAS番号：67-64-1", "引火性の高い液体及び蒸気"]
    for i in range(12):
        c.drawString(72, 780 - i * 40, f"{lines[i % 4]} English line {i}")
    c.save()


def encrypted_pdf():
    c = canvas.Canvas("encrypted.pdf", encrypt="secret")
    c.setFont("Helvetica", 12)
    for i in range(20):
        c.drawString(72, 780 - i * 20, f"Confidential line {i} of the encrypted safety data sheet")
    c.save()


def sample_xls():
    wb = xlwt.Workbook()
    s = wb.add_sheet("First")
    s.write(0, 0, "Name")
    s.write(0, 2, "Value")
    s.write(1, 0, "Acetone")
    s.write(1, 1, 3.0)
    s.write(1, 2, 1.5)
    s.write(2, 0, -42)
    date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    s.write(2, 1, datetime.date(2024, 1, 15), date)
    stamp = xlwt.easyxf(num_format_str="YYYY-MM-DD hh:mm")
    s.write(2, 2, datetime.datetime(2024, 1, 15, 12, 0), stamp)
    s2 = wb.add_sheet("Second")
    s2.write(4, 3, "second sheet")
    wb.save("sample.xls")


def bomb_docx():
    # A DOCX whose main part inflates to 200 MiB of blanks from a few hundred kilobytes.
    with zipfile.ZipFile("bomb.docx", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        with z.open("word/document.xml", "w") as f:
            f.write(b'<?xml version="1.0"?><w:document xmlns:w="w"><w:body><w:p><w:r><w:t>')
            chunk = b" " * (1 << 20)
            for _ in range(200):
                f.write(chunk)
            f.write(b"</w:t></w:r></w:p></w:body></w:document>")


if __name__ == "__main__":
    scanned_pdf()
    blank_pdf()
    japanese_pdf()
    encrypted_pdf()
    sample_xls()
    bomb_docx()
