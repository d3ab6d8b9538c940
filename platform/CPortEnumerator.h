#pragma once

#include <QList>
#include <QString>

// One serial port as the system lists it.
struct CPortEntry
{
    QString portName;      // name or full path accepted by QSerialPort::setPortName
    QString serialNumber;  // USB serial number, may be empty
};

// Lists the serial ports. The program uses the system list; tests install a fixed list
// pointing at pseudo-terminals.
class CPortEnumerator
{
public:
    virtual ~CPortEnumerator();
    // QSerialPortInfo::availablePorts(), then the simulated ports named in LORVI_SIM_PORTS.
    virtual QList<CPortEntry> ports() const;

    // The enumerator in use (thread-safe to read).
    static const CPortEnumerator& current();
    // Installs e (not owned); nullptr restores the system enumerator.
    static void setCurrent(CPortEnumerator* e);
};

class CFixedPortEnumerator : public CPortEnumerator
{
public:
    explicit CFixedPortEnumerator(QList<CPortEntry> list);
    QList<CPortEntry> ports() const override;

private:
    QList<CPortEntry> m_list;
};
