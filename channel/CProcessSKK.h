#pragma once

#include "channel/CProcess.h"
#include "core/CTableViewModelItem_Send.h"

// Exchange through a channel-switching station: automatic calls by number, answerbacks,
// retries by the station's result signals.
class CProcessSKK : public CProcess
{
    Q_OBJECT
public:
    explicit CProcessSKK(QObject *parent = nullptr);

    void timeCheck1sec() override;
    void processReceiveCmd(QString cmd) override;
    void processReceive(QString text) override;
    void checkForSendNewTlg(CTableViewModelItem_Send &item);

    void callNumber(QString number);
    void processAutoMode();
    void clearAutoMode();
    void clearSKKConnection();
    void immediateHangUp();
    void debugInfoToLog();
    void checkAO();
    void setIgnoreAO(bool ignore);
    void sendAO();

signals:
    // The channel state shown by the main window changed.
    void updateTlgModeInterface();
};

extern CProcessSKK ProcessSKK;
