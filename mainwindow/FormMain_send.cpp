// The send tab: the queue lists, the output directory scan, the send menu.
#include "mainwindow/FormMain.h"

void FormMain::scanDir() {}
void FormMain::sendCheckBoxRegistersChanged(int) {}
void FormMain::sendFileSelectChanged(const QItemSelection &, const QItemSelection &) {}
void FormMain::sendBadFileSelectChanged(const QItemSelection &, const QItemSelection &) {}
void FormMain::sendDeleteFile() {}
void FormMain::sendReSendFile() {}
void FormMain::sendPauseFile() {}
void FormMain::slotSendCustomMenuRequested(const QPoint &) {}
void FormMain::slotSendChangeAbonentNumber() {}
void FormMain::slotSendResetSendTime() {}
