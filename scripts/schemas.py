#!/usr/bin/env python3
"""Draws the connection schemas the program opens from Documentation >
Schemas: Docs/_<language>_schema.pdf (a sequential gas-injection
installation around the gas ECU) and Docs/_<language>_schemaAdapter.pdf (the
OBD adapter between the car's OBD-II socket and the gas ECU).

    scripts/schemas.py OUT_DIR [--svg]

Writes one PDF of each per language into OUT_DIR (docs/schemas in the
repository, which the build copies into <build>/bin/Docs). --svg also writes
an SVG twin of each page, to look at the drawing with an image viewer.

Python 3 standard library only: the PDF is written by hand (one page, lines,
rectangles and text in the viewer's own Helvetica), so nothing beyond the
build's own tools is needed to refresh the files after a change of a label.
"""

import os
import sys
import zlib

# --- Labels -----------------------------------------------------------------

LABELS = {
    "en": {
        "title": "Sequential gas injection: connection overview",
        "ecu": "Gas ECU",
        "battery": "Battery",
        "fuse": "fuse",
        "plus12": "+12 V (direct from battery)",
        "ground": "Ground (battery minus)",
        "ignition": "Ignition +",
        "ignswitch": "Ignition switch",
        "rpm": "RPM signal",
        "rpmsrc": "Ignition coil / RPM sensor",
        "petrolecu": "Petrol ECU",
        "petrolinj": "Petrol injectors 1..4",
        "cutin": "from petrol ECU (cyl. 1..4)",
        "cutout": "to petrol injectors (cyl. 1..4)",
        "emul": "Petrol injector cut / emulation per cylinder",
        "gasinj": "Gas injectors 1..4",
        "tankvalve": "Tank valve (multivalve)",
        "redvalve": "Reducer valve",
        "map": "Gas pressure / MAP sensor",
        "redtemp": "Reducer temperature sensor",
        "level": "Tank level sensor",
        "panel": "Driver panel / switch",
        "diag": "Diagnostic serial link",
        "pc": "PC service cable / OBD adapter",
        "note1": "General overview: the harness of the installed gas ECU, its pin numbers "
                 "and wire colours are in its installation instructions and take precedence.",
        "note2": "Fit the fuse close to the battery. Never connect or disconnect the harness "
                 "with the ignition on.",
        "adtitle": "OBD adapter: connection overview",
        "adapter": "OBD adapter",
        "obd": "OBD-II socket (car)",
        "obdview": "pins 1-8 in the wide row, 9-16 in the narrow row",
        "pin4": "4  Chassis ground",
        "pin5": "5  Signal ground",
        "pin16": "16  +12 V (battery)",
        "pin6": "6  CAN high",
        "pin14": "14  CAN low",
        "pin7": "7  K-line",
        "link": "Link to the gas ECU",
        "pclink": "PC service cable",
        "pcnote": "(the adapter alone: the PC cable goes here)",
        "adnote1": "General overview: pins 4 and 5 are ground, 16 is the permanent +12 V. "
                   "The car uses CAN (6/14) or the K-line (7); the adapter finds which.",
        "adnote2": "Plug the adapter in with the ignition off.",
    },
    "de": {
        "title": "Sequentielle Gaseinblasung: Anschlussübersicht",
        "ecu": "Gassteuergerät",
        "battery": "Batterie",
        "fuse": "Sicherung",
        "plus12": "+12 V (direkt von der Batterie)",
        "ground": "Masse (Batterie-Minus)",
        "ignition": "Zündung +",
        "ignswitch": "Zündschloss",
        "rpm": "Drehzahlsignal",
        "rpmsrc": "Zündspule / Drehzahlgeber",
        "petrolecu": "Benzinsteuergerät",
        "petrolinj": "Benzineinspritzventile 1..4",
        "cutin": "vom Benzinsteuergerät (Zyl. 1..4)",
        "cutout": "zu den Benzinventilen (Zyl. 1..4)",
        "emul": "Abschaltung / Emulation der Benzinventile je Zylinder",
        "gasinj": "Gaseinblasventile 1..4",
        "tankvalve": "Tankventil (Multiventil)",
        "redvalve": "Verdampferventil",
        "map": "Gasdruck- / MAP-Sensor",
        "redtemp": "Verdampfer-Temperatursensor",
        "level": "Füllstandsgeber",
        "panel": "Umschalter / Bedienteil",
        "diag": "Serielle Diagnoseleitung",
        "pc": "PC-Servicekabel / OBD-Adapter",
        "note1": "Allgemeine Übersicht: Kabelbaum, Pinbelegung und Aderfarben des verbauten "
                 "Gassteuergeräts stehen in dessen Einbauanleitung und haben Vorrang.",
        "note2": "Die Sicherung nahe der Batterie einbauen. Den Kabelbaum nie bei "
                 "eingeschalteter Zündung anschließen oder abziehen.",
        "adtitle": "OBD-Adapter: Anschlussübersicht",
        "adapter": "OBD-Adapter",
        "obd": "OBD-II-Buchse (Fahrzeug)",
        "obdview": "Pins 1-8 in der breiten Reihe, 9-16 in der schmalen",
        "pin4": "4  Fahrzeugmasse",
        "pin5": "5  Signalmasse",
        "pin16": "16  +12 V (Batterie)",
        "pin6": "6  CAN High",
        "pin14": "14  CAN Low",
        "pin7": "7  K-Leitung",
        "link": "Verbindung zum Gassteuergerät",
        "pclink": "PC-Servicekabel",
        "pcnote": "(Adapter allein: hier das PC-Kabel)",
        "adnote1": "Allgemeine Übersicht: Pin 4 und 5 sind Masse, Pin 16 ist Dauerplus. "
                   "Das Fahrzeug nutzt CAN (6/14) oder die K-Leitung (7); der Adapter "
                   "erkennt es selbst.",
        "adnote2": "Den Adapter nur bei ausgeschalteter Zündung einstecken.",
    },
    "pl": {
        "title": "Sekwencyjny wtrysk gazu: schemat podłączenia",
        "ecu": "Sterownik gazowy",
        "battery": "Akumulator",
        "fuse": "bezpiecznik",
        "plus12": "+12 V (bezpośrednio z akumulatora)",
        "ground": "Masa (minus akumulatora)",
        "ignition": "Zapłon +",
        "ignswitch": "Stacyjka",
        "rpm": "Sygnał obrotów",
        "rpmsrc": "Cewka zapłonowa / czujnik obrotów",
        "petrolecu": "Sterownik benzynowy",
        "petrolinj": "Wtryskiwacze benzyny 1..4",
        "cutin": "ze sterownika benzynowego (cyl. 1..4)",
        "cutout": "do wtryskiwaczy benzyny (cyl. 1..4)",
        "emul": "Odcięcie / emulacja wtryskiwaczy benzyny na każdy cylinder",
        "gasinj": "Wtryskiwacze gazu 1..4",
        "tankvalve": "Elektrozawór zbiornika (wielozawór)",
        "redvalve": "Elektrozawór reduktora",
        "map": "Czujnik ciśnienia gazu / MAP",
        "redtemp": "Czujnik temperatury reduktora",
        "level": "Czujnik poziomu gazu",
        "panel": "Przełącznik / panel kierowcy",
        "diag": "Szeregowe łącze diagnostyczne",
        "pc": "Kabel serwisowy PC / adapter OBD",
        "note1": "Schemat ogólny: wiązka zamontowanego sterownika, numery pinów i kolory "
                 "przewodów są w jego instrukcji montażu i mają pierwszeństwo.",
        "note2": "Bezpiecznik montować blisko akumulatora. Nigdy nie podłączać ani nie "
                 "odłączać wiązki przy włączonym zapłonie.",
        "adtitle": "Adapter OBD: schemat podłączenia",
        "adapter": "Adapter OBD",
        "obd": "Gniazdo OBD-II (samochód)",
        "obdview": "piny 1-8 w szerszym rzędzie, 9-16 w węższym",
        "pin4": "4  Masa nadwozia",
        "pin5": "5  Masa sygnałowa",
        "pin16": "16  +12 V (akumulator)",
        "pin6": "6  CAN high",
        "pin14": "14  CAN low",
        "pin7": "7  Linia K",
        "link": "Połączenie ze sterownikiem gazowym",
        "pclink": "Kabel serwisowy PC",
        "pcnote": "(sam adapter: tu kabel PC)",
        "adnote1": "Schemat ogólny: piny 4 i 5 to masa, 16 to stałe +12 V. Samochód "
                   "używa CAN (6/14) albo linii K (7); adapter sam rozpoznaje którą.",
        "adnote2": "Adapter podłączać przy wyłączonym zapłonie.",
    },
}

# The viewer's Helvetica holds these glyphs; they get the codes from 128 up
# in the font's encoding (the PDF's standard encodings lack the Polish ones).
GLYPHS = {
    "ä": "adieresis", "ö": "odieresis", "ü": "udieresis", "Ä": "Adieresis",
    "Ö": "Odieresis", "Ü": "Udieresis", "ß": "germandbls",
    "ą": "aogonek", "Ą": "Aogonek", "ć": "cacute", "Ć": "Cacute", "ę": "eogonek",
    "Ę": "Eogonek", "ł": "lslash", "Ł": "Lslash", "ń": "nacute", "Ń": "Nacute",
    "ó": "oacute", "Ó": "Oacute", "ś": "sacute", "Ś": "Sacute", "ź": "zacute",
    "Ź": "Zacute", "ż": "zdotaccent", "Ż": "Zdotaccent", "°": "degree",
}
CODES = {ch: 128 + i for i, ch in enumerate(GLYPHS)}

# Colours of the lines by what they carry.
RED, BLACK, BLUE, GREEN, ORANGE, GREY, VIOLET = (
    (0.8, 0, 0), (0, 0, 0), (0, 0.3, 0.8), (0, 0.55, 0.2), (0.9, 0.5, 0),
    (0.45, 0.45, 0.45), (0.5, 0.2, 0.7))

PAGE_W, PAGE_H = 842, 595  # A4 landscape, points


def average_width(text, size):
    """Helvetica's widths, near enough to centre a label."""
    return len(text) * size * 0.52


class TPage:
    """Drawing commands with the origin at the top left; written as PDF or SVG."""

    def __init__(self):
        self.items = []

    def line(self, points, colour=BLACK, width=1.2, dash=False):
        self.items.append(("line", points, colour, width, dash))

    def box(self, x, y, w, h, colour=BLACK, fill=None, width=1.2):
        self.items.append(("box", x, y, w, h, colour, fill, width))

    def text(self, x, y, text, size=9, bold=False, colour=BLACK, centre=False):
        if centre:
            x -= average_width(text, size) / 2
        self.items.append(("text", x, y, text, size, bold, colour))

    def labelled_box(self, x, y, w, h, lines, fill=(0.95, 0.95, 0.95), size=9):
        self.box(x, y, w, h, fill=fill)
        top = y + h / 2 - (len(lines) - 1) * (size + 2) / 2 + size * 0.35
        for i, line in enumerate(lines):
            self.text(x + w / 2, top + i * (size + 2), line, size, bold=(i == 0), centre=True)

    def wrapped(self, x, y, width_pt, text, size=8):
        words, line = text.split(), ""
        for word in words:
            candidate = (line + " " + word).strip()
            if average_width(candidate, size) > width_pt and line:
                self.text(x, y, line, size)
                y += size + 3
                line = word
            else:
                line = candidate
        if line:
            self.text(x, y, line, size)
        return y + size + 3

    # --- PDF ------------------------------------------------------------------

    def pdf_content(self):
        out = []

        def colour(c, stroke):
            return "%.3f %.3f %.3f %s" % (c[0], c[1], c[2], "RG" if stroke else "rg")

        for item in self.items:
            kind = item[0]
            if kind == "line":
                _, points, c, w, dash = item
                out.append("%s %.2f w %s" % (colour(c, True), w, "[4 3] 0 d" if dash else "[] 0 d"))
                path = ["%.2f %.2f %s" % (px, PAGE_H - py, "m" if i == 0 else "l")
                        for i, (px, py) in enumerate(points)]
                out.append(" ".join(path) + " S")
            elif kind == "box":
                _, x, y, w, h, c, fill, width = item
                out.append("%s %.2f w [] 0 d" % (colour(c, True), width))
                rect = "%.2f %.2f %.2f %.2f re" % (x, PAGE_H - y - h, w, h)
                if fill:
                    out.append("%s %s B" % (colour(fill, False), rect))
                else:
                    out.append(rect + " S")
            else:
                _, x, y, text, size, bold, c = item
                out.append("BT /%s %.1f Tf %s %.2f %.2f Td (%s) Tj ET" % (
                    "F2" if bold else "F1", size, colour(c, False), x, PAGE_H - y,
                    pdf_string(text)))
        return "\n".join(out).encode("latin-1")

    def write_pdf(self, path, title):
        encoding = "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [128 %s] >>" % (
            " ".join("/" + name for name in GLYPHS.values()))
        content = zlib.compress(self.pdf_content())
        objects = [
            b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R "
             "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>" % (PAGE_W, PAGE_H)).encode(),
            b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content
            + b"\nendstream",
            ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 7 0 R >>").encode(),
            ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding 7 0 R >>").encode(),
            encoding.encode(),
            ("<< /Title (%s) /Producer (Trel Workshop scripts/schemas.py) >>"
             % pdf_string(title)).encode("latin-1"),
        ]
        data = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(objects, 1):
            offsets.append(len(data))
            data += b"%d 0 obj\n" % number + body + b"\nendobj\n"
        xref = len(data)
        data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
        for offset in offsets:
            data += b"%010d 00000 n \n" % offset
        data += (b"trailer\n<< /Size %d /Root 1 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                 % (len(objects) + 1, len(objects), xref))
        write_atomically(path, bytes(data))

    # --- SVG (to look at the drawing) ------------------------------------------

    def write_svg(self, path):
        def rgb(c):
            return "rgb(%d,%d,%d)" % tuple(int(v * 255) for v in c)

        def esc(text):
            return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")

        out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">' % (PAGE_W, PAGE_H),
               '<rect width="100%" height="100%" fill="white"/>']
        for item in self.items:
            kind = item[0]
            if kind == "line":
                _, points, c, w, dash = item
                out.append('<polyline fill="none" stroke="%s" stroke-width="%.1f"%s points="%s"/>' % (
                    rgb(c), w, ' stroke-dasharray="4 3"' if dash else "",
                    " ".join("%.1f,%.1f" % p for p in points)))
            elif kind == "box":
                _, x, y, w, h, c, fill, width = item
                out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" stroke="%s" '
                           'stroke-width="%.1f" fill="%s"/>' % (
                               x, y, w, h, rgb(c), width, rgb(fill) if fill else "none"))
            else:
                _, x, y, text, size, bold, c = item
                out.append('<text x="%.1f" y="%.1f" font-family="Helvetica,Arial,sans-serif" '
                           'font-size="%.1f"%s fill="%s">%s</text>' % (
                               x, y, size, ' font-weight="bold"' if bold else "", rgb(c),
                               esc(text)))
        out.append("</svg>\n")
        write_atomically(path, "\n".join(out).encode("utf-8"))


def pdf_string(text):
    out = []
    for ch in text:
        if ch in "()\\":
            out.append("\\" + ch)
        elif ch in CODES:
            out.append("\\%03o" % CODES[ch])
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            raise ValueError("no glyph for %r in %r: add it to GLYPHS" % (ch, text))
    return "".join(out)


def write_atomically(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


# --- The drawings -------------------------------------------------------------

def wire(page, x1, y1, x2, y2, colour, label=None, label_at="left", dash=False):
    """A wire from the gas ECU's edge (x1) to a component (x2), with one bend."""
    middle = (x1 + x2) / 2
    page.line([(x1, y1), (middle, y1), (middle, y2), (x2, y2)], colour, 1.6, dash)
    if label:
        x = x1 + 6 if label_at == "right" else x1 - 6 - average_width(label, 7.5)
        page.text(x, y1 - 3, label, 7.5, colour=colour)


def installation(L):
    page = TPage()
    page.text(PAGE_W / 2, 38, L["title"], 16, bold=True, centre=True)
    ecu_x, ecu_y, ecu_w, ecu_h = 400, 80, 124, 400
    page.box(ecu_x, ecu_y, ecu_w, ecu_h, fill=(0.88, 0.93, 1.0), width=2)
    page.text(ecu_x + ecu_w / 2, ecu_y + ecu_h / 2, L["ecu"], 13, bold=True, centre=True)
    left, right = ecu_x, ecu_x + ecu_w
    part_w = 165  # the parts on the left, with room for the wires' labels

    # Left: supply, ignition, RPM, the link to the PC.
    bx, by = 40, 82
    page.labelled_box(bx, by, part_w, 44, [L["battery"], "+12 V / 0 V"])
    wire(page, left, 96, bx + part_w, 96, RED, L["plus12"])
    page.box(bx + part_w + 8, 91, 16, 10, RED, fill=(1, 1, 1))  # the fuse
    page.text(bx + part_w + 4, 88, L["fuse"], 7, colour=RED)
    wire(page, left, 118, bx + part_w, 118, BLACK, L["ground"])

    page.labelled_box(bx, 150, part_w, 34, [L["ignswitch"], "+15"])
    wire(page, left, 167, bx + part_w, 167, ORANGE, L["ignition"])
    page.labelled_box(bx, 200, part_w, 34, [L["rpmsrc"]], size=8)
    wire(page, left, 217, bx + part_w, 217, GREEN, L["rpm"])

    # Petrol injector cut: petrol ECU -> gas ECU -> petrol injectors.
    page.labelled_box(bx, 262, part_w, 34, [L["petrolecu"]])
    page.labelled_box(bx, 330, part_w, 34, [L["petrolinj"]])
    for i in range(4):
        wire(page, left, 268 + i * 6, bx + part_w, 268 + i * 6, VIOLET)
        wire(page, left, 336 + i * 6, bx + part_w, 336 + i * 6, VIOLET)
    page.text(left - 6 - average_width(L["cutin"], 7.5), 262, L["cutin"], 7.5, colour=VIOLET)
    page.text(left - 6 - average_width(L["cutout"], 7.5), 330, L["cutout"], 7.5, colour=VIOLET)
    page.text(bx, 384, L["emul"], 7.5, bold=True, colour=VIOLET)

    page.labelled_box(bx, 420, part_w, 34, [L["pc"]])
    wire(page, left, 437, bx + part_w, 437, BLUE, L["diag"], dash=True)

    # Right: gas side.
    part_w = 190
    rx = PAGE_W - 40 - part_w
    page.labelled_box(rx, 82, part_w, 44, [L["gasinj"]], fill=(1, 0.95, 0.85))
    for i in range(4):
        wire(page, right, 92 + i * 8, rx, 92 + i * 8, ORANGE)
    parts = [
        (150, [L["tankvalve"]], RED),
        (196, [L["redvalve"]], RED),
        (242, [L["map"]], GREEN),
        (288, [L["redtemp"]], GREEN),
        (334, [L["level"]], GREEN),
        (380, [L["panel"]], BLUE),
    ]
    for y, lines, colour in parts:
        page.labelled_box(rx, y, part_w, 32, lines, fill=(1, 0.95, 0.85))
        wire(page, right, y + 16, rx, y + 16, colour)

    y = 510
    y = page.wrapped(40, y, PAGE_W - 80, L["note1"], 8.5)
    page.wrapped(40, y, PAGE_W - 80, L["note2"], 8.5)
    return page


def adapter(L):
    page = TPage()
    page.text(PAGE_W / 2, 38, L["adtitle"], 16, bold=True, centre=True)

    # The OBD-II socket: pins 1..8 in the wide row on top, 9..16 below.
    sx, sy, pitch = 50, 140, 26
    page.text(sx, sy - 52, L["obd"], 10, bold=True)
    page.box(sx, sy, pitch * 8 + 12, 70, fill=(0.93, 0.93, 0.93), width=1.6)
    used = {4: BLACK, 5: BLACK, 16: RED, 6: GREEN, 14: GREEN, 7: ORANGE}
    pin_x = {}
    for pin in range(1, 17):
        row, column = (0, pin - 1) if pin <= 8 else (1, pin - 9)
        x, y = sx + 10 + column * pitch, sy + 14 + row * 30
        colour = used.get(pin, GREY)
        page.box(x, y, 16, 14, colour, fill=(1, 1, 1) if pin not in used else (1, 1, 0.85))
        page.text(x + 8, y + 10, str(pin), 7.5, bold=pin in used, colour=colour, centre=True)
        pin_x[pin] = x + 8
    page.text(sx, sy + 102, L["obdview"], 7.5, colour=GREY)

    ax, ay, aw, ah = 500, 200, 140, 190
    page.box(ax, ay, aw, ah, fill=(0.88, 0.93, 1.0), width=2)
    page.text(ax + aw / 2, ay + ah / 2, L["adapter"], 12, bold=True, centre=True)

    # Nested so that no two wires cross: the top row leaves upwards, the
    # outer pin over the inner ones to the outer lane and the upper row; the
    # bottom row leaves downwards.
    top = [(4, "pin4", BLACK, 360), (5, "pin5", BLACK, 350), (6, "pin6", GREEN, 340),
           (7, "pin7", ORANGE, 330)]
    bottom = [(16, "pin16", RED, 310), (14, "pin14", GREEN, 300)]
    row_y = 230
    for i, (pin, key, colour, lane) in enumerate(top):
        up = sy - 8 - (len(top) - 1 - i) * 7
        page.line([(pin_x[pin], sy + 14), (pin_x[pin], up), (lane, up), (lane, row_y),
                   (ax, row_y)], colour, 1.6)
        page.text(372, row_y - 3, L[key], 8, colour=colour)
        row_y += 26
    for i, (pin, key, colour, lane) in enumerate(bottom):
        down = sy + 70 + 8 + i * 7
        page.line([(pin_x[pin], sy + 58), (pin_x[pin], down), (lane, down), (lane, row_y),
                   (ax, row_y)], colour, 1.6)
        page.text(372, row_y - 3, L[key], 8, colour=colour)
        row_y += 26

    ex = 700
    page.labelled_box(ex, 200, 110, 60, [L["ecu"]], fill=(1, 0.95, 0.85))
    page.line([(ax + aw, 230), (ex, 230)], BLUE, 1.8, dash=True)
    page.wrapped(ax + aw + 6, 244, 52, L["link"], 7)
    page.labelled_box(ex, 320, 110, 50, [L["pclink"]], fill=(0.95, 0.95, 0.95))
    page.line([(ax + aw, 345), (ex, 345)], BLUE, 1.8, dash=True)
    page.wrapped(ax + aw + 6, 362, 56, L["pcnote"], 7)

    y = 480
    y = page.wrapped(40, y, PAGE_W - 80, L["adnote1"], 8.5)
    page.wrapped(40, y, PAGE_W - 80, L["adnote2"], 8.5)
    return page


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    if len(args) != 1 or any(a not in ("--svg",) for a in argv if a.startswith("--")):
        sys.stderr.write(__doc__)
        return 2
    out = args[0]
    os.makedirs(out, exist_ok=True)
    for language, labels in LABELS.items():
        for suffix, draw, title in (("schema", installation, labels["title"]),
                                    ("schemaAdapter", adapter, labels["adtitle"])):
            page = draw(labels)
            name = os.path.join(out, "_%s_%s" % (language, suffix))
            page.write_pdf(name + ".pdf", title)
            if "--svg" in argv:
                page.write_svg(name + ".svg")
            print(name + ".pdf")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
