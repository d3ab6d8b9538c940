#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "core/mtk2.h"
#include "platform/CPortEnumerator.h"
#include "tests/support/SimPeer.h"

// One perforator adapter peer (tools/sim/rn3): its pty path and the events it recorded. It
// does not read stdin, so it is killed at the end; it stops by itself after 30 s at the latest.
class Rn3Peer : public SimPeer
{
public:
    explicit Rn3Peer(const QString& recordPath)
        : SimPeer(QStringLiteral(LORVI_SIM_DIR "/rn3"))
        , m_record(recordPath)
    {
        setQuitCommand(QString());
    }

    bool start(const QStringList& args)
    {
        setArguments(args + QStringList{QStringLiteral("--record"), m_record, QStringLiteral("--time-limit"),
                                        QStringLiteral("30")});
        return SimPeer::start(5000) && endpoint().startsWith(QLatin1String("/dev/"));
    }

    QStringList events() const
    {
        QFile f(m_record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Codes of the recorded events of one kind ("punch", "overflow", "tape").
    QByteArray codes(const QString& kind) const
    {
        QByteArray out;
        for (const QString& e : events()) {
            const QStringList parts = e.split(QLatin1Char(' '));
            if (parts.size() == 2 && parts[0] == kind)
                out.append(char(parts[1].toInt()));
        }
        return out;
    }

    int count(const QString& event) const { return events().count(event); }

    // Telegraph text of MTK-2 codes, decoded from the Latin register.
    static QString decode(const QByteArray& codes)
    {
        QString text;
        int reg = 0;
        QStringFromMTK2(codes, text, reg);
        return text;
    }

private:
    QString m_record;
};

// One peer at a time, listed under an adapter serial number as the only port; each start
// records into a file of its own.
class Rn3Rig
{
public:
    explicit Rn3Rig(const QString& serialNumber) : m_sn(serialNumber) {}

    bool start(const QStringList& args)
    {
        peer.reset(new Rn3Peer(m_dir.filePath(QStringLiteral("rec%1.txt").arg(++m_peerNo))));
        if (!peer->start(args))
            return false;
        m_ports.reset(new CFixedPortEnumerator({{peer->endpoint(), m_sn}}));
        CPortEnumerator::setCurrent(m_ports.get());
        return true;
    }

    // Lists `after` (nullptr: the system's ports) before the peer and its pty go.
    void stop(CPortEnumerator* after = nullptr)
    {
        CPortEnumerator::setCurrent(after);
        m_ports.reset();
        peer.reset();
    }

    std::unique_ptr<Rn3Peer> peer;

private:
    QString m_sn;
    QTemporaryDir m_dir;
    int m_peerNo = 0;
    std::unique_ptr<CFixedPortEnumerator> m_ports;
};
