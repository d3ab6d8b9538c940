// The program itself against centres with two and more habits of a slow or busy line at once,
// chosen at the edges of what a real centre does: answers to the count requests 0 to 30 s late,
// each answer repeated 0 to 20 s later, our telegram counted 0 to 5 s after it was taken, the
// centre's own telegrams every 5 to 10 s crossing the counts, one answer with a wrong НАШ, with
// and without link cuts. Each run has three queued files: each reaches the centre exactly once,
// in turn, and is filed under its number, no run drops to manual mode, the queue ends empty and
// the counters agree on disk.
#include "cks_centreruns.h"

using namespace cksprogram;

class TestCksMatrix : public QObject
{
    Q_OBJECT

private slots:
    void eachFileOnce();
};

void TestCksMatrix::eachFileOnce()
{
    runAtOnce(
        {
            // The answer is made before the centre's own telegram goes and comes after it: its
            // НАШ is one short of ours, while its ВАШ has our telegram.
            {"slow answers and own traffic", QStringLiteral("--counts-delay 2 --telegrams 12 --gap 7"), 12, false, false, 16},
            {"one answer with НАШ one too high", QStringLiteral("--nash-off 2 --telegrams 6 --gap 7"), 6, false, false, 16},
            // The repeat of the short first answer lands just after the request that settles.
            {"counted late, repeat after the next request", QStringLiteral("--counts-delay 3 --counts-repeat 13 --count-late 3"),
             0, false, false, 20},
            {"answers later than a request is awaited", QStringLiteral("--counts-delay 25 --count-late 3"), 0, false, false, 45},
            {"prompt answers repeated late, counted late, own traffic",
             QStringLiteral("--counts-repeat 20 --count-late 5 --telegrams 10 --gap 5-10 --seed 7"), 10, false, false, 25},
            {"the envelope at its edges",
             QStringLiteral("--counts-delay 30 --counts-repeat 20 --count-late 5 --telegrams 14 --gap 5-10"), 14, false, false, 50},
            {"the envelope drawn at random",
             QStringLiteral("--counts-delay 0-30 --counts-repeat 0-20 --count-late 0-5 --telegrams 14 --gap 5-10 --seed 11"), 14,
             false, false, 0},
            {"traffic crossing the counts", QStringLiteral("--counts-delay 6 --count-late 2 --telegrams 20 --gap 5"), 20, false,
             false, 16},
            {"unasked counts, counted late, repeated",
             QStringLiteral("--counts-unasked --count-late 4 --counts-repeat 10 --open-on-connect"), 0, false, false, 20},
            {"cuts with late and repeated answers",
             QStringLiteral("--counts-delay 0-8 --counts-repeat 0-10 --count-late 0-5 --drop-inside 0.2 --drop-after-tlg 0.2 "
                            "--drop-counts 0.1 --telegrams 8 --gap 5-10 --seed 12"),
             8, true, false, 0},
            {"cuts with answers at the envelope's edge",
             QStringLiteral("--counts-delay 20-30 --counts-repeat 10-20 --count-late 3-5 --drop-after-tlg 0.3 --drop-counts 0.2 "
                            "--telegrams 6 --gap 5-10 --seed 13"),
             6, true, false, 0},
        },
        290000);
}

QTEST_GUILESS_MAIN(TestCksMatrix)
#include "tst_cks_matrix.moc"
