#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

// Picks one of the connected adapters by its serial number and programs its firmware. The
// line thread (on a serial adapter) and the perforator thread (when in use) let go of their
// ports for the dialog's life.
class CFWUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CFWUpdateDialog(QWidget* parent);
    ~CFWUpdateDialog() override;

    QComboBox* comboBox_Device;
    QPushButton* pushButton_Update;
    QPushButton* pushButton_Cancel;

    // Longest wait in apply() for the paused threads to let go of their ports.
    static int releaseWaitMs;

public slots:
    void deviceChanged(const QString& text);
    void apply();

private:
    bool m_pausedTlg = false;
    bool m_pausedPrf = false;
};
