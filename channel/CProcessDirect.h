#pragma once

#include "channel/CProcess.h"
#include "core/CTableViewModelItem_Send.h"

// Exchange over a direct point-to-point channel.
class CProcessDirect : public CProcess
{
    Q_OBJECT
public:
    explicit CProcessDirect(QObject *parent = nullptr);

    void timeCheck1sec() override;
    void processReceive(QString text) override;
    void checkForSendNewTlg(CTableViewModelItem_Send &item);
    // The file being sent has gone out whole.
    void fileSended();
};

extern CProcessDirect ProcessDirect;
