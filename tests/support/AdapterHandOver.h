#pragma once

#include "channel/CTlgThread.h"

#include <climits>

// Text handed to the line adapter in session as the send step hands it over: encoded from the
// session's transmit register and noted by the thread, so that it awaits its echo (firmware
// with echoes) or stands as sent. The signal reason the hand-over counts is taken back.
inline QByteArray handToAdapter(CTlgThread &t, CVD3Session &s, const QString &text)
{
    QVector<int> chars;
    const QByteArray codes = CTlgThread::lineCodes(text, text.size(), s.txRegister, INT_MAX, nullptr, chars);
    t.noteHandedOver(s, text, codes, chars);
    t.sentPending = 0;
    return codes;
}
