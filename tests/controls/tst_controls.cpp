// Our own controls: the text list, the level bar and the lamp.

#include "controls/Lamp.h"
#include "controls/LevelBar.h"
#include "controls/Messenger.h"
#include "controls/TextListView.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace tavik;

class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listShowsNewestLineAfterAppends();
    void listHoldsBackBurstsButCountsThem();
    void listDrawsEveryLine();
    void listScrollDrawsWhatARepaintDraws_data();
    void listScrollDrawsWhatARepaintDraws();
    void levelBarClampsAndSpeaks();
    void lampDrawsWhatARepaintDraws();
    void lampSpeaksItsColour();
    void messageBoxesAreWindowModal();
};

void TestControls::listShowsNewestLineAfterAppends()
{
    TextListView list;
    list.resize(300, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    for (int batch = 0; batch < 20; ++batch) {
        list.addItems({QStringLiteral("line %1a").arg(batch), QStringLiteral("line %1b").arg(batch)});
        QTest::qWait(5);
    }
    QCOMPARE(list.ListCount(), 40);
    QCOMPARE(list.ListIndex(), 39);
    const QRect last = list.visualRect(list.lines()->index(39));
    // The column is wider than the view (long lines scroll sideways): look at rows only.
    QVERIFY(last.top() >= 0 && last.bottom() <= list.viewport()->height());
    QCOMPARE(list.indexAt(last.center()).row(), 39);
    // The rows above keep their places: the row just above the last is right above it.
    QCOMPARE(list.indexAt(last.center() - QPoint(0, last.height())).row(), 38);

    list.Clear();
    QCOMPARE(list.ListCount(), 0);
    list.addItem(QStringLiteral("again"));
    QCOMPARE(list.indexAt(list.visualRect(list.lines()->index(0)).center()).row(), 0);
}

void TestControls::listHoldsBackBurstsButCountsThem()
{
    TextListView list;
    list.setUpdateInterval(200);
    // After a quiet spell a burst is shown at once.
    list.addItems({QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(list.lines()->count(), 2);
    // Within the interval it waits, but counting and reading see it.
    list.addItem(QStringLiteral("c"));
    QCOMPARE(list.ListCount(), 3);
    QCOMPARE(list.List(2), QStringLiteral("c"));
    QCOMPARE(list.lines()->count(), 2);
    QTRY_COMPARE(list.lines()->count(), 3);
    QCOMPARE(list.ListIndex(), 2);
    list.addItem(QStringLiteral("d"));
    QCOMPARE(list.lines()->count(), 3);
    QVERIFY(list.updatePending());
    list.Clear(); // drops what was held back too, and nothing is shown later
    QVERIFY(!list.updatePending());
    QCOMPARE(list.ListCount(), 0);
}

void TestControls::listDrawsEveryLine()
{
    TextListView list;
    list.resize(300, 80);
    // One line the font has every character of, one it lacks a character for.
    const QString plain = QStringLiteral("   0000000517 01 ..s 1A2C0");
    const QString foreign = QStringLiteral("\uE000\uE001 unknown");
    list.addItems({plain, foreign, QString()});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage shot = list.viewport()->grab().toImage();
    const auto *delegate = qobject_cast<CachedLineDelegate *>(list.itemDelegate());
    QVERIFY(delegate);
    QVERIFY(delegate->laidOutByLookup(plain));
    QVERIFY(!delegate->laidOutByLookup(foreign));
    // Both drawn: text-coloured pixels in each of the two rows.
    const QColor text = list.palette().color(QPalette::Text);
    for (int row : {0, 1}) {
        const QRect rect = list.visualRect(list.lines()->index(row));
        int inked = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x < qMin(rect.right(), shot.width()); ++x)
                inked += qGray(shot.pixel(x, y)) < 128 && text.lightness() < 128;
        QVERIFY2(inked > 20, qPrintable(QStringLiteral("row %1").arg(row)));
    }
}

void TestControls::listScrollDrawsWhatARepaintDraws_data()
{
    QTest::addColumn<int>("updateInterval");
    QTest::addColumn<int>("burst");
    QTest::addColumn<int>("height");
    QTest::newRow("lines one by one") << 0 << 1 << 300;
    QTest::newRow("bursts of seven") << 0 << 7 << 300;
    QTest::newRow("bursts larger than the view") << 0 << 40 << 200;
    QTest::newRow("held back bursts") << 40 << 3 << 301;
}

// What the screen shows after many appends and cheap scrolls must be, pixel
// for pixel, what a full repaint of the same content shows.
void TestControls::listScrollDrawsWhatARepaintDraws()
{
    QFETCH(int, updateInterval);
    QFETCH(int, burst);
    QFETCH(int, height);
    TextListView list;
    list.setUpdateInterval(updateInterval);
    list.resize(420, height);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QScreen *screen = list.screen();
    QVERIFY(screen);
    int n = 0;
    for (int round = 0; round < 60; ++round) {
        QStringList lines;
        for (int i = 0; i < burst; ++i, ++n)
            lines << QStringLiteral("%1 0000000517 01 ..s 1A2C0 12 -%2").arg(n, 5).arg(40 + n % 50);
        list.addItems(lines);
        QTest::qWait(updateInterval > 0 ? 15 : 2);
    }
    list.flush();
    QCoreApplication::processEvents();
    QTest::qWait(20);
    // The scroll bar's range grown line by line is the one a full layout gives:
    // the newest line is the last that fits, at the bottom.
    const int fit = list.viewport()->height() / list.rowHeight(0);
    QCOMPARE(list.verticalScrollBar()->pageStep(), fit);
    QCOMPARE(list.verticalScrollBar()->maximum(), list.ListCount() - fit);
    QCOMPARE(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
    const QImage shown = screen->grabWindow(list.winId()).toImage();
    list.viewport()->repaint();
    list.verticalScrollBar()->repaint();
    const QImage fresh = screen->grabWindow(list.winId()).toImage();
    QCOMPARE(shown.size(), fresh.size());
    if (shown != fresh) {
        int firstRow = -1;
        for (int y = 0; y < shown.height() && firstRow < 0; ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                    firstRow = y;
                    break;
                }
        QFAIL(qPrintable(QStringLiteral("the screen differs from a repaint from pixel row %1").arg(firstRow)));
    }
}

void TestControls::levelBarClampsAndSpeaks()
{
    LevelBar bar;
    bar.setAccessibleName(QStringLiteral("Level 1"));
    bar.setLevel(150);
    QCOMPARE(bar.level(), 150);
    QCOMPARE(bar.value(), 100);
    bar.setLevel(-20);
    QCOMPARE(bar.value(), 0);
    bar.setLevel(35);
    bar.setCaption(QStringLiteral("-65"));
    QCOMPARE(bar.text(), QStringLiteral("-65"));
    bar.resize(65, 17);
    QVERIFY(!bar.grab().isNull());
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&bar);
    QVERIFY(a && a->valueInterface());
    QCOMPARE(a->valueInterface()->currentValue().toInt(), 35);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Level 1"));
}

// A lamp blinks without its frame being painted again: what it shows over the
// frame, after blinks, a move across the frame's edge, a frame that grows and
// one that is disabled, is what the same lamp made afresh in the same place shows.
void TestControls::lampDrawsWhatARepaintDraws()
{
    struct LampInFrame
    {
        QWidget window;
        QGroupBox *frame = new QGroupBox(QStringLiteral("Link"), &window);
        Lamp *lamp = new Lamp(frame);
        LampInFrame()
        {
            window.resize(160, 120);
            frame->setGeometry(4, 4, 120, 100);
            lamp->setGeometry(8, 40, 17, 17);
            window.show();
        }
        QImage shown() const { return window.screen()->grabWindow(window.winId()).toImage(); }
    };
    LampInFrame blinking;
    QVERIFY(QTest::qWaitForWindowExposed(&blinking.window));
    const auto same = [&](const char *when) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
        LampInFrame fresh;
        fresh.frame->setGeometry(blinking.frame->geometry());
        fresh.frame->setEnabled(blinking.frame->isEnabled());
        fresh.lamp->setGeometry(blinking.lamp->geometry());
        fresh.lamp->setFillColor(blinking.lamp->FillColor());
        QVERIFY(QTest::qWaitForWindowExposed(&fresh.window));
        QCoreApplication::processEvents();
        QVERIFY2(blinking.shown() == fresh.shown(), when);
    };
    const quint32 colours[] = {0x00FFFF, 0xFFFFFF, 0x0000FF, 0x00FF00};
    for (int i = 0; i < 12; ++i) {
        blinking.lamp->setFillColor(colours[i % 4]);
        QTest::qWait(5);
    }
    same("after blinks");
    blinking.lamp->move(blinking.frame->width() - 10, blinking.frame->height() - 10); // across the frame's corner
    blinking.lamp->setFillColor(0x00FFFF);
    same("moved across the edge");
    blinking.frame->resize(150, 110); // the frame's edge leaves the lamp
    QTest::qWait(5);
    blinking.lamp->setFillColor(0xFFFFFF);
    same("frame grown");
    blinking.frame->setEnabled(false);
    QTest::qWait(5);
    blinking.lamp->setFillColor(0x0000FF);
    same("frame disabled");
}

void TestControls::lampSpeaksItsColour()
{
    Lamp lamp;
    lamp.setFillColor(0x00FF00);
    QCOMPARE(lamp.accessibleDescription(), QStringLiteral("green"));
    lamp.setFillColor(0x0000FF);
    QCOMPARE(lamp.accessibleDescription(), QStringLiteral("red"));
}

// A told message does not wait, but the window takes no input until it is
// answered: no second box from a second click.
void TestControls::messageBoxesAreWindowModal()
{
    QWidget window;
    window.resize(200, 100);
    auto *button = new QPushButton(QStringLiteral("Save"), &window);
    Messenger messenger;
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, &window, [&] {
        ++clicks;
        messenger.tell(&window, QMessageBox::NoIcon, QStringLiteral("Successfull saved"));
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    QVERIFY(box);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->text(), QStringLiteral("Successfull saved"));
    QCOMPARE(box->windowTitle(), AppTitle);
    // Through the window system, as a person's click comes, not straight to the button.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    QCOMPARE(clicks, 1); // the click is delivered (and blocked) before mouseClick returns
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QTRY_VERIFY(QApplication::activeModalWidget());
    qobject_cast<QMessageBox *>(QApplication::activeModalWidget())->button(QMessageBox::Ok)->click();
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
