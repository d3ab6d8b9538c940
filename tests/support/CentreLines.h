#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class SimPeer;

// What the simulated centre (tools/sim/centre --cks) reports on its event lines, and the
// checks of the telegram files against it.

// SHA-256 of the text's UTF-8 bytes, in hex, as the centre writes it.
QByteArray textSha(const QString &text);

// "TLG-RX nnn LEN SHA": number and text hash of each telegram of the program the centre took,
// in order.
QList<QPair<int, QByteArray>> centreTaken(SimPeer &centre);

// Empty when the centre took exactly count telegrams, numbered 1 to count in turn, each a
// different text of queued (text hash -> file name), and each is filed in sentDir under its
// name + "." + its number; else what is wrong.
QString takenOnceInTurn(SimPeer &centre, const QHash<QByteArray, QString> &queued, int count,
                        const QString &sentDir);

// The numbers of the telegrams filed in the dated directories below inpDir, sorted; {-1} when
// a file is not one whole version the centre sent of its number ("TLG-SENT": start signal
// through end signal as sent, then a part of its time group), or two files hold one number.
QList<int> filedNumbers(const QString &inpDir, SimPeer &centre);

// 1, 2, ... n.
QList<int> oneTo(int n);
