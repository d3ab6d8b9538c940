"""The centre's exchange procedure for tools/sim/centre --cks.

Counts of its own: ВАШ (the program's telegrams taken, by number) and НАШ (its telegrams to
the program). On every connection it asks the program to open the channel ("ОТКРОЙТЕ СВЯЗЬ
<channel>"); the program's КГ1 ("КС ВАШ nnn=nnn") sets НАШ to nnn, and the centre answers
"СВЯЗЬ ОТКРЫТА" and goes on with telegram nnn + 1 (a КГ1 while the channel is open is only
answered). КГ0 ("ЗЗ ") is answered with the counts
"ВАШ vvv НАШ www ПОСЛЕДНИЕ СВЯЗЬ ОТКРЫТА <channel>" once the channel is open (before that
it waits for the КГ1). КГ2 ("КС СТОП") makes it quiet until КГ1 or КГ5.

With --open-on-connect the channel is open from each connection on ("СВЯЗЬ ОТКРЫТА" at once).

Everything goes out in random pieces; with --drop P each piece cuts the link with
probability P after a random part of it. --seed S seeds the pieces, texts and drops. Event lines (stdout):

  OPEN-SENT                 asked the program to open the channel
  KG0-RX / KG2-RX / KG5-RX  control groups from the program
  KG1-RX nnn                the program's count; НАШ is nnn now
  OPENED nnn                "СВЯЗЬ ОТКРЫТА" sent, telegrams resume at nnn + 1
  COUNTS-SENT vvv www       answer to КГ0
  TLG-SENT nnn Lsss LEN SHA TIME
                            telegram nnn queued: L the category letter and sss the suffix
                            the program files it under, LEN the characters from the start
                            signal through the end signal, SHA the SHA-256 of their UTF-8
                            bytes, TIME the time group after the end signal
  ALL-SENT n                the last telegram of --telegrams queued
  RECEIPT-ASKED nnn         "ПОДТВЕРДИТЕ ПРИЕМ Р nnn" sent; telegrams wait for the answer
  RECEIPT-CONFIRMED nnn OP  the program's "КС Рnnn ПРИН OP"
  RECEIPT-TIMEOUT nnn       no answer in time; telegrams go on
  TLG-RX nnn LEN SHA / TLG-RX-BAD nnn WANT mmm
                            a telegram of the program, in order (counted; LEN characters of
                            its text after the number, SHA the SHA-256 of their UTF-8 bytes,
                            both without the blanks and line ends around it) or not
  TLG-DISTORTED nnn         a telegram of the program answered "ИСКАЖЕНИЯ", not counted
  RECEIPT-SENT nnn          "Р nnn ПРИНЯТА" sent for a telegram of the program
  KG0-HELD                  a КГ0 left unanswered (hold)
  RELEASED                  the hold of --hold-counts is over
  DROP                      the link was cut on purpose (DROP-AFTER-TLG nnn, DROP-INSIDE and
                            DROP-COUNTS say where, before it)

Commands for the program's telegrams: "hold" leaves КГ0 unanswered until "release" (which
answers once when the channel is open; --hold-counts S does the same for the first S seconds of
the run, then releases by itself: RELEASED); "dropnext" cuts the link right after the next
telegram is taken, "dropinside" while its text arrives (it is not taken); "distortnext N"
answers the next one "ИСКАЖЕНИЯ N" instead of taking it; "receiptnext" takes it and answers
"Р nnn ПРИНЯТА". --drop-inside P does what "dropinside" does, for each telegram of the
program with probability P, each number at most once.

The day change: "newday" starts the centre's new day (NEW-DAY vvv www with the old day's
counts): both counts from zero, its telegrams numbered from 1 again, and no renumbering message
reaches the program, as when it went while the link or the program was down; "newday say"
sends it ("СМЕНА НУМЕРАЦИИ ПРИН vvvv ПЕР wwww СВЯЗЬ ОТКРЫТА").

Centres that are slow or busy, as real ones may be:

  --counts-delay S     answers КГ0 S seconds after it came, with the counts as they stood then
                       (COUNTS-SENT when the answer goes)
  --counts-repeat S    sends each answer to КГ0 once more S seconds after it (COUNTS-REPEATED)
  --count-late S       counts a telegram of the program S seconds after taking it
                       (TLG-COUNTED nnn); until then ВАШ leaves it out, and a second copy of it
                       is taken again, as a centre would count it twice
  --nash-off N         the N-th answer to КГ0 says НАШ one higher than the centre sent (NASH-OFF)
  --counts-unasked     sends its counts unasked as each telegram of the program arrives, before
                       it is taken (COUNTS-UNASKED)
  --ignore-longer N    drops every telegram of the program with more than N characters of text:
                       never taken nor counted (TLG-IGNORED nnn)

Each of the seconds of --counts-delay, --counts-repeat and --count-late, and --gap, may be a
range "A-B": every answer, repeat, count or gap then draws its own value from it (seeded by
--seed), so that answers may overtake each other.

A telegram sent again (after the program's КГ1 with a lower count) has the same text as before.
"""

import hashlib
import random
import time


class Span:
    """Seconds given as "S" or as a range "A-B" from which each use draws its own value."""

    def __init__(self, text):
        a, sep, b = str(text).partition('-')
        self.low = float(a) if a else 0.0
        self.high = float(b) if sep else self.low
        if self.high < self.low:
            raise ValueError('range %s' % text)

    def __gt__(self, other):
        return self.high > other

    def draw(self, rnd):
        return self.low if self.high == self.low else rnd.uniform(self.low, self.high)

START = 'ЗЦЗЦ '
END = 'НННН  '

# Body text never holds a start or end signal or a control group: no З, Ц, Н.
LETTERS = 'АБВГДЕЖИКЛМОПРСТУФХЧШЩЫЬЭЮЯ'
ALPHABET = LETTERS + '0123456789'


def add_arguments(p):
    g = p.add_argument_group('centre procedure (--cks)')
    g.add_argument('--cks', action='store_true', help='run the centre procedure (counts, control groups, telegrams)')
    g.add_argument('--channel', default='100001/01', help='channel name sent with "ОТКРОЙТЕ СВЯЗЬ" (default 100001/01)')
    g.add_argument('--telegrams', type=int, default=0, metavar='N', help='telegrams to send, numbered from 1 (default 0)')
    g.add_argument('--size', type=int, default=120, metavar='CHARS', help='text length of each telegram (default 120)')
    g.add_argument('--gap', type=Span, default=Span('1'), metavar='S', help='seconds between telegrams, or a range A-B (default 1)')
    g.add_argument('--receipt-every', type=int, default=0, metavar='M', help='ask for a receipt after every M telegrams (0 off)')
    g.add_argument('--receipt-timeout', type=float, default=30.0, metavar='S', help='wait for a receipt answer (default 30 s)')
    g.add_argument('--drop', type=float, default=0.0, metavar='P', help='probability that a piece cuts the link')
    g.add_argument('--piece-max', type=int, default=512, metavar='N', help='longest piece written at once (default 512)')
    g.add_argument('--piece-interval', type=float, default=0.005, metavar='S', help='seconds between pieces (default 0.005)')
    g.add_argument('--time-scale', type=float, default=1.0, metavar='K', help='every wait of the centre divided by K')
    g.add_argument('--open-on-connect', action='store_true', help='the channel is open from each connection on ("СВЯЗЬ ОТКРЫТА" instead of "ОТКРОЙТЕ СВЯЗЬ")')
    g.add_argument('--vash', type=int, default=0, metavar='N', help="the program's telegrams taken before the start (ВАШ, default 0)")
    g.add_argument('--drop-after-tlg', type=float, default=0.0, metavar='P', help="probability that the link is cut right after a telegram of the program is taken")
    g.add_argument('--drop-counts', type=float, default=0.0, metavar='P', help='probability that an answer to КГ0 is cut off with the link')
    g.add_argument('--drop-inside', type=float, default=0.0, metavar='P', help="probability that the link is cut while a telegram of the program arrives (it is not taken)")
    g.add_argument('--counts-delay', type=Span, default=Span('0'), metavar='S', help='answer КГ0 S seconds (or A-B) after it came, with the counts as they stood then')
    g.add_argument('--counts-repeat', type=Span, default=Span('0'), metavar='S', help='send each answer to КГ0 once more S seconds (or A-B) after it')
    g.add_argument('--count-late', type=Span, default=Span('0'), metavar='S', help="count a telegram of the program S seconds (or A-B) after taking it")
    g.add_argument('--nash-off', type=int, default=0, metavar='N', help="the N-th answer to КГ0 says НАШ one higher than the centre sent")
    g.add_argument('--counts-unasked', action='store_true', help="send the counts unasked as each telegram of the program arrives, before it is taken")
    g.add_argument('--hold-counts', type=float, default=0.0, metavar='S', help="leave КГ0 unanswered for the first S seconds of the run, then answer as ever (0: off)")
    g.add_argument('--ignore-longer', type=int, default=0, metavar='N', help="drop every telegram of the program with more than N characters of text (0: none)")


class CksProcedure:
    def __init__(self, centre, args):
        self.c = centre
        self.a = args
        self.k = max(args.time_scale, 0.001)
        self.rnd = random.Random(args.seed if args.seed is not None else 1)
        self.vash = args.vash % 1000  # the program's telegrams taken
        self.nash = 0          # telegrams sent to the program
        self.next_number = 1
        self.state = 'closed'  # closed, opening, open, stopped, receipt
        self.out = ''          # text waiting to go out in pieces
        self.next_piece_at = 0.0
        self.next_tlg_at = 0.0
        self.open_again_at = 0.0
        self.receipt_number = 0
        self.receipt_deadline = 0.0
        self.since_receipt = 0
        self.rx = ''
        self.all_sent_said = False
        self.hold = False        # КГ0 left unanswered
        self.held = 0
        self.next_action = None  # for the next telegram of the program
        self.discard = False     # text of this connection is not read any more
        self.drop_pending = False
        self.rx_inside_decided = False  # --drop-inside asked for the telegram arriving now
        self.cut_inside = set()  # numbers --drop-inside has cut
        self.later = []          # (when, text, event line): answers that go out later
        self.counting = []       # (when, number): telegrams taken and not yet counted, in turn
        self.answers = 0         # answers to КГ0 made
        self.release_at = None   # --hold-counts: when the hold ends by itself
        if args.hold_counts > 0:
            self.hold = True
            self.release_at = time.monotonic() + self.wait(args.hold_counts)

    def say(self, line):
        self.c.say(line)

    def wait(self, seconds):
        return seconds / self.k

    # ---- link events
    def on_connect(self, now):
        self.out = ''
        self.rx = ''
        self.rx_inside_decided = False
        if self.a.open_on_connect:
            self.state = 'open'
            self.next_tlg_at = now + self.wait(self.a.gap.draw(self.rnd))
            self.service('СВЯЗЬ ОТКРЫТА')
            self.say('OPENED %03d' % self.nash)
            return
        self.state = 'opening'
        self.ask_open(now)

    def on_drop(self):
        self.out = ''
        self.later = []
        self.rx = ''
        self.rx_inside_decided = False
        self.state = 'closed'
        self.discard = False
        self.drop_pending = False

    def ask_open(self, now):
        self.service('ОТКРОЙТЕ СВЯЗЬ ' + self.a.channel)
        self.say('OPEN-SENT')
        self.open_again_at = now + self.wait(60.0)

    def service(self, text):
        self.out += START + text + ' ' + END + '\r\n'

    # ---- telegrams
    def header(self, n):
        suffix = '%03d' % ((n * 37) % 1000)
        form = n % 4
        if form == 1:
            return 'КС12 100' + suffix + ' 5', 'u' + suffix
        if form == 2:
            return 'CA123 ' + suffix + ' 7', 'q' + suffix
        if form == 3:
            return 'ЦКС123=123 12 200' + suffix, 'u' + suffix
        return 'ТЕКСТ БЕЗ ЗАГОЛОВКА', 'u000'

    def body(self, n):
        # The same text each time telegram n goes out again, as a centre repeats a telegram.
        rnd = random.Random('%s-%d' % (self.a.seed if self.a.seed is not None else 1, n))
        out = []
        line = 0
        while len(out) < self.a.size:
            r = rnd.random()
            if line >= 60:
                out.append('\r\n')
                line = 0
            elif r < 0.15 and line > 0:
                out.append(' ')
                line += 1
            else:
                out.append(rnd.choice(ALPHABET))
                line += 1
        return ''.join(out)[:self.a.size].rstrip()

    def telegram_text(self, number_text, n):
        head, name = self.header(n)
        message = START + number_text + ' ' + head + '\r\n' + self.body(n) + '\r\n' + END
        t = time.localtime()
        tg = '%02d%02d' % (t.tm_hour, t.tm_min)
        return message, tg, name

    def send_telegram(self, now):
        n = self.next_number
        message, tg, name = self.telegram_text('%03d' % (n % 1000), n)
        self.out += message + tg + '\r\n'
        sha = hashlib.sha256(message.encode('utf-8')).hexdigest()
        self.say('TLG-SENT %03d %s %d %s %s' % (n % 1000, name, len(message), sha, tg))
        self.nash = n % 1000
        self.next_number += 1
        self.next_tlg_at = now + self.wait(self.a.gap.draw(self.rnd))
        self.since_receipt += 1
        if self.a.receipt_every and self.since_receipt >= self.a.receipt_every:
            self.since_receipt = 0
            self.receipt_number = self.nash
            self.service('ПОДТВЕРДИТЕ ПРИЕМ Р %d' % self.receipt_number)
            self.say('RECEIPT-ASKED %03d' % self.receipt_number)
            self.state = 'receipt'
            self.receipt_deadline = now + self.wait(self.a.receipt_timeout)

    def counts_text(self, nash=None):
        return 'ВАШ %03d НАШ %03d ПОСЛЕДНИЕ СВЯЗЬ ОТКРЫТА %s' % (
            self.vash, self.nash if nash is None else nash, self.a.channel)

    def answer_nash(self):
        """НАШ of the next answer to КГ0: one too high in the --nash-off-th answer."""
        self.answers += 1
        if self.answers == self.a.nash_off:
            self.say('NASH-OFF %03d' % ((self.nash + 1) % 1000))
            return (self.nash + 1) % 1000
        return self.nash

    # ---- what the program sends
    def on_text(self, text, now):
        if self.discard:
            return
        self.rx += text
        if self.next_action is None and self.a.drop_inside > 0 and self.rx.find(START) >= 0 \
                and not self.rx_inside_decided:
            # Decided once for each telegram of the program that begins to arrive.
            z = self.rx.find(START)
            number = self.rx[z + len(START):z + len(START) + 3]
            if len(self.rx) - z > len(START) + 4 and number.isdigit():
                self.rx_inside_decided = True
                # A number is cut at most once: a telegram that never gets through is another
                # centre's habit.
                if number not in self.cut_inside and self.rnd.random() < self.a.drop_inside:
                    self.cut_inside.add(number)
                    self.next_action = 'inside'
        if self.next_action == 'inside':
            z = self.rx.find(START)
            if z >= 0 and self.rx.find('НННН', z) < 0 and len(self.rx) - z > len(START) + 4:
                # A numbered telegram has begun: the link goes before its end arrives.
                self.next_action = None
                self.rx = ''
                self.discard = True
                self.drop_pending = True
                self.say('DROP-INSIDE')
                return
        while True:
            z = self.rx.find(START)
            k = self.rx.find('ЗЗ ')
            if k >= 0 and (z < 0 or k < z):
                self.rx = self.rx[k + 3:]
                self.on_kg0(now)
                continue
            if z < 0:
                self.rx = self.rx[-8:]
                return
            e = self.rx.find('НННН', z)
            if e < 0:
                self.rx = self.rx[z:]
                return
            message = self.rx[z + len(START):e].strip()
            self.rx = self.rx[e + 4:]
            self.rx_inside_decided = False
            self.on_message(message, now)
            if self.drop_pending:
                return

    def on_kg0(self, now):
        self.say('KG0-RX')
        if self.state in ('opening', 'closed'):
            # No counts before the program has told its own: its КГ1 is on the way (asked for
            # at the connection, and again every 60 s).
            pass
        elif self.hold:
            self.held += 1
            self.say('KG0-HELD')
        elif self.a.drop_counts > 0 and not self.out and self.rnd.random() < self.a.drop_counts:
            text = START + self.counts_text() + ' ' + END
            self.c.queue_text(text[:self.rnd.randint(0, len(text) - 1)])
            self.say('DROP-COUNTS %03d %03d' % (self.vash, self.nash))
            self.drop_pending = True
        elif self.a.counts_delay > 0 or self.a.counts_repeat > 0:
            nash = self.answer_nash()
            text = self.counts_text(nash)
            at = now + self.wait(self.a.counts_delay.draw(self.rnd))
            counts = '%03d %03d' % (self.vash, nash)
            self.later.append((at, text, 'COUNTS-SENT ' + counts))
            if self.a.counts_repeat > 0:
                repeat = at + self.wait(self.a.counts_repeat.draw(self.rnd))
                self.later.append((repeat, text, 'COUNTS-REPEATED ' + counts))
            self.later.sort(key=lambda item: item[0])
        else:
            nash = self.answer_nash()
            self.service(self.counts_text(nash))
            self.say('COUNTS-SENT %03d %03d' % (self.vash, nash))

    def on_message(self, raw, now):
        m = raw.replace('\r', ' ').replace('\n', ' ')
        if m.startswith('КС ВАШ '):
            part = m[len('КС ВАШ '):].split(' ')[0]
            a, _, b = part.partition('=')
            if a.isdigit() and a == b:
                self.say('KG1-RX %s' % a)
                if self.state in ('opening', 'stopped'):
                    # The program's count opens the channel: what it has not taken comes again.
                    self.nash = int(a)
                    self.next_number = int(a) + 1
                    self.next_tlg_at = now + self.wait(self.a.gap.draw(self.rnd))
                    self.state = 'open'
                # Open already: telegrams on their way are not counted back.
                self.service('СВЯЗЬ ОТКРЫТА')
                self.say('OPENED %03d' % self.nash)
            return
        if m.startswith('КС СТОП'):
            self.say('KG2-RX')
            self.state = 'stopped'
            return
        if m.startswith('КС ТЕКСТ'):
            self.say('KG5-RX')
            if self.state == 'stopped':
                self.state = 'open'
            return
        if m.startswith('КС Р'):
            words = m[len('КС Р'):].split()
            number = words[0] if words else ''
            op = words[2] if len(words) > 2 and words[1] == 'ПРИН' else ''
            self.say('RECEIPT-CONFIRMED %s %s' % (number, op))
            if self.state == 'receipt':
                self.service('СВЯЗЬ ОТКРЫТА')
                self.state = 'open'
            return
        if len(m) >= 3 and m[:3].isdigit() and (len(m) == 3 or m[3] == ' '):
            n = int(m[:3])
            if self.a.counts_unasked:
                self.service(self.counts_text())
                self.say('COUNTS-UNASKED %03d %03d' % (self.vash, self.nash))
            if self.a.ignore_longer and len(raw[4:].strip()) > self.a.ignore_longer:
                self.next_action = None
                self.say('TLG-IGNORED %03d' % n)
                return
            want = (self.vash + 1) % 1000
            action, self.next_action = self.next_action, None
            if n != want:
                self.say('TLG-RX-BAD %03d WANT %03d' % (n, want))
                return
            if isinstance(action, tuple) and action[0] == 'distort':
                self.service('ИСКАЖЕНИЯ ' + action[1])
                self.say('TLG-DISTORTED %03d' % n)
                return
            if self.a.count_late > 0:
                at = now + self.wait(self.a.count_late.draw(self.rnd))
                if self.counting:
                    at = max(at, self.counting[-1][0])
                self.counting.append((at, n))
            else:
                self.vash = n
            body = raw[4:].strip()
            sha = hashlib.sha256(body.encode('utf-8')).hexdigest()
            self.say('TLG-RX %03d %d %s' % (n, len(body), sha))
            if action == 'receipt':
                self.service('Р %d ПРИНЯТА' % n)
                self.say('RECEIPT-SENT %03d' % n)
            if action == 'drop' or (self.a.drop_after_tlg > 0 and self.rnd.random() < self.a.drop_after_tlg):
                self.say('DROP-AFTER-TLG %03d' % n)
                self.drop_pending = True

    # ---- commands of the command list
    def command(self, word, rest, now):
        if word == 'service':
            self.service(rest)
        elif word == 'telegram':
            if rest.strip():
                message, tg, _ = self.telegram_text(rest.strip(), 1)
                self.out += message + tg + '\r\n'
            else:
                self.send_telegram(now)
        elif word == 'counts':
            self.service(self.counts_text())
        elif word == 'garbage':
            n = int(rest) if rest.strip() else 100
            self.out += ''.join(self.rnd.choice(ALPHABET + ' \r\n') for _ in range(n))
        elif word == 'overlong':
            n = int(rest) if rest.strip() else 2 * 1024 * 1024
            block = ''.join(self.rnd.choice(LETTERS) for _ in range(4096))
            self.out += START + '%03d ' % ((self.nash + 1) % 1000) + (block * (n // 4096 + 1))[:n]
        elif word == 'hold':
            self.hold = True
        elif word == 'release':
            self.release()
        elif word in ('dropnext', 'dropinside', 'receiptnext'):
            self.next_action = {'dropnext': 'drop', 'dropinside': 'inside', 'receiptnext': 'receipt'}[word]
        elif word == 'distortnext':
            self.next_action = ('distort', rest.strip())
        elif word == 'newday':
            self.say('NEW-DAY %03d %03d' % (self.vash, self.nash))
            if rest.strip() == 'say':
                self.service('СМЕНА НУМЕРАЦИИ ПРИН %04d ПЕР %04d СВЯЗЬ ОТКРЫТА' % (self.vash, self.nash))
            self.vash = 0
            self.nash = 0
            self.next_number = 1
            self.counting = []
        elif word == 'unended':
            self.out += START + '%03d ТЕКСТ БЕЗ КОНЦА\r\n' % ((self.nash + 1) % 1000)
        else:
            return False
        return True

    def release(self):
        """The end of a hold: the requests held get one answer, when the channel is open."""
        self.hold = False
        self.release_at = None
        if self.held and self.state == 'open' and self.c.sock is not None:
            self.service(self.counts_text())
            self.say('COUNTS-SENT %03d %03d' % (self.vash, self.nash))
        self.held = 0

    # ---- the loop
    def poll(self, now):
        if self.release_at is not None and now >= self.release_at:
            self.say('RELEASED')
            self.release()
        # Counting goes on whether the link is up or not.
        while self.counting and now >= self.counting[0][0]:
            n = self.counting.pop(0)[1]
            self.vash = n
            self.say('TLG-COUNTED %03d' % n)
        if self.c.sock is None or self.c.handshake != 'done':
            return
        if self.drop_pending:
            self.drop_pending = False
            self.c.flush_out(now)
            self.say('DROP')
            self.c.drop()
            return
        while self.later and now >= self.later[0][0]:
            _, text, line = self.later.pop(0)
            self.service(text)
            self.say(line)
        if self.state == 'opening' and now >= self.open_again_at and not self.out:
            self.ask_open(now)
        if self.state == 'receipt' and now >= self.receipt_deadline:
            self.say('RECEIPT-TIMEOUT %03d' % self.receipt_number)
            self.service('СВЯЗЬ ОТКРЫТА')
            self.state = 'open'
        if (self.state == 'open' and not self.out and now >= self.next_tlg_at
                and self.next_number <= self.a.telegrams):
            self.send_telegram(now)
            if self.next_number > self.a.telegrams and not self.all_sent_said:
                self.all_sent_said = True
                self.say('ALL-SENT %d' % self.a.telegrams)
        if self.out and now >= self.next_piece_at:
            size = self.rnd.randint(1, max(1, self.a.piece_max))
            piece = self.out[:size]
            if self.a.drop > 0 and self.rnd.random() < self.a.drop:
                cut = self.rnd.randint(0, len(piece))
                if cut:
                    self.c.queue_text(piece[:cut])
                    self.c.flush_out(now)
                self.say('DROP')
                self.c.drop()
                return
            self.out = self.out[size:]
            self.c.queue_text(piece)
            self.next_piece_at = now + self.wait(self.a.piece_interval)
