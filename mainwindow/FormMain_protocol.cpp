// The operator's line work in the protocol tab: typing to the line, window keys, the
// procedure buttons, the protocol menu.
#include "mainwindow/FormMain.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

void FormMain::ProtocolKeyPressed(QKeyEvent *) {}
void FormMain::FormKeyPressed(QKeyEvent *) {}
void FormMain::slotSendKG0() {}
void FormMain::slotSendKG1() {}
void FormMain::slotSendKG2() {}
void FormMain::slotSendKG4() {}
void FormMain::slotSendKG5() {}
void FormMain::protocolAccept() {}
void FormMain::protocolCallNumber() {}
void FormMain::protocolSendWho() {}
void FormMain::protocolSendAO() {}
void FormMain::protocolSendFile() {}
void FormMain::protocolSendString() {}
void FormMain::protocolSendText() {}
void FormMain::protocolBell() {}
void FormMain::protocolHangup() {}
void FormMain::slotProtocolContextMenuEvent(QContextMenuEvent *) {}
void FormMain::slotProtocolCopy() {}
void FormMain::slotProtocolCopyRcv() {}
void FormMain::slotProtocolCopySnd() {}
void FormMain::slotProtocolRcvToPerforator() {}
void FormMain::slotProtocolSndToPerforator() {}
void FormMain::slotProtocolSendClipboard() {}
