#pragma once

#include <QList>
#include <QtGlobal>

// The centre's counts ("ВАШ vvv НАШ www") carry no mark of the request (КГ0) they answer, and
// a centre on a slow or busy line answers late, repeats an answer, counts our telegram some
// seconds after it took it, or sends its counts unasked. So an answer can be taken only for
// what it may show: the centre's counts at some moment between the oldest request it may answer
// going out and its own arrival.
//
// The requests are kept on a clock of seconds in which the line works and our send buffer is
// empty: a request waiting to go out, or a link that is down, ages nothing. An answer (and its
// repeat) comes at most answerLife seconds after its request. An answer is certain about a
// moment `since` when the last request that went before the answer arrived went at or after
// `since`, and no request before `since` was young enough then to be answered by it: it shows
// the centre's counts from after `since`.
class CCountRequests
{
public:
    // Answers up to 30 s late, repeated up to 20 s after that, and 5 s to spare.
    static constexpr int answerLife = 55;

    // What an answer may show.
    struct Reading
    {
        bool certain = false; // the centre's counts from after `since` only
        int pkInLow = 0;      // PK_in when the oldest request it may answer went
    };

    // Nothing asked yet, as far as is known: an answer to a request of an earlier run or an
    // earlier link may still come, as to one sent just now.
    void reset(int pkIn = 0);
    // One second; the clock runs when working (line up, send buffer empty).
    void tick(bool working);
    int now() const { return clock; }
    // A request went; at: the position in the text received so far (counted since the start)
    // from which its answer may stand; pkIn: the program's PK_in then.
    void sent(qint64 at, int pkIn);
    // The answer whose start stands at `at` in the received text.
    Reading read(qint64 at, int since, int pkInNow) const;
    // A request sent now would be answered certainly about since.
    bool certainNow(int since) const;
    // A request went at or after since.
    bool askedSince(int since) const;

private:
    struct Request
    {
        int at;       // clock
        qint64 mark;  // received text position
        int pkIn;
    };
    // A request of requests[0..upTo] that went before since could still be answered after one
    // sent at clock from.
    bool earlierAlive(int upTo, int from, int since) const;
    QList<Request> requests{Request{-1, 0, 0}};
    int clock = 0;
};
