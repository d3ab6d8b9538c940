#include "channel/CProcessSKK.h"

#include "core/globals.h"

LORVI_GLOBAL(LORVI_ORDER_PROCESS_SKK) CProcessSKK ProcessSKK;

CProcessSKK::CProcessSKK(QObject *parent) : CProcess(parent) {}

void CProcessSKK::timeCheck1sec() {}
void CProcessSKK::processReceiveCmd(QString) {}
void CProcessSKK::processReceive(QString) {}
void CProcessSKK::checkForSendNewTlg(CTableViewModelItem_Send &) {}
void CProcessSKK::callNumber(QString) {}
void CProcessSKK::processAutoMode() {}
void CProcessSKK::clearAutoMode() {}
void CProcessSKK::clearSKKConnection() {}
void CProcessSKK::immediateHangUp() {}
void CProcessSKK::debugInfoToLog() {}
void CProcessSKK::checkAO() {}
void CProcessSKK::setIgnoreAO(bool) {}
void CProcessSKK::sendAO() {}
