#pragma once

#include <QFile>
#include <QStringList>

#include "core/mtk2.h"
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
