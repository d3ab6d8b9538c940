// The settings command.
#include "mainwindow/FormMain.h"

void FormMain::openOptions() {}
