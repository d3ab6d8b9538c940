/*
 * Tests how CSound turns a file name and a type into a player of its sound backend, and when it
 * lets that player go. Most tests put a FakeSoundBackend behind it and read the records the fake
 * keeps of each player: name, loop, started, stopped, finished, destroyed. Two tests run
 * CSoundBackendQt on the sounds of the source tree, so they need real time and a running event
 * loop. The last test reads those sound files directly.
 */
#include "core/CSound.h"
#include "platform/CSoundBackendQt.h"
#include "tests/support/FakeSoundBackend.h"

#include <QElapsedTimer>
#include <QtTest>

class TestSound : public QObject
{
    Q_OBJECT

    FakeSoundBackend *fake = nullptr;
    CSound *player = nullptr;

private slots:
    void init()
    {
        player = new CSound;
        fake = new FakeSoundBackend;
        player->setBackend(fake);
    }
    void cleanup()
    {
        // A test may have deleted the player already and set it to null; deleting null does
        // nothing.
        delete player;
        player = nullptr;
    }

    void playTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("loop");
        QTest::newRow("once") << 1 << false;
        QTest::newRow("repeated") << 2 << true;
        QTest::newRow("other types play once") << 5 << false;
    }
    void playTypes()
    {
        QFETCH(int, type);
        player->play(QStringLiteral("sound/input.wav"), type);
        QCOMPARE(fake->players.size(), 1);
        QCOMPARE(fake->players[0]->fileName, QStringLiteral("sound/input.wav"));
        // QTEST compares with the "loop" column of the current row, so that column needs no
        // QFETCH.
        QTEST(fake->players[0]->loop, "loop");
        QVERIFY(fake->players[0]->started);
        QCOMPARE(player->playingFileName(), QStringLiteral("sound/input.wav"));
    }

    void offOrNoFileOnlyStops_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");
        QTest::newRow("type 0") << "sound/raketa.wav" << 0;
        QTest::newRow("empty name") << "" << 2;
    }
    void offOrNoFileOnlyStops()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        // A repeated sound goes first, so that there is something to stop; the size of 1 below
        // shows that the second call made no player.
        player->play(QStringLiteral("sound/input.wav"), 2);
        player->play(file, type);
        QCOMPARE(fake->players.size(), 1);
        QVERIFY(fake->players[0]->stopped);
        QVERIFY(fake->players[0]->destroyed);
        QCOMPARE(player->playingFileName(), QString());
    }

    void playReplacesRepeatedSound()
    {
        player->play(QStringLiteral("sound/raketa.wav"), 2);
        player->play(QStringLiteral("sound/category.wav"), 1);
        QCOMPARE(fake->players.size(), 2);
        QVERIFY(fake->players[0]->stopped && fake->players[0]->destroyed);
        // The old player is gone while the new one runs, so two sounds do not overlap.
        QVERIFY(fake->players[1]->started && !fake->players[1]->destroyed);
        QCOMPARE(player->playingFileName(), QStringLiteral("sound/category.wav"));
    }

    void finishedSoundIsFreed()
    {
        player->play(QStringLiteral("sound/input.wav"), 1);
        // Marks the record only. The next playingFileName() returns an empty name and the player
        // is found destroyed after it; asking once more with nothing held gives the same answer.
        fake->players[0]->finished = true;
        QCOMPARE(player->playingFileName(), QString());
        QVERIFY(fake->players[0]->destroyed);
        QCOMPARE(player->playingFileName(), QString());
    }

    void stopAndDestructorStop()
    {
        player->play(QStringLiteral("sound/input.wav"), 2);
        player->stop();
        QVERIFY(fake->players[0]->stopped && fake->players[0]->destroyed);
        QCOMPARE(player->playingFileName(), QString());
        player->stop(); // nothing held: no effect

        player->play(QStringLiteral("sound/raketa.wav"), 2);
        // Fetched before the delete, so that the check afterwards does not go through fake.
        auto record = fake->players[1];
        delete player;
        player = nullptr;
        QVERIFY(record->stopped && record->destroyed);
    }

    // The Qt Multimedia backend on a machine without audio device or sound server: playing,
    // asking and stopping must return at once.
    void qtBackendNeverBlocks()
    {
        const QString dir = QStringLiteral(LORVI_SOURCE_DIR "/sound/");
        CSound real;
        real.setBackend(new CSoundBackendQt);
        QElapsedTimer t;
        t.start();
        real.play(dir + QStringLiteral("raketa.wav"), 2);
        // The answer depends on the machine, so only the time it takes counts here.
        real.playingFileName();
        real.play(dir + QStringLiteral("input.wav"), 1);
        // qWait() runs the event loop, through which Qt Multimedia can deliver its state changes
        // and errors.
        QTest::qWait(300);
        real.playingFileName();
        real.play(dir + QStringLiteral("missing.wav"), 1);
        QTest::qWait(100);
        QCOMPARE(real.playingFileName(), QString()); // a file that cannot be played is finished
        real.play(dir + QStringLiteral("category.wav"), 2);
        real.stop();
        QCOMPARE(real.playingFileName(), QString());
        // The two waits take 400 ms of this, which leaves about 2.6 s for all the calls together.
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    }

    // A sound played once is reported finished soon after, with or without an audio device
    // (without one nothing is heard, and it must not count as playing for ever).
    void qtBackendOnceSoundFinishes()
    {
        CSound real;
        real.setBackend(new CSoundBackendQt);
        real.play(QStringLiteral(LORVI_SOURCE_DIR "/sound/input.wav"), 1);
        // Asks again and again, with events processed in between, for at most 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(real.playingFileName(), QString(), 5000);
    }

    void shippedSoundsArePcmWav()
    {
        for (const char *name : {"raketa.wav", "category.wav", "input.wav"}) {
            QFile f(QStringLiteral(LORVI_SOURCE_DIR "/sound/") + QLatin1String(name));
            QVERIFY2(f.open(QIODevice::ReadOnly), name);
            const QByteArray head = f.read(44);
            // Bytes 4 to 7 between the two tags hold the RIFF size and are skipped.
            QVERIFY(head.startsWith("RIFF") && head.mid(8, 4) == "WAVE");
            // More than a bare header: there must be sample data too.
            QVERIFY(f.size() > 1000);
        }
    }
};

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
