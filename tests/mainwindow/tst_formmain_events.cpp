// The main window's answers to the line thread, the procedures and the operator's small
// commands: lamps, line state, channel state and buttons, titles, mode, closing.
#include "formmain_fixture.h"

#include "channel/CPrfThread.h"
#include "mainwindow/CProtocolWidget.h"
#include "widgets/CLabelClickable.h"
#include "widgets/CTlgLineEdit.h"
#include "widgets/QLineEditBlocked.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QColor textColour(QWidget *w)
{
    // The lamps and state labels show their condition through the palette's text colour, so that
    // is what the tests read.
    return w->palette().color(QPalette::WindowText);
}

QString enabledButtons(QFrame *panel)
{
    QStringList out;
    for (QPushButton *b : panel->findChildren<QPushButton *>()) {
        // Asked relative to the panel, so the result is the same whether the line is up or the
        // panel as a whole is disabled.
        if (b->isEnabledTo(panel))
            out << b->text();
    }
    return out.join(QLatin1Char(','));
}

void setState(const QString &text)
{
    // The text is shared with the line thread and changed under its mutex. The lock ends with this
    // function, so it is free again when the test calls the slot.
    QMutexLocker lock(&TlgThread.stateText.mutex);
    TlgThread.stateText.text = text;
}

} // namespace

// The tests take the place of the line thread: they put text or flags into the global TlgThread,
// PrfThread or State and call the window's slot directly, so no channel is needed and the result
// can be read at once. Some changes go through State's own setters, which reach the window without
// a further call. These globals outlive the window, so several tests put back what they changed
// before they end.
class TestFormMainEvents : public QObject
{
    Q_OBJECT

    WindowEnv env;

private slots:
    // Received text lights the receive lamp and reaches the procedure; transmitted text the
    // transmit lamp; the next tick puts both out.
    void lamps()
    {
        env.reset(0);
        // Built before the window so that it receives the calls the window makes to the procedure.
        RecordingProcess process;
        FormMain w;
        // The procedure gets the text up to the "@", and the "@" itself stays in the buffer, as
        // the two checks below show.
        TlgThread.receiveBuffer.text = QStringLiteral("ЗЦЗЦ@");
        w.slotOnTlgReceived();
        QCOMPARE(textColour(w.labelRxLamp), QColor(Qt::white));
        QCOMPARE(textColour(w.labelTxLamp), QColor(Qt::black));
        // Only the last call is compared, because the constructor has already recorded a tick.
        QCOMPARE(process.calls.last(), QStringLiteral("text:ЗЦЗЦ"));
        QCOMPARE(TlgThread.receiveBuffer.text, QStringLiteral("@"));
        TlgThread.sentText.text = QStringLiteral("НННН");
        w.slotOnTlgSended();
        QCOMPARE(textColour(w.labelTxLamp), QColor(Qt::white));
        QVERIFY(protocolText().contains(QStringLiteral("НННН")));
        w.firstStart = false;
        // The tick is called directly instead of waiting a second for the timer.
        w.slot_on_1sec();
        QCOMPARE(textColour(w.labelRxLamp), QColor(Qt::black));
        QCOMPARE(textColour(w.labelTxLamp), QColor(Qt::black));
    }

    // The line state is shown, logged and colours the label; the button panel follows it.
    void lineState()
    {
        env.reset(0);
        FormMain w;
        TlgThread.connected = true;
        setState(QStringLiteral("TCP (127.0.0.1:5674): Соединено "));
        w.slotOnTlgState();
        QCOMPARE(w.labelConnectString->text(), QStringLiteral("TCP (127.0.0.1:5674): Соединено "));
        QCOMPARE(textColour(w.labelConnectString), QColor(Qt::green));
        QVERIFY(w.protocolPanelCKS->isEnabled());
        QVERIFY(protocolText().contains(QStringLiteral("TCP (127.0.0.1:5674): Соединено")));
        // The connection flag stays true here. A line status of 1 alone turns the label red and
        // disables the panel, so both values have to be right for the panel to be usable.
        TlgThread.lineStatus = 1;
        setState(QStringLiteral("ВД-3 (10000001): Обрыв линии"));
        w.slotOnTlgState();
        QCOMPARE(textColour(w.labelConnectString), QColor(Qt::red));
        QVERIFY(!w.protocolPanelCKS->isEnabled());
    }

    // SKK: a call still up when the line is lost is cleared at once.
    void lineLostClearsCall()
    {
        env.reset(1);
        FormMain w;
        // Set after construction, as if a call had come up while the window was running.
        State.callActive = true;
        TlgThread.connected = false;
        setState(QStringLiteral("ВД-3 (10000001): Нет связи с адаптером"));
        w.slotOnTlgState();
        QVERIFY(!State.callActive);
        QVERIFY(!w.protocolPanelSKK->isEnabled());
    }

    void perforatorState()
    {
        env.reset(0);
        FormMain w;
        PrfThread.connected = false;
        // Without a connection this flag picks the colour: true gives white, false gives red. With
        // a connection the label is green, here with the flag still false.
        PrfThread.reportFailure = true;
        w.slotOnPrfState();
        QCOMPARE(textColour(w.labelPrfConnectString), QColor(Qt::white));
        PrfThread.reportFailure = false;
        w.slotOnPrfState();
        QCOMPARE(textColour(w.labelPrfConnectString), QColor(Qt::red));
        PrfThread.connected = true;
        w.slotOnPrfState();
        QCOMPARE(textColour(w.labelPrfConnectString), QColor(Qt::green));
        // PrfThread is global, so the connection is taken back for the tests that follow.
        PrfThread.connected = false;
    }

    // The centre procedure's buttons by channel mode, without and with noLockButtonInProtocol.
    void cksButtons_data()
    {
        QTest::addColumn<int>("tlgMode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("0") << 0 << "--" << "КГ0 ЗЗ";
        QTest::newRow("1") << 1 << "БД" << "КГ0 ЗЗ";
        QTest::newRow("2") << 2 << "БА" << "КГ0 ЗЗ,КГ1 ВАШ,КГ5 ТЕКСТ";
        QTest::newRow("3") << 3 << "РБ" << "КГ0 ЗЗ,КГ2 СТОП";
        QTest::newRow("4") << 4 << "БВ" << "КГ0 ЗЗ";
        QTest::newRow("5") << 5 << "БР" << "КГ2 СТОП,КГ4 P";
        // A number outside 0 to 5 shows "?" and leaves all the buttons disabled.
        QTest::newRow("other") << 9 << "?" << "";
    }
    void cksButtons()
    {
        QFETCH(int, tlgMode);
        QFETCH(QString, text);
        QFETCH(QString, enabled);
        env.reset(0);
        FormMain w;
        // Drops the lines logged while the window was built, so that the check below sees those of
        // this call alone. The cached line goes too, since it would otherwise still hold earlier
        // text.
        Log.lines.clear();
        Log.cachedLine.clear();
        State.tlgMode = tlgMode;
        w.slotSetTlgModeInterface();
        QCOMPARE(w.labelTlgMode->text(), text);
        QCOMPARE(enabledButtons(w.protocolPanelCKS), enabled);
        // The window already starts with "--", so mode 0 brings no change of text and therefore no
        // line. The other rows do change it and are logged.
        QCOMPARE(protocolText().contains(QStringLiteral("Состояние ") + text), tlgMode != 0);
        // Overrides the table for all rows: even in mode 9, where nothing was enabled, the five
        // buttons become available.
        Options.noLockButtonInProtocol = true;
        w.slotSetTlgModeInterface();
        QCOMPARE(enabledButtons(w.protocolPanelCKS),
                 QStringLiteral("КГ0 ЗЗ,КГ1 ВАШ,КГ2 СТОП,КГ4 P,КГ5 ТЕКСТ"));
    }

    void skkButtons_data()
    {
        QTest::addColumn<bool>("call");
        QTest::addColumn<bool>("noLock");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("idle") << false << false << "Вызов,Набор,Отбой";
        // During a call the dialling button is the one that is disabled; without a call the four
        // to six others that need a partner are.
        QTest::newRow("call") << true << false << "Вызов,КТО,АО,Отпр. файл,Отпр. строку,Звонок,Отбой";
        QTest::newRow("idle, no lock") << false << true << "Вызов,Набор,КТО,АО,Отпр. файл,Отпр. строку,Звонок,Отбой";
        QTest::newRow("call, no lock") << true << true << "Вызов,Набор,КТО,АО,Отпр. файл,Отпр. строку,Звонок,Отбой";
    }
    void skkButtons()
    {
        QFETCH(bool, call);
        QFETCH(bool, noLock);
        QFETCH(QString, enabled);
        env.reset(1);
        FormMain w;
        State.callActive = call;
        Options.noLockButtonInProtocol = noLock;
        // Pairs of channel mode and index into texts: {3, 1} means that mode 3 must show "РБ".
        // Mode 4 shows "--" here, while the centre procedure has a text of its own for it.
        const int modes[][2] = {{2, 0}, {3, 1}, {1, 2}, {4, 3}};
        const char *texts[] = {"БА", "РБ", "БД", "--"};
        for (const auto &m : modes) {
            State.tlgMode = m[0];
            w.slotSetTlgModeInterface();
            QCOMPARE(w.labelTlgMode->text(), QString::fromUtf8(texts[m[1]]));
        }
        // Checked once after the loop, with mode 4 still set. The expected buttons come from the
        // call and the lock setting, not from the channel mode.
        QCOMPARE(enabledButtons(w.protocolPanelSKK), enabled);
    }

    // A change of the state text is logged once; each call asks for a rescan soon.
    void stateLoggedOnChange()
    {
        env.reset(0);
        FormMain w;
        State.tlgMode = 3;
        w.slotSetTlgModeInterface();
        // Raised to 9 so that the 2 below can only come from the second call, which finds the text
        // unchanged and logs nothing.
        State.scanDirsCountdown = 9;
        w.slotSetTlgModeInterface();
        QCOMPARE(State.scanDirsCountdown, 2);
        QCOMPARE(protocolText().count(QStringLiteral("Состояние РБ")), 1);
        // State's own setter reaches the window at once.
        State.setTlgMode(2);
        QCOMPARE(w.labelTlgMode->text(), QStringLiteral("БА"));
    }

    void titles_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("mainTitle");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tip");
        const QString app = QCoreApplication::applicationName();
        const QString v = QCoreApplication::applicationVersion();
        // A main title goes in front of the program's name, and the channel name is not used at
        // all. The tip is then the main title alone, without the address.
        QTest::newRow("main title") << 0 << "ПУНКТ 5" << "КАНАЛ" << true
            << QStringLiteral("ПУНКТ 5 / %1 - ЦКС / V:%2").arg(app, v) << "ПУНКТ 5";
        // With no main title the channel name replaces the program's name, and the second line of
        // the tip gives host and port.
        QTest::newRow("channel, TCP") << 1 << "" << "КАНАЛ" << true
            << QStringLiteral("КАНАЛ - СКК / V:%1").arg(v) << "КАНАЛ - СКК\n10.0.0.5:7000";
        // With neither name the program's own is used. Without TCP the second line of the tip is
        // the adapter's serial number from VD3_SN.
        QTest::newRow("plain, adapter") << 2 << "" << "" << false
            << QStringLiteral("%1 - ПС / V:%2").arg(app, v)
            << QStringLiteral("%1 (2026.10.20) - ПС\n10000042").arg(app);
    }
    void titles()
    {
        QFETCH(int, mode);
        QFETCH(QString, mainTitle);
        QFETCH(QString, channel);
        QFETCH(bool, tcp);
        QFETCH(QString, title);
        QFETCH(QString, tip);
        env.reset(mode);
        Options.mainTitle = mainTitle;
        Options.TcpMode = tcp;
        Options.Host = QStringLiteral("10.0.0.5");
        Options.Port = 7000;
        Options.VD3_SN = QStringLiteral("10000042");
        FormMain w;
        // The name is given after construction, and the explicit updateTitles() then builds title
        // and tip from the current values.
        State.setChannelName(channel);
        w.updateTitles();
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(w.trayIcon.toolTip(), tip);
        // State outlives the window; a name left here would turn up in the titles of later tests.
        State.channelName.clear();
    }

    void automaticDisplay()
    {
        env.reset(0);
        FormMain w;
        // Shown so that the label can be clicked like on the screen.
        w.show();
        // Nothing is called on the window itself: the setter alone has to bring the label, the
        // menu entry, the panel and the protocol cursor into line.
        State.setAutomatic(false);
        QCOMPARE(w.labelMode->text(), QStringLiteral(" РУЧНОЙ "));
        QCOMPARE(textColour(w.labelMode), QColor(Qt::yellow));
        QVERIFY(w.actionOptions->isEnabled());
        QVERIFY(!w.protocolPanelCKS->isHidden());
        QVERIFY(w.protocolWidget->cursorEnable);
        // A click on the mode label switches to the other mode.
        QTest::mouseClick(w.labelMode, Qt::LeftButton);
        // The same four things now turn round: in automatic operation the settings are locked, the
        // panel is hidden and the protocol has no cursor.
        QVERIFY(!State.manual);
        QCOMPARE(w.labelMode->text(), QStringLiteral(" АВТОМАТ "));
        QCOMPARE(textColour(w.labelMode), QColor(Qt::green));
        QVERIFY(!w.actionOptions->isEnabled());
        QVERIFY(w.protocolPanelCKS->isHidden());
        QVERIFY(!w.protocolWidget->cursorEnable);
    }

    void labelClicks()
    {
        env.reset(0);
        Options.usePrf = false;
        FormMain w;
        w.show();
        // Far from 2, so the click's effect can be seen: the wait for the next scan drops from 30
        // to 2.
        State.scanDirsCountdown = 30;
        QTest::mouseClick(w.labelScanDirsTimeout, Qt::LeftButton);
        QCOMPARE(State.scanDirsCountdown, 2);
        // Line down: a click asks for a new attempt at once.
        TlgThread.restartPending = false;
        // The click not only requests the restart but also cuts the remaining wait from 20 to 0;
        // otherwise the attempt would come later.
        TlgThread.retryCountdown = 20;
        QTest::mouseClick(w.labelConnectString, Qt::LeftButton);
        QVERIFY(TlgThread.restartPending);
        QCOMPARE(TlgThread.retryCountdown.load(), 0);
        // Line up: nothing.
        TlgThread.connected = true;
        TlgThread.restartPending = false;
        QTest::mouseClick(w.labelConnectString, Qt::LeftButton);
        QVERIFY(!TlgThread.restartPending);
        // Leaves the global thread object disconnected, as the test found it.
        TlgThread.connected = false;
    }

    // Exit asks first; the countdown is longer while the channel is open.
    void closeApplication()
    {
        env.reset(0);
        FormMain w;
        // The prompt is answered from this list, so no dialog appears. A refusal leaves the
        // countdown at 0, which means that no exit is under way.
        env.prompt.answers = {false};
        w.closeApplication();
        QCOMPARE(State.stopCountdown, 0);
        QCOMPARE(env.prompt.calls.last().title, QStringLiteral("ЛОРВИ"));
        QCOMPARE(env.prompt.calls.last().text, QStringLiteral("Завершить приложение?"));
        env.prompt.answers = {true};
        w.closeApplication();
        QCOMPARE(State.stopCountdown, 2);
        // Back to 0 so that the 5 below cannot be mixed up with the earlier 2. With channel mode 3
        // the same confirmed exit takes longer, and the menu entry goes the same way as the direct
        // call.
        State.stopCountdown = 0;
        State.tlgMode = 3;
        env.prompt.answers = {true};
        w.actionExit->trigger();
        QCOMPARE(State.stopCountdown, 5);
    }

    // Closing the window only puts it away while the program runs; when the program closes
    // it, the geometry, filters and editor fields go into the settings.
    void closeEvent()
    {
        env.reset(0);
        Options.editorWordsCountShablon = QStringLiteral("$N");
        FormMain w;
        w.show();
        // close() returns false because the window refuses the event while State.closing is false.
        QVERIFY(!w.close());
        // The offscreen platform has no tray: the window is minimised, not lost.
        QVERIFY(w.isMinimized() || w.isHidden());
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            QVERIFY(w.isMinimized());
        // Restored from the minimised state first, so that the geometry set next is that of a
        // normal window.
        w.showNormal();

        w.setGeometry(30, 40, 900, 610);
        // Read back instead of reusing the numbers, since the window may not take exactly the
        // rectangle it was given.
        const QRect geometry = w.geometry();
        w.protocolWidget->showInfo = false;
        w.editorFrom->setText(QStringLiteral("ЗАГОЛОВОК"));
        w.editorPScript->setText(QStringLiteral("ПОДПИСЬ"));
        w.editorFKassa->setText(QStringLiteral("КАССА"));
        w.editorFFrom->setText(QStringLiteral("ОТКУДА"));
        // This flag separates the two meanings of closing: with it the event is accepted and the
        // window writes its fields into Options.
        State.closing = true;
        QVERIFY(w.close());
        QCOMPARE(Options.geometryMainForm, geometry);
        QCOMPARE(Options.ShowInfo, false);
        QCOMPARE(Options.editorFromString, QStringLiteral("ЗАГОЛОВОК"));
        QCOMPARE(Options.editorPScriptString, QStringLiteral("ПОДПИСЬ"));
        QCOMPARE(Options.editorFKassaString, QStringLiteral("КАССА"));
        QCOMPARE(Options.editorFFromString, QStringLiteral("ОТКУДА"));
        // The words field was filled with the pattern from the settings at construction and still
        // contains "$", so it is stored unchanged.
        QCOMPARE(Options.editorWordsCountShablon, QStringLiteral("$N"));
        // A words field without "$" keeps no pattern.
        State.closing = false;
        FormMain w2;
        w2.editorWords->setText(QStringLiteral("12"));
        State.closing = true;
        // "12" is a plain count and no pattern, so an empty string is stored and replaces the "$N"
        // from before.
        w2.close();
        QCOMPARE(Options.editorWordsCountShablon, QString());
        State.closing = false;
    }

    // A single click on the tray icon shows a hidden window and hides a shown one.
    void trayClick()
    {
        env.reset(0);
        FormMain w;
        // Hidden explicitly, so that the first click has to show the window.
        w.hide();
        w.iconActivated(QSystemTrayIcon::Trigger);
        QVERIFY(w.isVisible());
        // A double click changes nothing, so the window stays visible; the next single click hides
        // it again.
        w.iconActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(w.isVisible());
        w.iconActivated(QSystemTrayIcon::Trigger);
        QVERIFY(!w.isVisible());
    }

    void threadParams()
    {
        env.reset(0);
        Options.TcpMode = true;
        Options.Host = QStringLiteral("127.0.0.9");
        Options.Port = 6001;
        Options.AsTspSrv = true;
        // The constructor passes the settings on to the thread object, so they have to be set
        // before this line.
        FormMain w;
        QCOMPARE(TlgThread.getTcpHost(), QStringLiteral("127.0.0.9"));
        QCOMPARE(TlgThread.getTcpPort(), 6001);
        // TCP mode together with AsTspSrv gives channel type 2. load() reads the value as the line
        // thread would, since the field is atomic.
        QCOMPARE(TlgThread.channelType.load(), 2);
    }
};

QTEST_MAIN(TestFormMainEvents)
#include "tst_formmain_events.moc"
