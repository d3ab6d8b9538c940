/*
 * Offers the connected adapters for programming and keeps the port-using threads paused from
 * construction to destruction. Choosing an entry decides whether the update button is enabled and
 * the missing-image note shown. Pressing the button waits for the paused threads to release their
 * ports, then runs the writer to its end inside the slot. The two paused flags tie the
 * constructor, the wait and the destructor together.
 */
#include "maintenance/CFWUpdateDialog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "channel/CPrfThread.h"
#include "channel/CTlgThread.h"
#include "core/COptions.h"
#include "maintenance/CFWUpdateThread.h"
#include "maintenance/CInputGuard.h"
#include "maintenance/FWUpdateData.h"
#include "platform/CPortEnumerator.h"

int CFWUpdateDialog::releaseWaitMs = 5000;

CFWUpdateDialog::CFWUpdateDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Firmware update"));
    // The flags record what was paused here, so the wait and the destructor don't depend on the
    // options still having the same values later.
    if (!Options.TcpMode) {
        TlgThread.pauseThread();
        m_pausedTlg = true;
    }
    if (Options.usePrf) {
        PrfThread.pauseThread();
        m_pausedPrf = true;
    }

    comboBox_Device = new QComboBox;
    pushButton_Update = new QPushButton(QStringLiteral("Обновить"));
    pushButton_Cancel = new QPushButton(QStringLiteral("Отменить"));
    label_NoImage = new QLabel;
    label_NoImage->setWordWrap(true);
    label_NoImage->hide();
    auto* grid = new QGridLayout;
    grid->addWidget(comboBox_Device, 0, 0, 1, 3);
    grid->addWidget(label_NoImage, 1, 0, 1, 3);
    grid->addWidget(pushButton_Update, 2, 0);
    grid->addWidget(pushButton_Cancel, 2, 2);
    setLayout(grid);

    const QList<CPortEntry> ports = CPortEnumerator::current().ports();
    for (const CPortEntry& port : ports) {
        // Only the first eight characters are listed and later passed to update(), and entries not
        // starting with 1, 2 or 3 are left out.
        const QString sn = port.serialNumber.left(8);
        if (!sn.isEmpty() && (sn.at(0) == QLatin1Char('1') || sn.at(0) == QLatin1Char('2') || sn.at(0) == QLatin1Char('3')))
            comboBox_Device->addItem(sn);
    }

    // The first entry too: a button that could only write a line is not offered.
    if (comboBox_Device->count() > 0)
        showChoice(comboBox_Device->currentText());
    // Connected after the list is filled, so adding items doesn't run deviceChanged(); that is why
    // the first entry is shown by a direct call above.
    connect(comboBox_Device, &QComboBox::currentTextChanged, this, &CFWUpdateDialog::deviceChanged);
    connect(pushButton_Update, &QPushButton::pressed, this, &CFWUpdateDialog::apply);
    connect(pushButton_Cancel, &QPushButton::pressed, this, &QWidget::close);
    setResult(0);
}

CFWUpdateDialog::~CFWUpdateDialog()
{
    // Exactly the threads paused at construction are asked to reconnect.
    if (m_pausedTlg)
        TlgThread.restartThread();
    if (m_pausedPrf)
        PrfThread.restartThread();
}

void CFWUpdateDialog::deviceChanged(const QString& text)
{
    showChoice(text);
}

void CFWUpdateDialog::showChoice(const QString& text)
{
    if (!Options.ovverrideVD3Port.isEmpty())
        return;  // the test image goes to the override port whatever is chosen
    const FIRMWARE_DATA* descriptor = nullptr;
    const unsigned char* image = nullptr;
    // The length test comes first, so firmwareForSerial() isn't asked about texts of five
    // characters or fewer. A known serial can still yield a null image, and just that case brings
    // up the note.
    const bool known = text.size() > 5 && firmwareForSerial(text, &descriptor, &image);
    const bool missing = known && !image;
    pushButton_Update->setEnabled(text.size() > 5 && !missing);
    label_NoImage->setText(missing ? QStringLiteral("В этой сборке нет образа прошивки для адаптера ") + text
                                   : QString());
    label_NoImage->setVisible(missing);
}

void CFWUpdateDialog::apply()
{
    {
        // Programming needs the ports: wait until the paused threads have let go of them.
        CInputGuard guard;
        QElapsedTimer waited;
        waited.start();
        // A thread counts as holding its port until it is both paused and disconnected; a thread
        // not paused by this dialog is ignored.
        auto held = [this] {
            return (m_pausedTlg && (!TlgThread.paused || TlgThread.connected))
                || (m_pausedPrf && (!PrfThread.paused || PrfThread.connected));
        };
        // Polls about every 20 ms while events keep being handled. When releaseWaitMs runs out,
        // programming is tried anyway, and a port that can't be opened ends in the writer's own
        // error line.
        while (held() && waited.elapsed() < releaseWaitMs) {
            CInputGuard::processEvents();
            QThread::msleep(20);
        }
    }
    // A local object is enough because update() and testUpdate() return only when the work is
    // over; no thread is started that could outlive it.
    CFWUpdateThread updater(this);
    if (!Options.ovverrideVD3Port.isEmpty())
        updater.testUpdate(Options.ovverrideVD3Port);
    else
        updater.update(comboBox_Device->currentText());
    pushButton_Cancel->setText(QStringLiteral("Закрыть"));
}
