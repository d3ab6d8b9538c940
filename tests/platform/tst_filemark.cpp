// The file-mark layer's own results, below the new-file mark of the core.
#include "platform/fileMark.h"

#include <QtTest>

// Takes one path through its states in order: no file, a file without a mark, a marked file, a
// file whose mark is gone, and last a directory.
class TestFileMark : public QObject
{
    Q_OBJECT

private slots:
    void results();
};

void TestFileMark::results()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString f = tmp.filePath(QStringLiteral("f"));
    // Starts as Failed, which the next checks do not expect, so the Missing read below must have
    // been written by isNew.
    fileMark::Result r = fileMark::Result::Failed;

    QCOMPARE(fileMark::setNew(f), fileMark::Result::Missing);
    QVERIFY(!fileMark::isNew(f, &r));
    QCOMPARE(r, fileMark::Result::Missing);
    QCOMPARE(fileMark::clearNew(f), fileMark::Result::Missing);

    {
        // The block closes the file before its mark is asked for.
        QFile w(f);
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write("abc");
    }
    QVERIFY(!fileMark::isNew(f, &r));
    QCOMPARE(r, fileMark::Result::Ok);  // simply not marked
    // Clearing a mark that was not set is Ok as long as the file exists.
    QCOMPARE(fileMark::clearNew(f), fileMark::Result::Ok);
    QCOMPARE(fileMark::setNew(f), fileMark::Result::Ok);
    QVERIFY(fileMark::isNew(f, &r));
    QVERIFY(fileMark::isNew(f));
    QCOMPARE(fileMark::clearNew(f), fileMark::Result::Ok);
    QVERIFY(!fileMark::isNew(f));

    // Directories are never telegram files.
    QCOMPARE(fileMark::setNew(tmp.path()), fileMark::Result::Failed);
    QVERIFY(!fileMark::isNew(tmp.path(), &r));
}

QTEST_GUILESS_MAIN(TestFileMark)
#include "tst_filemark.moc"
