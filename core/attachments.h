#pragma once

// Files carried inside telegram text. The editor appends a block
//   "\r\n-&FILE-###" <name> "#" <data + check byte> "###-&FILE-\r\n"
// whose name (UTF-8) and bytes are coded with ByteArrayToMTKCoding, the check byte being
// CUtils::CRC8 of the bytes. Over the line the register shifts show up as marks, so a
// received block reads "-&FILE#-###" ... "###-&FILE#-".

#include <QByteArray>
#include <QList>
#include <QString>

class QWidget;

// The block of a file with this name and content.
QString attachmentBlock(const QString &fileName, const QByteArray &data);
// Reads the file and builds its block (the name without its directory); false when the file
// cannot be read.
bool attachmentBlockForFile(const QString &path, QString &block);

// True when a received text holds the markers of a block: the line form ("-&FILE#-#" and
// "#-&FILE#-") or the editor's own form ("-&FILE-###" and "###-&FILE-").
bool hasReceivedAttachment(const QString &text);

// One block found in a received text.
struct ReceivedAttachment
{
    QString name;     // decoded file name as sent
    QByteArray data;  // the file's bytes (check byte removed)
    bool intact;      // the check byte matches
};

// The blocks of a received text in order, each in the line form or in the editor's form
// (which a centre may pass on unchanged). From the start of the text: S = the start marker
// ("-&FILE#-###" or "-&FILE-###"), N = its last two "#", E = the end marker of that form
// from N, D = "#" from N + 10; the search ends at the first block without E or D (or with D
// not before E), or with an empty name or data, and goes on after E otherwise. The text must
// be the file's own text: unmasking the national letters would turn coded ":::" into a letter.
QList<ReceivedAttachment> receivedAttachments(const QString &text);

// A sent name: cut at its first zero byte, UTF-8 when valid, else Windows-1251.
QString attachmentName(const QByteArray &bytes);
// The name to suggest in the save picker: only its last path component, without control
// characters and leading dots, so it never leads out of the chosen directory. Empty when
// nothing is left.
QString suggestedAttachmentName(const QString &name);

// Writes the file whole or not at all (QSaveFile); false and an error line with the path in
// the protocol when it fails.
bool writeAttachment(const QString &path, const QByteArray &data);

// Offers every block of a received text in turn: an intact one through the save picker
// ("Сохранение файла") and writeAttachment, a damaged one as the error box "Сохранение
// вложения" / "Файл <name> искажен". Returns the number of files written.
int saveReceivedAttachments(QWidget *parent, const QString &text);
