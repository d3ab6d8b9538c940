// The wrapping button row: on one line it places its buttons as a row with stretches would;
// narrower than its buttons it continues on further lines, and its height for a width grows
// with them; hidden buttons take no room.
#include "widgets/QFlowLayout1.h"

#include <QPushButton>
#include <QWidget>
#include <QtTest>

class TestFlowLayout : public QObject
{
    Q_OBJECT

    // A row of three buttons and a stretch before the last, like the input tab's buttons.
    struct Row
    {
        QWidget frame;
        QFlowLayout1 *layout = new QFlowLayout1;
        QPushButton *a = new QPushButton(QStringLiteral("В редактор"));
        QPushButton *b = new QPushButton(QStringLiteral("Вывести на перфоратор"));
        QPushButton *c = new QPushButton(QStringLiteral("Переслать"));
        Row()
        {
            frame.setLayout(layout);
            layout->addWidget(a);
            layout->addWidget(b);
            layout->addStretch();
            layout->addWidget(c);
        }
        int oneLine() const
        {
            return a->sizeHint().width() + b->sizeHint().width() + c->sizeHint().width() + 2 * 2 + 2;
        }
        void place(int width)
        {
            frame.resize(width, layout->heightForWidth(width));
            layout->setGeometry(frame.rect());
        }
    };

private slots:
    void oneLine()
    {
        Row r;
        const int width = r.oneLine() + 100;
        r.place(width);
        QCOMPARE(r.a->pos(), QPoint(1, 1));
        QCOMPARE(r.b->x(), r.a->geometry().right() + 1 + 2);
        QCOMPARE(r.a->y(), r.b->y());
        // the stretch takes the room left: the last button at the right edge
        QCOMPARE(r.c->geometry().right(), width - 1 - 1);
        QCOMPARE(r.c->y(), r.a->y());
        QCOMPARE(r.layout->sizeHint().width(), r.oneLine());
        QCOMPARE(r.layout->heightForWidth(width), r.a->sizeHint().height() + 2);
    }

    void wraps_data()
    {
        QTest::addColumn<int>("less"); // pixels short of one line
        QTest::addColumn<int>("lines");
        QTest::newRow("fits exactly") << 0 << 1;
        QTest::newRow("a pixel short") << 1 << 2;
        QTest::newRow("room for one button a line") << 10000 << 3;
    }
    void wraps()
    {
        QFETCH(int, less);
        QFETCH(int, lines);
        Row r;
        const int width = qMax(r.layout->minimumSize().width(), r.oneLine() - less);
        r.place(width);
        const int line = r.a->sizeHint().height();
        QCOMPARE(r.layout->heightForWidth(width), lines * line + (lines - 1) * 2 + 2);
        QSet<int> tops;
        for (QPushButton *p : {r.a, r.b, r.c}) {
            QVERIFY(r.frame.rect().contains(p->geometry()));
            QCOMPARE(p->width(), p->sizeHint().width()); // every caption whole
            tops.insert(p->y());
        }
        QCOMPARE(tops.size(), lines);
        // no two buttons overlap
        QVERIFY(!r.a->geometry().intersects(r.b->geometry()));
        QVERIFY(!r.b->geometry().intersects(r.c->geometry()));
    }

    void minimumIsTheWidestButton()
    {
        Row r;
        QCOMPARE(r.layout->minimumSize().width(), r.b->minimumSizeHint().width() + 2);
    }

    void hiddenButtonTakesNoRoom()
    {
        Row r;
        const int width = r.oneLine() - r.b->sizeHint().width() - 2 + 5;
        r.b->hide();
        r.place(width);
        QCOMPARE(r.layout->heightForWidth(width), r.a->sizeHint().height() + 2);
        QCOMPARE(r.c->y(), r.a->y());
        QCOMPARE(r.c->geometry().right(), width - 1 - 1);
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
