/*
 * Judges what a count answer proves from its position in the received text and the requests sent
 * before it. read() and certainNow() share earlierAlive(), so the forecast before sending follows
 * the same rule as the reading afterwards.
 */
#include "channel/CProcessCKS_counts.h"

namespace {

// Requests older than this are forgotten (the last one is always kept).
constexpr int kept = 3 * CCountRequests::answerLife;

} // namespace

void CCountRequests::reset(int pkIn)
{
    clock = 0;
    // At -1 it predates even since 0, and mark 0 puts it before any answer; certainty about 0 is
    // first possible at clock 54.
    requests = {Request{-1, 0, pkIn}};
}

void CCountRequests::tick(bool working)
{
    if (working)
        ++clock;
}

void CCountRequests::sent(qint64 at, int pkIn)
{
    requests.append(Request{clock, at, pkIn});
    while (requests.size() > 1 && clock - requests.first().at >= kept)
        requests.removeFirst();
}

bool CCountRequests::earlierAlive(int upTo, int from, int since) const
{
    for (int i = 0; i <= upTo && i < requests.size(); ++i) {
        const Request &r = requests.at(i);
        // With since 20, a request at 10 still spoils one sent at 60 (50 s), but not one at 70.
        if (r.at < since && from - r.at < answerLife)
            return true;
    }
    return false;
}

CCountRequests::Reading CCountRequests::read(qint64 at, int since, int pkInNow) const
{
    int q = int(requests.size()) - 1;
    while (q >= 0 && requests.at(q).mark > at)
        --q;
    if (q < 0)
        return Reading{false, pkInNow};
    // It came after request q went: it answers q or a request young enough then.
    const Request &last = requests.at(q);
    Reading r{last.at >= since && !earlierAlive(q, last.at, since), last.pkIn};
    // Oldest first; q itself has age 0, so the search always ends with a match.
    for (int i = 0; i <= q; ++i)
        if (last.at - requests.at(i).at < answerLife) {
            r.pkInLow = requests.at(i).pkIn;
            break;
        }
    return r;
}

bool CCountRequests::certainNow(int since) const
{
    return clock >= since && !earlierAlive(int(requests.size()) - 1, clock, since);
}

bool CCountRequests::askedSince(int since) const
{
    return !requests.isEmpty() && requests.last().at >= since;
}
