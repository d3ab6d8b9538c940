// The program itself against five centres at once, each with one habit of a slow or busy line:
// answers to the count requests 10 s late, the same repeated 9 s later, our telegram counted
// 8 s after it was taken, counts sent unasked, a long telegram never taken. Each file reaches
// the centre once and is filed under its number within seconds of its hand-over; the one never
// taken goes twice, then fails visibly while the next waits.
#include "cks_centreruns.h"

using namespace cksprogram;

class TestCksSlowCentres : public QObject
{
    Q_OBJECT

private slots:
    void eachFileOnce();
};

void TestCksSlowCentres::eachFileOnce()
{
    // Some open the channel at once, so that no count request before the channel opened is
    // left unanswered.
    runAtOnce({
                  {"late answers", QStringLiteral("--counts-delay 10"), 0, false, false, 16},
                  {"repeated answers", QStringLiteral("--counts-delay 10 --counts-repeat 9"), 0, false, false, 16},
                  {"late counting", QStringLiteral("--count-late 8 --open-on-connect"), 0, false, false, 20},
                  {"unasked counts", QStringLiteral("--counts-unasked --open-on-connect"), 0, false, false, 10},
                  {"long one never counted", QStringLiteral("--ignore-longer 40"), 0, false, true, 0},
              },
              200000);
}

QTEST_GUILESS_MAIN(TestCksSlowCentres)
#include "tst_cks_slowcentres.moc"
