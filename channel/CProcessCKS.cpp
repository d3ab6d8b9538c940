#include "channel/CProcessCKS.h"

#include "core/globals.h"

LORVI_GLOBAL(LORVI_ORDER_PROCESS_CKS) CProcessCKS ProcessCKS;

CProcessCKS::CProcessCKS(QObject *parent) : CProcess(parent) {}
CProcessCKS::~CProcessCKS() = default;

void CProcessCKS::timeCheck1sec() {}
void CProcessCKS::processReceive(QString) {}
void CProcessCKS::checkForSendNewTlg(CTableViewModelItem_Send &) {}
void CProcessCKS::SendKG(int) {}
void CProcessCKS::clearOut() {}
void CProcessCKS::confirmR(int) {}
