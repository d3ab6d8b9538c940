// The input, output and search tabs.
#include "mainwindow/FormMain.h"

void FormMain::reloadTableView_Input() {}
void FormMain::reloadTableView_Output() {}
void FormMain::dateInputChanged(const QDate &) {}
void FormMain::checkBoxInputChanged(int) {}
void FormMain::inputCheckBoxRegistersChanged(int) {}
void FormMain::inputFileSelectChanged(const QItemSelection &, const QItemSelection &) {}
void FormMain::inputPrintText() {}
void FormMain::inputSaveText() {}
void FormMain::inputToPerforator() {}
void FormMain::inputSaveAttach() {}
void FormMain::inputForward() {}
void FormMain::dateOutputChanged(const QDate &) {}
void FormMain::checkBoxOutputChanged(int) {}
void FormMain::outputCheckBoxRegistersChanged(int) {}
void FormMain::outputFileSelectChanged(const QItemSelection &, const QItemSelection &) {}
void FormMain::outputPrintText() {}
void FormMain::outputToPerforator() {}
void FormMain::dateSearchFromChanged(const QDate &) {}
void FormMain::dateSearchToChanged(const QDate &) {}
void FormMain::searchSearch() {}
void FormMain::searchFileSelectChanged(const QItemSelection &, const QItemSelection &) {}
void FormMain::searchCheckBoxRegistersChanged(int) {}
void FormMain::searchPrintText() {}
void FormMain::printTextDialog(const QString &) {}
