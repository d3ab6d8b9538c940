#include "platform/CPortEnumerator.h"

#include <QSerialPortInfo>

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
    return list;
}

const CPortEnumerator& CPortEnumerator::current()
{
    CPortEnumerator* e = g_current.load();
    return e ? *e : systemEnumerator();
}

void CPortEnumerator::setCurrent(CPortEnumerator* e)
{
    g_current.store(e);
}

CFixedPortEnumerator::CFixedPortEnumerator(QList<CPortEntry> list) : m_list(std::move(list)) {}

QList<CPortEntry> CFixedPortEnumerator::ports() const
{
    return m_list;
}
