"""Generated safety-data-sheet-like documents for the Python benchmarks.

Each writer makes a file from deterministic pseudo-random content: a PDF with a text layer
(reportlab, English and Japanese through the IPA Gothic font), a DOCX with many paragraphs and a
table (python-docx) and an XLSX with several sheets of thousands of cells (openpyxl).
"""

from __future__ import annotations

import random

IPA_GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"

SECTION_TITLES = [
    "SECTION 1: Identification of the substance/mixture and of the company",
    "SECTION 2: Hazards identification",
    "SECTION 3: Composition/information on ingredients",
    "SECTION 4: First aid measures",
    "SECTION 5: Firefighting measures",
    "SECTION 6: Accidental release measures",
    "SECTION 7: Handling and storage",
    "SECTION 8: Exposure controls/personal protection",
    "SECTION 9: Physical and chemical properties",
    "SECTION 10: Stability and reactivity",
    "SECTION 11: Toxicological information",
    "SECTION 12: Ecological information",
    "SECTION 13: Disposal considerations",
    "SECTION 14: Transport information",
    "SECTION 15: Regulatory information",
    "SECTION 16: Other information",
]

ENGLISH_SENTENCES = [
    "Causes serious eye irritation. Wash hands thoroughly after handling.",
    "May cause drowsiness or dizziness. Use only outdoors or in a well-ventilated area.",
    "Keep container tightly closed. Store in a cool, dry and well-ventilated place.",
    "In case of fire: use dry chemical powder, alcohol-resistant foam or carbon dioxide.",
    "IF INHALED: remove person to fresh air and keep comfortable for breathing.",
    "Wear protective gloves, protective clothing, eye protection and face protection.",
    "Flash point 23 degC (closed cup). Boiling point 56 degC at 101.3 kPa.",
    "Acute toxicity, oral: LD50 5800 mg/kg (rat). Inhalation LC50 76 mg/L/4h (rat).",
    "Very toxic to aquatic life with long lasting effects. Avoid release to the environment.",
    "Dispose of contents and container in accordance with local and national regulations.",
    "UN number 1090, proper shipping name ACETONE, transport hazard class 3, packing group II.",
    "Vapours may form explosive mixtures with air. Keep away from heat, sparks and open flames.",
    "Occupational exposure limit: TWA 500 ppm, STEL 750 ppm. Provide local exhaust ventilation.",
    "Not classified as a carcinogen. No data available on reproductive toxicity.",
]

JAPANESE_SENTENCES = [
    "強い眼刺激。取扱い後はよく手を洗うこと。",
    "眠気又はめまいのおそれ。屋外又は換気の良い場所でのみ使用すること。",
    "容器を密閉しておくこと。涼しく換気の良い場所で保管すること。",
    "火災の場合：消火に粉末消火剤、耐アルコール泡、二酸化炭素を使用すること。",
    "吸入した場合：空気の新鮮な場所に移し、呼吸しやすい姿勢で休息させること。",
    "保護手袋、保護衣、保護眼鏡、保護面を着用すること。",
    "引火点 23℃（密閉式）。沸点 56℃。蒸気圧 24.7 kPa（20℃）。",
    "水生生物に非常に強い毒性。長期継続的影響によって水生生物に非常に強い毒性。",
    "内容物、容器を都道府県知事の許可を受けた専門の廃棄物処理業者に業務委託すること。",
    "労働安全衛生法 名称等を表示すべき危険物及び有害物。化学物質排出把握管理促進法 第1種指定化学物質。",
]

INGREDIENTS = [
    ("Acetone", "アセトン", "67-64-1", "200-662-2"),
    ("Toluene", "トルエン", "108-88-3", "203-625-9"),
    ("Xylene", "キシレン", "1330-20-7", "215-535-7"),
    ("Ethyl acetate", "酢酸エチル", "141-78-6", "205-500-4"),
    ("Methanol", "メタノール", "67-56-1", "200-659-6"),
    ("n-Hexane", "ノルマルヘキサン", "110-54-3", "203-777-6"),
    ("2-Propanol", "2-プロパノール", "67-63-0", "200-661-7"),
    ("Butyl acetate", "酢酸ブチル", "123-86-4", "204-658-1"),
]


def sds_lines(rng: random.Random, count: int) -> list[str]:
    """count lines of SDS-like body text: section titles, statements, ingredient rows, Japanese."""
    # Numbered items and varied values keep lines from repeating word for word, as in a real sheet
    # (the extractor drops often repeated short lines such as running headers).
    lines: list[str] = []
    section = 0
    item = 0
    while len(lines) < count:
        if rng.random() < 0.03:
            lines.append(SECTION_TITLES[section % len(SECTION_TITLES)])
            section += 1
            item = 0
            continue
        item += 1
        number = f"{section % len(SECTION_TITLES) + 1}.{item}"
        roll = rng.random()
        if roll < 0.45:
            lines.append(f"{number} {rng.choice(ENGLISH_SENTENCES)} Ref. {rng.randint(1000, 99999)}")
        elif roll < 0.75:
            lines.append(f"{number} {rng.choice(JAPANESE_SENTENCES)}（参照 {rng.randint(1000, 99999)}）")
        else:
            en, ja, cas, ec = rng.choice(INGREDIENTS)
            lines.append(f"{number} {en} / {ja}, CAS {cas}, EC {ec}, content {rng.uniform(0.1, 60):.2f} %")
    return lines


DOCX_END_MARKER = "END OF DOCUMENT MARKER (DOCX)"
XLSX_END_MARKER = "END OF WORKBOOK MARKER (XLSX)"


def end_marker(pages: int) -> str:
    """A line written last in the PDF: finding it proves the whole document was extracted."""
    return f"END OF DOCUMENT MARKER {pages} PAGES"


def write_pdf(path: str, pages: int, seed: int = 1) -> None:
    """A text PDF of exactly `pages` pages with a running header and footer on each page."""
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    if "IPAGothic" not in pdfmetrics.getRegisteredFontNames():
        pdfmetrics.registerFont(TTFont("IPAGothic", IPA_GOTHIC))
    rng = random.Random(seed)
    width, height = A4
    c = canvas.Canvas(path, pagesize=A4)
    c.setTitle("Safety Data Sheet")
    lines_per_page = 56
    for page in range(1, pages + 1):
        c.setFont("IPAGothic", 8)
        c.drawString(40, height - 30, "SAFETY DATA SHEET  安全データシート  Product: SOLVENT MIX A-100")
        c.drawRightString(width - 40, 25, f"Page {page} of {pages}   Revision 2024-04-01")
        text = c.beginText(40, height - 55)
        text.setFont("IPAGothic", 9)
        text.setLeading(13.5)
        for line in sds_lines(rng, lines_per_page):
            text.textLine(line)
        if page == pages:
            text.textLine(end_marker(pages))
        c.drawText(text)
        c.showPage()
    c.save()


def write_docx(path: str, paragraphs: int = 3000, table_rows: int = 300, seed: int = 2) -> None:
    """A DOCX with `paragraphs` body paragraphs (headings among them) and one 5-column table."""
    import docx

    rng = random.Random(seed)
    d = docx.Document()
    d.add_heading("SAFETY DATA SHEET / 安全データシート", level=0)
    lines = sds_lines(rng, paragraphs)
    half = len(lines) // 2
    for line in lines[:half]:
        if line.startswith("SECTION"):
            d.add_heading(line, level=1)
        else:
            d.add_paragraph(line)
    table = d.add_table(rows=1, cols=5)
    for cell, title in zip(table.rows[0].cells, ["Ingredient", "成分名", "CAS No.", "EC No.", "Content (%)"]):
        cell.text = title
    for _ in range(table_rows):
        en, ja, cas, ec = rng.choice(INGREDIENTS)
        row = table.add_row().cells
        row[0].text = en
        row[1].text = ja
        row[2].text = cas
        row[3].text = ec
        row[4].text = f"{rng.randint(1, 60)}.{rng.randint(0, 9)}"
    for line in lines[half:]:
        if line.startswith("SECTION"):
            d.add_heading(line, level=1)
        else:
            d.add_paragraph(line)
    d.add_paragraph(DOCX_END_MARKER)
    d.save(path)


def write_xlsx(path: str, sheets: int = 5, rows: int = 1200, cols: int = 8, seed: int = 3) -> None:
    """An XLSX of `sheets` sheets of rows x cols cells: text (shared strings), numbers and Japanese."""
    import openpyxl

    rng = random.Random(seed)
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    headers = ["Ingredient", "成分名", "CAS No.", "EC No.", "Content (%)", "LD50 (mg/kg)", "Remark", "備考"]
    for s in range(sheets):
        ws = wb.create_sheet(f"Sheet{s + 1}")
        ws.append(headers[:cols])
        for r in range(rows):
            en, ja, cas, ec = rng.choice(INGREDIENTS)
            row = [en, ja, cas, ec, round(rng.uniform(0.1, 60), 2), rng.randint(50, 9000),
                   f"{rng.choice(ENGLISH_SENTENCES)} (row {r + 1})", rng.choice(JAPANESE_SENTENCES)]
            ws.append(row[:cols])
    ws.append([XLSX_END_MARKER])
    wb.save(path)
