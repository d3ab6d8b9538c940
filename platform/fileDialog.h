#pragma once

#include <QFileDialog>

class QWidget;

// A file dialog of the program, not yet shown: Qt's own dialog (not the desktop's), so that its
// sizes ("1,24 KiB", "122 байта") and dates are written in the program's locale (Russian)
// whatever the system's locale is; its captions come from Qt's Russian catalogue. dir may end
// in a file name, which the dialog then proposes. The caller runs exec() and owns the dialog.
QFileDialog *newFileDialog(QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter, QFileDialog::FileMode mode,
                           QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen);
