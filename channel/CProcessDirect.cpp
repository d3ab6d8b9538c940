#include "channel/CProcessDirect.h"

#include "core/globals.h"

LORVI_GLOBAL(LORVI_ORDER_PROCESS_DIRECT) CProcessDirect ProcessDirect;

CProcessDirect::CProcessDirect(QObject *parent) : CProcess(parent) {}

void CProcessDirect::timeCheck1sec() {}
void CProcessDirect::processReceive(QString) {}
void CProcessDirect::checkForSendNewTlg(CTableViewModelItem_Send &) {}
void CProcessDirect::fileSended() {}
