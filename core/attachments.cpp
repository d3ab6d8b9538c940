/*
 * Packs files into telegram text and takes them out again. On the way out a CRC byte is added to
 * the file's bytes, and name and bytes are coded into characters between two markers. On the way
 * in the text is scanned for either marker form, each block is decoded and its CRC compared, and
 * the result is only flagged, not rejected. The saving routine at the end acts on that flag: it
 * reports damaged blocks and writes intact ones where the user chooses.
 */
#include "core/attachments.h"

#include "core/CProtocol.h"
#include "core/CUtils.h"
#include "core/mtk2.h"
#include "core/telegramFiles.h"
#include "platform/CPrompt.h"

#include <QFileInfo>
#include <QTextCodec>

namespace {

// The line breaks belong to the marker as written; the searches below strip them with mid(2) and
// chopped(2), so a block is found even when its surrounding breaks have changed.
const QString kSentStart = QStringLiteral("\r\n-&FILE-###");
const QString kSentEnd = QStringLiteral("###-&FILE-\r\n");
const QString kReceivedStart = QStringLiteral("-&FILE#-###");
const QString kReceivedEnd = QStringLiteral("###-&FILE#-");

} // namespace

QString attachmentBlock(const QString &fileName, const QByteArray &data)
{
    // The CRC byte is added before coding, so it travels as the last coded pair and the receiver
    // finds it as the last decoded byte.
    QByteArray checked = data;
    checked.append(char(CUtils::CRC8(data)));
    return kSentStart + ByteArrayToMTKCoding(fileName.toUtf8()) + QLatin1Char('#')
        + ByteArrayToMTKCoding(checked) + kSentEnd;
}

bool attachmentBlockForFile(const QString &path, QString &block)
{
    QByteArray data;
    if (!readRegularFile(path, data))
        return false;
    block = attachmentBlock(QFileInfo(path).fileName(), data);
    return true;
}

bool hasReceivedAttachment(const QString &text)
{
    // Tests presence only, not order or content, so true does not promise that receivedAttachments
    // returns a block.
    return (text.contains(QLatin1String("-&FILE#-#")) && text.contains(QLatin1String("#-&FILE#-")))
        || (text.contains(kSentStart.mid(2)) && text.contains(kSentEnd.chopped(2)));
}

QList<ReceivedAttachment> receivedAttachments(const QString &text)
{
    // The line form, and the editor's own form (a centre may pass a block on unchanged).
    const QString starts[] = {kReceivedStart, kSentStart.mid(2)};
    const QString ends[] = {kReceivedEnd, kSentEnd.chopped(2)};
    QList<ReceivedAttachment> found;
    int from = 0;
    // The next start marker of each form, looked for again only once the search has passed it
    // (-1: none left), so that a text of many blocks of one form is walked once.
    int next[2] = {-2, -2};
    for (;;) {
        int s = -1;
        int form = 0;
        for (int f = 0; f < 2; ++f) {
            if (next[f] != -1 && next[f] < from)
                next[f] = text.indexOf(starts[f], from);
            const int at = next[f];
            if (at >= 0 && (s < 0 || at < s)) {
                s = at;
                form = f;
            }
        }
        if (s < 0)
            break;
        // The name is read from the start marker's "##" on (its marks are skipped).
        const int name = s + starts[form].size() - 2;
        const int e = text.indexOf(ends[form], name);
        if (e < 0)
            break;
        const int d = text.indexOf(QLatin1Char('#'), name + 10);
        // A "#" only after the end marker would take its data from beyond the block.
        if (d < 0 || d >= e)
            break;
        ReceivedAttachment a;
        a.name = attachmentName(ByteArrayFromMTKCoding(text.mid(name, d - name)));
        // The length e - d takes in the first "#" of the end marker; the decoder skips it because
        // it is not a coding character.
        a.data = ByteArrayFromMTKCoding(text.mid(d + 1, e - d));
        // Leaves the whole search, not just this block; blocks already found are still returned.
        if (a.name.isEmpty() || a.data.isEmpty())
            break;
        const unsigned char check = static_cast<unsigned char>(a.data.back());
        a.data.chop(1);
        a.intact = CUtils::CRC8(a.data) == check;
        found.append(a);
        from = e;
    }
    return found;
}

QString attachmentName(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    const QByteArray name = zero >= 0 ? bytes.left(zero) : bytes;
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(name.constData(), name.size(), &state);
    // remainingChars is non-zero when the name stops inside a multi-byte sequence, which also
    // counts as not UTF-8.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    if (QTextCodec *cp1251 = QTextCodec::codecForName("Windows-1251"))
        return cp1251->toUnicode(name);
    return QString::fromLatin1(name);
}

QString suggestedAttachmentName(const QString &name)
{
    // Without a separator both searches give -1, so cut + 1 is 0 and the whole name is used.
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString base;
    for (const QChar c : name.mid(cut + 1))
        if (c.category() != QChar::Other_Control)
            base.append(c);
    // Runs after the control characters are gone, so dots that stood behind one are removed too:
    // "dir/..\x01.rc" becomes "rc".
    int dots = 0;
    while (dots < base.size() && base.at(dots) == QLatin1Char('.'))
        ++dots;
    return base.mid(dots);
}

bool writeAttachment(const QString &path, const QByteArray &data)
{
    const bool ok = saveWholeFile(path, data);
    if (!ok) {
        Log.addCacheServiceString(QStringLiteral("Ошибка записи вложения в файл ") + path,
                                  ProtocolError, true);
    }
    return ok;
}

int saveReceivedAttachments(QWidget *parent, const QString &text)
{
    int written = 0;
    for (const ReceivedAttachment &a : receivedAttachments(text)) {
        if (!a.intact) {
            CPrompt::current().critical(parent, QStringLiteral("Сохранение вложения"),
                                        QStringLiteral("Файл ") + a.name + QStringLiteral(" искажен"));
            continue;
        }
        const QString path = CPrompt::current().saveFileName(
            parent, QStringLiteral("Сохранение файла"), suggestedAttachmentName(a.name),
            QStringLiteral("Все (*.*)"));
        // An empty path skips just this block; the loop goes on to the next one and the count
        // stays as it is.
        if (!path.isEmpty() && writeAttachment(path, a.data))
            ++written;
    }
    return written;
}
