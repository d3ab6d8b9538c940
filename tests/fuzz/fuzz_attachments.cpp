// Attachments: a block written for a file (name of at least four bytes) and carried over the
// line as MTK-2, among other received text, is found again with its name and bytes, intact;
// in any received text every block found has a name and a check verdict, and the name
// suggested for saving never holds a path, a leading dot or a control character.

#include "tests/fuzz/FuzzHarness.h"

#include "core/COptions.h"
#include "core/attachments.h"
#include "core/mtk2.h"

namespace {

void init()
{
    Options.nationalLanguageUse = 0;
    initMTK2Table();
}

// Received text around a block: no "-", so no marker can form in it.
const QString around = QStringLiteral("ЗЦЗЦ 012 ТЕКСТ\r\nНННН  ABC#&|0123456789.,:+= ");

QString overTheLine(const QString &text, int reg)
{
    QByteArray codes;
    int tx = reg;
    MTK2FromQString(text, codes, tx);
    QString heard;
    int rx = reg;
    QStringFromMTK2(codes, heard, rx);
    return heard;
}

void checkSuggested(const QString &name)
{
    const QString s = suggestedAttachmentName(name);
    FUZZ_CHECK(!s.contains(QLatin1Char('/')) && !s.contains(QLatin1Char('\\')), fuzzShow(name) + QStringLiteral(" -> ") + fuzzShow(s));
    FUZZ_CHECK(!s.startsWith(QLatin1Char('.')), fuzzShow(name) + QStringLiteral(" -> ") + fuzzShow(s));
    for (const QChar c : s)
        FUZZ_CHECK(c.category() != QChar::Other_Control, fuzzShow(name) + QStringLiteral(" -> ") + fuzzShow(s));
}

void one(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    if (in.flag()) {
        // Any received text.
        const QString text = QString::fromUtf8(in.rest());
        const QList<ReceivedAttachment> found = receivedAttachments(text);
        if (!found.isEmpty())
            FUZZ_CHECK(hasReceivedAttachment(text), fuzzShow(text));
        for (const ReceivedAttachment &a : found) {
            FUZZ_CHECK(!a.name.isEmpty(), fuzzShow(text));
            checkSuggested(a.name);
        }
        checkSuggested(text);
        return;
    }
    const int reg = in.pick(3);
    QString before, after;
    const int nb = in.pick(16), na = in.pick(16);
    for (int i = 0; i < nb; ++i)
        before += around.at(in.pick(around.size()));
    for (int i = 0; i < na; ++i)
        after += around.at(in.pick(around.size()));
    const QByteArray nameBytes = in.chunk(60);
    QString name = QString::fromUtf8(nameBytes);
    name.remove(QChar(0));
    const QByteArray content = in.rest();
    checkSuggested(name);
    if (name.toUtf8().size() < 4)
        return; // the reader needs a coded name of at least eight characters

    const QString block = attachmentBlock(name, content);
    const QString received = overTheLine(before + block + after, reg);
    FUZZ_CHECK(hasReceivedAttachment(received), fuzzShow(received));
    const QList<ReceivedAttachment> found = receivedAttachments(received);
    FUZZ_CHECK(!found.isEmpty(), fuzzShow(received));
    const ReceivedAttachment &a = found.first();
    FUZZ_CHECK(a.name == name, fuzzShow(name) + QStringLiteral(" -> ") + fuzzShow(a.name));
    FUZZ_CHECK(a.data == content, fuzzShow(content) + QStringLiteral(" -> ") + fuzzShow(a.data));
    FUZZ_CHECK(a.intact, fuzzShow(received));
}

QByteArray worst(int size)
{
    // Many blocks back to back in one received text.
    QByteArray b(1, '\1');
    const QByteArray unit("-&FILE#-###34353637#3132,,###-&FILE#-");
    while (b.size() < size)
        b.append(unit);
    b.truncate(size);
    return b;
}

} // namespace

LORVI_FUZZ_TARGET("attachments", init, one, worst)
