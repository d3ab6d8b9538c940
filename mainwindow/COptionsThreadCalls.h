#pragma once

#include <QString>

// The calls by which saved settings reach the line and perforator threads. The program uses
// the global threads; tests install a recorder (as with CPrompt::setCurrent).
class COptionsThreadCalls
{
public:
    virtual ~COptionsThreadCalls() = default;

    virtual void tlgSetTcp(const QString &host, int port, bool server);
    virtual void tlgSetVD3(const QString &serialNumber, int baud, bool autodetect);
    virtual void tlgRestart();
    virtual void tlgSetChannelKey(const QString &key);
    virtual void prfSetRN3(const QString &serialNumber, int speedIndex, bool autodetect);
    virtual bool prfIsRunning();
    virtual void prfRestart();
    virtual void prfStart();
    virtual void prfStop();

    // The calls in use (never null: the global threads unless others were installed).
    static COptionsThreadCalls &current();
    // Installs calls (not owned); nullptr returns to the global threads.
    static void setCurrent(COptionsThreadCalls *calls);
};
