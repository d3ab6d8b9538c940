#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

// What the program is, the version that runs and where to get support.
class CAboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDialog(QWidget *parent = nullptr);
    ~CAboutDialog() override;

    // The maker's name, postal address and support address shown in the box.
    static const char *const makerName;
    static const char *const makerAddress;
    static const char *const supportAddress;

    // The box's text for the running application's version.
    static QString aboutText();

    QTextEdit *textEdit;
    QPushButton *buttonClose;
};
