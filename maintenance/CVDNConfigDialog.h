#pragma once

#include <QDialog>
#include <QSerialPort>
#include <QString>

#include "maintenance/CVDNConfig.h"

class QCheckBox;
class QComboBox;
class QGroupBox1;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTextEdit;

// Reads the configuration of one VDN-3 network adapter, lets the operator edit it, writes it
// back and brings the adapter's firmware up to date. When the adapter is the line adapter of
// the telegraph channel, the line thread lets go of the port for the dialog's life.
class CVDNConfigDialog : public QDialog
{
    Q_OBJECT

public:
    CVDNConfigDialog(QWidget* parent, const QString& serialNumber);
    ~CVDNConfigDialog() override;

    void log(QString text);
    // Shows cfgDataStr in the controls (as a successful read does).
    void fillControls();

    bool shareTlg = false;
    bool readAllowed = true;
    QString adapterSN;
    QString portName;
    QLineEdit* lineEdit_MAC;
    QComboBox* comboBox_Speed;
    QLineEdit* lineEdit_IP;
    QLineEdit* lineEdit_Mask;
    QLineEdit* lineEdit_GW;
    QComboBox* comboBox_HttpMode;
    QSpinBox* spinBox_HttpPort;
    QLineEdit* lineEdit_HttpAccess;
    QComboBox* comboBox_SysMode;
    QGroupBox1* groupBox_Tlg;
    QComboBox* comboBox_TlgBaud;
    QComboBox* comboBox_TlgType;
    QGroupBox1* groupBox_IP;
    QSpinBox* spinBox_LocalPort;
    QComboBox* comboBox_IpMode;
    QSpinBox* spinBox_TimeOut;
    QLineEdit* lineEdit_RemoteIP;
    QSpinBox* spinBox_RemotePort;
    QLineEdit* lineEdit_RemoteIP2;
    QSpinBox* spinBox_RemotePort2;
    QCheckBox* checkBox_EEPROM;
    QTextEdit* textEdit_Log;
    QPushButton* pushButton_Read;
    QPushButton* pushButton_Write;
    QPushButton* pushButton_UpdateFW;
    QPushButton* pushButton_Cancel;
    QSerialPort serialPort;

public slots:
    void readCfg();
    void writeCfg();
    void upgradeFW();
    void slotTlgThreadState();
    void slotModeIndexChanged(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Logs why the port could not be taken; true when it is ready.
    bool portReady(int result);
    // Grows the window to its contents as far as the screen allows; the rest scrolls.
    void fitToScreen();
    // The value a key's control holds, as it goes on the wire; false for a combo box left
    // without an item.
    bool controlValue(int key, QString* value) const;

    CVDNConfig m_cfg;
    QString m_filled[CVDNConfig::KeyCount];  // control values right after the last fill
    bool m_held[CVDNConfig::KeyCount];       // the control took cfgDataStr's value as it was
    QWidget* m_page = nullptr;               // everything but the buttons, in a scroll area
    QScrollArea* m_scroll = nullptr;
    QSize m_fitted;                          // the contents' size at the last fit
};
