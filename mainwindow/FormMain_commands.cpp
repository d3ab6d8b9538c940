// Window commands: counters, operators, address books, the user manual, About.
#include "mainwindow/FormMain.h"

#include "core/COptions.h"
#include "core/CProtocol.h"
#include "core/CState.h"
#include "dialogs/CAboutDialog.h"
#include "dialogs/CAbonentListDialog.h"
#include "dialogs/CAbonentListsListDialog.h"
#include "dialogs/CEditCounterDialog.h"
#include "dialogs/COperatorListDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QUrl>

namespace {

// Runs the counter editor on one day counter (CKS, manual mode only). A changed counter is
// logged and saved to the state file at once.
void editCounter(QWidget *parent, int &counter, const QString &title, const QString &line)
{
    // Outside CKS, or in automatic mode, a click on a counter does nothing: no dialog, no log
    // line.
    if (Options.processMode != ProcessModeCKS || !State.manual)
        return;
    CEditCounterDialog dialog(parent);
    // Any result but 1 returns before the log line, the assignment and the save.
    if (dialog.exec(counter, title) != 1)
        return;
    // Logged while counter still holds the old value, so a change from 5 to 7 ends in "5 на 7";
    // assigning first would print 7 twice.
    Log.addCacheServiceString(line + QString::number(counter) + QStringLiteral(" на ")
                                  + QString::number(dialog.value),
                              ProtocolInfo, false);
    counter = dialog.value;
    State.Save();
}

} // namespace

void FormMain::clickedLabelPKin()
{
    editCounter(this, State.PK_in, QStringLiteral("Принято телеграмм"),
                QStringLiteral("Оператор изменил количество принятых телеграмм: "));
}

void FormMain::clickedLabelPKout()
{
    editCounter(this, State.PK_out, QStringLiteral("Передано телеграмм"),
                QStringLiteral("Оператор изменил количество переданых телеграмм "));
}

// The books store their changes in Options themselves; nothing is read back.
void FormMain::openAbonents()
{
    CAbonentListDialog dialog(this);
    dialog.exec();
}

void FormMain::openAbonentLists()
{
    CAbonentListsListDialog dialog(this);
    dialog.exec();
}

void FormMain::openOperators()
{
    COperatorListDialog dialog(this);
    dialog.exec();
    // The editor's selector is rebuilt only after a save in the dialog.
    if (dialog.saved)
        checkOperatorList();
}

void FormMain::checkOperatorList()
{
    actionOperators->setVisible(Options.useOperators);
    editorOperatorList->setVisible(Options.useOperators && !Options.listOperators.isEmpty());
    if (Options.useOperators) {
        // Clearing and refilling a combo box emits change signals for passing entries; blocked,
        // they cannot be taken for the operator's own choice.
        const QSignalBlocker blocker(editorOperatorList);
        editorOperatorList->clear();
        editorOperatorList->addItem(QStringLiteral("-"));
        editorOperatorList->addItems(Options.listOperators);
        editorOperatorList->setCurrentText(Options.lastOperator);
    }
    // A remembered operator who has left the list ends here. With entries A and B and lastOperator
    // C, a non-editable box stays on "-", which differs from C, so the loss is logged and "-"
    // remembered.
    if (editorOperatorList->currentText() != Options.lastOperator) {
        Log.addCacheServiceString(QStringLiteral("Оператор не указан "), ProtocolInfo, true);
        Options.lastOperator = QStringLiteral("-");
    }
}

void FormMain::openUserManual()
{
    // cleanPath folds ".." and doubled slashes: /opt/app with ../doc/m.pdf gives /opt/doc/m.pdf,
    // which is also the form logged.
    const QString path = QDir::cleanPath(Options.appDir + QStringLiteral("/") + Options.manualFileName);
    // A folder fails this test too, so an empty manualFileName, which leaves appDir itself, ends
    // in the error line.
    if (!QFileInfo(path).isFile()) {
        Log.addCacheServiceString(QStringLiteral("Не найдено руководство пользователя ") + path,
                                  ProtocolError, true);
        return;
    }
    // A desktop without a viewer for it is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void FormMain::openAbout()
{
    CAboutDialog dialog(this);
    dialog.exec();
}
