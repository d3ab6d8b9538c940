#pragma once

#include <QByteArray>
#include <QDate>
#include <QRect>
#include <QString>
#include <QVector>

#include <cstddef>

// Static helpers without state: telegraph text, files and dated directories, serial ports,
// printing.
class CUtils
{
public:
    // One destination of a testTemplate conversion: a string (s, A, D) or an int (d).
    struct TemplateArg
    {
        TemplateArg(QString* s) : str(s) {}
        TemplateArg(int* i) : num(i) {}
        TemplateArg(std::nullptr_t) {}
        QString* str = nullptr;
        int* num = nullptr;
    };

    // --- telegraph text ---
    static bool isRegister(QChar c);
    static QString removeRegisters(const QString& text);
    static QString removeNonTextChars(const QString& text);
    static QString removeRegistersAndCheck4(const QString& text);
    static QString removeService(const QString& text);
    // Defined with the code-page functions (core/codepage.cpp).
    static QString CorrectCodePageToUtf8(const QByteArray& data);
    static int indexOfZCZC(const QString& text);
    static int indexOfNNNN(const QString& text);
    static QString StringNNN(int n);
    static QString StringNN(int n);

    // scanf-like matcher: destinations in order, QString* for s/A/D (appended to), int* for d.
    // Returns the number of conversions matched.
    template <typename... Args>
    static int testTemplate(const QString& templ, const QString& text, Args... args)
    {
        return testTemplateArgs(templ, text, QVector<TemplateArg>{TemplateArg(args)...});
    }
    static int testTemplateArgs(const QString& templ, const QString& text, const QVector<TemplateArg>& args);

    static QString categoryLetter(const QString& category);
    static QString leaveOnlyDigits(QString text);
    static int WordsCount(QString text, int unused = 0);
    static unsigned char CRC8(QByteArray data);
    static QRect makeGeometry(int x, int y, int w, int h);
    static QString getValueFromJSON(QByteArray& data, const char* key);

    // --- files, directories, ports, printing ---
    static bool renameFile(QString from, QString dir, QString name, bool markNew);
    static QString checkAndMakeRelativePath(QString path);
    static int clearDir(QString dir, const QDate& date);
    static int clearInDir(QString dir, const QDate& date);
    static QString getPortNameBySN(QString sn);
    static QString getPortNameBySN(QString& sn, int type);
    // Prints through the raw device or the system printer as the PRINT settings say; a
    // failure is an error line in the protocol, also handed back in *failure when given.
    static bool printText(QString text, QString* failure = nullptr);
    static bool printClearText(QString text);

    // Raw printer bytes for a text in the given code page (0 centre, 1 CP1251, 2 UTF-8) with
    // lfCount line feeds appended; exposed for tests and the print preview.
    static QByteArray rawPrinterBytes(const QString& text, int codePage, int lfCount);
    // Raw printer bytes to a device or file path, opened without blocking and written within
    // deadlineMs; false after the error line "Error open printer ..." or "Error write to
    // printer ..." (a FIFO without a reader, a device that takes nothing in time).
    static bool writeRawDevice(const QString& path, const QByteArray& bytes, int deadlineMs);
    // Parses "IP:address[:port]" (prefix case-insensitive); false when target is not a network
    // printer.
    static bool parseNetworkPrinter(const QString& target, QString& address, quint16& port);
};
