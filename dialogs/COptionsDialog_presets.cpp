// "Загрузить настройки": connection and exchange-procedure settings taken from another
// settings file into the dialog's controls (not into Options).
#include "dialogs/COptionsDialog.h"

#include "platform/CPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QVariant>

#include <vector>

namespace {

// Each value selects two things: how the stored value is converted and which widget class
// applyValue() casts the control to. A new value needs its own case there.
enum class Apply {
    Index,      // combo index = value; a value that is no number leaves no current item
    ItemText,   // the combo entry whose text equals the value; none: selection unchanged
    Text,       // field text = value
    Value,      // spin box value (clamped to its range)
    Checked,    // check box = value
    NotChecked, // check box = not value
};

// One row of the loading table. The control is only borrowed from the dialog, and its real class
// has to fit `how`, because nothing checks the pair at run time.
struct PresetKey
{
    const char *section;
    QString key;
    Apply how;
    QWidget *control;
};

// QSettings reads an unquoted INI value with commas as a string list, and toString() on a list of
// several items gives an empty string. Joining restores the text: a,b,c arrives as three items and
// leaves as "a,b,c".
QString textOf(const QVariant &v)
{
    if (v.userType() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void applyValue(const PresetKey &k, const QVariant &v)
{
    switch (k.how) {
    case Apply::Index: {
        // toInt() returns 0 for text such as "abc", which would look like a choice of the first
        // entry; the flag tells the two apart.
        bool ok = false;
        const int index = v.toInt(&ok);
        static_cast<QComboBox *>(k.control)->setCurrentIndex(ok ? index : -1);
        break;
    }
    case Apply::ItemText: {
        auto *combo = static_cast<QComboBox *>(k.control);
        // The match is exact and case-sensitive, so "9600" does not select an entry "9600 baud".
        const int i = combo->findText(textOf(v));
        if (i >= 0)
            combo->setCurrentIndex(i);
        break;
    }
    case Apply::Text:
        static_cast<QLineEdit *>(k.control)->setText(textOf(v));
        break;
    case Apply::Value:
        // Text that is no number becomes 0 and is then clamped: a box with the range 1 to 9 would
        // show 1.
        static_cast<QSpinBox *>(k.control)->setValue(v.toInt());
        break;
    case Apply::Checked:
        // For text, toBool() gives false for "0", "false" and an empty string, and true for the
        // rest.
        static_cast<QCheckBox *>(k.control)->setChecked(v.toBool());
        break;
    case Apply::NotChecked:
        static_cast<QCheckBox *>(k.control)->setChecked(!v.toBool());
        break;
    }
}

} // namespace

void COptionsDialog::slotLoadPresets()
{
    if (!fullAccess)
        return;
    // An empty path means that no file was chosen; the dialog then stays as it was.
    const QString path = CPrompt::current().openFileName(this, QStringLiteral("Загрузка настроек"), QString(),
                                                         QStringLiteral("Настройки (*.ini)"));
    if (path.isEmpty())
        return;

    QSettings s(path, QSettings::IniFormat);
    const QFileInfo info(path);
    // QSettings reports no error for a file that does not exist, it just looks empty. The file
    // checks catch that; status() catches a malformed file. Both come before any control is
    // changed.
    if (!info.isFile() || !info.isReadable() || s.status() != QSettings::NoError) {
        CPrompt::current().warning(this, QStringLiteral("ЛОРВИ"),
                                   QStringLiteral("Не удалось прочитать файл настроек ") + path);
        return;
    }

    // Built on each call because it holds the current widget pointers, so the pages with these
    // controls must exist by now.
    std::vector<PresetKey> keys = {
        {"CONNECT", QStringLiteral("processMode"), Apply::Index, comboBox_ConnectType},
        {"CONNECT", QStringLiteral("Host"), Apply::Text, lineEdit_Host},
        {"CONNECT", QStringLiteral("Port"), Apply::Text, lineEdit_Port},
        {"CONNECT", QStringLiteral("tlgBaud"), Apply::ItemText, comboBox_tlgBaud},
        {"CONNECT", QStringLiteral("tlgSig"), Apply::Index, comboBox_tlgSig},
        {"TAVR", QStringLiteral("waitNote"), Apply::Index, comboBox_waitNote},
        {"TAVR", QStringLiteral("waitNoteTimeOut"), Apply::Value, spinBox_waitNoteTimeOut},
        {"TAVR", QStringLiteral("autoConfirmRTimeOut"), Apply::Value, spinBox_autoConfirmRTimeOut},
        {"TAVR", QStringLiteral("autoPrintMode"), Apply::Index, comboBox_CKSautoPrintMode},
        {"TAVR", QStringLiteral("redirectInputTlg"), Apply::Text, lineEdit_redirectInputTlg},
        {"TAVR", QStringLiteral("redirectInputTlgNoHeader"), Apply::Checked, checkBox_redirectInputTlgNoHeader},
        {"TAVR", QStringLiteral("key"), Apply::Text, lineEdit_key},
        {"KANR", QStringLiteral("indexCKS"), Apply::Text, lineEdit_indexCKS},
        {"KANR", QStringLiteral("timeFormat"), Apply::Text, lineEdit_timeFormat},
        {"KANR", QStringLiteral("autoPrintMode"), Apply::Index, comboBox_SKKautoPrintMode},
        {"KANR", QStringLiteral("sendTrys"), Apply::Value, spinBox_sendTrys},
        {"KANR", QStringLiteral("waitErrorReactionAfterConnect"), Apply::Value, spinBox_waitErrorReactionAfterConnect},
        {"KANR", QStringLiteral("sendAskAOAfterTlgText"), Apply::Checked, checkBox_sendAskAOAfterTlgText},
        {"KANR", QStringLiteral("afterConnectAskAO"), Apply::Checked, checkBox_afterConnectAskAO},
        {"KANR", QStringLiteral("SKK_noSendCKSAOAfterSendFile"), Apply::NotChecked, checkBox_sendCKSAOAfterSendFile},
        {"KANR", QStringLiteral("noCheckAOAbonent"), Apply::Checked, checkBox_noCheckAOAbonent},
        {"KANR", QStringLiteral("noCheckAOText"), Apply::Checked, checkBox_noCheckAOText},
        {"KANR", QStringLiteral("stationTimeAfterConnect"), Apply::Checked, checkBox_stationTimeAfterConnect},
    };
    // Each timing has two stored values, told apart by a suffix: a row with the key "T" reads
    // "T_0" and "T_1" into the two spin boxes of that row.
    for (int i = 0; i < int(timingRows.size()); ++i)
        for (int set = 0; set < 2; ++set)
            keys.push_back({"KANR", QString::fromLatin1(timingRows[i].key) + QLatin1Char('_') + QString::number(set),
                            Apply::Value, spinBox_timings[i][set]});
    keys.push_back({"Direct", QStringLiteral("SendConfirmation"), Apply::Checked, checkBox_SendConfirmation});
    keys.push_back({"Direct", QStringLiteral("autoPrintMode"), Apply::Index, comboBox_DirectAutoPrintMode});
    // Stored as manual mode, shown as automatic mode, so the value is inverted as in
    // buildStartPage().
    keys.push_back({"START", QStringLiteral("startInManualMode"), Apply::NotChecked, checkBox_startInAutoMode});
    keys.push_back({"START", QStringLiteral("checkStopFile"), Apply::Checked, checkBox_checkStopFile});

    // The group keeps equal names apart: autoPrintMode occurs in TAVR, KANR and Direct. A missing
    // key is skipped, so its control keeps its value; applying an empty value would clear texts
    // and zero numbers. Each beginGroup() needs its endGroup(), or the next section would nest
    // inside this one.
    for (const PresetKey &k : keys) {
        s.beginGroup(QLatin1String(k.section));
        if (s.contains(k.key))
            applyValue(k, s.value(k.key));
        s.endGroup();
    }
}
