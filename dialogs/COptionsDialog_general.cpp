// The general pages of the settings dialog: paths, print, start, window, sound, editor, other.
#include "dialogs/COptionsDialog.h"
#include "dialogs/optionsPage.h"

#include "core/COptions.h"
#include "widgets/QGroupBox1.h"
#include "widgets/QLineEdit_Limits.h"
#include "widgets/QSpinBox_Limits.h"
#include "widgets/textSize.h"
#include "widgets/layouts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace optionsPage;

namespace {

// A group holding a path field and its "Обзор" button.
QLineEdit *pathGroup(QVBoxLayout *page, const QString &caption, const QString &path, QPushButton *&browse)
{
    // The widgets start without a parent; setLayout() and addWidget() reparent them, so they are
    // deleted with the page's widget and need no delete of their own.
    auto *group = new QGroupBox1(caption);
    auto *l = new QHBoxLayout1;
    auto *field = new QLineEdit(path);
    // An expanding width lets the field take the room the button leaves, so long paths stay
    // readable when the dialog is widened.
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    l->addWidget(field);
    // The button is written through the reference into the caller's member. The caller can
    // therefore connect it only after this function has returned.
    browse = new QPushButton(QStringLiteral("Обзор"));
    l->addWidget(browse);
    group->setLayout(l);
    page->addWidget(group);
    return field;
}

// A disabled field showing a font's text form in that font.
QLineEdit *fontField(const QFont &font)
{
    // The text is more than a display: selectFont() and initLogColor() parse it back with
    // QFont::fromString(). It has to stay in the QFont::toString() form, or the chosen font is
    // lost.
    auto *field = new QLineEdit(font.toString());
    field->setFont(font);
    // Disabling the field blocks typing, so a malformed font text cannot be entered by hand; the
    // picker beside it still changes it through setText().
    field->setEnabled(false);
    return field;
}

} // namespace

// Fills the page from Options in the order it is to appear, since each call appends to the page's
// layout. Edits stay in the controls; nothing here writes back to Options. The pickers reach the
// fields through the members assigned here.
void COptionsDialog::buildPathsPage()
{
    QVBoxLayout *page = layoutOf(pagePaths);
    // The call assigns both the field and pushButton_pathInp. The connect() below depends on that,
    // because before the call the button member does not point to a usable sender.
    lineEdit_pathInp = pathGroup(page, QStringLiteral("Входящие"), Options.pathInp, pushButton_pathInp);
    connect(pushButton_pathInp, &QPushButton::pressed, this, &COptionsDialog::slotSelectPathInp);
    lineEdit_pathOut = pathGroup(page, QStringLiteral("Исходящие"), Options.pathOut, pushButton_pathOut);
    connect(pushButton_pathOut, &QPushButton::pressed, this, &COptionsDialog::slotSelectPathOut);
    lineEdit_pathPrt = pathGroup(page, QStringLiteral("Протокол"), Options.pathPrt, pushButton_pathPrt);
    connect(pushButton_pathPrt, &QPushButton::pressed, this, &COptionsDialog::slotSelectPathPrt);

    QHBoxLayout *r1 = row(page);
    r1->addWidget(new QLabel(QStringLiteral("Сканировать исходящий каталог каждые ")));
    // The stored value comes first, then the limits: 10 to 300 seconds, the unit named by the
    // label after the field.
    spinBox_scanDirsTimeout = new QSpinBox_Limits(Options.scanDirsTimeout, 10, 300);
    r1->addWidget(spinBox_scanDirsTimeout);
    r1->addWidget(new QLabel(QStringLiteral("сек")));
    r1->addStretch();

    checkBox_protocolFileNoClose = checkBox(QStringLiteral("Кешировать протокол"), Options.protocolFileNoClose);
    page->addWidget(checkBox_protocolFileNoClose);
    checkBox_appendFileIfExist =
        checkBox(QStringLiteral("Дописывать в конец файла, если файл существует"), Options.appendFileIfExist);
    page->addWidget(checkBox_appendFileIfExist);
    checkBox_removeRegisterInInputFiles =
        checkBox(QStringLiteral("Удалять регистры из файлов входящих телеграм (и преобразовывать 4)"),
                 Options.removeRegisterInInputFiles);
    page->addWidget(checkBox_removeRegisterInInputFiles);

    QHBoxLayout *r2 = row(page);
    r2->addWidget(new QLabel(QStringLiteral("Хранить файлы ")));
    // Limits are in days here: 15 is the shortest storage time that can be entered and 600 the
    // longest.
    spinBox_keepFilesDays = new QSpinBox_Limits(Options.keepFilesDays, 15, 600);
    r2->addWidget(spinBox_keepFilesDays);
    r2->addWidget(new QLabel(QStringLiteral("дней")));
    r2->addStretch();

    QHBoxLayout *r3 = row(page);
    r3->addWidget(new QLabel(QStringLiteral("Выделять новые файлы в разделе: ")));
    checkBox_markNewFilesInInp = checkBox(QStringLiteral("Входящие "), Options.markNewFilesInInp);
    r3->addWidget(checkBox_markNewFilesInInp);
    checkBox_markNewFilesInOut = checkBox(QStringLiteral("Исходящие "), Options.markNewFilesInOut);
    r3->addWidget(checkBox_markNewFilesInOut);
    r3->addStretch();

    QHBoxLayout *r4 = row(page);
    checkBox_markPrintedFiles =
        checkBox(QStringLiteral("Добавлять к имени распечатанных файлов 'P'"), Options.markPrintedFiles);
    r4->addWidget(checkBox_markPrintedFiles);
    r4->addStretch();

    // The stretch stands before the last two groups, not after them. Spare height therefore
    // gathers here and pushes the two save directories to the bottom edge, apart from the settings
    // above.
    page->addStretch();
    // This directory and the next differ from the first three: their slots ask for the path as
    // chosen, not made relative, and use an empty fallback. An empty field is thus a normal state
    // here, while the first three fall back to "inp", "out" and "prt".
    lineEdit_pathForSaveInInput =
        pathGroup(page, QStringLiteral("Каталог для диалога сохранения на вкладке Входящие"),
                  Options.pathForSaveInInput, pushButton_pathForSaveInInput);
    connect(pushButton_pathForSaveInInput, &QPushButton::pressed, this,
            &COptionsDialog::slotSelectPathForSaveInInput);
    // The members end in Editop but the slot ends in Editor; both belong to the same setting, so
    // search for both spellings when changing it.
    lineEdit_pathForSaveLoadInEditop =
        pathGroup(page, QStringLiteral("Каталог для диалога сохранения на вкладке Редактор"),
                  Options.pathForSaveLoadInEditop, pushButton_pathForSaveLoadInEditop);
    connect(pushButton_pathForSaveLoadInEditop, &QPushButton::pressed, this,
            &COptionsDialog::slotSelectPathForSaveLoadInEditor);
}

// Two checkable groups serve as a pair of radio buttons. PrinterType 0 ticks the operating system
// printer and 1 the raw device; with another number neither starts ticked. After that the two
// slots keep the pair exclusive, and Qt greys out the contents of the unticked group.
void COptionsDialog::buildPrintPage()
{
    QVBoxLayout *page = layoutOf(pagePrint);

    groupBox_PrinterOS = new QGroupBox1(QStringLiteral("Принтер установленный в операционной системе"));
    groupBox_PrinterOS->setCheckable(true);
    groupBox_PrinterOS->setChecked(Options.PrinterType == 0);
    // QGroupBox::clicked comes from the operator's action and not from setChecked(). The slot can
    // therefore set both groups without calling itself or its counterpart; toggled would fire on
    // those changes too.
    connect(groupBox_PrinterOS, &QGroupBox::clicked, this, &COptionsDialog::slotSelectPrinterTypeOS);
    {
        auto *l = new QHBoxLayout1;
        comboBox_PrinterName = new QComboBox;
        // An editable combo can show a name that is not in its list. Without this,
        // setCurrentText() would ignore a stored printer that is not installed at the moment, and
        // the selection would stay on another one.
        comboBox_PrinterName->setEditable(true);
        comboBox_PrinterName->addItems(QPrinterInfo::availablePrinterNames());
        // Has to follow addItems(): the first entry added to an empty combo becomes current and
        // would replace the stored name in the edit line.
        comboBox_PrinterName->setCurrentText(Options.PrinterName);
        l->addWidget(comboBox_PrinterName);
        l->addSpacing(20);
        pushButton_PrinterFont = new QPushButton(QStringLiteral("Шрифт:"));
        connect(pushButton_PrinterFont, &QPushButton::clicked, this, &COptionsDialog::slotSelectPrinterFont);
        l->addWidget(pushButton_PrinterFont);
        lineEdit_PrinterFont = fontField(Options.PrinterFont);
        l->addWidget(lineEdit_PrinterFont);
        groupBox_PrinterOS->setLayout(l);
    }
    page->addWidget(groupBox_PrinterOS);

    groupBox_PrinterRaw = new QGroupBox1(QStringLiteral("Прямая печать"));
    groupBox_PrinterRaw->setCheckable(true);
    // Tests for 1 on its own, not for "anything but 0", so the two groups cannot both start
    // ticked.
    groupBox_PrinterRaw->setChecked(Options.PrinterType == 1);
    connect(groupBox_PrinterRaw, &QGroupBox::clicked, this, &COptionsDialog::slotSelectPrinterTypeRAW);
    {
        auto *l = new QVBoxLayout1;
        QHBoxLayout *r1 = row(l);
        r1->addWidget(new QLabel(QStringLiteral("Путь к устройству")));
        lineEdit_PrinterRaw = new QLineEdit(Options.PrinterRaw);
        r1->addWidget(lineEdit_PrinterRaw);
        r1->addStretch();
        QHBoxLayout *r2 = row(l);
        r2->addWidget(new QLabel(QStringLiteral("Кодировка")));
        // The setting is a position in this list: 0 is CP866, 1 is CP1251, 2 is UTF8. Add new
        // encodings at the end; reordering would give saved settings another meaning.
        comboBox_PrinterCodePage =
            indexCombo({QStringLiteral("CP866"), QStringLiteral("CP1251"), QStringLiteral("UTF8")},
                       Options.PrinterCodePage);
        r2->addWidget(comboBox_PrinterCodePage);
        r2->addStretch();
        QHBoxLayout *r3 = row(l);
        r3->addWidget(new QLabel(QStringLiteral("Добавлять пустые строки после печати")));
        // Zero is allowed and means that no empty lines are added; 20 is the upper limit.
        spinBox_PrinterRawLFCount = new QSpinBox_Limits(Options.PrinterRawLFCount, 0, 20);
        r3->addWidget(spinBox_PrinterRawLFCount);
        r3->addStretch();
        groupBox_PrinterRaw->setLayout(l);
    }
    page->addWidget(groupBox_PrinterRaw);
    page->addStretch();
}

void COptionsDialog::buildStartPage()
{
    QVBoxLayout *page = layoutOf(pageStart);
    // The setting is stored as manual mode but shown as automatic mode, hence the negation:
    // startInManualMode false gives a ticked box. Whatever reads the box has to negate it again;
    // the preset loader does the matching step with Apply::NotChecked.
    checkBox_startInAutoMode =
        checkBox(QStringLiteral("Запускать в автоматическом режиме"), !Options.startInManualMode);
    page->addWidget(checkBox_startInAutoMode);
    checkBox_checkStopFile = checkBox(
        QStringLiteral("Останавливать предыдущий экземпляр при повторном запуске"), Options.checkStopFile);
    page->addWidget(checkBox_checkStopFile);
    page->addStretch();
}

// The order matters at the end of this page. initLogColor() reads the protocol font field, the
// four sample labels and the colour copies, so it may run only when all of them have been set.
void COptionsDialog::buildWindowPage()
{
    QVBoxLayout *page = layoutOf(pageWindow);

    QHBoxLayout *r1 = row(page);
    r1->addWidget(new QLabel(QStringLiteral("Заголовок:")));
    lineEdit_mainTitle = new QLineEdit(Options.mainTitle);
    r1->addWidget(lineEdit_mainTitle);

    checkBox_saveWindowPos = checkBox(QStringLiteral("Восстанавливать расположение окон"), Options.saveWindowPos);
    page->addWidget(checkBox_saveWindowPos);

    QHBoxLayout *r2 = row(page);
    r2->addWidget(new QLabel(QStringLiteral("Корректировка размера шрифта оформления:")));
    // The value is a correction, not a size, so it may be negative: -2 to 10, with 0 for no
    // change.
    spinBox_fontSizeCorrect = new QSpinBox_Limits(Options.fontSizeCorrect, -2, 10);
    r2->addWidget(spinBox_fontSizeCorrect);
    r2->addStretch();

    QHBoxLayout *r3 = row(page);
    pushButton_tlgFont = new QPushButton(QStringLiteral("Шрифт редактирования текста:"));
    connect(pushButton_tlgFont, &QPushButton::clicked, this, &COptionsDialog::slotSelectTlgFont);
    r3->addWidget(pushButton_tlgFont);
    // selectFont() starts from this field's text when the picker opens, so the field carries the
    // current choice between two openings of the picker.
    lineEdit_tlgFont = fontField(Options.tlgFont);
    r3->addWidget(lineEdit_tlgFont);

    QHBoxLayout *r4 = row(page);
    pushButton_protocolFont = new QPushButton(QStringLiteral("Шрифт отображения протокола:"));
    connect(pushButton_protocolFont, &QPushButton::clicked, this, &COptionsDialog::slotSelectProtocolFont);
    r4->addWidget(pushButton_protocolFont);
    // This font is also used for the colour samples below. initLogColor() takes it from this field
    // and not from Options, so a newly picked font shows in the samples at once.
    lineEdit_protocolFont = fontField(Options.protocolFont);
    r4->addWidget(lineEdit_protocolFont);

    auto *colours = new QGroupBox1(QStringLiteral("Цвета протокола"));
    {
        auto *g = new QVBoxLayout;
        // Builds one sample with its button. The label and button go out through references to the
        // members, while the returned layout has no parent until the caller passes it to
        // addLayout().
        auto sample = [](const QString &caption, QLabel *&label, QPushButton *&button) {
            auto *pair = new QHBoxLayout1;
            label = new QLabel(caption);
            label->setAlignment(Qt::AlignCenter);
            // The minimum size keeps an area large enough to judge the background colour, even
            // under a short caption.
            label->setMinimumSize(100, 32);
            pair->addWidget(label);
            button = new QPushButton(QStringLiteral("Изменить"));
            pair->addWidget(button);
            return pair;
        };
        auto *line1 = new QHBoxLayout;
        line1->addLayout(sample(QStringLiteral("Прием"), label_LogRX, pushButton_LogRX));
        line1->addLayout(sample(QStringLiteral("Передача"), label_LogTX, pushButton_LogTX));
        line1->addLayout(sample(QStringLiteral("Инфо"), label_LogInfo, pushButton_LogInfo));
        line1->addStretch();
        g->addLayout(line1);
        auto *line2 = new QHBoxLayout;
        // Despite the Foreground in the names, this is the background of the protocol, as the
        // caption says: initLogColor() puts the colour into QPalette::Window for all four labels.
        line2->addLayout(sample(QStringLiteral("Фон"), label_LogForeground, pushButton_LogForeground));
        line2->addStretch();
        g->addLayout(line2);
        auto *line3 = new QHBoxLayout;
        pushButton_LogRestore = new QPushButton(QStringLiteral("Сбросить цвета по умолчанию"));
        line3->addWidget(pushButton_LogRestore);
        line3->addStretch();
        g->addLayout(line3);
        colours->setLayout(g);
        // The connections are made after the whole group is built, because the button members get
        // their values only inside sample() and in the third line.
        connect(pushButton_LogRX, &QPushButton::pressed, this, &COptionsDialog::slotSelectColorButton_LogRX);
        connect(pushButton_LogTX, &QPushButton::pressed, this, &COptionsDialog::slotSelectColorButton_LogTX);
        connect(pushButton_LogInfo, &QPushButton::pressed, this, &COptionsDialog::slotSelectColorButton_LogInfo);
        connect(pushButton_LogForeground, &QPushButton::clicked, this,
                &COptionsDialog::slotSelectColorButton_LogForeground);
        connect(pushButton_LogRestore, &QPushButton::pressed, this,
                &COptionsDialog::slotSelectColorButton_LogRestore);
    }
    page->addWidget(colours);
    // Working copies for the samples. The colour pickers and the reset button change these
    // strings, not Options, so a colour tried out in the dialog does not reach the settings by
    // itself.
    logColorForeground = Options.LogColor_Foreground;
    logColorRX = Options.LogColor_RX;
    logColorTX = Options.LogColor_TX;
    logColorInfo = Options.LogColor_Info;
    // The first painting of the samples. It has to come after the four copies above, otherwise the
    // labels would be coloured from strings that are not filled yet.
    initLogColor();
    page->addStretch();
}

// Builds a sound group into its member, which the file field's slot reads at once.
void COptionsDialog::makeSoundGroup(SoundGroup &g, QVBoxLayout *page, const QString &caption, int type,
                                    const QString &file, void (COptionsDialog::*textChanged)(const QString &),
                                    void (COptionsDialog::*browse)(), void (COptionsDialog::*playSlot)())
{
    // Every widget pointer goes straight into g, which has to be the dialog's own member and not a
    // copy: the slots passed in take no group argument and look that member up by name.
    // soundFileChanged() tests g.group and then uses g.file and g.play, so all three must be set
    // before the file name is.
    g.group = new QGroupBox1(caption);
    auto *l = new QHBoxLayout1;
    // The captions are split at commas, so a caption may not contain one. The position is the
    // stored type: 0 is no sound, 1 plays the file once, 2 repeats it.
    g.type = indexCombo(QStringLiteral("Без звука,Проиграть файл,Проигрывать файл по циклу").split(QLatin1Char(',')),
                        type);
    l->addWidget(g.type);
    g.file = new QLineEdit;
    l->addWidget(g.file);
    g.browse = new QPushButton(QStringLiteral("Обзор"));
    l->addWidget(g.browse);
    g.play = new QPushButton(QStringLiteral("⏵"));
    // narrow, yet wide enough for its sign in a large font
    keepWidth(g.play, [](QWidget *w) { return qMax(32, w->fontMetrics().horizontalAdvance(QStringLiteral("⏵")) + 8); },
              WidthKind::Maximum);
    // Starts disabled for the case of an empty stored name. Setting an empty text on an empty
    // field emits no textChanged, so no check would run to disable the button later.
    g.play->setEnabled(false);
    l->addWidget(g.play);
    g.group->setLayout(l);
    page->addWidget(g.group);
    // Connected before the text is set, so the stored name goes through the same check as a typed
    // one: an existing file enables the play button, a missing one turns the text red. With the
    // two lines swapped, the button would stay disabled until the name is edited.
    connect(g.file, &QLineEdit::textChanged, this, textChanged);
    g.file->setText(file);
    // the stored file name shows whole
    keepWidth(g.file, [file](QWidget *w) { return fieldWidthFor(static_cast<QLineEdit *>(w), file); },
              WidthKind::Minimum);
    // The browse slot only sets the text of g.file; the textChanged connection above then updates
    // the colour and the play button.
    connect(g.browse, &QPushButton::pressed, this, browse);
    connect(g.play, &QPushButton::pressed, this, playSlot);
}

// Each call has to pair a group with the three slots written for that same group. A slot from
// another group would compile, but would check, fill or play the wrong field.
void COptionsDialog::buildSoundPage()
{
    QVBoxLayout *page = layoutOf(pageSound);
    makeSoundGroup(soundRTlg, page, QStringLiteral("Ракета"), Options.soundRTlgType, Options.soundRTlgFile,
                               &COptionsDialog::slotFileNameRTlgTextChanged, &COptionsDialog::slotSelectSoundRTlgFile,
                               &COptionsDialog::slotPlaySoundRTlgFile);
    makeSoundGroup(soundCTlg, page, QStringLiteral("Категорийные"), Options.soundCTlgType, Options.soundCTlgFile,
                               &COptionsDialog::slotFileNameCTlgTextChanged, &COptionsDialog::slotSelectSoundCTlgFile,
                               &COptionsDialog::slotPlaySoundCTlgFile);
    makeSoundGroup(soundOTlg, page, QStringLiteral("Остальные телеграммы"), Options.soundOTlgType,
                               Options.soundOTlgFile, &COptionsDialog::slotFileNameOTlgTextChanged,
                               &COptionsDialog::slotSelectSoundOTlgFile, &COptionsDialog::slotPlaySoundOTlgFile);
    makeSoundGroup(soundDisconnect, page, QStringLiteral("Потеря соединения"), Options.soundDisconnectType,
                                     Options.soundDisconnectFile, &COptionsDialog::slotFileNameDisconnectTextChanged,
                                     &COptionsDialog::slotSelectSoundDisconnectFile,
                                     &COptionsDialog::slotPlaySoundDisconnectFile);
    // In other modes the last two groups are not built. Their slots and clearPlayButtons() test
    // the group's pointers for null before use, so new code that touches these groups needs the
    // same test.
    if (Options.processMode == ProcessModeSKK) {
        label_SKKSounds = new QLabel(QStringLiteral("СКК"));
        page->addWidget(label_SKKSounds);
        makeSoundGroup(soundSKKInConnect, page, QStringLiteral("Входящее соединение"), Options.soundSKKInConnectType, Options.soundSKKInConnectFile,
            &COptionsDialog::slotFileNameSKKInConnectTextChanged, &COptionsDialog::slotSelectSoundSKKInConnectFile,
            &COptionsDialog::slotPlaySoundSKKInConnectFile);
        makeSoundGroup(soundSKKInConnectMessageSave, page, QStringLiteral("Сохранение входящего соединения"), Options.soundSKKInConnectMessageSaveType,
            Options.soundSKKInConnectMessageSaveFile, &COptionsDialog::slotFileNameSKKInConnectMessageSaveTextChanged,
            &COptionsDialog::slotSelectSoundSKKInConnectMessageSaveFile,
            &COptionsDialog::slotPlaySoundSKKInConnectMessageSaveFile);
    }
    page->addStretch();
}

void COptionsDialog::buildEditorPage()
{
    QVBoxLayout *page = layoutOf(pageEditor);

    QHBoxLayout *r1 = row(page);
    r1->addWidget(new QLabel(QStringLiteral("Список категорий для телеграмм:")));
    lineEdit_CategoryList = new QLineEdit(Options.CategoryList);
    r1->addWidget(lineEdit_CategoryList);

    auto *forms = new QGroupBox1(QStringLiteral("Доступные варианты оформлений"));
    {
        auto *l = new QVBoxLayout1;
        // The index ties a box to its entry: checkBox_editorModes[i] stands for
        // Options.editorModes[i]. Both arrays need editorModesCount elements in the same order.
        for (int i = 0; i < editorModesCount; ++i) {
            checkBox_editorModes[i] = checkBox(Options.editorModes[i].name, Options.editorModes[i].enabled);
            l->addWidget(checkBox_editorModes[i]);
        }
        forms->setLayout(l);
    }
    page->addWidget(forms);

    // A checkable group disables its children while it is unticked, so the width and the word wrap
    // can be edited only while the limit is on. No slot is needed for that.
    groupBox_editorEnableStringWidth = new QGroupBox(QStringLiteral("Ограничивать ширину текста"));
    groupBox_editorEnableStringWidth->setCheckable(true);
    groupBox_editorEnableStringWidth->setChecked(Options.editorEnableStringWidth);
    {
        auto *l = new QHBoxLayout1;
        l->addWidget(new QLabel(QStringLiteral("Ширина:")));
        // The width is counted in characters and may be 40 to 80.
        spinBox_editorStringWidth = new QSpinBox_Limits(Options.editorStringWidth, 40, 80);
        l->addWidget(spinBox_editorStringWidth);
        checkBox_editorWordWrap = checkBox(QStringLiteral("Переносить по словам"), Options.editorWordWrap);
        l->addWidget(checkBox_editorWordWrap);
        l->addStretch();
        groupBox_editorEnableStringWidth->setLayout(l);
    }
    page->addWidget(groupBox_editorEnableStringWidth);

    checkBox_editorAllowManualChangeWordsCountAndTime =
        checkBox(QStringLiteral("Разрешить ручную корректировку времени и количества слов"),
                 Options.editorAllowManualChangeWordsCountAndTime);
    page->addWidget(checkBox_editorAllowManualChangeWordsCountAndTime);
    // The 300 words and 5000 characters are only caption text. If the limits themselves change,
    // this string has to be changed with them.
    checkBox_editorDisableSizeLimit = checkBox(
        QStringLiteral(
            "Разрешить превышение ограничений на размер телеграммы (не более 300 слов и не более 5000 симв)"),
        Options.editorDisableSizeLimit);
    page->addWidget(checkBox_editorDisableSizeLimit);
    checkBox_editorEmptyToOnClear =
        checkBox(QStringLiteral("Очищать 'Адрес' при нажатии кнопки 'Очистить'"), Options.editorEmptyToOnClear);
    page->addWidget(checkBox_editorEmptyToOnClear);
    checkBox_editorEmptyPScriptOnClear = checkBox(QStringLiteral("Очищать 'Подпись' при нажатии кнопки 'Очистить'"),
                                                  Options.editorEmptyPScriptOnClear);
    page->addWidget(checkBox_editorEmptyPScriptOnClear);
    checkBox_editorUseShablonFiles =
        checkBox(QStringLiteral("Использовать хранилище шаблонов"), Options.editorUseShablonFiles);
    page->addWidget(checkBox_editorUseShablonFiles);
    checkBox_useOperators = checkBox(QStringLiteral("Использовать список операторов"), Options.useOperators);
    page->addWidget(checkBox_useOperators);
    page->addStretch();
}

void COptionsDialog::buildOtherPage()
{
    QVBoxLayout *page = layoutOf(pageOther);

    QHBoxLayout *r1 = row(page);
    r1->addWidget(new QLabel(QStringLiteral("Смещение в часах от Москвы")));
    // An offset from Moscow time, not from UTC. With Moscow at UTC+3, -1 is UTC+2 and 9 is UTC+12,
    // which covers the time zones of Russia.
    spinBox_TZ = new QSpinBox_Limits(Options.TZ, -1, 9);
    r1->addWidget(spinBox_TZ);
    r1->addStretch();

    QHBoxLayout *r2 = row(page);
    r2->addWidget(new QLabel(QStringLiteral("Национальный язык")));
    // Again a stored position: 0 is no national language, 1 Tatar, 2 Georgian. New languages
    // belong at the end.
    comboBox_nationalLanguageUse =
        indexCombo({QStringLiteral("---"), QStringLiteral("Татарский"), QStringLiteral("Грузинский")},
                   Options.nationalLanguageUse);
    r2->addWidget(comboBox_nationalLanguageUse);
    r2->addStretch();

    QHBoxLayout *r3 = row(page);
    checkBox_limitProtocolStringWidth =
        checkBox(QStringLiteral("Ограничивать ширину протокола:"), Options.limitProtocolStringWidth);
    r3->addWidget(checkBox_limitProtocolStringWidth);
    // The same 40 to 80 characters as for the editor's text width, but kept as a setting of its
    // own.
    spinBox_protocolStringWidth = new QSpinBox_Limits(Options.protocolStringWidth, 40, 80);
    r3->addWidget(spinBox_protocolStringWidth);
    r3->addStretch();

    // A set code is never shown: its field holds a placeholder until the operator edits it.
    auto codeField = [](const QString &stored) {
        // An empty stored code leaves the field empty, so the operator can tell that no code is
        // set. Only the emptiness of the stored code is used here. Text equal to the placeholder
        // thus means "unchanged" and must not be taken for a new code.
        auto *field = new QLineEdit_Limits(stored.isEmpty() ? QString() : codePlaceholder, 8);
        // Masks typed characters as well, so a new code cannot be read from the screen while it is
        // entered.
        field->setEchoMode(QLineEdit::Password);
        return field;
    };
    QHBoxLayout *r4 = row(page);
    r4->addWidget(new QLabel(QStringLiteral("Код доступа к настройкам:")));
    lineEdit_accessCodeUser = codeField(Options.accessCodeUser);
    r4->addWidget(lineEdit_accessCodeUser);
    r4->addWidget(new QLabel(QStringLiteral(" Полный доступ:")));
    lineEdit_accessCodeAdmin = codeField(Options.accessCodeAdmin);
    r4->addWidget(lineEdit_accessCodeAdmin);
    r4->addStretch();

    checkBox_enableAttachFiles =
        checkBox(QStringLiteral("Функция включения файлов в текст"), Options.enableAttachFiles);
    page->addWidget(checkBox_enableAttachFiles);
    checkBox_enableProtectedSend =
        checkBox(QStringLiteral("Функция гарантированной передачи"), Options.enableProtectedSend);
    page->addWidget(checkBox_enableProtectedSend);
    checkBox_noLockButtonInProtocol =
        checkBox(QStringLiteral("Не блокировать кнопки на вкладке \"Протокол\""), Options.noLockButtonInProtocol);
    page->addWidget(checkBox_noLockButtonInProtocol);
    checkBox_writeDebugToProtocol =
        checkBox(QStringLiteral("Записывать отладочную информацию в протокол"), Options.writeDebugToProtocol);
    page->addWidget(checkBox_writeDebugToProtocol);

    QHBoxLayout *r5 = row(page);
    pushButton_loadPresets = new QPushButton(QStringLiteral("Загрузить настройки"));
    // Read once, while the page is built, so fullAccess has to be decided before that.
    // slotLoadPresets() tests it again and does not rely on the button's state alone.
    pushButton_loadPresets->setEnabled(fullAccess);
    connect(pushButton_loadPresets, &QPushButton::pressed, this, &COptionsDialog::slotLoadPresets);
    r5->addWidget(pushButton_loadPresets);
    r5->addStretch();
    page->addStretch();
}
