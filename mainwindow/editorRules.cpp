/*
 * Turns the fields of the telegram editor into text and back, and checks them before sending.
 * Fields says which rows the chosen form shows, and the functions that build or read text skip the
 * others. assembleTelegram() makes the text to send, expanding markers and adding the closing
 * mark, and frameForSend() wraps it for the process mode. buildTemplate() and parseTemplate() are
 * a pair and must agree on the order of rows and on their separators. The functions keep no state
 * between calls; the only shared data are the constant separators.
 */
#include "mainwindow/editorRules.h"

#include "core/CUtils.h"
#include "core/mtk2.h"

#include <QFileInfo>

namespace editor {

namespace {

const QString CRLF = QStringLiteral("\r\n");
// A dash and six LF, seven characters in all. parseTemplate() looks for exactly this string, so a
// change here would leave the mark of templates already saved inside their body.
const QString endMark = QStringLiteral("-\n\n\n\n\n\n");
// Divides the category line from the rest in templates only; the text to send has plain line
// breaks in this place.
const QString categoryEnd = QStringLiteral("\r\n|||\r\n\n\n");

// QChar::isDigit() would also accept the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// An empty string passes, so callers check the length themselves.
bool allAsciiDigits(const QString &s)
{
    for (QChar c : s)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// "$DD", "$MM", "$YYYY", "$YY", "$hh", "$mm", "$ss" by the clock, in this order.
QString replaceDateTokens(QString text, const QDateTime &now)
{
    // "$YYYY" has to come before "$YY", or in 2024 it would turn into "24YY". Case must count,
    // since "$MM" is the month and "$mm" the minutes.
    static const char *const tokens[][2] = {{"$DD", "dd"},   {"$MM", "MM"}, {"$YYYY", "yyyy"},
                                            {"$YY", "yy"},   {"$hh", "hh"}, {"$mm", "mm"},
                                            {"$ss", "ss"}};
    for (const auto &t : tokens)
        text.replace(QLatin1String(t[0]), now.toString(QLatin1String(t[1])), Qt::CaseSensitive);
    return text;
}

// Each marker is a single character. With editorN1 equal to 17, "N [" becomes "N 17".
QString replaceBrackets(QString text, const Markers &m)
{
    text.replace(QLatin1Char('['), QString::number(m.editorN1));
    text.replace(QLatin1Char('{'), m.mmdd);
    text.replace(QLatin1Char('}'), m.hhmm);
    return text;
}

} // namespace

// Gives the rows as a set of bits. Form 0 and unknown numbers have no rows, only the body.
int rowsOfForm(int form)
{
    switch (form) {
    case 0:
        return 0;
    case 1:
        return RowCategory;
    case 2:
        return RowCategory | RowFrom | RowServiceMarks | RowTo | RowPScript;
    case 3:
        return RowCategory | RowFKassa | RowFTo | RowFFrom | RowPScript;
    case 4:
        return RowFrom | RowPScript;
    default:
        return 0;
    }
}

FormChoice chooseForm(const std::array<EditorMode, editorModesCount> &modes, int current,
                      int processMode)
{
    FormChoice c;
    // Shifting by a negative count or into the sign bit is avoided; outside 0..30 the mask is 0
    // and no form is offered.
    const int bit = (processMode >= 0 && processMode < 31) ? (1 << processMode) : 0;
    for (int i = 0; i < editorModesCount; ++i)
        if (modes[i].enabled && (modes[i].processModeMask & bit))
            c.offered.append(i);
    // The match is by name, not by number. If form 3 is not offered in this mode but form 1 has
    // the same name, the choice moves to form 1.
    const QString name =
        (current >= 0 && current < editorModesCount) ? modes[current].name : QString();
    for (int e = 0; e < c.offered.size(); ++e) {
        if (modes[c.offered[e]].name == name) {
            c.form = c.offered[e];
            c.selectorIndex = e;
            return c;
        }
    }
    c.form = processMode == ProcessModeCKS ? 2 : 0;
    // This is -1 when the fallback form is not among those offered, so the selector then has no
    // entry for it.
    c.selectorIndex = c.offered.indexOf(c.form);
    return c;
}

// Leaves out the category, the sender and the cash desk rows. The spaces keep the last word of one
// field from joining the first word of the next.
QString countedText(const Fields &f, const QString &plainBody)
{
    QString t;
    if (f.shows(RowServiceMarks))
        t += f.serviceMarks;
    if (f.shows(RowTo))
        t += QLatin1Char(' ') + f.to;
    if (f.shows(RowFTo))
        t += QLatin1Char(' ') + f.fTo;
    if (f.shows(RowPScript))
        t += QLatin1Char(' ') + f.pscript;
    t += QLatin1Char(' ') + plainBody;
    return t;
}

// Words, then characters in tens rounded up: 12 words and 41 characters give "12/5", and no
// characters give 0.
QString fWordsText(int words, int chars)
{
    return QString::number(words) + QLatin1Char('/') + QString::number((chars + 9) / 10);
}

// With "Ц" in the category the index is six digits or the same three digits twice, as in
// "123=123"; "123=124" fails. In other categories only the length of six counts.
bool indexValid(const QString &category, const QString &index)
{
    if (category.contains(QStringLiteral("Ц"))) {
        if (index.size() == 6)
            return allAsciiDigits(index);
        return index.size() == 7 && index.at(3) == QLatin1Char('=')
               && allAsciiDigits(index.left(3)) && index.left(3) == index.mid(4);
    }
    return index.size() == 6;
}

// Any failed check clears maySend and none sets it again. setIndexWarning tells the caller to take
// over indexWarning, so set with an empty text it removes an old warning.
Check checkEditor(bool categoryShown, bool disableSizeLimit, int words, int chars,
                  const QString &category, const QString &index)
{
    Check c;
    if (!categoryShown) {
        c.setIndexWarning = true;
        return c;
    }
    // The limits themselves are allowed: 300 words and 5000 characters pass, 301 or 5001 do not.
    // Turning them off leaves the index check in force.
    if (!disableSizeLimit) {
        const QString tooLong = QStringLiteral(" Длина телеграммы превышает 5000 сим.");
        if (words > 300) {
            c.sizeWarning = QStringLiteral("Количество слов превышено (не более 300 слов).");
            if (chars > 5000)
                c.sizeWarning += tooLong;
            c.maySend = false;
        } else if (chars > 5000) {
            c.sizeWarning = tooLong;
            c.maySend = false;
        }
    }
    c.indexValid = indexValid(category, index);
    if (c.indexValid) {
        c.setIndexWarning = true;
    } else {
        c.maySend = false;
        // Sending is already barred here; these cases only decide when to say so. Without "Ц" the
        // warning waits for the 21st character. With "Ц" and no text yet, setIndexWarning is not
        // raised.
        if (!category.contains(QStringLiteral("Ц"))) {
            c.setIndexWarning = true;
            if (chars > 20)
                c.indexWarning = QStringLiteral("Не указан Индекс. ");
        } else if (chars != 0) {
            c.setIndexWarning = true;
            c.indexWarning = QStringLiteral("Неверный Индекс. ");
        }
    }
    return c;
}

// An empty result means no error. With "Ц", seven characters need "=" in the fourth place:
// "123=123" passes, "1234567" does not.
QString sendIndexError(const QString &category, const QString &index)
{
    if (category.contains(QStringLiteral("Ц"))) {
        if (index.size() < 6)
            return QStringLiteral("Не указан индекс");
        if (index.size() == 7 && index.at(3) != QLatin1Char('='))
            return QStringLiteral("Неверно указан индекс");
        return QString();
    }
    if (index.size() <= 5)
        return QStringLiteral("Неверно указан индекс");
    return QString();
}

QString assembleTelegram(const Fields &f, const Markers &m)
{
    // Head and body are built apart because the word count is taken from the body alone.
    QString head;
    if (f.shows(RowCategory)) {
        head += f.category;
        if (f.indexPrefix == QLatin1String("02"))
            head += QStringLiteral("02 ");
        head += f.index + QStringLiteral("\r\n\r\n\n\n");
    }
    if (f.shows(RowFrom) && !f.from.isEmpty())
        head += f.from + QLatin1Char(' ') + f.words + QLatin1Char(' ') + f.time
                + QStringLiteral("=\r\n\n");
    if (f.shows(RowFKassa))
        head += f.fKassa + CRLF;
    if (f.shows(RowFTo))
        head += f.fTo + CRLF;
    if (f.shows(RowFFrom))
        head += f.fFrom + QLatin1Char(' ') + f.fWords + QLatin1Char(' ') + f.fTime + CRLF;

    QString body;
    if (f.shows(RowServiceMarks) && !f.serviceMarks.isEmpty())
        body += f.serviceMarks + QStringLiteral("\r\n\n");
    if (f.shows(RowTo) && !f.to.isEmpty())
        body += f.to + QStringLiteral("=\r\n\n");
    body += f.body;

    // Forms 0 and 3, and bodies shorter than two characters, go out without a closing mark.
    if ((f.form == 1 || f.form == 2 || f.form == 4) && body.size() >= 2) {
        int last = body.size() - 1;
        // Finds the last visible character; the white space behind it stays in the body.
        while (last > 0 && body.at(last).isSpace())
            --last;
        const QChar lastChar = body.at(last);
        const bool signature = f.shows(RowPScript) && !f.pscript.isEmpty();
        // A dash at the end with no signature to add means the body is already closed. Otherwise
        // "TEXT" with signature "IVANOV" becomes "TEXT=IVANOV" and the mark, and "TEXT=" gets no
        // second "=".
        if (!(lastChar == QLatin1Char('-') && !signature)) {
            if (signature) {
                if (lastChar != QLatin1Char('='))
                    body += QLatin1Char('=');
                body += f.pscript;
            }
            body += endMark;
        }
    }

    // Done after joining, so markers work in whichever field they were typed, and before the
    // count, so the words are counted with the numbers filled in.
    body = replaceBrackets(body, m);
    head = replaceBrackets(head, m);

    // Every "$" left after the clock tokens stands for the body part's word count.
    const bool bodyDollar = body.contains(QLatin1Char('$'));
    // The clock tokens must go first: with 12 words, "$DD" would otherwise become "12DD".
    if (bodyDollar)
        body = replaceDateTokens(body, m.now);
    const QString words = QString::number(CUtils::WordsCount(body));
    if (bodyDollar)
        body.replace(QLatin1Char('$'), words);
    if (head.contains(QLatin1Char('$')))
        head = replaceDateTokens(head, m.now).replace(QLatin1Char('$'), words);

    // The filter runs last, so what the fields and markers brought in passes through it too.
    return QStringClearNonMTK2(head) + QStringClearNonMTK2(body);
}

QString toCryptoText(const QString &text)
{
    QString t = text;
    // "<" stands for the CR. A line already ending in "<" becomes "<<\n", and fromCryptoText()
    // takes off just the one added here.
    t.replace(QLatin1Char('\n'), QStringLiteral("<\n"));
    return t;
}

QString fromCryptoText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("<\n"), QStringLiteral("\n"));
    return t;
}

QString bodyFromText(const QString &text, bool crypto, int nationalLanguageUse)
{
    // Keeps "<" and the marker characters "[{}$", which assembleTelegram() needs later.
    QString t = QStringClearNonMTK2ConverNLSkipChars(text, QStringLiteral("<[{}$"));
    if (crypto)
        t.replace(QLatin1Char('\r'), QLatin1Char('<'));
    else
        t.remove(QLatin1Char('\r'));
    if (nationalLanguageUse != 0)
        unmaskNationalLanguage(t);
    return tlgToUpper(t);
}

// A non-crypto body must hold no CR, as bodyFromText() leaves it; otherwise "\r\n" would become
// "\r\r\n".
QString bodyToText(const QString &plain, bool crypto)
{
    QString t = plain;
    if (crypto)
        t.replace(QLatin1Char('<'), QLatin1Char('\r'));
    else
        t.replace(QLatin1Char('\n'), CRLF);
    return t;
}

// In SKK only a telegram with a category is framed; in direct mode every text is, with line breaks
// inside the frame.
QString frameForSend(int processMode, bool categoryShown, const QString &text)
{
    switch (processMode) {
    case ProcessModeSKK:
        return categoryShown ? QStringLiteral("ЗЦЗЦ ") + text + QStringLiteral("НННН  ") : text;
    case ProcessModeDirect:
        return QStringLiteral("ЗЦЗЦ \r\n") + text + QStringLiteral("\r\nНННН  ");
    default:
        return text;
    }
}

// Looks for the marks with their trailing spaces, as frameForSend() writes them. Only the first of
// each counts, so an end mark standing before the start mark gives false.
bool messageHasFrame(const QString &text)
{
    const int start = text.indexOf(QStringLiteral("ЗЦЗЦ "));
    const int end = text.indexOf(QStringLiteral("НННН  "));
    return start >= 0 && end >= 0 && start < end;
}

QString fileLetter(bool protectedSend, const QString &category)
{
    // Protected sending overrides the letter of the category.
    return protectedSend ? QStringLiteral("g") : CUtils::categoryLetter(category);
}

QString buildTemplate(const Fields &f)
{
    QString t;
    if (f.shows(RowCategory)) {
        t += f.category;
        if (f.indexPrefix == QLatin1String("02"))
            t += QStringLiteral("02 ");
        t += f.index + categoryEnd;
    }
    // A shown row writes its separator even when the field is empty, unlike in assembleTelegram(),
    // because parseTemplate() counts on finding it.
    if (f.shows(RowFrom))
        t += f.from + QStringLiteral("=\r\n\n");
    if (f.shows(RowFKassa))
        t += f.fKassa + CRLF;
    if (f.shows(RowFTo))
        t += f.fTo + CRLF;
    if (f.shows(RowFFrom))
        t += f.fFrom + CRLF;
    if (f.shows(RowServiceMarks))
        t += f.serviceMarks + QStringLiteral("\r\n\n");
    if (f.shows(RowTo))
        t += f.to + QStringLiteral("=\r\n");
    t += f.body;
    if (f.shows(RowPScript) && !f.pscript.isEmpty())
        t += QStringLiteral("=\r\n") + f.pscript;
    t += endMark;
    return t;
}

// Cuts the shown rows off the front of the text one by one. At the first row that does not fit,
// reading stops and the remaining text becomes the body, so nothing unread is lost. The rows to
// expect come from f, which must have its form set beforehand.
void parseTemplate(const QString &text, Fields &f)
{
    QString t = text;
    bool ended = false;

    if (f.shows(RowCategory)) {
        const int end = t.indexOf(categoryEnd);
        if (end < 1) {
            ended = true;
        } else {
            QString line = t.left(end);
            t.remove(0, end + categoryEnd.size());
            // A line "А02 123456" gives category "А", prefix "02" and index "123456". With no
            // digits found, the index keeps its former value.
            int n = 0;
            while (n < line.size() && line.at(n).isLetter())
                ++n;
            f.category = line.left(n);
            line.remove(0, n);
            // Only "02 " is written; without it the prefix is "01".
            f.indexPrefix = QStringLiteral("01");
            if (line.startsWith(QLatin1String("01 ")))
                line.remove(0, 3);
            if (line.startsWith(QLatin1String("02 "))) {
                f.indexPrefix = QStringLiteral("02");
                line.remove(0, 3);
            }
            int k = 0;
            while (k < line.size() && (line.at(k).isDigit() || line.at(k) == QLatin1Char('=')))
                ++k;
            if (k > 0)
                f.index = line.left(k);
        }
    }

    struct OneLine
    {
        Row row;
        QString *field;
        QString end;
    };
    // Order and separators must match buildTemplate().
    const OneLine lines[] = {{RowFrom, &f.from, QStringLiteral("=\r\n\n")},
                             {RowFKassa, &f.fKassa, CRLF},
                             {RowFTo, &f.fTo, CRLF},
                             {RowFFrom, &f.fFrom, CRLF},
                             {RowServiceMarks, &f.serviceMarks, QStringLiteral("\r\n\n")},
                             {RowTo, &f.to, QStringLiteral("=\r\n")}};
    for (const OneLine &l : lines) {
        if (ended)
            break;
        if (!f.shows(l.row))
            continue;
        l.field->clear();
        const int end = t.indexOf(l.end);
        if (end < 0) {
            ended = true;
            break;
        }
        // The separator may be found further down, in the body. From "AB\r\nCD=\r\n\n" the value
        // would span two lines, so it is refused and the text is left uncut.
        const QString value = t.left(end);
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'))) {
            ended = true;
            break;
        }
        *l.field = value;
        t.remove(0, end + l.end.size());
    }

    if (!ended) {
        bool signatureTaken = false;
        if (f.shows(RowPScript)) {
            f.pscript.clear();
            const int mark = t.lastIndexOf(endMark);
            if (mark >= 1) {
                // In "TEXT=\r\nIVANOV" plus the mark, sep is 4 and mark 13; the six characters
                // from 7 on are the signature and "TEXT" stays. A line break in between means this
                // "=" belongs to the body.
                const int sep = t.lastIndexOf(QStringLiteral("=\r\n"), mark);
                if (sep >= 0) {
                    const QString sig = t.mid(sep + 3, mark - sep - 3);
                    if (!sig.contains(QLatin1Char('\r')) && !sig.contains(QLatin1Char('\n'))) {
                        f.pscript = sig;
                        t.truncate(sep);
                        signatureTaken = true;
                    }
                }
            }
        }
        if (!signatureTaken) {
            const int mark = t.lastIndexOf(endMark);
            // The mark has 7 characters, so at most 2 may follow it. Further from the end it is
            // part of the text and stays.
            if (mark >= 1 && t.size() - mark <= 9)
                t.truncate(mark);
        }
    }
    f.body = t;
}

QString plainSaveName(const QString &name, const QString &selectedFilter)
{
    if (selectedFilter.contains(QLatin1String("(*.txt)")) && !name.endsWith(QLatin1String(".txt")))
        return name + QStringLiteral(".txt");
    return name;
}

QString templateSaveName(const QString &name)
{
    // Only the last part of the path is looked at, so a dot in a directory name does not count as
    // an extension.
    if (!QFileInfo(name).fileName().contains(QLatin1Char('.')))
        return name + QStringLiteral(".txt");
    return name;
}

QString inputSaveName(const QString &name, const QString &selectedFilter)
{
    static const char *const exts[][2] = {
        {"(*.txt)", ".txt"}, {"(*.pdf)", ".pdf"}, {"(*.tlg)", ".tlg"}};
    // The filter decides and the extension is added, not exchanged: "a.txt" saved under the pdf
    // filter becomes "a.txt.pdf". With no known filter the name stays.
    for (const auto &e : exts) {
        if (selectedFilter.contains(QLatin1String(e[0]))) {
            if (!name.endsWith(QLatin1String(e[1])))
                return name + QLatin1String(e[1]);
            return name;
        }
    }
    return name;
}

} // namespace editor
