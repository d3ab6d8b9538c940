"""A channel-switching station behind the simulated line adapter (vd3 --station).

The station sees what the adapter puts on the line (MTK-2 codes, decoded with its own table)
and the adapter's call commands; it answers with call events and line text.

Calls out (the program dials):
  "C" then "]"/"^" + "B" + digits + 0x40   code or pulse dialling of a number
  "D" while idle                           programmed dialling: the go-ahead "\\r\\n&GA #",
                                           then the number keyed as figures codes
Per dialled number the --number entries say (one entry per call, the last one repeats):
  NUMBER=subscriber:ANSWERBACK             puts through with "D", sends the station time,
                                           answers each "#*" with ANSWERBACK
  NUMBER=centre:ANSWERBACK[:AFTER]         the same; after a telegram ("НННН") it sends AFTER
                                           (default ANSWERBACK) unasked
  NUMBER=CODE                              a result: "D" and the station signal of CODE
                                           (2..11, or OCC DER NC NP ABS CI NA INF NCH BK)
  NUMBER=silent                            nothing at all
A number without an entry gets the wrong-number signal (NP).
"A" from the program ends the call and is answered with "A".

Calls in (stdin): "call" sends "C"; the program's "D" is answered with "#*".
Other stdin commands: "text S" sends S, "hangup" sends "A", "break" sends "O".

Texts are in telegraph notation: "|" "#" "&" register shifts, "<" CR, ">" LF, and the escapes
\\r \\n \\\\.  Reports on stdout (telegraph notation, CR as "<", LF as ">"), besides the
adapter's "text T" lines of the decoded line text:
  telegram T          a whole telegram ("ЗЦЗЦ" .. "НННН") of a call, register marks removed
  call out N KIND     a dialled number and what the station does with it
  call in             an incoming call answered by the program
  to-pc T             text the station sent
  hangup pc|station   the end of a call
"""

import time

from mtk2sim import Encoder, notation, strip_marks, unescape

RESULT_SIGNALS = {
    2: "\r\n&OCC", 3: "\r\n&DER", 4: "\r\n&NC&", 5: "\r\n&NP&", 6: "\r\n&ABS",
    7: "\r\n&CI&", 8: "\r\n&NA&", 9: "\r\n&INF", 10: "\r\n&NCH", 11: "\r\n&BK\r\n",
}
RESULT_NAMES = {"OCC": 2, "DER": 3, "NC": 4, "NP": 5, "ABS": 6, "CI": 7, "NA": 8,
                "INF": 9, "NCH": 10, "BK": 11}

class Entry:
    def __init__(self, text):
        number, _, rest = text.partition("=")
        if not number or not rest:
            raise SystemExit("vd3: --number wants NUMBER=KIND[:TEXT[:AFTER]]")
        self.number = number
        kind, _, texts = rest.partition(":")
        self.answerback = ""
        self.after = ""
        self.result = 0
        if kind in ("subscriber", "centre"):
            self.kind = kind
            answerback, _, after = texts.partition(":")
            self.answerback = unescape(answerback)
            self.after = unescape(after) if after else self.answerback
        elif kind == "silent":
            self.kind = kind
        else:
            code = RESULT_NAMES.get(kind.upper())
            if code is None:
                try:
                    code = int(kind)
                except ValueError:
                    code = 0
            if code not in RESULT_SIGNALS:
                raise SystemExit("vd3: unknown --number kind " + kind)
            self.kind = "result"
            self.result = code

    def describe(self):
        if self.kind == "result":
            return "result %d" % self.result
        return self.kind


class Station:
    def __init__(self, args, send, out):
        self.send_bytes = send
        self.out = out
        self.scale = max(args.time_scale, 1e-6)
        self.cps = args.cps
        self.time_text = unescape(args.time_text)
        self.entries = {}
        for text in args.number:
            e = Entry(text)
            self.entries.setdefault(e.number, []).append(e)
        self.encoder = Encoder()
        self.timers = []
        self.state = "idle"   # idle seized keyed ringing connected failed
        self.entry = None
        self.incoming = False
        self.keyed = ""
        self.keyed_at = 0.0
        self.call_text = ""   # decoded text of this call, register marks kept
        self.scanned = 0      # how far call_text was searched for requests
        self.report = None    # the adapter's report of the line text (flushed at call ends)
        self.telegram_from = 0
        self.epoch = 0        # timers of an ended call do nothing

    # --- timing ---
    def later(self, seconds, action):
        epoch = self.epoch
        due = time.monotonic() + seconds / self.scale

        def run():
            if epoch == self.epoch:
                action()
        self.timers.append((due, run))

    def tick(self):
        now = time.monotonic()
        if self.state == "keyed" and self.keyed and now >= self.keyed_at:
            number, self.keyed = self.keyed, ""
            self.route(number)
        due = [t for t in self.timers if t[0] <= now]
        self.timers = [t for t in self.timers if t[0] > now]
        for _, run in sorted(due, key=lambda t: t[0]):
            run()

    def next_due(self):
        times = [t[0] for t in self.timers]
        if self.state == "keyed" and self.keyed:
            times.append(self.keyed_at)
        return min(times) if times else None

    # --- to the program ---
    def event(self, byte):
        self.send_bytes([byte])

    def text(self, text):
        self.out("to-pc " + notation(text))
        self.send_bytes(self.encoder.codes(text))

    # --- calls ---
    def start_call(self):
        self.epoch += 1
        self.timers = []
        self.call_text = ""
        self.scanned = 0
        self.telegram_from = 0

    def end_call(self, who):
        self.flush()
        self.out("hangup " + who)
        self.state = "idle"
        self.entry = None
        self.incoming = False
        self.keyed = ""
        self.epoch += 1
        self.timers = []

    def route(self, number):
        entries = self.entries.get(number)
        if entries:
            entry = entries[0] if len(entries) == 1 else entries.pop(0)
        else:
            entry = Entry(number + "=NP")
        self.out("call out %s %s" % (number, entry.describe()))
        self.start_call()
        self.entry = entry
        if entry.kind == "silent":
            self.state = "failed"
        elif entry.kind == "result":
            self.state = "failed"
            self.later(1.0, lambda: (self.event(0x44), self.text(RESULT_SIGNALS[entry.result])))
        else:
            def put_through():
                self.state = "connected"
                self.event(0x44)
                self.later(0.5, lambda: self.text(self.time_text))
            self.later(1.0, put_through)

    def from_pc(self, byte):
        """A command byte of the program: "C" "D" "A"."""
        if byte == 0x41:
            if self.state != "idle":
                self.end_call("pc")
                self.event(0x41)
            return
        if byte == 0x43:
            if self.state == "idle":
                self.state = "seized"
            return
        if byte == 0x44:
            if self.state == "ringing":
                self.state = "connected"
                self.incoming = True
                self.out("call in")
                self.later(1.0, lambda: self.text("#*"))
            elif self.state in ("idle", "seized"):
                self.start_call()
                self.state = "keyed"
                self.keyed = ""
                self.later(0.5, lambda: self.text("\r\n&GA #"))

    def dialled(self, digits):
        if self.state in ("idle", "seized"):
            self.route(digits)

    def line_char(self, ch):
        """A character the adapter put on the line (decoded)."""
        if self.state == "keyed":
            if ch in "0123456789+":
                self.keyed += ch
                gap = max(1.5 / self.scale, 5.0 / max(self.cps, 1.0))
                self.keyed_at = time.monotonic() + gap
            return
        if self.state != "connected":
            return
        self.call_text += ch
        self.look_for_requests()
        self.look_for_telegram()

    def look_for_requests(self):
        while True:
            p = self.call_text.find("#*", self.scanned)
            if p < 0:
                self.scanned = max(self.scanned, len(self.call_text) - 1)
                return
            self.scanned = p + 2
            if self.entry is not None and self.entry.answerback:
                ao = self.entry.answerback
                self.later(1.0, lambda ao=ao: self.text(ao))

    def look_for_telegram(self):
        plain = strip_marks(self.call_text)
        start = plain.find("ЗЦЗЦ", self.telegram_from)
        if start < 0:
            return
        end = plain.find("НННН", start + 4)
        if end < 0:
            return
        self.telegram_from = end + 4
        self.flush()
        self.out("telegram " + notation(plain[start:end + 4]))
        if self.entry is not None and self.entry.kind == "centre":
            after = self.entry.after
            self.later(1.0, lambda: self.text(after))

    def flush(self):
        if self.report:
            self.report.flush()

    # --- stdin ---
    def command(self, words, rest):
        """True when the command was the station's."""
        if not words:
            return False
        cmd = words[0]
        if cmd == "call":
            if self.state == "idle":
                self.start_call()
                self.state = "ringing"
                self.event(0x43)
            return True
        if cmd == "text":
            self.text(unescape(rest))
            return True
        if cmd == "hangup":
            if self.state != "idle":
                self.end_call("station")
            self.event(0x41)
            return True
        if cmd == "break":
            self.event(0x4F)
            return True
        return False
