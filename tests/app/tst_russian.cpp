// Qt's own texts in Russian once the program's start-up has loaded Qt's translation: the
// standard buttons of the message boxes (the exit and second-instance questions) and of the
// button boxes, and the context menu of a text field. Nothing here is shown modally.
#include "core/qtTranslation.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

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
