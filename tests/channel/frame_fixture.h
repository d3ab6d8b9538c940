#pragma once

// Protected transmission frames for the tests, as they arrive from the line: the codes
// decoded like the line does, from the Latin register.

#include <QByteArray>
#include <QString>

#include "channel/CTlgThread.h"
#include "core/mtk2.h"

// A frame of the sequence number with its payload in the register of registerCode; check -1:
// the right check value.
inline QString frameText(int sequence, int registerCode, const QByteArray &payload, int check = -1)
{
    QByteArray body;
    body.append(char(payload.size()));
    body.append(char(registerCode));
    body.append(payload);
    if (check < 0)
        check = CTlgThread::protectedCheckValue(body);
    QByteArray codes;
    codes.append(char(31));
    codes.append(char(27));
    codes.append(char(sequence * 8 + check));
    codes.append(body);
    QString text;
    int reg = 0;
    QStringFromMTK2(codes, text, reg);
    return text;
}

inline QString takeReceived(CTlgThread &t)
{
    QMutexLocker lock(&t.receiveBuffer.mutex);
    return t.receiveBuffer.getDataAndClear(t.receiveBuffer.text.size());
}
