"""The far end of a direct channel for tools/sim/centre --mode direct --station.

A station on a point-to-point channel: every whole message it receives (from its last start
signal "ЗЦЗЦ " / "ZCZC " through the first end signal "НННН  " / "NNNN  ") is reported; under
--confirm a message with a line break in it is answered with
"\\r\\nЗЦЗЦ СООБЩЕНИЕ ПРИНЯТО НННН  " + hhmm + "\\r\\n". It sends messages framed
"ЗЦЗЦ \\r\\n" + TEXT + "\\r\\nНННН  ", in one write or in random pieces.

Two program ends cannot face each other on a TCP link: each answers the other's SYN with SYN
and its 0xBF with 0xBF, and neither grants the first allowance. This station grants
allowances (--allow) and keeps SYN alive (--syn) as a centre does.

Event lines (stdout):

  MSG <text>          a whole message with a line break (characters below 0x20 as \\xNN)
  CONFIRM <hhmm>      the program's confirmation of a message, with its time
  CONFIRM-BAD <text>  a confirmation whose time is not four digits and CR LF
  NOBREAK <text>      another message without any line break
  CONFIRM-SENT <hhmm> this station's confirmation queued
  SENT <n>            the n-th framed message of this station written whole
  CUT <n>             the link closed with n characters of a message (from its start
                      signal) received and its end signal not yet there

Commands:

  message TEXT        one framed message in one write (escapes \\r \\n \\t \\\\ \\xNN)
  burst A || B ...    two or more framed messages in one write
  split TEXT          one framed message in random pieces (--split-max, --split-gap)
  confirm on|off      confirm the messages received from now on, or not (--confirm: on at
                      the start)
  cut N               close the link in the middle of the next message received, once N
                      characters of it have arrived; what arrives after that moment is lost
                      as on a broken line. Cut messages are not reported as MSG.
"""

import random
import re
import time

STARTS = ('ЗЦЗЦ ', 'ZCZC ')
ENDS = ('НННН  ', 'NNNN  ')
CONFIRMATION = 'ЗЦЗЦ СООБЩЕНИЕ ПРИНЯТО НННН  '


def add_arguments(p):
    g = p.add_argument_group('direct station (--mode direct --station)')
    g.add_argument('--station', action='store_true', help='be the far end of a direct channel')
    g.add_argument('--confirm', action='store_true', help='confirm each message received')
    g.add_argument('--split-max', type=int, default=8, metavar='N', help='longest piece of a split message (default 8)')
    g.add_argument('--split-gap', type=float, default=0.02, metavar='S', help='seconds between pieces (default 0.02)')


def first_of(text, signals, start=0):
    found = [i for i in (text.find(s, start) for s in signals) if i >= 0]
    return min(found) if found else -1


def frame(text):
    return 'ЗЦЗЦ \r\n' + text + '\r\nНННН  '


class DirectStation:
    def __init__(self, centre, args, unescape, escape):
        self.c = centre
        self.a = args
        self.unescape = unescape
        self.escape = escape
        self.rnd = random.Random(args.seed if args.seed is not None else 1)
        self.rx = ''
        self.out = []           # (text, message count ending with it) in write order
        self.next_at = 0.0
        self.sent = 0
        self.cut_at = 0         # armed "cut N": N
        self.cutting = False    # the link is to be closed at the next poll
        self.confirming = args.confirm

    def say(self, line):
        self.c.say(line)

    # ---- link events
    def on_connect(self, now):
        self.rx = ''

    def on_drop(self):
        self.rx = ''
        self.cutting = False

    def busy(self):
        return bool(self.out)

    # ---- receiving
    def on_text(self, text, now):
        if self.cutting:
            return
        self.rx += text
        if self.cut_at and self.cut_due():
            return
        while True:
            z = first_of(self.rx, STARTS)
            if z < 0:
                if len(self.rx) > 256:
                    self.rx = self.rx[-200:]
                return
            self.rx = self.rx[z:]
            e = first_of(self.rx, ENDS)
            if e < 0:
                return
            message = self.rx[:e + 6]
            while True:
                s = first_of(message, STARTS, 1)
                if s < 0:
                    break
                message = message[s:]
            rest = self.rx[e + 6:]
            if '\r' in message or '\n' in message:
                self.say('MSG ' + self.escape(message))
                if self.confirming:
                    hhmm = time.strftime('%H%M')
                    self.out.append(('\r\n' + CONFIRMATION + hhmm + '\r\n', 0))
                    self.say('CONFIRM-SENT ' + hhmm)
            elif message == CONFIRMATION:
                # Its time follows the end signal; wait for it unless another message begins.
                if len(rest) < 6 and first_of(rest, STARTS) < 0:
                    return
                tail = rest[:6]
                if re.fullmatch(r'[0-9]{4}\r\n', tail):
                    self.say('CONFIRM ' + tail[:4])
                    self.rx = self.rx[e + 12:]
                    continue
                self.say('CONFIRM-BAD ' + self.escape(tail))
            else:
                self.say('NOBREAK ' + self.escape(message))
            self.rx = self.rx[e + 6:]

    def cut_due(self):
        """An armed cut: true (and the link to be closed) once a message has brought N
        characters without its end signal."""
        z = first_of(self.rx, STARTS)
        if z < 0:
            return False
        part = self.rx[z:]
        if first_of(part, ENDS) >= 0 or len(part) < self.cut_at:
            return False
        self.say('CUT %d' % len(part))
        self.cut_at = 0
        self.cutting = True
        self.rx = ''
        return True

    # ---- sending
    def command(self, word, rest, now):
        if word == 'message':
            self.out.append((frame(self.unescape(rest)), 1))
        elif word == 'burst':
            parts = [frame(self.unescape(p.strip())) for p in rest.split('||')]
            self.out.append((''.join(parts), len(parts)))
        elif word == 'cut':
            self.cut_at = max(1, int(rest))
        elif word == 'confirm':
            self.confirming = rest.strip() == 'on'
        elif word == 'split':
            text = frame(self.unescape(rest))
            pieces = []
            while text:
                n = self.rnd.randint(1, max(1, self.a.split_max))
                pieces.append(text[:n])
                text = text[n:]
            for i, p in enumerate(pieces):
                self.out.append((p, 1 if i == len(pieces) - 1 else 0))
        else:
            return False
        return True

    def poll(self, now):
        if self.cutting:
            self.c.drop()
            return
        if not self.out or now < self.next_at or self.c.sock is None or self.c.handshake != 'done':
            return
        text, messages = self.out.pop(0)
        self.c.queue_text(text)
        self.c.flush_out(now)
        for _ in range(messages):
            self.sent += 1
            self.say('SENT %d' % self.sent)
        self.next_at = now + self.rnd.uniform(self.a.split_gap / 2, self.a.split_gap * 1.5)

