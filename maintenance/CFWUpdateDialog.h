#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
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
    QLabel* label_NoImage;  // says so when this build carries no image for the chosen adapter

    // Longest wait in apply() for the paused threads to let go of their ports.
    static int releaseWaitMs;

public slots:
    void deviceChanged(const QString& text);
    void apply();

private:
    // "Обновить" and the note for the chosen entry (not when the override port is set).
    void showChoice(const QString& text);

    bool m_pausedTlg = false;
    bool m_pausedPrf = false;
};
