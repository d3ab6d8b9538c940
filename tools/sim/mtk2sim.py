"""MTK-2 for the test peers: the Russian code table, telegraph notation, and the report of
the text a peer decodes from the line. Kept apart from the program's own tables, so that a
mistake in one is not shared by the other."""

import time

# The Russian table: Latin, national and figures rows, by code 0..31.
_LAT = "|E\nA SIU\rDRJNFCKTZLWHYPQOBG#MXV&"
_NAT = "|Е\nА СИУ\rДРЙНФЦКТЗЛВХЫПЯОБГ#МЬЖ&"
_FIG = "|3\n- '87\r*4Ю,Э:(5+)2Щ6019?Ш#./=&"
ROWS = (_LAT, _NAT, _FIG)
SHIFT = (31, 0, 27)

assert all(len(r) == 32 for r in ROWS)


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"r": "\r", "n": "\n", "\\": "\\"}.get(n, "\\" + n))
            i += 2
            continue
        out.append({"<": "\r", ">": "\n"}.get(c, c))
        i += 1
    return "".join(out)


def notation(text):
    return text.replace("\r", "<").replace("\n", ">")


class Encoder:
    """Telegraph text to MTK-2 codes; explicit shifts always go out."""

    def __init__(self):
        self.reg = 0

    def codes(self, text):
        result = []
        for ch in text.upper():
            if ch in "|#&":
                self.reg = "&|#".index(ch)
                result.append(SHIFT[self.reg])
                continue
            if ch == "Ч":
                ch = "4"
            for k in range(3):
                row = (self.reg + k) % 3
                idx = ROWS[row].find(ch)
                if idx >= 0 and ch not in "|#&":
                    if k != 0:
                        result.append(SHIFT[row])
                        self.reg = row
                    result.append(idx)
                    break
        return result


class Decoder:
    def __init__(self):
        self.reg = 0

    def char(self, code):
        if code == 0:
            self.reg = 1
        elif code == 27:
            self.reg = 2
        elif code == 31:
            self.reg = 0
        return ROWS[self.reg][code]


def strip_marks(text):
    return "".join(c for c in text if c not in "|#&")




class LineText:
    """Decodes the codes put on the line and reports them as "text T" lines (telegraph notation,
    CR as "<", LF as ">"), a piece at each line feed, every 64 characters and after 20 ms of
    quiet."""

    def __init__(self, out):
        self.out = out
        self.decoder = Decoder()
        self.piece = ""
        self.last_code_at = 0.0

    def code(self, code):
        ch = self.decoder.char(code)
        self.piece += ch
        self.last_code_at = time.monotonic()
        if ch == "\n" or len(self.piece) >= 64:
            self.flush()
        return ch

    def tick(self):
        if self.piece and time.monotonic() - self.last_code_at > 0.02:
            self.flush()

    def next_due(self):
        return self.last_code_at + 0.021 if self.piece else None

    def flush(self):
        if self.piece:
            self.out("text " + notation(self.piece))
            self.piece = ""
