#pragma once

#include "channel/CProcess.h"
#include "core/CTableViewModelItem_Send.h"

// Exchange with a message-switching centre: numbered telegrams, control groups, counters and
// receipts.
class CProcessCKS : public CProcess
{
    Q_OBJECT
public:
    explicit CProcessCKS(QObject *parent = nullptr);
    ~CProcessCKS() override;

    void timeCheck1sec() override;
    void processReceive(QString text) override;
    void checkForSendNewTlg(CTableViewModelItem_Send &item);

    // Control group n (0, 1, 2, 5) to the centre.
    void SendKG(int n);
    // Forgets the telegram being sent.
    void clearOut();
    // The centre asks to confirm receipt n.
    void confirmR(int n);
};

extern CProcessCKS ProcessCKS;
