// Telegram text widgets offscreen: typed keys, input-method commits and pasted text become
// telegraph text; the editor body keeps its lines within the limit and draws the limit line.
#include "core/COptions.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "widgets/CTlgLineEdit.h"
#include "widgets/CTlgTextEdit.h"
#include "widgets/tlgText.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Types text as a person would, without processing events between the keys.
void typeText(QWidget *w, const QString &text)
{
    // keyClicks turns each character into Latin-1, which would lose Cyrillic, Georgian, № and €.
    // Those go out as key events that carry the character as text under an unknown key code.
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            QTest::keyClicks(w, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A widget that is not a QLineEdit is taken to be a QPlainTextEdit without a check, so pass only
// these two kinds.
QString textOf(QWidget *w)
{
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    return static_cast<QPlainTextEdit *>(w)->toPlainText();
}

// Longest line, in counted characters (register and line marks take no room).
int longestLine(const QString &text)
{
    int longest = 0;
    // An empty text splits into one empty line, so the result is 0. The result can be smaller than
    // the raw line length, since the marks are removed before counting.
    for (const QString &line : text.split(QLatin1Char('\n')))
        longest = qMax(longest, CUtils::removeRegisters(line).size());
    return longest;
}

QString letters(int n, char c = 'A')
{
    return QString(n, QLatin1Char(c));
}

// Both markers are ten characters long but take only six of a line's room, because & and # are not
// counted. The formatter must keep each of them on one line.
const QString kStart = QStringLiteral("-&FILE-###");
const QString kEnd = QStringLiteral("###-&FILE-");

} // namespace

// The editors are local to each test, but Options and the MTK2 table are global. A test that
// changes them has to put them back for the slots that follow.
class TestTlgText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keys_data();
    void keys();
    void inputMethodCommit();
    void keysWithoutTextNeverReflow();
    void typingKeepsTheLimit_data();
    void typingKeepsTheLimit();
    void format_data();
    void format();
    void formatKeepsLinesAndCursor();
    void formatNeverSplitsMarkers();
    void formatInWidget();
    void paste_data();
    void paste();
    void limitLine();
};

void TestTlgText::initTestCase()
{
    // The option is set first and the table initialised after it. inputMethodCommit() keeps the
    // same order whenever it switches the language.
    Options.nationalLanguageUse = 0;
    initMTK2Table();
}

void TestTlgText::keys_data()
{
    QTest::addColumn<bool>("lineEdit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // Spelled-out signs carry a blank on each side, so "%;1" gives two blanks between the two
    // words. Replacements such as @ to (A) or ~ to - get none.
    const struct {
        const char *name;
        QString typed;
        QString expected;
    } rows[] = {
        {"latin and digits", QStringLiteral("abc XYZ 123"), QStringLiteral("ABC XYZ 123")},
        {"cyrillic", QStringLiteral("привет, Ёжик"), QStringLiteral("ПРИВЕТ, ЁЖИК")},
        {"number sign then digit", QStringLiteral("№1"), QStringLiteral(" НОМЕР 1")},
        {"euro", QStringLiteral("5€"), QStringLiteral("5 ЕВРО ")},
        {"exclamation", QStringLiteral("a!b"), QStringLiteral("A ВОСКЛИЦАТЕЛЬНЫЙ ЗНАК B")},
        {"percent", QStringLiteral("%"), QStringLiteral(" ПРОЦЕНТЫ ")},
        {"asterisk", QStringLiteral("*"), QStringLiteral(" ЗВЕЗДО4КА ")},
        {"semicolon", QStringLiteral(";"), QStringLiteral(" ТОЧКА С ЗАПЯТОЙ ")},
        {"at sign", QStringLiteral("@x"), QStringLiteral("(A)X")},
        {"underscore", QStringLiteral("_"), QStringLiteral(" НИЖНЕЕ ПОДЧЕРКИВАНИЕ ")},
        {"words in typing order", QStringLiteral("%;1"),
         QStringLiteral(" ПРОЦЕНТЫ  ТОЧКА С ЗАПЯТОЙ 1")},
        {"replacements", QStringLiteral("\"q`\\~"), QStringLiteral("'Q'/-")},
    };
    // The same rows run against both widgets, the body first, so the line edit and the editor must
    // convert typed keys alike.
    for (const bool lineEdit : {false, true})
        for (const auto &r : rows)
            QTest::addRow("%s %s", lineEdit ? "line" : "body", r.name)
                << lineEdit << r.typed << r.expected;
}

void TestTlgText::keys()
{
    QFETCH(bool, lineEdit);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // The cast gives both branches of the conditional one common type. With a null parent, the
    // scoped pointer is the only owner.
    QScopedPointer<QWidget> w(lineEdit ? static_cast<QWidget *>(new CTlgLineEdit(nullptr))
                                       : new CTlgTextEdit(nullptr));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    typeText(w.data(), typed);
    QCoreApplication::processEvents(); // nothing posted may overtake what was typed
    QCOMPARE(textOf(w.data()), expected);
}

void TestTlgText::inputMethodCommit()
{
    // Georgian letters stay the letters of the code table (not the Mtavruli capitals).
    Options.nationalLanguageUse = 2;
    initMTK2Table();
    // General Unicode upper-casing maps these letters to other code points, so the text must come
    // back exactly as typed.
    const QString georgian = QStringLiteral(u"\u10E5\u10D0\u10E0\u10D7");
    for (const bool lineEdit : {false, true}) {
        QScopedPointer<QWidget> w(lineEdit ? static_cast<QWidget *>(new CTlgLineEdit(nullptr))
                                           : new CTlgTextEdit(nullptr));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        typeText(w.data(), georgian);
        QCOMPARE(textOf(w.data()), georgian);
        // This event carries only composition text, which is not yet part of the content. The
        // comparison below expects one Щ, from the commit, and would show a second if composing
        // had inserted it.
        QInputMethodEvent compose(QStringLiteral("щ"), {});
        QCoreApplication::sendEvent(w.data(), &compose);
        QInputMethodEvent commit;
        // One commit may hold several characters, and each is converted in its place: щ to Щ, № to
        // the padded word, ё to Ё and ~ to a hyphen.
        commit.setCommitString(QStringLiteral("щ№ё~"));
        QCoreApplication::sendEvent(w.data(), &commit);
        QCOMPARE(textOf(w.data()), georgian + QStringLiteral("Щ НОМЕР Ё-"));
    }
    // The slots after this one expect language 0, so the option and the table are both set back.
    Options.nationalLanguageUse = 0;
    initMTK2Table();
}

void TestTlgText::keysWithoutTextNeverReflow()
{
    CTlgTextEdit edit(nullptr);
    edit.setMaxLineLength(10);
    const QString over = QStringLiteral("aaaa bbbb cccc dddd");
    // Text set by program is neither wrapped nor upper-cased: these 19 small letters and blanks
    // stay on one line despite the limit of 10.
    edit.setPlainText(over);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QSignalSpy changed(&edit, &QPlainTextEdit::textChanged);
    // End and Enter add an empty last line and Backspace removes it, so the text is the same again
    // after two changes. The final End puts the cursor behind "dddd" for the letter typed below.
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Left,
                              Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End})
        QTest::keyClick(&edit, key);
    QCOMPARE(edit.toPlainText(), over);
    QCOMPARE(changed.count(), 2); // Enter and Backspace themselves

    // A letter does run the check: the whole text is re-flowed and upper-cased.
    QTest::keyClicks(&edit, QStringLiteral("e"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("AAAA BBBB\nCCCC DDDDE"));
    QCOMPARE(edit.cursorLine(), 1);
    QCOMPARE(edit.cursorPos(), 10);
}

void TestTlgText::typingKeepsTheLimit_data()
{
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QString>("firstLine"); // what the first line holds afterwards
    const QString sentence = QStringLiteral("телеграмма ");
    QString words;
    while (words.size() < 69)
        words += sentence;
    // Each word with its blank takes 11 characters. Six make 66 and a seventh would reach 76, so
    // word wrap breaks at the blank after the sixth word, leaving 65. Hard breaks fill the line to
    // 69, which adds three letters of the seventh word.
    QTest::newRow("word wrap") << true << tlgToUpper(words.left(66)).trimmed();
    QTest::newRow("hard breaks") << false << tlgToUpper(words.left(69));
}

void TestTlgText::typingKeepsTheLimit()
{
    QFETCH(bool, wordWrap);
    QFETCH(QString, firstLine);
    CTlgTextEdit edit(nullptr);
    edit.wordWrap = wordWrap;
    edit.setMaxLineLength(69);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QString typed;
    for (int i = 0; i < 20; ++i)
        typed += QStringLiteral("телеграмма ");
    typeText(&edit, typed);
    const QString text = edit.toPlainText();
    QCOMPARE(text.split(QLatin1Char('\n')).first(), firstLine);
    QVERIFY2(longestLine(text) <= 69, qPrintable(text));
    // A break either replaces a blank or adds a line feed, so the text can never become shorter
    // than the 220 characters typed.
    QVERIFY(text.size() >= typed.size());

    // Typing into the middle of a full line, and after the end of one, keeps the limit too.
    edit.moveCursor(QTextCursor::Start);
    edit.moveCursor(QTextCursor::Right);
    QTest::keyClicks(&edit, QStringLiteral("zzzzzz"));
    QVERIFY2(longestLine(edit.toPlainText()) <= 69, qPrintable(edit.toPlainText()));
    QVERIFY(edit.toPlainText().startsWith(QStringLiteral("ТZZZZZZ")));
    QCOMPARE(edit.cursorLine(), 0);
    QCOMPARE(edit.cursorPos(), 7);
    edit.moveCursor(QTextCursor::Start);
    edit.moveCursor(QTextCursor::EndOfBlock);
    // With hard breaks the first line is full again at 69, so two more letters at its end have to
    // be carried over.
    QTest::keyClicks(&edit, QStringLiteral("xy"));
    QVERIFY2(longestLine(edit.toPlainText()) <= 69, qPrintable(edit.toPlainText()));
}

void TestTlgText::format_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");
    QTest::addColumn<bool>("changed");

    // A blank chosen as the break is replaced by the line feed. The length stays 13 and no cursor
    // position moves.
    QTest::newRow("blank") << "AAAA BBBB CCC" << 10 << true << 13 << "AAAA BBBB\nCCC" << 13 << true;
    QTest::newRow("blank, cursor kept") << "AAAA BBBB CCC" << 10 << true << 11
                                        << "AAAA BBBB\nCCC" << 11 << true;
    // The blank at index 10 lies just past ten letters and still serves as the break, since it
    // disappears and leaves a line of exactly 10.
    QTest::newRow("blank beyond the limit") << "AAAAAAAAAA B" << 10 << true << 0
                                            << "AAAAAAAAAA\nB" << 0 << true;
    // After a mark the line feed is inserted, not swapped in, so positions behind it grow by one:
    // 7 becomes 8. In the next row the cursor at 2 lies before the break and stays.
    QTest::newRow("after comma") << "AAAA,BBBBBB" << 10 << true << 7 << "AAAA,\nBBBBBB" << 8
                                 << true;
    QTest::newRow("after comma, cursor before it") << "AAAA,BBBBBB" << 10 << true << 2
                                                   << "AAAA,\nBBBBBB" << 2 << true;
    // The comma is the tenth character, so a break after it leaves a line of exactly 10.
    QTest::newRow("mark just inside the limit") << "AAAAAAAAA,B" << 10 << true << 11
                                                << "AAAAAAAAA,\nB" << 12 << true;
    QTest::newRow("before bracket") << "AAAA BB(CCCCC" << 10 << true << 13
                                    << "AAAA BB\n(CCCCC" << 14 << true;
    // An apostrophe is no place to break, so the formatter falls back to the blank at index 2. The
    // rest, "AA'BBBBBB", is 9 long and fits.
    QTest::newRow("apostrophe gives none") << "AA AA'BBBBBB" << 10 << true << 12
                                           << "AA\nAA'BBBBBB" << 12 << true;
    // The comma is the eleventh character and a break after it would leave the line too long, so
    // the blank at index 3 is used.
    QTest::newRow("punctuation at the limit") << "AAA BBBBBB," << 10 << true << 11
                                              << "AAA\nBBBBBB," << 11 << true;
    // The blank at index 2 and the place after the full stop, index 8, would both do. The one
    // nearer the limit is taken.
    QTest::newRow("later break wins") << "A, BBBB.CCCCCC" << 10 << true << 0
                                      << "A, BBBB.\nCCCCCC" << 0 << true;
    // With word wrap off the cut comes after exactly 10 characters. The blank stays at the end of
    // the line, and the added line feed moves the cursor from 13 to 14.
    QTest::newRow("hard when wrap off") << "AAAA BBBB CCC" << 10 << false << 13
                                        << "AAAA BBBB \nCCC" << 14 << true;
    QTest::newRow("word over 69") << letters(75) << 69 << true << 75
                                  << letters(69) + "\n" + letters(6) << 76 << true;
    // Breaking at the blank in front would leave an empty first line, so the word is cut at 69
    // counted characters, blank included. In the next row "A" stands before the blank, and there
    // the blank is used.
    QTest::newRow("blank too far back") << " " + letters(75) << 69 << true << 76
                                        << " " + letters(68) + "\n" + letters(7) << 77 << true;
    // Two breaks, but the cursor moves only from 77 to 78: the first replaces the blank and only
    // the second adds a character.
    QTest::newRow("blank then a long word") << "A " + letters(75) << 69 << true << 77
                                            << "A\n" + letters(69) + "\n" + letters(6) << 78
                                            << true;
    // The string is 73 characters long but has 30 + 39 = 69 counted letters, which just fits, so
    // the formatter must report no change.
    const QString marked = "|" + letters(30) + "#&" + letters(39) + "|";
    QTest::newRow("69 letters and marks") << marked << 69 << true << 5 << marked << 5 << false;
    // The # behind the 69th letter takes no room and stays on the first line. The line feed goes
    // in at raw index 71, which moves the cursor from 72 to 73.
    QTest::newRow("marks around the break")
        << "&" + letters(69) + "#B" << 69 << true << 72 << "&" + letters(69) + "#\nB" << 73
        << true;
    QTest::newRow("lines ended") << "AAAAAAAAA\nBBBBBBBBB" << 10 << true << 3
                                 << "AAAAAAAAA\nBBBBBBBBB" << 3 << false;
    // A limit of 0 turns wrapping off but not upper-casing, and upper-casing alone counts as a
    // change.
    QTest::newRow("small letters") << "abc ёж" << 0 << true << 6 << "ABC ЁЖ" << 6 << true;
    QTest::newRow("georgian unchanged") << QStringLiteral(u"\u10E5\u10D0") << 0 << true << 1
                                        << QStringLiteral(u"\u10E5\u10D0") << 1 << false;
    QTest::newRow("unchanged") << "AAAA BBBB" << 10 << true << 4 << "AAAA BBBB" << 4 << false;
    QTest::newRow("no limit") << letters(100) << 0 << false << 100 << letters(100) << 100
                              << false;
    // Seven digits and the six counted characters of the marker make 13. A cut at 10 would fall
    // inside the marker, so the break moves to its start.
    QTest::newRow("end marker at the limit")
        << "0123456" + kEnd << 10 << true << 17 << "0123456\n" + kEnd << 18 << true;
    QTest::newRow("start marker at the limit")
        << "AB 01234" + kStart + "123" << 10 << true << 0 << "AB 01234\n" + kStart + "123" << 0
        << true;
}

void TestTlgText::format()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(bool, wordWrap);
    QFETCH(int, cursor);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);
    QFETCH(bool, changed);
    // The formatter changes text and cursor in place and returns whether the text changed. Both
    // are local copies of the row's values.
    QCOMPARE(tlgFormatText(text, cursor, limit, wordWrap), changed);
    QCOMPARE(text, expected);
    QCOMPARE(cursor, expectedCursor);
}

void TestTlgText::formatKeepsLinesAndCursor()
{
    // Random texts of words, punctuation and marks: afterwards no line is over the limit, only
    // blanks became line feeds or line feeds were added, the cursor stands before the same
    // character, and a second pass changes nothing.
    const QString alphabet = QStringLiteral("абвгдabcXYZ0123      ,.-:()'[|#&");
    // The fixed seed gives the same texts on every run, so a failure can be repeated. Limits run
    // from 5 to 74 and lengths from 0 to 399.
    QRandomGenerator rng(20261219);
    for (int round = 0; round < 300; ++round) {
        const int limit = 5 + rng.bounded(70);
        const bool wordWrap = rng.bounded(2);
        QString text;
        const int length = rng.bounded(400);
        for (int i = 0; i < length; ++i)
            text += rng.bounded(60) == 0 ? QChar(QLatin1Char('\n'))
                                         : alphabet.at(rng.bounded(alphabet.size()));
        int cursor = text.isEmpty() ? 0 : rng.bounded(text.size() + 1);
        QString out = text;
        int outCursor = cursor;
        tlgFormatText(out, outCursor, limit, wordWrap);
        const QString context = QStringLiteral("limit %1 wrap %2: %3").arg(limit).arg(wordWrap).arg(text);
        QVERIFY2(longestLine(out) <= limit, qPrintable(context));
        // Blanks and line feeds are dropped because a break may swap one for the other or add a
        // line feed, and upper-casing is applied to both sides. Comparing whole texts shows that
        // no character was lost; comparing only the part before the cursor shows that it did not
        // drift.
        auto strip = [](QString s, int upTo) {
            s = s.left(upTo);
            s.remove(QLatin1Char(' '));
            s.remove(QLatin1Char('\n'));
            return tlgToUpper(s);
        };
        QCOMPARE(strip(out, out.size()), strip(text, text.size()));
        QCOMPARE(strip(out, outCursor), strip(text, cursor));
        QVERIFY2(out.count(QLatin1Char(' ')) <= text.count(QLatin1Char(' ')), qPrintable(context));
        int again = outCursor;
        QString second = out;
        // The cursor is passed as a copy, since only the return value matters: text that is
        // already formatted must come back as unchanged.
        QVERIFY2(!tlgFormatText(second, again, limit, wordWrap), qPrintable(context));
    }
}

void TestTlgText::formatNeverSplitsMarkers()
{
    // An attachment block after a body line, at every offset to column 69.
    const QString block = QStringLiteral("\r\n") + kStart + ByteArrayToMTKCoding("a.bin") +
                          QStringLiteral("#") + ByteArrayToMTKCoding(QByteArray(40, '\x12')) +
                          kEnd + QStringLiteral("\r\n");
    for (int prefix = 40; prefix <= 69; ++prefix) {
        // The 70 sevens are longer than a line by themselves, so every prefix length forces a
        // break and the formatter must return true.
        const QString text = letters(prefix) + QStringLiteral(" ") +
                             QString(70, QLatin1Char('7')) + block;
        QString out = text;
        int cursor = out.size();
        QVERIFY(tlgFormatText(out, cursor, 69, true));
        QVERIFY2(out.contains(kStart) && out.contains(kEnd), qPrintable(out));
        QVERIFY(longestLine(out) <= 69);
    }
    // Markers straddling the limit in a long coded run.
    for (int offset = 0; offset < 12; ++offset) {
        // The end marker starts at column 60 to 71. Up to 63 it still fits, from 64 to 68 it
        // straddles the limit, and from 69 on it starts at or past it. Even offsets run with word
        // wrap, odd ones with hard breaks.
        QString out = QString(60 + offset, QLatin1Char('1')) + kEnd + QString(80, QLatin1Char('2')) +
                      kStart + QString(80, QLatin1Char('3'));
        const QString before = out;
        int cursor = 0;
        tlgFormatText(out, cursor, 69, offset % 2 == 0);
        QVERIFY2(out.contains(kStart) && out.contains(kEnd), qPrintable(out));
        QVERIFY(longestLine(out) <= 69);
        // The text has no blanks and no small letters, so line feeds are all the formatter can
        // add. Taking them out must give the input back.
        QCOMPARE(QString(out).remove(QLatin1Char('\n')), before);
    }
}

void TestTlgText::formatInWidget()
{
    CTlgTextEdit edit(nullptr);
    edit.setMaxLineLength(10);
    edit.setPlainText(QStringLiteral("aaaa, bbbb cccc"));
    QTextCursor c = edit.textCursor();
    c.setPosition(12); // before the second "c"
    edit.setTextCursor(c);
    // The spy is created after setPlainText, whose own textChanged would otherwise be counted.
    QSignalSpy changed(&edit, &QPlainTextEdit::textChanged);
    QVERIFY(edit.formatText());
    QCOMPARE(edit.toPlainText(), QStringLiteral("AAAA, BBBB\nCCCC"));
    QCOMPARE(edit.textCursor().position(), 12);
    QCOMPARE(edit.toPlainText().at(12), QLatin1Char('C'));
    // formatText() rewrites the text without emitting textChanged, and signals must work again
    // afterwards. Callers learn of the change from the return value, which is false on the second
    // call.
    QCOMPARE(changed.count(), 0);
    QVERIFY(!edit.signalsBlocked());
    QVERIFY(!edit.formatText());
}

void TestTlgText::paste_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QString>("expected");
    QTest::newRow("replacements") << "abc~def\\ghi \"x\" `y`" << 0 << true
                                  << "ABC-DEF/GHI 'X' 'Y'";
    // Pasting goes further than typing: ъ becomes Ь and ё becomes Е, while the key tests expect a
    // typed Ё to stay.
    QTest::newRow("spelled out") << "объём 5% ёж!" << 0 << true
                                 << "ОБЬЕМ 5 ПРОЦЕНТЫ  ЕЖ ВОСКЛИЦАТЕЛЬНЫЙ ЗНАК ";
    // Each padded word keeps the blanks around it in the clipboard text, which gives three blanks
    // between two spelled-out signs.
    QTest::newRow("words") << "№7 @ * ; _ €" << 0 << true
                           << " НОМЕР 7 (A)  ЗВЕЗДО4КА   ТОЧКА С ЗАПЯТОЙ   НИЖНЕЕ ПОДЧЕРКИВАНИЕ   ЕВРО ";
    QTest::newRow("georgian") << QStringLiteral(u"\u10E5\u10D0\u10E0\u10D7") << 0 << true
                              << QStringLiteral(u"\u10E5\u10D0\u10E0\u10D7");
    QTest::newRow("word wrap") << "aaaa bbbb cccc" << 10 << true << "AAAA BBBB\nCCCC";
    QTest::newRow("hard breaks") << "aaaa bbbb cccc" << 10 << false << "AAAA BBBB \nCCCC";
}

void TestTlgText::paste()
{
    QFETCH(QString, clip);
    QFETCH(int, limit);
    QFETCH(bool, wordWrap);
    QFETCH(QString, expected);
    CTlgTextEdit edit(nullptr);
    edit.wordWrap = wordWrap;
    edit.setMaxLineLength(limit);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QApplication::clipboard()->setText(clip);
    edit.paste();
    QCOMPARE(edit.toPlainText(), expected);

    // The same by the keyboard shortcut, into the middle of the text.
    edit.clear();
    edit.setPlainText(QStringLiteral("<>"));
    edit.moveCursor(QTextCursor::Start);
    edit.moveCursor(QTextCursor::Right);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    // The breaks are the same as in the empty editor, whatever stands around the pasted text: the
    // hard breaks row gives "<AAAA BBBB ", then "CCCC>".
    QCOMPARE(edit.toPlainText(), "<" + expected + ">");
}

void TestTlgText::limitLine()
{
    CTlgTextEdit edit(nullptr);
    edit.setMaxLineLength(69);
    // For a limit of 69 the line stands 70 digit widths in, one character past the last one
    // allowed.
    QCOMPARE(edit.limitX, edit.fontMetrics().horizontalAdvance(QString(70, QLatin1Char('0'))));
    // The 80 extra pixels keep the line and the background sample 10 pixels to its right inside
    // the viewport.
    edit.resize(edit.limitX + 80, 120);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    const int y = edit.viewport()->height() / 2;
    const QImage on = edit.viewport()->grab().toImage();
    const QColor background = on.pixelColor(edit.limitX + 10, y);
    // pixelColor() counts image pixels while limitX is in widget coordinates, so the two agree
    // only at a device pixel ratio of 1.
    const QColor line = on.pixelColor(edit.limitX, y);
    QColor expected = background;
    // The expected colour is grey 200 at opacity 150/255 over the background. On white this gives
    // 105 + 117.6, about 223. The comparison below allows a difference of 2 for rounding.
    const qreal a = 150 / 255.0;
    expected.setRgbF(background.redF() * (1 - a) + 200 / 255.0 * a,
                     background.greenF() * (1 - a) + 200 / 255.0 * a,
                     background.blueF() * (1 - a) + 200 / 255.0 * a);
    QVERIFY2(qAbs(line.red() - expected.red()) <= 2 && qAbs(line.blue() - expected.blue()) <= 2,
             qPrintable(line.name() + " " + expected.name()));
    // The top and bottom pixels show that the line spans the whole height of the viewport.
    QCOMPARE(on.pixelColor(edit.limitX, 0), line);
    QCOMPARE(on.pixelColor(edit.limitX, edit.viewport()->height() - 1), line);

    edit.setMaxLineLength(0);
    QCOMPARE(edit.limitX, 0);
    const QImage off = edit.viewport()->grab().toImage();
    QCOMPARE(off.pixelColor(on.width() / 2 + 30, y), background);
    // Without a limit the middle row must be plain background, apart from columns 0 to 7, which
    // are not checked.
    for (int x = 0; x < off.width(); ++x)
        QVERIFY(off.pixelColor(x, y) == background || x < 8);
}

QTEST_MAIN(TestTlgText)
#include "tst_tlgtext.moc"
