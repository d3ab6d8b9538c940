/*
 * Lists the system's serial ports followed by simulated ones from the environment, and hands out
 * the enumerator in use. One atomic pointer holds an installed enumerator; while it is null, a
 * single system enumerator, built on first use, answers instead.
 */
#include "platform/CPortEnumerator.h"

#include <QSerialPortInfo>
#include <QStringList>

#include <atomic>

namespace {
CPortEnumerator& systemEnumerator()
{
    static CPortEnumerator e;
    return e;
}
std::atomic<CPortEnumerator*> g_current{nullptr};
}  // namespace

CPortEnumerator::~CPortEnumerator() = default;

QList<CPortEntry> CPortEnumerator::ports() const
{
    QList<CPortEntry> list;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos)
        list.append(CPortEntry{info.portName(), info.serialNumber()});
    // Simulated adapters on pseudo-terminals, which the system list never shows:
    // LORVI_SIM_PORTS="/dev/pts/5=10000001,/tmp/rn3=20000001".
    const QString sim = qEnvironmentVariable("LORVI_SIM_PORTS");
    const QStringList items = sim.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        // Splitting at the last '=' lets the path hold one itself: "/tmp/a=b=7" gives port
        // "/tmp/a=b" and serial "7". An entry with no '=' or nothing before it is skipped.
        const int eq = item.lastIndexOf(QLatin1Char('='));
        if (eq > 0)
            list.append(CPortEntry{item.left(eq).trimmed(), item.mid(eq + 1).trimmed()});
    }
    return list;
}

const CPortEnumerator& CPortEnumerator::current()
{
    CPortEnumerator* e = g_current.load();
    return e ? *e : systemEnumerator();
}

void CPortEnumerator::setCurrent(CPortEnumerator* e)
{
    // Only the pointer is kept, so e must outlive its use through current().
    g_current.store(e);
}

CFixedPortEnumerator::CFixedPortEnumerator(QList<CPortEntry> list) : m_list(std::move(list)) {}

QList<CPortEntry> CFixedPortEnumerator::ports() const
{
    return m_list;
}
