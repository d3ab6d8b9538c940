#pragma once

#include "core/COptions.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The telegram editor's rules without widgets: which rows a form shows, the form selector, the
// counted text and service fields, the live checks, the assembly of the telegram text, the
// framing and naming of outgoing files, the body conversions and the template format.

namespace editor {

// Rows of the editor form (the body is always shown).
enum Row {
    RowCategory = 1 << 0,
    RowFrom = 1 << 1,         // header, words, time
    RowServiceMarks = 1 << 2,
    RowTo = 1 << 3,           // address
    RowFKassa = 1 << 4,       // cash desk
    RowFTo = 1 << 5,
    RowFFrom = 1 << 6,
    RowPScript = 1 << 7       // signature
};

// The rows form 0..4 shows (0 for any other form).
int rowsOfForm(int form);

// The form selector: the names offered, in table order, and the one to select.
struct FormChoice
{
    QList<int> offered;   // form indexes listed
    int form = 0;         // the form the rows follow
    int selectorIndex = -1; // entry of the selector to make current; -1: none (not offered)
};
// current: the form in use; processMode picks bit 0 CKS, 1 SKK, 2 direct.
FormChoice chooseForm(const std::array<EditorMode, editorModesCount> &modes, int current,
                      int processMode);

// Texts of the editor form as the window shows them. rows: the rows shown.
struct Fields
{
    int form = 0;
    int rows = 0;
    QString category, indexPrefix, index;
    QString from, words, time;
    QString serviceMarks, to;
    QString fKassa, fTo, fFrom, fWords, fTime;
    QString pscript;
    QString body; // the body with CR LF line ends (getEditorText)
    bool shows(Row r) const { return rows & r; }
};

// The text the counters count: marks, then " " + address / "to" / signature, then " " + body
// (the plain body, LF line ends), of the rows shown.
QString countedText(const Fields &f, const QString &plainBody);
// Word count and characters per ten rounded up: "12/10".
QString fWordsText(int words, int chars);

// The live check of the editor.
struct Check
{
    bool maySend = true;
    QString sizeWarning;
    bool indexValid = true;
    bool setIndexWarning = false; // indexWarning replaces the label's text
    QString indexWarning;
};
Check checkEditor(bool categoryShown, bool disableSizeLimit, int words, int chars,
                  const QString &category, const QString &index);
// Whether an index is valid for a category (with "Ц": six digits or "ddd=ddd").
bool indexValid(const QString &category, const QString &index);
// The send command's index check: an empty string, "Не указан индекс" or "Неверно указан
// индекс".
QString sendIndexError(const QString &category, const QString &index);

// Values that stand for the markers of the text.
struct Markers
{
    int editorN1 = 1;    // "[": EditorN + 1
    QString mmdd;        // "{": "MM.dd"
    QString hhmm;        // "}": "hhmm"
    QDateTime now;       // "$DD" ... "$ss"
};
// The whole telegram text from the form's rows shown and the body (after nonTlgCharReplace),
// markers replaced, filtered to what the line carries.
QString assembleTelegram(const Fields &f, const Markers &m);

// Body conversions of the cryptogram mode: LF -> "<" LF, and back.
QString toCryptoText(const QString &text);
QString fromCryptoText(const QString &text);
// Text going into the body (setEditorText), with the cryptogram mode and the national setting.
QString bodyFromText(const QString &text, bool crypto, int nationalLanguageUse);
// The body's plain text out (getEditorText).
QString bodyToText(const QString &plain, bool crypto);

// Framing of the file and dialog text per procedure (0 CKS, 1 SKK, 2 direct).
QString frameForSend(int processMode, bool categoryShown, const QString &text);
// SKK message form: the "ЦКС" box stays when "ЗЦЗЦ " comes before "НННН  ".
bool messageHasFrame(const QString &text);
// The ninth letter of the name: "g" for protected sending, else by the category.
QString fileLetter(bool protectedSend, const QString &category);

// Templates: the form's rows shown written with their fixed separators, and read back.
QString buildTemplate(const Fields &f);
// Fills the fields of the rows shown from the template text; the rest becomes f.body (to go
// through setEditorText). Fields of rows the parse did not reach keep their text.
void parseTemplate(const QString &text, Fields &f);

// Save names: ".txt" for the plain editor save when the chosen filter is the text one; the
// template save when the file name has no suffix; the input save's extension by filter.
QString plainSaveName(const QString &name, const QString &selectedFilter);
QString templateSaveName(const QString &name);
QString inputSaveName(const QString &name, const QString &selectedFilter);

} // namespace editor
