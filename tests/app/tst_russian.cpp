// Qt's own texts in Russian once the program's start-up has loaded Qt's translation: the
// standard buttons of the message boxes (the exit and second-instance questions) and of the
// button boxes, and the context menu of a text field. Nothing here is shown modally.
#include "core/qtTranslation.h"
#include "core/systemError.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The caption without its accelerator mark.
QString caption(const QAbstractButton *button)
{
    return button->text().remove(QLatin1Char('&'));
}

} // namespace

class TestRussian : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(installQtTranslation(*QCoreApplication::instance()));
    }

    // The buttons of a Yes/No/Cancel question, as the prompt asks it.
    void messageBoxButtons()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("ЛОРВИ"),
                        QStringLiteral("Завершить приложение?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(caption(box.button(QMessageBox::Yes)), QStringLiteral("Да"));
        QCOMPARE(caption(box.button(QMessageBox::No)), QStringLiteral("Нет"));
        QCOMPARE(caption(box.button(QMessageBox::Cancel)), QStringLiteral("Отмена"));
        QMessageBox warning(QMessageBox::Warning, QString(), QStringLiteral("Ошибка"),
                            QMessageBox::Ok);
        QCOMPARE(caption(warning.button(QMessageBox::Ok)), QStringLiteral("OK"));
    }

    void buttonBoxButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << QStringLiteral("Да");
        QTest::newRow("No") << int(QDialogButtonBox::No) << QStringLiteral("Нет");
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("Отмена");
        QTest::newRow("Close") << int(QDialogButtonBox::Close) << QStringLiteral("Закрыть");
        QTest::newRow("Save") << int(QDialogButtonBox::Save) << QStringLiteral("Сохранить");
    }
    void buttonBoxButtons()
    {
        QFETCH(int, button);
        QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
        QPushButton *b = box.button(QDialogButtonBox::StandardButton(button));
        QVERIFY(b);
        QTEST(caption(b), "text");
    }

    // The failures of a port, a file and a link as the operator reads them: the system's
    // English words become the program's Russian ones with the system's code, Qt's own texts
    // come in Qt's Russian, any other text stays; no Latin letter is left.
    void systemErrors_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("shown");
        const QString missing = QStringLiteral("/nonexistent/ttyLORVI-%1").arg(QCoreApplication::applicationPid());
        QSerialPort port(missing);
        QVERIFY(!port.open(QIODevice::ReadWrite));
        QTest::newRow("port not there") << port.errorString() << QStringLiteral("Нет такого файла или каталога (код 2)");
        QFile file(missing);
        QVERIFY(!file.open(QIODevice::ReadOnly));
        QTest::newRow("file not there") << file.errorString() << QStringLiteral("Нет такого файла или каталога (код 2)");
        QTest::newRow("busy") << QString::fromLocal8Bit(std::strerror(EBUSY))
                              << QStringLiteral("Устройство или ресурс занято (код %1)").arg(EBUSY);
        QTest::newRow("no words of ours") << QString::fromLocal8Bit(std::strerror(EDOM))
                                          << QStringLiteral("Системная ошибка (код %1)").arg(EDOM);
        // a closed port on this machine
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, closed);
        QVERIFY(!socket.waitForConnected(3000));
        QTest::newRow("link refused") << socket.errorString() << socket.errorString();
        QTest::newRow("the program's own") << QStringLiteral(" Адаптер не отвечает") << QStringLiteral(" Адаптер не отвечает");
    }
    void systemErrors()
    {
        QFETCH(QString, from);
        QFETCH(QString, shown);
        QCOMPARE(systemErrorText(from), shown);
        for (const QChar c : shown)
            QVERIFY2(!(c.unicode() < 128 && c.isLetter()), qPrintable(shown));
    }

    // The context menu of a text field: every entry Russian (Cyrillic letters only, apart
    // from the shortcut column).
    void textFieldContextMenu()
    {
        QLineEdit edit(QStringLiteral("123456"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction *a : menu->actions())
            if (!a->isSeparator())
                texts << a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
        QVERIFY2(texts.contains(QStringLiteral("Копировать")), qPrintable(texts.join(", ")));
        QVERIFY2(texts.contains(QStringLiteral("Вставить")), qPrintable(texts.join(", ")));
        for (const QString &t : texts) {
            bool latin = false;
            for (const QChar c : t)
                latin = latin || (c.unicode() < 128 && c.isLetter());
            QVERIFY2(!latin, qPrintable(t));
        }
    }
};

QTEST_MAIN(TestRussian)
#include "tst_russian.moc"
