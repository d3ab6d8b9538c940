#pragma once

// A working directory, a settings file and scripted surroundings for the settings dialog tests.

#include "core/COptions.h"
#include "core/CSound.h"
#include "dialogs/COptionsDialog.h"
#include "platform/CPortEnumerator.h"
#include "platform/CPrompt.h"
#include "tests/support/FakeSoundBackend.h"
#include "tests/support/ScriptedPrompt.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class OptionsDialogFixture
{
public:
    // Connected adapters unless a test names others: none of them is one the fixture file
    // stores (10234567, 20000042).
    OptionsDialogFixture()
        : ports({{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("10000009")},
                 {QStringLiteral("/dev/ttyUSB1"), QStringLiteral("20000001")}})
    {
        QDir::setCurrent(dir.path());
        Options.appDir = dir.path() + QLatin1Char('/');
        CPrompt::setCurrent(&prompt);
        CPortEnumerator::setCurrent(&ports);
        backend = new FakeSoundBackend;
        sound.setBackend(backend);
        realMaintenance = COptionsDialog::maintenance();
        COptionsDialog::maintenance().firmwareUpdate = [this](QWidget *) { ++firmwareDialogs; };
        COptionsDialog::maintenance().networkAdapter = [this](QWidget *, const QString &sn) {
            networkDialogs << sn;
        };
    }

    ~OptionsDialogFixture()
    {
        sound.stop();
        COptionsDialog::maintenance() = realMaintenance;
        CPrompt::setCurrent(nullptr);
        CPortEnumerator::setCurrent(nullptr);
        QDir::setCurrent(QDir::tempPath());
    }

    QString iniPath() const { return dir.filePath(QStringLiteral("lorvi.ini")); }

    // The fixture file with non-default values, in the mode and connection asked; then Load.
    void loadFixture(int mode = ProcessModeCKS, bool tcp = true)
    {
        QFile::remove(iniPath());
        QFile::copy(QStringLiteral(LORVI_FIXTURES_DIR "/optionsdialog/lorvi.ini"), iniPath());
        QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
        {
            QSettings s(iniPath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("CONNECT/processMode"), mode);
            s.setValue(QStringLiteral("CONNECT/TcpMode"), tcp);
        }
        Options.Load();
        Options.writeDebugToProtocol = false;
    }

    // A settings file holding only the mode: every other setting at its missing-key value.
    void loadDefaults(int mode = ProcessModeCKS)
    {
        QFile::remove(iniPath());
        {
            QSettings s(iniPath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("CONNECT/processMode"), mode);
        }
        Options.Load();
        Options.writeDebugToProtocol = false;
    }

    void setPorts(const QList<CPortEntry> &list) { ports = CFixedPortEnumerator(list); }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    CFixedPortEnumerator ports;
    FakeSoundBackend *backend = nullptr; // owned by sound
    COptionsDialog::MaintenanceOpeners realMaintenance; // restored at the end
    int firmwareDialogs = 0;
    QStringList networkDialogs;
};

// Presses a button as the mouse does (the dialog's buttons act on the press).
inline void press(QAbstractButton *button)
{
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
}

// Toggles a checkable group from the keyboard, as the operator can.
inline void clickGroup(QGroupBox *group)
{
    QTest::keyClick(group, Qt::Key_Space);
}
