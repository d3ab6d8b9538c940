#pragma once

#include "mainwindow/CProtocolDisplayList.h"

#include <QDate>
#include <QPen>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class CProtocol;
class QCheckBox;
class QContextMenuEvent;
class QDateEdit;
class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QPushButton;
class QResizeEvent;
class QScrollBar;
class QWheelEvent;

// The protocol tab's view: today's traffic and service lines as the protocol store holds
// them, or a past day's protocol file, painted as coloured lines beside a scroll bar, with the
// text on its way to the line and the input cursor after today's last line. Full, filtered
// (information dropped, cut at line feeds and the width) and split (received above,
// transmitted below) forms. The operator scrolls across days, selects lines with the mouse,
// searches and copies; keys and the context menu go to the main window through signals.
class CProtocolWidget : public QWidget
{
    Q_OBJECT

public:
    // The view always reads the global Log; protocol is not used.
    CProtocolWidget(QWidget *parent, CProtocol *protocol);

    // Display lines now shown: the store's lines (today, full form), dayLines (past day, full
    // form) or display.filteredLines (filtered or split form).
    const QStringList *showList;
    QStringList dayLines;           // the past day chosen in the date field
    CProtocolDisplayList display;   // filtered lines; in the split form also the received ones
    int changesPending = 0;         // changes not yet taken into the display list
    QDate shownDate;                // the date whose lines are shown

    bool showRegisters = true;      // draw the register characters
    bool showInfo = true;           // show information sections
    bool showCmd = false;           // show adapter commands
    bool split = false;             // split form
    bool language = false;          // unmask national-language letters
    bool cursorEnable = false;      // the input cursor is drawn
    bool inputStopped = false;      // the input cursor is drawn red

    int lineSpacing = 0;
    int charWidth = 0;
    int visibleRows = 0;            // rows of text painted; the page step
    int cursorY = -1;               // baseline of the bottom row while it holds today's last line

    int selStart = -1;              // selected display lines selStart..selEnd
    int selEnd = -1;
    int pressY = 0;                 // y of the last left-button press

    QPen penTX, penRX, penInfo, penError, penQueued, penSending;

    QScrollBar *scrollBar = nullptr;
    QDateEdit *dateEdit = nullptr;
    QPushButton *moreButton = nullptr;
    QWidget *optionsPanel = nullptr;
    QLineEdit *searchEdit = nullptr;
    QCheckBox *registersBox = nullptr;   // "Регистры"
    QCheckBox *infoBox = nullptr;        // "Информация"
    QCheckBox *cmdBox = nullptr;         // "Команды", only in the SKK procedure
    QCheckBox *splitBox = nullptr;       // "Разделить"
    QCheckBox *languageBox = nullptr;    // "Язык", only for Tatar

    // Rebuilds the display list when changes are pending; false when nothing was pending.
    bool checkShowList();
    // checkShowList() and, when it rebuilt (or force), the scroll range follows the list.
    bool checkShowListAndCorrectScroll(bool force = false);

    void setCurrentDate();
    void reset();
    bool isLastString() const;

    void initPallette();
    void initFont();
    void setCursorEnable(bool enable);
    void setInputStopped(bool stopped);
    void toFirstLine();
    void toLastLine();
    void move(int n);
    void movePage(int n);
    QString getSelect(int mode);
    void copyToClipboard(int mode);

    // The bottom band repainted by the cursor setters and the current-line refresh.
    QRect bottomBand() const;
    // Display line under a y coordinate, -1 for none.
    int lineUnder(int y) const;

signals:
    // Every key, before the widget's own handling.
    void KeyPressed(QKeyEvent *event);
    // Takes the place of the context-menu handler: the view shows no menu itself.
    void contextMenuEvent(QContextMenuEvent *event);

public slots:
    void slotProtocolSearchChanged(const QString &text);
    void slotProtocolSearchReturnPressed();
    void slotProtocolMoreParametersPressed();
    void slotProtocolChanged();
    void slotProtocolDataChanged();
    void slotProtocolOptionsChanged();
    void slotProtocolDateChanged();
    void slotProtocolNewLine();
    void slotFlush();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool showsToday() const;
    bool atScrollEnd() const;
    int rows() const; // visibleRows, at least 1, for scroll, page and mouse sums
    void correctScroll(bool wasAtEnd);
    void selectFound(int index);
    void refreshGeometry();
    void followRows(); // rows, page step and scroll range after a change of height or font
    QString shownText(const QString &line) const;
    int drawLine(QPainter &painter, const QString &line, int x, int y) const;
    int drawWaiting(QPainter &painter, QString text, const QPen &pen, int x, int y) const;

    quint64 dayGeneration = 0; // bumped at each reading of dayLines
    QColor background;
};
