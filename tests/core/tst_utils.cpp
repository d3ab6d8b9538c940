// Telegraph text utilities: marks, signals, template matcher, word count, CRC-8, call numbers.
#include "core/CUtils.h"
#include "core/CUtilsSKK.h"

#include <QtTest>

// Each slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. The helpers are called as static functions with all their input passed in, so no
// setup or cleanup is needed.
class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void marks();
    void removeRegistersAndCheck4_data();
    void removeRegistersAndCheck4();
    void removeService_data();
    void removeService();
    void telegramSignals_data();
    void telegramSignals();
    void fixedWidthNumbers();
    void testTemplate_data();
    void testTemplate();
    void testTemplateDestinations();
    void wordsCount_data();
    void wordsCount();
    void crc8_data();
    void crc8();
    void checkCallNumber_data();
    void checkCallNumber();
    void valueFromJson_data();
    void valueFromJson();
    void smallHelpers();
};

void TestUtils::marks()
{
    // These six characters are the whole set of register marks used here. The second loop makes
    // sure that letters, figures, "*", "@", "_" and a control character aren't taken for marks.
    const QString all = QStringLiteral("|\"#&<>");
    for (QChar c : all)
        QVERIFY2(CUtils::isRegister(c), qPrintable(QString(c)));
    for (QChar c : QStringLiteral("АZ 4*@_\x01"))
        QVERIFY(!CUtils::isRegister(c));
    // Only the marks go; the 4 between letters stays a 4. Turning it into Ч is the business of
    // removeRegistersAndCheck4().
    QCOMPARE(CUtils::removeRegisters(QStringLiteral("|ПО#4|ТА \"X\" <>&Б")), QStringLiteral("ПО4ТА X Б"));
    // Type marks 1 and 2 go, 3 and 4 stay.
    QCOMPARE(CUtils::removeNonTextChars(QStringLiteral("\x01|А\x02Б>\x03\x04")), QStringLiteral("АБ\x03\x04"));
}

void TestUtils::removeRegistersAndCheck4_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // The rows settle when a 4 is really the letter Ч. Next to a letter or a register mark it
    // becomes Ч, but a blank or another digit on either side keeps it a figure, and so does
    // standing quite alone.
    QTest::newRow("between registers") << "|ПО#4|ТА" << "ПОЧТА";
    QTest::newRow("alone in words") << "ДОМ 4 " << "ДОМ 4 ";
    QTest::newRow("after figures shift") << "#14" << "14";
    QTest::newRow("shift at end") << "#4" << "Ч";
    QTest::newRow("single") << "4" << "4";
    QTest::newRow("after letter at end") << "А4" << "АЧ";
    QTest::newRow("after blank at end") << "А 4" << "А 4";
    QTest::newRow("first then blank") << "4 " << "4 ";
    QTest::newRow("before comma") << "|4," << "Ч,";
    QTest::newRow("before digit") << "А45" << "А45";
    QTest::newRow("before letter") << "4А" << "ЧА";
    // Unlike removeRegisters(), this function drops only "|" and "#" and leaves the other marks in
    // the text.
    QTest::newRow("marks kept") << "\"А<>\"" << "\"А<>\"";
    QTest::newRow("empty") << "" << "";
}

void TestUtils::removeRegistersAndCheck4()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(CUtils::removeRegistersAndCheck4(in), out);
}

void TestUtils::removeService_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // After "@N" everything goes up to and including the next blank, so the words on both sides
    // join: ТЕКСТ and ДАЛЬШЕ become one.
    QTest::newRow("call event") << "ТЕКСТ@N12+3 ДАЛЬШЕ" << "ТЕКСТДАЛЬШЕ";
    QTest::newRow("digits star") << "@123*АБ" << "АБ";
    // Digits are removed as a group only if "*" closes them. Without it just "@" and one character
    // go, so "@12Х" leaves "2Х".
    QTest::newRow("digits no star") << "@12Х" << "2Х";
    QTest::newRow("at end") << "АБ@" << "АБ";
    QTest::newRow("digits to end") << "@7" << "";
    QTest::newRow("other char") << "А@XБ" << "АБ";
    QTest::newRow("small n at end") << "А@n" << "А";
    QTest::newRow("none") << "ПРИВЕТ" << "ПРИВЕТ";
}

void TestUtils::removeService()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(CUtils::removeService(in), out);
}

void TestUtils::telegramSignals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("zczc");
    QTest::addColumn<int>("nnnn");
    // Positions count characters from 0: ЗЦЗЦ starts at 3 and НННН at 12. The end signal counts
    // only with two blanks after it.
    QTest::newRow("cyrillic") << "АБ ЗЦЗЦ 123 НННН  " << 3 << 12;
    QTest::newRow("latin") << "ZCZC X NNNN  " << 0 << 7;
    // With both alphabets present the earlier position wins, whichever alphabet it is in: NNNN at
    // 10 comes before НННН at 16.
    QTest::newRow("both, latin first") << "ZCZC ЗЦЗЦ NNNN  НННН  " << 0 << 10;
    QTest::newRow("both, cyrillic first") << "ЗЦЗЦ ZCZC НННН  NNNN  " << 0 << 10;
    // ЗЦЗЦ run together with another letter is no start signal, and НННН with a single blank is no
    // end signal; both give -1.
    QTest::newRow("one blank after end") << "ЗЦЗЦX НННН " << -1 << -1;
    QTest::newRow("case matters") << "zczc nnnn  " << -1 << -1;
}

void TestUtils::telegramSignals()
{
    QFETCH(QString, text);
    QFETCH(int, zczc);
    QFETCH(int, nnnn);
    QCOMPARE(CUtils::indexOfZCZC(text), zczc);
    QCOMPARE(CUtils::indexOfNNNN(text), nnnn);
}

void TestUtils::fixedWidthNumbers()
{
    QCOMPARE(CUtils::StringNNN(7), QStringLiteral("007"));
    // Only the last digits are kept, so the width never grows, but 1234 and 234 give the same
    // string.
    QCOMPARE(CUtils::StringNNN(1234), QStringLiteral("234"));
    QCOMPARE(CUtils::StringNNN(0), QStringLiteral("000"));
    QCOMPARE(CUtils::StringNN(5), QStringLiteral("05"));
    QCOMPARE(CUtils::StringNN(199), QStringLiteral("99"));
}

// Conversions are given as a list of destinations: "s" a string, "d" an int. The expected
// values are joined by "," (ints in decimal); "-" for an int means untouched (-1).
void TestUtils::testTemplate_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("values");

    // The point makes a width a maximum; without it the width is exact. "%.3A" takes АБВ, "%2d"
    // takes 12, "%6D" takes 345678 as a string and "%d" the 9, so four conversions are counted.
    QTest::newRow("header") << "%.3A%2d %6D %d" << "АБВ12 345678 9" << "sdsd" << 4 << "АБВ,12,345678,9";
    // "%2d" finds 1 and then a blank, so matching stops there. The count is 1, and the later
    // destinations stay as they were.
    QTest::newRow("header, short number") << "%.3A%2d %6D %d" << "АБ1 2" << "sdsd" << 1 << "АБ,-1,,-1";
    // D stores its digits as a string, so leading zeros survive; d converts them, which is why 001
    // comes out as 1 in the next row.
    QTest::newRow("header 3D") << "%.3A%3D %3D %d" << "ЩЯ123 456 78" << "sssd" << 4 << "ЩЯ,123,456,78";
    QTest::newRow("header with =")
        << "%.3A%3d=%3d %2d %6D %d" << "КС001=001 12 181200 5" << "sdddsd" << 6 << "КС,1,1,12,181200,5";
    QTest::newRow("service line") << "ВАШ %3d НАШ %3d ПОСЛЕДНИЕ %s %s %s" << "ВАШ 012 НАШ 007 ПОСЛЕДНИЕ 010 011 012"
                                  << "ddsss" << 5 << "12,7,010,011,012";
    // The text ends inside the literal НАШ. What matched before that point still counts, so the
    // result is 1 and not a failure.
    QTest::newRow("text ends early") << "ВАШ %3d НАШ %3d ПОСЛЕДНИЕ %s" << "ВАШ 012 НА" << "dds" << 1
                                     << "12,-1,";
    QTest::newRow("literal mismatch") << "А%d" << "Б12" << "d" << 0 << "-1";
    QTest::newRow("empty text") << "%d" << "" << "d" << 0 << "-1";
    QTest::newRow("empty template") << "" << "12" << "d" << 0 << "-1";
    QTest::newRow("percent percent") << "%%%d" << "%42" << "d" << 1 << "42";
    QTest::newRow("percent percent mismatch") << "%%%d" << "x42" << "d" << 0 << "-1";
    // A "%" followed by a blank matches a run of one or more blanks and has no destination, so it
    // isn't counted. Four blanks pass here; in the next row there is none and matching stops.
    QTest::newRow("% blank takes a run") << "%s% %s" << "АБ    ВГ" << "ss" << 2 << "АБ,ВГ";
    QTest::newRow("% blank needs one") << "%s% %s" << "АБ" << "ss" << 1 << "АБ,";
    QTest::newRow("% at end of template") << "%d%" << "12x" << "d" << 1 << "12";
    // A width has at most two digits; a third one makes the conversion invalid.
    QTest::newRow("three width digits") << "%123d" << "12345" << "d" << 0 << "-1";
    QTest::newRow("unknown conversion") << "%x" << "12" << "d" << 0 << "-1";
    // A failed string conversion may already have stored part of its text: АБ is there although
    // the count is 0. Callers must go by the count, not by whether the string is filled.
    QTest::newRow("s exact width at white") << "%3s" << "АБ В" << "s" << 0 << "АБ";
    QTest::newRow("s max width at white") << "%.3s %s" << "АБ В" << "ss" << 2 << "АБ,В";
    QTest::newRow("s width, white first") << "%2s" << " А" << "s" << 0 << "";
    // Without a width "%s" may take nothing and still counts. With a width, as in the row before,
    // a blank at the start makes it fail.
    QTest::newRow("s no width may be empty") << "%s %s" << " А" << "ss" << 2 << ",А";
    QTest::newRow("A needs a letter") << "%A" << "1" << "s" << 0 << "";
    QTest::newRow("A exact width short") << "%3A" << "АБ1" << "s" << 0 << "АБ";
    QTest::newRow("A width ends with text") << "%3A" << "АБ" << "s" << 1 << "АБ";
    // At a blank D accepts fewer digits than its exact width, even none, as the next row shows.
    // "%2d" fails in the same place.
    QTest::newRow("D exact width at white") << "%3D %d" << "12 7" << "sd" << 2 << "12,7";
    QTest::newRow("D width, none at white") << "%3D" << " 7" << "s" << 1 << "";
    // The end of the text is treated differently by type: too few characters fail an exact width
    // for D, but pass for A and d.
    QTest::newRow("D exact width at end") << "%3D" << "12" << "s" << 0 << "12";
    QTest::newRow("D max width at end") << "%.3D" << "12" << "s" << 1 << "12";
    QTest::newRow("D exact width other") << "%3D" << "12А" << "s" << 0 << "12";
    QTest::newRow("d max width at non-digit") << "%.3dА" << "12А" << "d" << 1 << "12";
    QTest::newRow("d exact width at non-digit") << "%3d" << "12А" << "d" << 0 << "-1";
    QTest::newRow("d width ends with text") << "%3d" << "12" << "d" << 1 << "12";
    QTest::newRow("d width zero is none") << "%0d" << "12345" << "d" << 1 << "12345";
    QTest::newRow("d needs a digit") << "%d" << "А" << "d" << 0 << "-1";
    // The largest int still fits. One more fails, leaves the destination untouched and stops the
    // matching, so a following "%d" isn't tried either.
    QTest::newRow("d largest int") << "%d" << "2147483647" << "d" << 1 << "2147483647";
    QTest::newRow("d overflow fails") << "%d" << "2147483648" << "d" << 0 << "-1";
    QTest::newRow("d long overflow fails") << "%d %d" << "99999999999999999999 1" << "dd" << 0 << "-1,-1";
    // Digits of other scripts are accepted and converted by value: Arabic-Indic three and four
    // give 34.
    QTest::newRow("d unicode digits") << "%d" << "\u0663\u0664" << "d" << 1 << "34";
    // Template text left over when the text ends doesn't lower the count, so a full count doesn't
    // prove that the closing literal was there.
    QTest::newRow("trailing template") << "%d НННН" << "12" << "d" << 1 << "12";
}

void TestUtils::testTemplate()
{
    QFETCH(QString, templ);
    QFETCH(QString, text);
    QFETCH(QString, kinds);
    QFETCH(int, count);
    QFETCH(QString, values);

    // Both vectors get their full size before addresses are taken, because the arguments point
    // into them and a later resize would leave those pointers dangling. Ints start at -1 to show
    // which were never written.
    QVector<QString> strs(kinds.size());
    QVector<int> ints(kinds.size(), -1);
    QVector<CUtils::TemplateArg> args;
    for (int i = 0; i < kinds.size(); ++i) {
        if (kinds.at(i) == QLatin1Char('s'))
            args.append(CUtils::TemplateArg(&strs[i]));
        else
            args.append(CUtils::TemplateArg(&ints[i]));
    }
    QCOMPARE(CUtils::testTemplateArgs(templ, text, args), count);
    QStringList got;
    for (int i = 0; i < kinds.size(); ++i)
        got << (kinds.at(i) == QLatin1Char('s') ? strs.at(i) : QString::number(ints.at(i)));
    QCOMPARE(got.join(QLatin1Char(',')), values);
}

void TestUtils::testTemplateDestinations()
{
    // The variadic form, as the procedures call it.
    QString letters, num6;
    int a = -1, b = -1;
    QCOMPARE(CUtils::testTemplate(QStringLiteral("%.3A%2d %6D %d"), QStringLiteral("АБВ12 345678 9"), &letters, &a,
                                  &num6, &b),
             4);
    QCOMPARE(letters, QStringLiteral("АБВ"));
    QCOMPARE(a, 12);
    QCOMPARE(num6, QStringLiteral("345678"));
    QCOMPARE(b, 9);
    // Strings are appended to.
    QString s = QStringLiteral("X");
    // A destination string that isn't empty keeps its old text in front, so a caller that reuses
    // one has to clear it first.
    QCOMPARE(CUtils::testTemplate(QStringLiteral("%s"), QStringLiteral("ЮЯ"), &s), 1);
    QCOMPARE(s, QStringLiteral("XЮЯ"));
    // Missing, null or mistyped destinations stop the matching.
    int n = -1;
    // The second "%d" has no destination left, so only the first conversion is made and counted.
    QCOMPARE(CUtils::testTemplate(QStringLiteral("%d %d"), QStringLiteral("1 2"), &n), 1);
    QCOMPARE(CUtils::testTemplate(QStringLiteral("%d"), QStringLiteral("1"), nullptr), 0);
    QCOMPARE(CUtils::testTemplate(QStringLiteral("%s"), QStringLiteral("1"), &n), 0);
    QCOMPARE(CUtils::testTemplate(QStringLiteral("%d"), QStringLiteral("1"), &s), 0);
    // The count covers conversions only. A template of plain text gives 0 even when it matches,
    // the same as for a mismatch.
    QCOMPARE(CUtils::testTemplate(QStringLiteral("АБ"), QStringLiteral("АБ")), 0);
}

void TestUtils::wordsCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("two") << "ПРИВЕТ МИР" << 2;
    QTest::newRow("equals splits") << "А=Б" << 2;
    // A dash with blanks on both sides counts as a word of its own. Joined to letters it only
    // separates them, so "А-Б" is two words and not three.
    QTest::newRow("lone dash") << "А - Б" << 3;
    QTest::newRow("joined dash") << "А-Б" << 2;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("marks only") << "#|&" << 0;
    QTest::newRow("dashes only") << "--" << 1;
    // Register marks count as nothing at all: ПО#4|ТА is one word, and in "А #- Б" the dash still
    // stands alone behind its mark.
    QTest::newRow("marks do not split") << "ПО#4|ТА" << 1;
    QTest::newRow("equals at start") << "=А" << 1;
    QTest::newRow("equals before blank") << "А= Б" << 2;
    QTest::newRow("equals across marks") << "А#=|Б" << 2;
    // A group of dashes that touches a word belongs to it, so "--Б" is one word, while dashes with
    // nothing else make one word by themselves.
    QTest::newRow("dash group then word") << "А --Б" << 2;
    QTest::newRow("dash after mark and blank") << "А #- Б" << 3;
    // Line breaks and tabs separate words like blanks do. The three words and the lone dash at the
    // end make 4.
    QTest::newRow("line breaks") << "РАЗ\r\nДВА\tТРИ - " << 4;
}

void TestUtils::wordsCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(CUtils::WordsCount(text, 0), count);
}

void TestUtils::crc8_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("crc");
    QTest::newRow("check value") << QByteArray("123456789") << 0xF7;
    // The running value starts at 0xFF, which is what empty data returns. A single 0xFF byte
    // cancels it to 0, and zero stays zero through the shifts.
    QTest::newRow("empty") << QByteArray() << 0xFF;
    QTest::newRow("zero byte") << QByteArray(1, '\0') << 0xAC;
    QTest::newRow("0xFF") << QByteArray(1, '\xFF') << 0x00;
}

void TestUtils::crc8()
{
    QFETCH(QByteArray, data);
    QFETCH(int, crc);
    // QCOMPARE takes two values of one type, so the checksum is widened to int.
    QCOMPARE(int(CUtils::CRC8(data)), crc);
}

void TestUtils::checkCallNumber_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("count");
    QTest::newRow("two long") << "123456,7890123" << "123456,7890123" << 2;
    // A comma after too short a piece is dropped and the digits run on: "12,3456" becomes the one
    // number 123456.
    QTest::newRow("short first") << "12,3456" << "123456" << 1;
    QTest::newRow("separators dropped") << "12-34 56" << "123456" << 1;
    QTest::newRow("empty") << "" << "" << 0;
    // Five characters are too few to count as a number, but the text is still returned, with its
    // plus sign.
    QTest::newRow("short") << "+7123" << "+7123" << 0;
    // The length is measured before separators are dropped: "1-2-3-" has six characters, so it
    // counts and keeps its comma although only 123 is left.
    QTest::newRow("dropped chars count") << "1-2-3-,456789" << "123,456789" << 2;
    QTest::newRow("trailing comma") << "1234567," << "1234567," << 1;
}

void TestUtils::checkCallNumber()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(int, count);
    // The old text must be gone afterwards: the result is replaced, not appended to as in
    // testTemplate().
    QString result = QStringLiteral("old");
    QCOMPARE(CUtilsSKK::checkCallNumber(in, result), count);
    QCOMPARE(result, out);
}

void TestUtils::valueFromJson_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("string") << QByteArray("{ip: \"10.0.0.5\", port: 9100}") << "ip" << "10.0.0.5";
    QTest::newRow("number") << QByteArray("{ip: \"x\", port : 9100 }") << "port" << "9100";
    QTest::newRow("number then junk") << QByteArray("{port: 91a}") << "port" << "";
    // The search takes the first place where the key occurs, here inside myport, and gives up
    // there. The real port later in the data isn't found.
    QTest::newRow("inside another key") << QByteArray("{myport: 1, port: 2}") << "port" << "";
    // A key at the very start of the data is refused as well: some character, such as "{", has to
    // stand before it.
    QTest::newRow("at start") << QByteArray("port: 2}") << "port" << "";
    QTest::newRow("no colon") << QByteArray("{port 2}") << "port" << "";
    QTest::newRow("open string") << QByteArray("{name: \"abc") << "name" << "";
    QTest::newRow("other value") << QByteArray("{on: true}") << "on" << "";
    QTest::newRow("missing") << QByteArray("{a: 1}") << "b" << "";
    // The key is matched as written, so a quoted key has to be passed with its quotes.
    QTest::newRow("quoted key") << QByteArray("{\"mac\":\"00:11\"}") << "\"mac\"" << "00:11";
}

void TestUtils::valueFromJson()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // Compared after the call to show that the parser leaves the caller's buffer as it was.
    const QByteArray before = data;
    const QByteArray k = key.toLatin1();
    QCOMPARE(CUtils::getValueFromJSON(data, k.constData()), value);
    QCOMPARE(data, before);
}

void TestUtils::smallHelpers()
{
    // The first letter here is Latin C, which looks just like the Cyrillic one in the next line.
    // Only the Latin one gives q; the Cyrillic one and an empty string give u.
    QCOMPARE(CUtils::categoryLetter(QStringLiteral("CР")), QStringLiteral("q"));
    QCOMPARE(CUtils::categoryLetter(QStringLiteral("СР")), QStringLiteral("u"));  // Cyrillic С
    QCOMPARE(CUtils::categoryLetter(QString()), QStringLiteral("u"));
    // Digits are recognised by their Unicode class, so the Arabic-Indic four stays along with
    // 7123.
    QCOMPARE(CUtils::leaveOnlyDigits(QStringLiteral("+7 (12) 3\u0664-x")), QStringLiteral("7123\u0664"));
    const QRect r = CUtils::makeGeometry(-5, -1, 300, 200);
    QCOMPARE(r, QRect(0, 0, 300, 200));
    // A position far outside any screen falls back to 0,0, and negative coordinates are raised to
    // 0. The size is kept in both cases, and an ordinary position passes through unchanged.
    QCOMPARE(CUtils::makeGeometry(1000000, 1000000, 30, 20), QRect(0, 0, 30, 20));
    QCOMPARE(CUtils::makeGeometry(10, 20, 30, 40), QRect(10, 20, 30, 40));
}

QTEST_MAIN(TestUtils)
#include "tst_utils.moc"
