// The settings command: the access codes, the settings dialog and carrying saved settings into
// the running program.
#include "mainwindow/FormMain.h"

#include "channel/CProcessSKK.h"
#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "dialogs/CAccessOptionDialog.h"
#include "dialogs/COptionsDialog.h"
#include "mainwindow/COptionsThreadCalls.h"
#include "mainwindow/CProtocolWidget.h"
#include "widgets/CTlgTextEdit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QPushButton>

// A refused or cancelled code prompt leaves at once. An accepted dialog is carried first to the
// threads, then to the widgets, then to the settings file; a cancelled one only refreshes the
// titles.
void FormMain::openOptions()
{
    bool fullAccess = true;
    if (CAccessOptionDialog::needed()) {
        CAccessOptionDialog prompt(this);
        if (prompt.exec() != 1)
            return;
        const CAccessOptionDialog::Access access = CAccessOptionDialog::access(prompt.enteredCode);
        if (access == CAccessOptionDialog::Refused) {
            Log.addCacheServiceString(QStringLiteral("Введен неверный код доступа к настройкам"), ProtocolInfo,
                                      false);
            return;
        }
        // An accepted code that is not the full one still opens the dialog, with fullAccess false.
        fullAccess = access == CAccessOptionDialog::Full;
    }

    COptionsDialog dialog(fullAccess, this);
    if (dialog.exec() == 1) {
        COptionsThreadCalls &threads = COptionsThreadCalls::current();
        // The line thread reads the channel key only from its own copy.
        threads.tlgSetChannelKey(Options.key);
        // The line is restarted only when its own parameters changed, so other settings do not
        // interrupt it.
        if (dialog.tlgParamsChanged) {
            if (Options.TcpMode)
                threads.tlgSetTcp(Options.Host, Options.Port, Options.AsTspSrv);
            else
                threads.tlgSetVD3(Options.VD3_SN, Options.tlgBaud, false);
            // Comes after the new connection parameters have been handed over, so that the restart
            // uses them.
            threads.tlgRestart();
        }
        if (dialog.prfParamsChanged) {
            if (Options.usePrf) {
                threads.prfSetRN3(Options.RN3_SN, Options.prfBaudIndex, Options.autodetectPortRN3);
                // The heartbeat starts this thread on its first tick only if usePrf was set then,
                // so switching the perforator on later finds no running thread and has to start
                // one.
                if (threads.prfIsRunning())
                    threads.prfRestart();
                else
                    threads.prfStart();
            } else {
                threads.prfStop();
            }
        }

        setPrfInterface();
        slotSetTlgModeInterface();
        checkEditorInterfaceMode();
        // Emptied first, as addItems appends and would otherwise double the list. "A,B,C" gives
        // three entries.
        editorCategory->clear();
        editorCategory->addItems(Options.CategoryList.split(QLatin1Char(',')));
        buttonEditorAttach->setVisible(Options.enableAttachFiles);
        buttonInputSaveAttach->setVisible(Options.enableAttachFiles);
        // The width counts only while its switch is on; otherwise the limit is 0.
        Log.lineWidthLimit = Options.limitProtocolStringWidth ? Options.protocolStringWidth : 0;
        editorCheckBoxCrypto->setEnabled(!Options.removeRegisterInInputFiles);
        if (Options.removeRegisterInInputFiles) {
            editorCheckBoxCrypto->setChecked(false);
            setEditorCryptoMode();
        }
        checkOperatorList();
        protocolWidget->initPallette();
        // A cryptogram keeps its lines: the limits apply once the mode is left.
        if (!editorCheckBoxCrypto->isChecked()) {
            setEditorLineLimits(true);
            if (Options.editorEnableStringWidth)
                editorText->formatText();
        }
        // The same check that the heartbeat makes on its first tick in SKK mode.
        if (Options.processMode == ProcessModeSKK)
            ProcessSKK.checkAO();
        // Restarting after a failed save would start the old connection type again.
        if (Options.Save() && dialog.exitAfterApply) {
            // Both flags are set before close(), so code that runs during closing already sees
            // them.
            State.closing = true;
            State.restartRequested = true;
            close();
            if (State.running)
                QCoreApplication::quit();
        }
        protocolWidget->initFont();
        protocolWidget->slotProtocolOptionsChanged();
    }
    // Also reached when the dialog was cancelled.
    updateTitles();
}
