#!/usr/bin/env python3
"""Speed of _veltrane.extract_text on a large HTML page, beside lxml.html.

    python3 bench/bench_html.py [--file PAGE.html] [--size-mb 2] [--reps 7] [--keep DIR]

Without --file a long SDS-like page is generated: sixteen sections of headings, paragraphs,
definition lists and nested tables of many rows, with divs, spans, anchors, character entities
and Japanese text. The page is read by extract_text with max_chars=10**12 (the whole text) and,
beside it, parsed by lxml.html with text_content() of the root taken. Prints the medians and the
rate in MB/s of the page's bytes (target: extract_text >= 20 MB/s on a real page).

A missed target is printed, not an error; the exit status is non-zero only when something fails
(extract_text raises or returns a text without the page's last row).
"""

from __future__ import annotations

import argparse
import os
import random
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_common import machine_line, measure  # noqa: E402

WHOLE = 10**12
MB = 1024 * 1024
TARGET_MB_S = 20.0
END_MARKER = "END-OF-PAGE-MARKER"

JA_WORDS = ["アセトン", "危険有害性", "引火性液体", "眼刺激", "応急措置", "保護手袋", "換気", "火気厳禁",
            "区分2", "吸入", "皮膚", "廃棄", "輸送", "貯蔵", "濃度", "成分", "製品名", "供給者"]
EN_WORDS = ["acetone", "flammable", "liquid", "vapour", "eye", "irritation", "wear", "protective", "gloves",
            "ventilation", "keep", "away", "from", "heat", "sparks", "open", "flames", "hazard", "statement",
            "precautionary", "storage", "disposal", "transport", "concentration", "CAS", "No.", "EC"]
ENTITIES = ["&amp;", "&lt;", "&gt;", "&nbsp;", "&deg;C", "&micro;g", "&#8804;", "&#x2265;", "&quot;"]
SECTIONS = ["Identification", "Hazard identification", "Composition", "First-aid measures",
            "Fire-fighting measures", "Accidental release measures", "Handling and storage",
            "Exposure controls", "Physical and chemical properties", "Stability and reactivity",
            "Toxicological information", "Ecological information", "Disposal considerations",
            "Transport information", "Regulatory information", "Other information"]


def phrase(rng: random.Random, n: int) -> str:
    words = []
    for _ in range(n):
        r = rng.random()
        if r < 0.3:
            words.append(rng.choice(JA_WORDS))
        elif r < 0.38:
            words.append(rng.choice(ENTITIES))
        else:
            words.append(rng.choice(EN_WORDS))
    return " ".join(words)


def inline(rng: random.Random, n: int) -> str:
    """Text with spans, anchors and emphasis mixed in, as page builders write it."""
    parts = []
    for _ in range(n):
        r = rng.random()
        text = phrase(rng, rng.randint(2, 7))
        if r < 0.25:
            parts.append(f'<span class="c{rng.randint(1, 40)}" style="font-weight:bold">{text}</span>')
        elif r < 0.35:
            parts.append(f'<a href="/docs/{rng.randint(1, 10**6)}.html#s{rng.randint(1, 16)}">{text}</a>')
        elif r < 0.42:
            parts.append(f"<b>{text}</b>")
        else:
            parts.append(text)
    return " ".join(parts)


def table(rng: random.Random, rows: int, depth: int = 0) -> str:
    out = ['<table class="sds" border="1" cellpadding="2"><tbody>']
    out.append("<tr>" + "".join(f"<th>{phrase(rng, 2)}</th>" for _ in range(4)) + "</tr>")
    for _ in range(rows):
        cells = []
        for c in range(4):
            if depth == 0 and c == 3 and rng.random() < 0.08:
                cells.append(f"<td>{table(rng, rng.randint(2, 5), depth + 1)}</td>")
            else:
                cells.append(f'<td class="v"><div><span>{inline(rng, rng.randint(1, 2))}</span></div></td>')
        out.append("<tr>" + "".join(cells) + "</tr>")
    out.append("</tbody></table>")
    return "\n".join(out)


def generate(size_mb: float, seed: int = 7) -> str:
    rng = random.Random(seed)
    head = ('<!DOCTYPE html>\n<html lang="ja"><head><meta charset="utf-8"><title>SDS</title>'
            "<style>table.sds td { padding: 2px } .c1 { color: #333 }</style>"
            "<script>window.dataLayer = window.dataLayer || [];</script></head>\n<body>\n"
            '<header><nav><ul><li><a href="/">Home</a></li><li><a href="/sds">SDS</a></li></ul></nav></header>\n'
            '<div id="main"><div class="content">\n')
    body = []
    size = len(head.encode())
    target = int(size_mb * MB)
    k = 0
    while size < target:
        title = SECTIONS[k % len(SECTIONS)]
        part = [f'<div class="section" id="s{k}"><h2>SECTION {k + 1}: {title}</h2>']
        for _ in range(rng.randint(3, 8)):
            part.append(f"<p>{inline(rng, rng.randint(2, 6))}</p>")
        part.append("<dl>" + "".join(f"<dt>{phrase(rng, 2)}</dt><dd>{inline(rng, 2)}</dd>" for _ in range(6)) + "</dl>")
        part.append(table(rng, rng.randint(40, 120)))
        part.append("<ul>" + "".join(f"<li>{inline(rng, 1)}</li>" for _ in range(8)) + "</ul></div>\n")
        chunk = "\n".join(part)
        body.append(chunk)
        size += len(chunk.encode())
        k += 1
    tail = (f"<table><tr><td>{END_MARKER}</td></tr></table>\n</div></div>\n"
            "<footer><p>Copyright</p></footer>\n</body></html>\n")
    return head + "".join(body) + tail


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--file", help="an HTML page to read instead of the generated one")
    ap.add_argument("--size-mb", type=float, default=2.0, help="size of the generated page")
    ap.add_argument("--reps", type=int, default=7)
    ap.add_argument("--keep", help="directory to write the generated page into and keep")
    args = ap.parse_args()

    import _veltrane

    print(machine_line())
    tmp = None
    if args.file:
        path = args.file
        generated = False
    else:
        directory = args.keep or (tmp := tempfile.TemporaryDirectory()).name
        os.makedirs(directory, exist_ok=True)
        path = os.path.join(directory, "sds_page.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(generate(args.size_mb))
        generated = True
    size = os.path.getsize(path)
    print(f"page {path}: {size / MB:.2f} MB{' (generated)' if generated else ''}")

    failed = False
    times, text = measure(lambda: _veltrane.extract_text(path, WHOLE), args.reps)
    med = statistics.median(times)
    rate = size / MB / med
    print(f"extract_text      median {med * 1000:9.2f} ms  min {min(times) * 1000:9.2f} ms  "
          f"{rate:7.1f} MB/s  ({len(text)} chars)")
    if generated and END_MARKER not in text:
        print("FAIL: the text misses the page's last row")
        failed = True
    verdict = "met" if rate >= TARGET_MB_S else "MISSED"
    print(f"target >= {TARGET_MB_S:.0f} MB/s: {verdict}")

    try:
        import lxml.html
    except ImportError:
        print("lxml not installed: comparison skipped")
    else:
        def by_lxml() -> str:
            with open(path, "rb") as f:
                return lxml.html.fromstring(f.read()).text_content()

        ltimes, ltext = measure(by_lxml, args.reps)
        lmed = statistics.median(ltimes)
        print(f"lxml text_content median {lmed * 1000:9.2f} ms  min {min(ltimes) * 1000:9.2f} ms  "
              f"{size / MB / lmed:7.1f} MB/s  ({len(ltext)} chars)")
        print(f"extract_text / lxml: {med / lmed:.2f}x the time")
    if tmp is not None:
        tmp.cleanup()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
