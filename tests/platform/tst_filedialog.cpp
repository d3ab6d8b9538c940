// The program's file dialogs write sizes and dates in Russian on a machine whose locale is "C":
// the dialog as the prompt builds it, shown offscreen on a folder of real files, with its sizes,
// dates and places whole in view.
#include "platform/fileDialog.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); // as the program does
    }

    void sizesAndDatesInRussian()
    {
        QTemporaryDir dir;
        const QList<QPair<QString, int>> files{{QStringLiteral("акт.txt"), 122},
                                               {QStringLiteral("схема.png"), 1270}};
        for (const auto &f : files) {
            QFile file(dir.filePath(f.first));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(f.second, 'x'));
        }
        QScopedPointer<QFileDialog> d(newFileDialog(nullptr, QStringLiteral("Сохранение файла"),
                                                    dir.filePath(QStringLiteral("новый.txt")),
                                                    QStringLiteral("Все (*.*)"), QFileDialog::AnyFile,
                                                    QFileDialog::AcceptSave));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.data()));
        QAbstractProxyModel *model = d->proxyModel();
        QVERIFY(model);
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        QMap<QString, QStringList> shown;
        QTRY_VERIFY([&] {
            shown.clear();
            const QModelIndex folder = model->mapFromSource(
                qobject_cast<QFileSystemModel *>(model->sourceModel())->index(dir.path()));
            for (int r = 0; r < model->rowCount(folder); ++r) {
                QStringList columns;
                for (int c = 0; c < 4; ++c)
                    columns << model->index(r, c, folder).data().toString();
                shown.insert(columns.first(), columns);
            }
            return shown.size() == 2;
        }());
        QCOMPARE(shown.value(QStringLiteral("схема.png")).at(1), russian.formattedDataSize(1270));
        QVERIFY(shown.value(QStringLiteral("схема.png")).at(1).startsWith(QStringLiteral("1,24 ")));
        QCOMPARE(shown.value(QStringLiteral("акт.txt")).at(1), russian.formattedDataSize(122));
        QVERIFY(!shown.value(QStringLiteral("акт.txt")).at(1).contains(QStringLiteral("bytes")));
        const QDateTime modified = QFileInfo(dir.filePath(QStringLiteral("акт.txt"))).lastModified();
        QCOMPARE(shown.value(QStringLiteral("акт.txt")).at(3), russian.toString(modified, QLocale::ShortFormat));
        QVERIFY(shown.value(QStringLiteral("акт.txt")).at(3).startsWith(modified.toString(QStringLiteral("dd.MM.yyyy"))));

        // Sizes and dates whole and in view without scrolling; the side bar's places whole.
        auto *view = d->findChild<QTreeView *>();
        QVERIFY(view);
        const QHeaderView *header = view->header();
        QVERIFY2(header->sectionViewportPosition(3) + header->sectionSize(3) <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1 + %2 > %3").arg(header->sectionViewportPosition(3))
                                .arg(header->sectionSize(3)).arg(view->viewport()->width())));
        for (const QStringList &row : qAsConst(shown))
            for (int c : {1, 3})
                QVERIFY2(view->fontMetrics().horizontalAdvance(row.at(c)) < header->sectionSize(c), qPrintable(row.at(c)));
        auto *side = d->findChild<QSplitter *>(QStringLiteral("splitter"));
        QVERIFY(side);
        QVERIFY(side->sizes().value(0) > side->widget(0)->fontMetrics().horizontalAdvance(QStringLiteral("Компьютер")));
    }
};

// The machine's locale is "C", whatever the one running the tests has.
int main(int argc, char **argv)
{
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    // Qt's own file dialog settings (column widths, side bar) as on a fresh account.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    TestFileDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_filedialog.moc"
