// The telegram editor tab.
#include "mainwindow/FormMain.h"

QString FormMain::getEditorTextForSend()
{
    return QString();
}

QString FormMain::getEditorText()
{
    return QString();
}

void FormMain::setEditorText(const QString &) {}
void FormMain::checkEditorInterfaceMode() {}
void FormMain::setEditorInterfaceMode() {}
void FormMain::setEditorCryptoMode() {}
void FormMain::editorCheckInterface() {}

void FormMain::editorTextChanged()
{
    if (!interfaceCreated)
        return;
}

void FormMain::editorComboBoxInterfaceModeChanged(const QString &) {}
void FormMain::editorCategoryChanged(const QString &) {}
void FormMain::editorIndexChanged(const QString &) {}
void FormMain::editorFromEditingFinished() {}
void FormMain::editorServiceMarksEditingFinished() {}
void FormMain::editorToEditingFinished() {}
void FormMain::editorPScriptEditingFinished() {}
void FormMain::editorOperatorListChanged(const QString &) {}
void FormMain::editorClear() {}
void FormMain::editorLoadText() {}
void FormMain::editorSaveText() {}
void FormMain::editorToPrf() {}
void FormMain::editorFromPrf() {}
void FormMain::editorSendEditorText() {}
void FormMain::editorPrintText() {}
void FormMain::sendToEditor() {}
void FormMain::inputToEditor() {}
void FormMain::outputToEditor() {}
void FormMain::searchToEditor() {}
void FormMain::slotEditorSMarksCustomMenuRequested(const QPoint &) {}
void FormMain::slotEditorSMarksCustomMenuTriggered(QAction *) {}
void FormMain::slotEditorCustomMenuRequested(const QPoint &) {}
void FormMain::slotEditorCut() {}
void FormMain::slotEditorCopy() {}
void FormMain::slotEditorPaste() {}
void FormMain::slotEditorTransliterate() {}
