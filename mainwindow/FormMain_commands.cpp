// Window commands: counters, operators, address books, the user manual, About.
#include "mainwindow/FormMain.h"

void FormMain::clickedLabelPKin() {}
void FormMain::clickedLabelPKout() {}
void FormMain::openAbonents() {}
void FormMain::openAbonentLists() {}
void FormMain::openOperators() {}
void FormMain::checkOperatorList() {}
void FormMain::openUserManual() {}
void FormMain::openAbout() {}
