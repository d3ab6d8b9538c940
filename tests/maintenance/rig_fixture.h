#pragma once

// The bootloader rig (tools/sim/avr): a simulated ATmega328P or ATmega644P with optiboot
// behind a pseudo-terminal, and avrdude as the independent reader of its flash.

#include <QtTest>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "tests/maintenance/maintenance_fixture.h"
#include "tests/support/SimPeer.h"

class Rig
{
public:
    // mcu: "atmega328p" or "atmega644p"
    explicit Rig(const QString &mcu, const QStringList &extraArgs = {})
        : m_mcu(mcu)
        , m_dir(QFileInfo(QStringLiteral(LORVI_BINARY)).absolutePath() + QStringLiteral("/tools/sim/avr"))
        , m_peer(m_dir + QStringLiteral("/avrhost"),
                 QStringList{"--mcu", mcu, "--hex", m_dir + "/optiboot_" + mcu + ".hex",
                             "--time-limit", "240"} + extraArgs)
    {
        m_peer.setQuitCommand(QStringLiteral("quit"));
    }

    // Empty when the rig can run here, else what is missing (the test then skips).
    QString missing() const
    {
        for (const QString &f : {m_dir + "/avrhost", m_dir + "/fakemodem.so",
                                 m_dir + "/optiboot_" + m_mcu + ".hex"})
            if (!QFileInfo::exists(f))
                return f + QStringLiteral(" not built (simavr, gcc-avr, arduino-core-avr)");
        if (QStandardPaths::findExecutable(QStringLiteral("avrdude")).isEmpty())
            return QStringLiteral("avrdude not installed");
        return QString();
    }

    bool start() { return m_peer.start(); }
    QString port() const { return m_peer.endpoint(); }
    SimPeer &peer() { return m_peer; }
    // Resets the MCU into its bootloader, as the DTR pulse does on an adapter.
    void reset() { m_peer.command(QStringLiteral("reset")); }

    // The first n bytes of the flash as avrdude reads them (empty on failure, with the reason
    // in *error).
    QByteArray readFlash(int n, QString *error)
    {
        QProcess avrdude;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), m_dir + QStringLiteral("/fakemodem.so"));
        env.insert(QStringLiteral("LORVI_AVR_HOST_PID"), QString::number(m_peer.process().processId()));
        avrdude.setProcessEnvironment(env);
        avrdude.setProcessChannelMode(QProcess::MergedChannels);
        avrdude.start(QStringLiteral("avrdude"),
                      {"-c", "arduino", "-p", partName(), "-P", port(), "-b", "115200", "-t", "-q", "-q"});
        avrdude.write(QStringLiteral("dump flash 0 %1\nquit\n").arg(n).toLatin1());
        avrdude.closeWriteChannel();
        if (!avrdude.waitForFinished(60000)) {
            avrdude.kill();
            *error = QStringLiteral("avrdude did not finish");
            return QByteArray();
        }
        const QString out = QString::fromLatin1(avrdude.readAll());
        // "0010  ff ff ...  ff ff  |....|"
        static const QRegularExpression row(QStringLiteral("^([0-9a-f]{4,})  ((?:[0-9a-f]{2} {1,2})+)"),
                                            QRegularExpression::MultilineOption);
        QByteArray flash;
        auto it = row.globalMatch(out);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1).toInt(nullptr, 16) != flash.size())
                break;
            flash += QByteArray::fromHex(m.captured(2).toLatin1());
        }
        if (flash.size() != n) {
            *error = QStringLiteral("avrdude read %1 of %2 bytes:\n").arg(flash.size()).arg(n) + out.left(2000);
            return QByteArray();
        }
        return flash;
    }

private:
    QString partName() const { return m_mcu == QLatin1String("atmega644p") ? "m644p" : "m328p"; }

    QString m_mcu;
    QString m_dir;
    SimPeer m_peer;
};

// Test data of a given size that differs from page to page.
inline QByteArray rigPattern(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 2166136261u ^ quint32(seed);
    for (int i = 0; i < size; ++i) {
        x = (x ^ quint32(i)) * 16777619u;
        b[i] = char(x >> 24);
    }
    return b;
}
