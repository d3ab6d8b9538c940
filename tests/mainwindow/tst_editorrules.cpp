// The editor's rules without widgets: the telegram text, the checks, the form selector, the
// body conversions, the framing and the template format.
#include "core/COptions.h"
#include "core/mtk2.h"
#include "mainwindow/editorRules.h"

#include <QtTest>

using namespace editor;

// Lets QVariant hold a Fields, which QtTest needs to keep one in a data column and hand it back
// through QFETCH. The macro specializes a Qt template, so it has to stand outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(editor::Fields)

namespace {

// The line feeds that follow the closing dash of an assembled telegram and of a template; kept
// apart so that the expected strings stay readable.
const QString six = QStringLiteral("\n\n\n\n\n\n");

// Fixed values for the markers, so that the expected texts do not depend on the clock. The date
// and time strings are set separately from now: "{" and "}" take the strings, the "$" date and
// time markers take now.
Markers fixedMarkers()
{
    Markers m;
    m.editorN1 = 5;
    m.mmdd = QStringLiteral("10.20");
    m.hhmm = QStringLiteral("1530");
    m.now = QDateTime(QDate(2026, 10, 20), QTime(15, 30, 45));
    return m;
}

// A valid starting point for form n. The rows must come from rowsOfForm, because they decide which
// fields take part. Prefix "01" is the one left out of the text: the head reads "П123456", while
// "02" gives "П02 123456".
Fields form(int n)
{
    Fields f;
    f.form = n;
    f.rows = rowsOfForm(n);
    f.category = QStringLiteral("П");
    f.indexPrefix = QStringLiteral("01");
    f.index = QStringLiteral("123456");
    return f;
}

} // namespace

// QtTest runs the private slots in order and calls a slot named X_data first to fill the rows for
// X. As the Q_OBJECT class is defined in a .cpp file, the .moc include at the end is needed for it
// to link.
class TestEditorRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Options and the MTK2 table are global state, set here because QtTest runs initTestCase
        // once, before the first test and its data rows.
        Options.nationalLanguageUse = 0;
        initMTK2Table();
    }

    // Streaming f into a row stores a copy, so f can be changed for the next row without touching
    // earlier ones. What is not reassigned carries over, so the order of the rows matters; form(n)
    // starts afresh.
    void telegramText_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("expected");

        // Form 0 sends the body alone: the category and index set by form() do not appear, and the
        // dash at its end brings no line feeds.
        Fields f = form(0);
        f.body = QStringLiteral("ПРИВЕТ\r\nМИР-");
        QTest::newRow("message: nothing appended") << f << QStringLiteral("ПРИВЕТ\r\nМИР-");

        f = form(1);
        f.body = QStringLiteral("ТЕКСТ");
        QTest::newRow("telegram") << f << QStringLiteral("П123456\r\n\r\n\n\nТЕКСТ-") + six;
        f.indexPrefix = QStringLiteral("02");
        QTest::newRow("prefix 02") << f << QStringLiteral("П02 123456\r\n\r\n\n\nТЕКСТ-") + six;

        f = form(1);
        // Blanks and line ends after the dash do not hide it: the text counts as already ended, so
        // neither a second dash nor the six line feeds are added.
        f.body = QStringLiteral("ТЕКСТ-  \r\n");
        QTest::newRow("ends in dash") << f << QStringLiteral("П123456\r\n\r\n\n\nТЕКСТ-  \r\n");
        // With nothing but blanks there is no dash to find, so the ending is added after them.
        f.body = QStringLiteral("  ");
        QTest::newRow("only blanks") << f << QStringLiteral("П123456\r\n\r\n\n\n  -") + six;
        // A text of one character gets no ending.
        f.body = QStringLiteral("А");
        QTest::newRow("one character") << f << QStringLiteral("П123456\r\n\r\n\n\nА");
        // The body is put in upper case, and a character outside the telegraph set, here U+2665,
        // is dropped before the ending is added.
        f.body = QStringLiteral("текст\u2665");
        QTest::newRow("filtered") << f << QStringLiteral("П123456\r\n\r\n\n\nТЕКСТ-") + six;

        f = form(2);
        f.from = QStringLiteral("МОСКВА 12");
        f.words = QStringLiteral("3");
        f.time = QStringLiteral("20/10 1530");
        f.serviceMarks = QStringLiteral("ЛЮКС");
        f.to = QStringLiteral("ИВАНОВУ");
        f.body = QStringLiteral("ТЕКСТ\r\nДВА");
        f.pscript = QStringLiteral("ПЕТРОВ");
        // Sender, word count and time are joined by blanks and closed with "=". This head is the
        // same for the next three rows.
        const QString head2 = QStringLiteral("П123456\r\n\r\n\n\nМОСКВА 12 3 20/10 1530=\r\n\n");
        QTest::newRow("designed, all rows")
            << f
            << head2 + QStringLiteral("ЛЮКС\r\n\nИВАНОВУ=\r\n\nТЕКСТ\r\nДВА=ПЕТРОВ-") + six;
        // A body that already ends in "=" gets no second one before the signature.
        f.body = QStringLiteral("ТЕКСТ=");
        QTest::newRow("existing =")
            << f << head2 + QStringLiteral("ЛЮКС\r\n\nИВАНОВУ=\r\n\nТЕКСТ=ПЕТРОВ-") + six;
        // The dash here is not the end of the telegram, as the signature follows it: "=" is still
        // put in between, and the closing dash comes after the signature.
        f.body = QStringLiteral("ТЕКСТ-");
        QTest::newRow("dash before a signature")
            << f << head2 + QStringLiteral("ЛЮКС\r\n\nИВАНОВУ=\r\n\nТЕКСТ-=ПЕТРОВ-") + six;
        // Empty rows leave no separators behind. The words "3" and the time are still set, yet
        // with an empty sender the whole header line goes, and without a signature the body gets
        // no "=".
        f.body = QStringLiteral("ТЕКСТ");
        f.pscript.clear();
        f.serviceMarks.clear();
        f.to.clear();
        f.from.clear();
        QTest::newRow("designed, empty rows")
            << f << QStringLiteral("П123456\r\n\r\n\n\nТЕКСТ-") + six;

        f = form(3);
        f.fKassa = QStringLiteral("К1");
        f.fTo = QStringLiteral("КУДА");
        f.fFrom = QStringLiteral("ОТКУДА");
        f.fWords = QStringLiteral("2/1");
        f.fTime = QStringLiteral("20 1530");
        f.body = QStringLiteral("ТЕКСТ");
        // The signature is set to show that this form leaves it out of the text.
        f.pscript = QStringLiteral("ПОДП");
        QTest::newRow("international: no ending")
            << f
            << QStringLiteral("П123456\r\n\r\n\n\nК1\r\nКУДА\r\nОТКУДА 2/1 20 1530\r\nТЕКСТ");

        f = form(4);
        f.from = QStringLiteral("ХДР");
        // A "$" standing alone becomes the word count. Here it is 3, for РАЗ, ДВА and ПОДП: "="
        // parts words, and the header's own words are not counted. The category line is missing
        // too, although form() sets its fields.
        f.words = QStringLiteral("$");
        f.time = QStringLiteral("20/10 1530");
        f.body = QStringLiteral("РАЗ ДВА");
        f.pscript = QStringLiteral("ПОДП");
        QTest::newRow("KAM250, words from the body part")
            << f << QStringLiteral("ХДР 3 20/10 1530=\r\n\nРАЗ ДВА=ПОДП-") + six;

        f = form(0);
        // "[" gives editorN1 (5), "{" the date string 10.20 and "}" the time string 1530, which is
        // why they run together as 10.201530. The last "$" gives 6, the number of groups between
        // blanks with itself included.
        f.body = QStringLiteral("N[ {} $DD.$MM.$YYYY $YY $hh$mm$ss $");
        QTest::newRow("markers")
            << f << QStringLiteral("N5 10.201530 20.10.2026 26 153045 6");
    }
    void telegramText()
    {
        QFETCH(Fields, fields);
        QFETCH(QString, expected);
        QCOMPARE(assembleTelegram(fields, fixedMarkers()), expected);
    }

    // The columns valid and sendError belong to two separate checks that need not agree: "Ц" with
    // 123=124 is not valid, yet sendIndexError has no message for it. A change to one check must
    // not be copied blindly to the other.
    void indexRules_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("index");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("sendError");
        const QString missing = QStringLiteral("Не указан индекс");
        const QString wrong = QStringLiteral("Неверно указан индекс");
        // The plain literals fit the QString columns because QtTest turns a const char* into a
        // QString, read as UTF-8.
        QTest::newRow("Ц 123456") << "Ц" << "123456" << true << QString();
        // With "Ц" and "СЦ" an index may be two equal halves around "=": 123=123 passes, and
        // 123=124 in the next row does not.
        QTest::newRow("Ц 123=123") << "Ц" << "123=123" << true << QString();
        QTest::newRow("Ц 123=124") << "Ц" << "123=124" << false << QString();
        QTest::newRow("Ц 12A456") << "Ц" << "12A456" << false << QString();
        QTest::newRow("Ц 1234567") << "Ц" << "1234567" << false << wrong;
        QTest::newRow("Ц 12345") << "Ц" << "12345" << false << missing;
        QTest::newRow("СЦ 123=123") << "СЦ" << "123=123" << true << QString();
        QTest::newRow("С 12345") << "С" << "12345" << false << wrong;
        // For "С" six characters are enough, letters too, whereas "Ц" refuses 12A456.
        QTest::newRow("С ABCDEF") << "С" << "ABCDEF" << true << QString();
        QTest::newRow("С 1234567") << "С" << "1234567" << false << QString();
    }
    void indexRules()
    {
        QFETCH(QString, category);
        QFETCH(QString, index);
        QFETCH(bool, valid);
        QFETCH(QString, sendError);
        QCOMPARE(indexValid(category, index), valid);
        QCOMPARE(sendIndexError(category, index), sendError);
        // One word and 30 characters are far below the size limits, so maySend depends on the
        // index alone.
        QCOMPARE(checkEditor(true, false, 1, 30, category, index).maySend, valid);
    }

    void checks()
    {
        // Index labels: without "Ц" only above 20 characters; with "Ц" kept at 0 characters.
        Check c = checkEditor(true, false, 1, 20, QStringLiteral("С"), QStringLiteral("12345"));
        // setIndexWarning tells whether the label is to be written at all. Here it is true with an
        // empty text, which clears the label; with "Ц" and 0 characters below it is false, and the
        // label keeps what it shows.
        QVERIFY(!c.maySend && !c.indexValid && c.setIndexWarning);
        QCOMPARE(c.indexWarning, QString());
        c = checkEditor(true, false, 1, 21, QStringLiteral("С"), QStringLiteral("12345"));
        QCOMPARE(c.indexWarning, QStringLiteral("Не указан Индекс. "));
        c = checkEditor(true, false, 0, 0, QStringLiteral("Ц"), QStringLiteral("12"));
        QVERIFY(!c.setIndexWarning);
        c = checkEditor(true, false, 0, 3, QStringLiteral("Ц"), QStringLiteral("12"));
        QCOMPARE(c.indexWarning, QStringLiteral("Неверный Индекс. "));

        // Sizes.
        const QString words = QStringLiteral("Количество слов превышено (не более 300 слов).");
        // The leading blank parts the two sentences when both limits are exceeded and the warnings
        // are joined.
        const QString chars = QStringLiteral(" Длина телеграммы превышает 5000 сим.");
        const QString p = QStringLiteral("П");
        const QString idx = QStringLiteral("123456");
        c = checkEditor(true, false, 301, 2000, p, idx);
        QVERIFY(!c.maySend);
        QCOMPARE(c.sizeWarning, words);
        QCOMPARE(checkEditor(true, false, 301, 5001, p, idx).sizeWarning, words + chars);
        // Both limits are inclusive: 300 words and 5000 characters still pass, 301 or 5001 do not.
        QCOMPARE(checkEditor(true, false, 300, 5001, p, idx).sizeWarning, chars);
        QVERIFY(checkEditor(true, false, 300, 5000, p, idx).maySend);
        // The second argument lifts both size limits.
        QVERIFY(checkEditor(true, true, 301, 5001, p, idx).maySend);
        // Forms without the category row: nothing limits.
        c = checkEditor(false, false, 301, 6000, p, QString());
        QVERIFY(c.maySend && c.sizeWarning.isEmpty() && c.setIndexWarning);
    }

    void formSelector()
    {
        // A local COptions supplies the default modes, so switching forms on and off below leaves
        // the global Options alone.
        COptions o;
        auto modes = o.editorModes;
        // CKS offers the two telegram forms; a saved message form falls back to form 2.
        FormChoice c = chooseForm(modes, 0, ProcessModeCKS);
        QCOMPARE(c.offered, (QList<int>{1, 2}));
        QCOMPARE(c.form, 2);
        // selectorIndex is the place in the offered list, not the form number: form 2 is second in
        // {1, 2}, hence 1.
        QCOMPARE(c.selectorIndex, 1);
        c = chooseForm(modes, 1, ProcessModeCKS);
        QCOMPARE(c.form, 1);
        QCOMPARE(c.selectorIndex, 0);
        c = chooseForm(modes, 2, ProcessModeSKK);
        QCOMPARE(c.offered, (QList<int>{0, 1, 2}));
        QCOMPARE(c.form, 2);
        // Direct mode offers the message form alone, so here the fallback is form 0 and not 2.
        c = chooseForm(modes, 2, ProcessModeDirect);
        QCOMPARE(c.offered, (QList<int>{0}));
        QCOMPARE(c.form, 0);
        QCOMPARE(c.selectorIndex, 0);
        modes[4].enabled = true;
        QCOMPARE(chooseForm(modes, 4, ProcessModeSKK).offered, (QList<int>{0, 1, 2, 4}));
        // Form 4 is enabled at this point, but CKS does not offer it, so the choice falls back to
        // form 2.
        QCOMPARE(chooseForm(modes, 4, ProcessModeCKS).form, 2);
        // A fallback that is disabled: the rows follow it, the selector shows nothing.
        modes[2].enabled = false;
        c = chooseForm(modes, 0, ProcessModeCKS);
        QCOMPARE(c.offered, (QList<int>{1}));
        QCOMPARE(c.form, 2);
        QCOMPARE(c.selectorIndex, -1);
    }

    void bodyConversions()
    {
        const QString plain = QStringLiteral("РАЗ\nДВА\n\nТРИ");
        // In crypto text "<" stands before each line feed, so an empty line becomes a lone "<",
        // and the last line, having no line feed, gets none.
        QCOMPARE(toCryptoText(plain), QStringLiteral("РАЗ<\nДВА<\n<\nТРИ"));
        QCOMPARE(fromCryptoText(toCryptoText(plain)), plain);
        QCOMPARE(bodyToText(plain, false), QStringLiteral("РАЗ\r\nДВА\r\n\r\nТРИ"));
        QCOMPARE(bodyToText(QStringLiteral("РАЗ<\nДВА"), true), QStringLiteral("РАЗ\r\nДВА"));
        // Loading a text turns ">" into a line end and CR LF into a single line feed. The marker
        // characters [ { } $ must survive, since they are replaced later, when the telegram is
        // assembled.
        QCOMPARE(bodyFromText(QStringLiteral("раз>два\r\nтри[{}$"), false, 0),
                 QStringLiteral("РАЗ\nДВА\nТРИ[{}$"));
        QCOMPARE(bodyFromText(QStringLiteral("раз\r\nдва"), true, 0),
                 QStringLiteral("РАЗ<\nДВА"));
        QCOMPARE(bodyFromText(QStringLiteral("A\u2665B"), false, 0), QStringLiteral("AB"));
    }

    void framing()
    {
        const QString t = QStringLiteral("ТЕКСТ");
        QCOMPARE(frameForSend(ProcessModeCKS, true, t), t);
        // In SKK the flag decides whether the frame is added, and the text stays on the frame's
        // line. Direct mode below adds it with the flag false and puts the text on lines of its
        // own; CKS leaves the text as it is even with the flag true.
        QCOMPARE(frameForSend(ProcessModeSKK, true, t), QStringLiteral("ЗЦЗЦ ТЕКСТНННН  "));
        QCOMPARE(frameForSend(ProcessModeSKK, false, t), t);
        QCOMPARE(frameForSend(ProcessModeDirect, false, t),
                 QStringLiteral("ЗЦЗЦ \r\nТЕКСТ\r\nНННН  "));
        QVERIFY(messageHasFrame(QStringLiteral("А ЗЦЗЦ Б НННН  ")));
        // Both marks are present but in the wrong order: the start has to come before the end.
        QVERIFY(!messageHasFrame(QStringLiteral("НННН  ЗЦЗЦ Б")));
        QVERIFY(!messageHasFrame(QStringLiteral("ТЕКСТ")));
        QCOMPARE(fileLetter(false, QStringLiteral("П")), QStringLiteral("u"));
        QCOMPARE(fileLetter(false, QStringLiteral("С")), QStringLiteral("u"));
        // This letter is the Latin C and the one above the Cyrillic С. They look alike but give
        // "q" and "u", so take care not to retype one as the other.
        QCOMPARE(fileLetter(false, QStringLiteral("C")), QStringLiteral("q"));
        QCOMPARE(fileLetter(true, QStringLiteral("C")), QStringLiteral("g"));
    }

    void templateRoundTrip_data()
    {
        QTest::addColumn<Fields>("fields");
        for (int n = 0; n < 5; ++n) {
            // Each form gets a value in nearly every field, also in those it does not show, so
            // that the test can tell whether hidden rows leak into the template.
            Fields f = form(n);
            f.indexPrefix = QStringLiteral("02");
            f.from = QStringLiteral("ЗАГОЛОВОК");
            f.serviceMarks = QStringLiteral("ЛЮКС");
            f.to = QStringLiteral("АДРЕС");
            f.fKassa = QStringLiteral("К1");
            f.fTo = QStringLiteral("КУДА");
            f.fFrom = QStringLiteral("ОТКУДА");
            f.pscript = QStringLiteral("ПОДПИСЬ");
            f.body = QStringLiteral("ТЕКСТ\r\nВТОРАЯ");
            QTest::newRow(qPrintable(QStringLiteral("form %1").arg(n))) << f;
        }
        Fields f = form(2);
        // "=" also ends rows in the template, so an index holding one must not confuse the parser.
        // The sender and signature stay empty here and must come back empty.
        f.index = QStringLiteral("123=123");
        f.body = QStringLiteral("ТЕКСТ");
        QTest::newRow("designed, empty header and signature") << f;
    }
    void templateRoundTrip()
    {
        QFETCH(Fields, fields);
        Fields back;
        // The template does not name its form; the parser learns from rows which fields to expect,
        // so they are set before the call.
        back.rows = fields.rows;
        // Old values are put in first, so that a shown field which the parser fails to write is
        // caught, also where the right result is empty.
        back.from = back.pscript = back.index = QStringLiteral("СТАРОЕ");
        back.indexPrefix = QStringLiteral("01");
        parseTemplate(buildTemplate(fields), back);
        if (fields.shows(RowCategory)) {
            QCOMPARE(back.category, fields.category);
            QCOMPARE(back.indexPrefix, fields.indexPrefix);
            QCOMPARE(back.index, fields.index);
        }
        if (fields.shows(RowFrom))
            QCOMPARE(back.from, fields.from);
        if (fields.shows(RowPScript))
            QCOMPARE(back.pscript, fields.pscript);
        // Fields of hidden rows must be empty after the parse. Sender and signature are compared
        // above just where their rows show, as they began with an old value.
        QCOMPARE(back.serviceMarks, fields.shows(RowServiceMarks) ? fields.serviceMarks : QString());
        QCOMPARE(back.to, fields.shows(RowTo) ? fields.to : QString());
        QCOMPARE(back.fKassa, fields.shows(RowFKassa) ? fields.fKassa : QString());
        QCOMPARE(back.fTo, fields.shows(RowFTo) ? fields.fTo : QString());
        QCOMPARE(back.fFrom, fields.shows(RowFFrom) ? fields.fFrom : QString());
        QCOMPARE(back.body, fields.body);
    }

    void templateFormat()
    {
        Fields f = form(2);
        f.from = QStringLiteral("Х");
        f.serviceMarks = QStringLiteral("М");
        f.to = QStringLiteral("А");
        f.body = QStringLiteral("Т");
        f.pscript = QStringLiteral("П");
        // The layout differs from the telegram's: "|||" marks a template, the header has neither
        // word count nor time, and one line feed, not two, follows the address.
        QCOMPARE(buildTemplate(f),
                 QStringLiteral("П123456\r\n|||\r\n\n\nХ=\r\n\nМ\r\n\nА=\r\nТ=\r\nП-") + six);
        f.indexPrefix = QStringLiteral("02");
        QVERIFY(buildTemplate(f).startsWith(QStringLiteral("П02 123456\r\n|||")));

        // A header with a line feed stops the parse: the rest is the body.
        Fields back;
        back.rows = f.rows;
        back.from = QStringLiteral("СТАРЫЙ");
        const QString rest = QStringLiteral("МОСК\nВА=\r\n\nМ\r\n\nА=\r\nТ-") + six;
        parseTemplate(QStringLiteral("С123456\r\n|||\r\n\n\n") + rest, back);
        QCOMPARE(back.category, QStringLiteral("С"));
        // The old sender is cleared although no new one could be read, and the category before it
        // is kept. The body then takes the rest unchanged, with its dash and line feeds.
        QCOMPARE(back.from, QString());
        QCOMPARE(back.body, rest);
        // No category line end: nothing is parsed.
        back = Fields();
        back.rows = f.rows;
        back.indexPrefix = QStringLiteral("02");
        parseTemplate(QStringLiteral("ПРОСТО ТЕКСТ"), back);
        QCOMPARE(back.body, QStringLiteral("ПРОСТО ТЕКСТ"));
        // The prefix belongs to the category line, so without that line it keeps its earlier
        // value.
        QCOMPARE(back.indexPrefix, QStringLiteral("02"));
        // Without "02 " the prefix becomes "01".
        parseTemplate(QStringLiteral("П123456\r\n|||\r\n\n\nХ=\r\n\nМ\r\n\nА=\r\nТ-") + six, back);
        QCOMPARE(back.indexPrefix, QStringLiteral("01"));
        QCOMPARE(back.body, QStringLiteral("Т"));
    }

    void saveNames()
    {
        const QString txt = QStringLiteral("Текст (*.txt)");
        const QString all = QStringLiteral("Все (*.*)");
        QCOMPARE(plainSaveName(QStringLiteral("/d/a"), txt), QStringLiteral("/d/a.txt"));
        QCOMPARE(plainSaveName(QStringLiteral("/d/a.txt"), txt), QStringLiteral("/d/a.txt"));
        // The ending is compared with case, so .TXT does not count as .txt and a second ending is
        // added.
        QCOMPARE(plainSaveName(QStringLiteral("/d/a.TXT"), txt), QStringLiteral("/d/a.TXT.txt"));
        QCOMPARE(plainSaveName(QStringLiteral("/d/a"), all), QStringLiteral("/d/a"));
        // A dot in the directory is not taken for an extension; the file name itself has none, so
        // .txt is added. An extension already there, such as .tpl, is kept.
        QCOMPARE(templateSaveName(QStringLiteral("/d.x/a")), QStringLiteral("/d.x/a.txt"));
        QCOMPARE(templateSaveName(QStringLiteral("/d/a.tpl")), QStringLiteral("/d/a.tpl"));
        // Here the extension comes from the chosen filter, is not doubled when already present,
        // and *.* adds nothing.
        QCOMPARE(inputSaveName(QStringLiteral("a"), QStringLiteral("PDF (*.pdf)")),
                 QStringLiteral("a.pdf"));
        QCOMPARE(inputSaveName(QStringLiteral("a.tlg"), QStringLiteral("ТЛГ (*.tlg)")),
                 QStringLiteral("a.tlg"));
        QCOMPARE(inputSaveName(QStringLiteral("a"), txt), QStringLiteral("a.txt"));
        QCOMPARE(inputSaveName(QStringLiteral("a"), all), QStringLiteral("a"));
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display; a test that
// needs widgets cannot be added to this class.
QTEST_GUILESS_MAIN(TestEditorRules)
#include "tst_editorrules.moc"
