// Sizes given in text follow the font: a width in digits, a width for a sample, a combo box's
// width in digits, a kept minimum height and the body's limit line are set anew when the widget's
// font changes (a font correction through the application font, or a font of its own); a kept
// width and a kept height live side by side, and a second keeper of one dimension replaces the
// first.
#include "tests/support/AppFontCorrection.h"
#include "widgets/CTlgTextEdit.h"
#include "widgets/textSize.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

class TestTextSize : public QObject
{
    Q_OBJECT

private slots:
    void followsTheFont_data()
    {
        QTest::addColumn<bool>("ownFont"); // else the application font grows
        QTest::newRow("font correction") << false;
        QTest::newRow("font of its own") << true;
    }
    void followsTheFont()
    {
        QFETCH(bool, ownFont);
        QWidget window;
        auto *chars = new QLabel(QStringLiteral("0"), &window);
        auto *sample = new QLineEdit(&window);
        auto *combo = new QComboBox(&window);
        combo->setEditable(true);
        auto *tall = new QLabel(&window);
        auto *body = new CTlgTextEdit(&window);
        setFixedWidthInChars(chars, 8);
        setFixedWidthForText(sample, QStringLiteral("DD/MM HHMM"));
        setComboWidthInDigits(combo, 10);
        keepHeight(tall, [](QWidget *w) { return 3 * w->fontMetrics().height(); }, HeightKind::Minimum);
        body->setMaxLineLength(69);

        const auto check = [&] {
            QCOMPARE(chars->width(), chars->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
            QCOMPARE(chars->maximumWidth(), chars->minimumWidth());
            QCOMPARE(sample->width(), sample->fontMetrics().horizontalAdvance(QStringLiteral("DD/MM HHMM")));
            QCOMPARE(combo->width(), comboWidthFor(combo, QStringLiteral("0000000000")));
            QCOMPARE(tall->minimumHeight(), 3 * tall->fontMetrics().height());
            QCOMPARE(body->limitX, txtGUIWidth(body, 70));
        };
        check();
        const int before = chars->width();
        const int beforeHeight = tall->minimumHeight();
        const int beforeLimit = body->limitX;
        {
            std::unique_ptr<AppFont> larger;
            if (ownFont) {
                for (QWidget *w : std::initializer_list<QWidget *>{chars, sample, combo, tall, body}) {
                    QFont f = w->font();
                    f.setPointSize(f.pointSize() + 10);
                    w->setFont(f);
                }
            } else {
                larger = std::make_unique<AppFontCorrection>(10);
            }
            check();
            QVERIFY(chars->width() > before);
            QVERIFY(tall->minimumHeight() > beforeHeight);
            QVERIFY(body->limitX > beforeLimit);
        }
        if (!ownFont) { // the correction back to 0: the sizes of the start
            QCOMPARE(chars->width(), before);
            QCOMPARE(tall->minimumHeight(), beforeHeight);
            QCOMPARE(body->limitX, beforeLimit);
        }
    }

    void widthAndHeightSideBySide()
    {
        QLabel label(QStringLiteral("00:00:00"));
        setFixedWidthInChars(&label, 10);
        keepHeight(&label, [](QWidget *w) { return w->fontMetrics().height(); });
        // a second keeper of the width replaces the first; the height stays kept
        keepWidth(&label, [](QWidget *w) { return txtGUIWidth(w, 40); }, WidthKind::Maximum);
        const int minimum = label.minimumWidth();
        AppFontCorrection larger(10);
        QCOMPARE(label.maximumWidth(), txtGUIWidth(&label, 40));
        QCOMPARE(label.minimumWidth(), minimum); // the fixed width was not set again
        QCOMPARE(label.height(), label.fontMetrics().height());
        QCOMPARE(label.minimumHeight(), label.maximumHeight());
    }
};

QTEST_MAIN(TestTextSize)
#include "tst_textsize.moc"
