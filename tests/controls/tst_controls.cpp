// Our own controls: the text list, the table that repaints changed cells, the
// level bar, the level chart, the lamp and the slot of a changing line.

#include "controls/CellTableView.h"
#include "controls/GlyphSprites.h"
#include "controls/Lamp.h"
#include "controls/LevelBar.h"
#include "controls/LevelChart.h"
#include "controls/LineSlot.h"
#include "controls/Messenger.h"
#include "controls/PlainCellDelegate.h"
#include "controls/RowPlaces.h"
#include "controls/TextListView.h"
#include "controls/ThinLine.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPen>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>

using namespace tavik;

namespace {

// Cells whose text a test changes in ranges, announced as one change each.
class RangeModel : public QAbstractTableModel
{
public:
    RangeModel(int rows, int columns)
        : m_cells(rows, QList<QString>(columns))
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                m_cells[r][c] = QStringLiteral("r%1c%2").arg(r).arg(c);
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_cells.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_cells.first().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_cells.at(index.row()).at(index.column())) : QVariant();
    }
    void change(int top, int left, int bottom, int right, const QString &text)
    {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                m_cells[r][c] = text;
        Q_EMIT dataChanged(index(top, left), index(bottom, right));
    }

private:
    QList<QList<QString>> m_cells;
};

// Records where a widget was painted.
class PaintedRegion : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QRegion region;
};

// The first pixel row where two grabs differ, -1 when none.
int firstDifferentRow(const QImage &a, const QImage &b)
{
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return y;
    return a.size() == b.size() ? -1 : 0;
}

// The first pixel row where the window on the screen differs from a repaint
// of these widgets, -1 when none.
int differsFromARepaint(QWidget *window, std::initializer_list<QWidget *> repainted)
{
    QScreen *screen = window->screen();
    const QImage shown = screen->grabWindow(window->winId()).toImage();
    for (QWidget *widget : repainted)
        widget->repaint();
    return firstDifferentRow(shown, screen->grabWindow(window->winId()).toImage());
}

// The text list with its rows drawn by the table view underneath, as any
// table view draws them.
class TableDrawnList : public TextListView
{
protected:
    void paintEvent(QPaintEvent *event) override { QTableView::paintEvent(event); }
};

// The glyphs of text at the places the traffic list gives them.
QGlyphRun runOf(const QRawFont &font, const QString &text)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QList<QPointF> places;
    QPointF at;
    for (const QPointF &advance : advances) {
        places << QPointF(std::round(at.x() * 4) / 4, at.y());
        at += advance;
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(places);
    return run;
}

QRawFont listFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    return QRawFont::fromFont(font);
}

// Counts the paint events of the widgets it is installed on.
struct PaintCount : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listShowsNewestLineAfterAppends();
    void listKeptAtItsEndStaysThereWhenItsViewChanges_data();
    void listKeptAtItsEndStaysThereWhenItsViewChanges();
    void listHoldsBackBurstsButCountsThem();
    void listShowsAFloodAPageAtATime();
    void listDrawsEveryLine();
    void listLaysLinesOutAsTheFontDoes();
    void listIsReadOnly();
    void spritesDrawWhatThePainterDraws_data();
    void spritesDrawWhatThePainterDraws();
    void spritesLeaveToThePainterWhatTheyCannotDraw_data();
    void spritesLeaveToThePainterWhatTheyCannotDraw();
    void listOnTheScreenIsWhatThePainterDraws();
    void listDrawsItsRowsAsTheTableViewDraws_data();
    void listDrawsItsRowsAsTheTableViewDraws();
    void listScrollDrawsWhatARepaintDraws_data();
    void listScrollDrawsWhatARepaintDraws();
    void rowPlacesTellTheCellsThatDiffer_data();
    void rowPlacesTellTheCellsThatDiffer();
    void listDrawnInPartIsWhatAWholeDrawingShows_data();
    void listDrawnInPartIsWhatAWholeDrawingShows();
    void listKeptAtItsEndLeavesItsScrollBarAlone();
    void tableRepaintsTheChangedCells_data();
    void tableRepaintsTheChangedCells();
    void plainCellsDrawnAsTheStandardDelegateDraws();
    void levelBarClampsAndSpeaks();
    void levelChartDrawsItsPlot();
    void levelChartTicksFallOnTheClock_data();
    void levelChartTicksFallOnTheClock();
    void thinLineDrawsAsThePainterDraws_data();
    void thinLineDrawsAsThePainterDraws();
    void thinLineSkipsWhatItCannotDraw();
    void lineSlotKeepsTheWindowStill();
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

void TestControls::listKeptAtItsEndStaysThereWhenItsViewChanges_data()
{
    QTest::addColumn<bool>("linesBeforeShow");
    QTest::addColumn<QSize>("shownAt");
    QTest::addColumn<QSize>("resizedTo"); // empty: not resized
    QTest::addColumn<int>("pointSize");   // the font made this large after showing, 0: not changed
    QTest::addColumn<bool>("scrolledUp"); // the reader scrolled up before the change
    QTest::newRow("lines before the first show") << true << QSize(300, 120) << QSize() << 0 << false;
    QTest::newRow("made lower") << false << QSize(300, 160) << QSize(300, 90) << 0 << false;
    QTest::newRow("made narrower: the sideways bar appears")
        << false << QSize(2400, 160) << QSize(300, 160) << 0 << false;
    QTest::newRow("made taller") << false << QSize(300, 90) << QSize(300, 200) << 0 << false;
    QTest::newRow("a larger font") << false << QSize(300, 160) << QSize() << 20 << false;
    QTest::newRow("scrolled up, made lower") << false << QSize(300, 160) << QSize(300, 90) << 0 << true;
}

// The newest line stays whole in view however the view's size changes, as
// long as the reader has not scrolled away from it.
void TestControls::listKeptAtItsEndStaysThereWhenItsViewChanges()
{
    QFETCH(bool, linesBeforeShow);
    QFETCH(QSize, shownAt);
    QFETCH(QSize, resizedTo);
    QFETCH(int, pointSize);
    QFETCH(bool, scrolledUp);
    TextListView list;
    list.resize(shownAt);
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("%1 0000000517 01 ..s 1A2C0").arg(i);
    if (linesBeforeShow)
        list.addItems(lines);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    if (!linesBeforeShow)
        list.addItems(lines);
    QCoreApplication::processEvents();
    QScrollBar *bar = list.verticalScrollBar();
    if (scrolledUp)
        bar->setValue(bar->maximum() / 2);
    const int value = bar->value();
    if (resizedTo.isValid())
        list.resize(resizedTo);
    if (pointSize > 0) {
        QFont font = list.font();
        font.setPointSize(pointSize);
        list.setFont(font);
    }
    QTest::qWait(20);
    if (scrolledUp) {
        QCOMPARE(bar->value(), value);
        return;
    }
    QCOMPARE(bar->value(), bar->maximum());
    const QRect last = list.visualRect(list.lines()->index(59));
    QVERIFY2(last.top() >= 0 && last.bottom() < list.viewport()->height(),
             qPrintable(QStringLiteral("the newest line lies at %1 to %2 in a view %3 high")
                            .arg(last.top())
                            .arg(last.bottom())
                            .arg(list.viewport()->height())));
    // Traffic goes on after the change: still at the end, and the screen is what a repaint draws.
    list.addItems({QStringLiteral("60 0000000517 01 ..s 1A2C0"), QStringLiteral("61 0000000517 01 ..s 1A2C0")});
    QTest::qWait(20);
    QCOMPARE(bar->value(), bar->maximum());
    const int differs = differsFromARepaint(&list, {list.viewport(), bar});
    QVERIFY2(differs < 0,
             qPrintable(QStringLiteral("the screen differs from a repaint from pixel row %1").arg(differs)));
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

// Lines that pass faster than a page a second are shown a page at a time, at
// four times the interval; the list follows at the interval again once they slow.
void TestControls::listShowsAFloodAPageAtATime()
{
    TextListView list;
    list.setUpdateInterval(25);
    list.resize(300, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(list.pageRows() >= 4);
    int n = 0;
    const auto burst = [&](int lines) {
        QStringList batch;
        for (int i = 0; i < lines; ++i)
            batch << QStringLiteral("line %1").arg(n++);
        list.addItems(batch);
    };
    // Three lines every 10 ms: some 300 a second.
    QElapsedTimer flood;
    flood.start();
    while (flood.elapsed() < 500 && !list.showsPages()) {
        burst(3);
        QTest::qWait(10);
    }
    QVERIFY(list.showsPages());
    // Held back, but counted and read, and all shown in the end.
    burst(1);
    QVERIFY(list.updatePending());
    QCOMPARE(list.ListCount(), n);
    QCOMPARE(list.List(n - 1), QStringLiteral("line %1").arg(n - 1));
    QTRY_COMPARE(list.lines()->count(), n);
    QCOMPARE(list.ListIndex(), n - 1);
    // Quiet: a line is shown at once, and the list no longer waits for pages.
    QTest::qWait(400);
    burst(1);
    QTRY_COMPARE(list.lines()->count(), n);
    QVERIFY(!list.showsPages());
    QTest::qWait(40);
    burst(1);
    QCOMPARE(list.lines()->count(), n);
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
    // The ground: the rows' own beyond their text, the newest line's highlight,
    // and under the last row the view's.
    const QRgb base = list.palette().color(QPalette::Base).rgb();
    const QRect first = list.visualRect(list.lines()->index(0));
    const QRect last = list.visualRect(list.lines()->index(2));
    QCOMPARE(shot.pixel(shot.width() - 2, first.center().y()), base);
    QCOMPARE(shot.pixel(shot.width() - 2, last.center().y()), list.palette().color(QPalette::Highlight).rgb());
    QVERIFY(last.bottom() + 10 < shot.height());
    for (int y = last.bottom() + 1; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            QCOMPARE(shot.pixel(x, y), base);
}

// Glyphs and places of each line as the font gives them, spaces left out: what
// the list must draw, however it finds them.
void TestControls::listLaysLinesOutAsTheFontDoes()
{
    TextListView list;
    list.resize(300, 80);
    list.addItem(QStringLiteral("x"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const auto *delegate = qobject_cast<CachedLineDelegate *>(list.itemDelegate());
    QVERIFY(delegate);
    const QRawFont font = QRawFont::fromFont(list.font());
    const QStringList texts{
        QStringLiteral("   0000000517 01 ..s 1A2C0  -67dBm  5A5A 000"),
        QStringLiteral("\"Gr\u00FC\u00DFe\", 25\u00B0C, \u00B5A, \u00B13, \u00FF"), // Latin-1 beyond ASCII
        QStringLiteral("price 5 \u20AC"),                                           // beyond Latin-1, in the font
        QStringLiteral("tab\there"),                                                // a control character
        QStringLiteral("  "),
        QString(),
    };
    for (const QString &text : texts) {
        const QList<quint32> glyphs = font.glyphIndexesForString(text);
        const bool inFont = glyphs.size() == text.size() && !glyphs.contains(0u);
        QCOMPARE(delegate->laidOutByLookup(text), inFont);
        if (!inFont)
            continue;
        const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
        QList<quint32> inked;
        QList<QPointF> places;
        QPointF at;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char(' ')) {
                inked << glyphs.at(i);
                places << QPointF(std::round(at.x() * 4) / 4, at.y()); // to a quarter of a pixel
            }
            at += advances.at(i);
        }
        const QGlyphRun run = delegate->glyphsOf(text);
        QCOMPARE(run.glyphIndexes(), inked);
        QCOMPARE(run.positions(), places);
    }
}

// The lines can be moved through, never edited: no trigger opens an editor.
// Sprites draw a run where the painter would, with the painter's pixels: on a
// plain ground and over other colours, between pixels, inside a clip, in both
// image formats a window's pixels come in.
void TestControls::spritesDrawWhatThePainterDraws_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<bool>("banded"); // a band of another colour across the text
    QTest::addColumn<QRect>("clip");  // the device's, as a window's repaint sets it; empty: none
    QTest::addColumn<QImage::Format>("format");
    const QString line = QStringLiteral("   0000000517 01 ..s 1A2C0  -67dBm  5A5A 000 #@%&*(){}[]|/\\_~^`'\"<>?;:,");
    const QColor black(Qt::black), white(Qt::white), blue(48, 140, 198);
    const auto rgb32 = QImage::Format_RGB32;
    QTest::newRow("a repeater line") << line << QPointF(3, 14) << black << white << false << QRect() << rgb32;
    QTest::newRow("selected") << line << QPointF(3, 14) << white << blue << false << QRect() << rgb32;
    QTest::newRow("over a band") << line << QPointF(3, 14) << black << white << true << QRect() << rgb32;
    QTest::newRow("between pixels") << line << QPointF(3.4, 14.6) << black << white << false << QRect() << rgb32;
    QTest::newRow("in a clip") << line << QPointF(3, 14) << black << white << false << QRect(40, 9, 150, 5) << rgb32;
    QTest::newRow("premultiplied") << line << QPointF(3, 14) << black << white << true << QRect()
                                   << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("Latin-1") << QStringLiteral(
                                    "\"Gr\u00FC\u00DFe\", 25\u00B0C, \u00B5A, \u00B13, \u00FF \u00C5\u00E6\u00D8")
                             << QPointF(3, 14) << black << white << false << QRect() << rgb32;
}

void TestControls::spritesDrawWhatThePainterDraws()
{
    QFETCH(QString, text);
    QFETCH(QPointF, origin);
    QFETCH(QColor, ink);
    QFETCH(QColor, ground);
    QFETCH(bool, banded);
    QFETCH(QRect, clip);
    QFETCH(QImage::Format, format);
    const QRawFont font = listFont();
    QVERIFY(font.isValid());
    const QGlyphRun run = runOf(font, text);
    QImage blank(520, 24, format);
    blank.fill(ground);
    if (banded) {
        QPainter painter(&blank);
        painter.fillRect(QRect(0, 8, 520, 3), QColor(200, 30, 30));
    }
    const auto paint = [&](QImage &image, const std::function<void(QPainter &)> &draw) {
        if (!clip.isEmpty())
            image.paintEngine()->setSystemClip(QRegion(clip));
        QPainter painter(&image);
        painter.setPen(ink);
        draw(painter);
    };
    QImage expected = blank.copy();
    paint(expected, [&](QPainter &painter) { painter.drawGlyphRun(origin, run); });

    GlyphSprites sprites;
    sprites.setFont(font);
    // The first run of a colour is the painter's, compared with the sprites'.
    QImage first = blank.copy();
    paint(first, [&](QPainter &painter) { QVERIFY(sprites.draw(&painter, origin, run, ground.rgba())); });
    QCOMPARE(sprites.checked(QInternal::Image, ink.rgba()), GlyphSprites::Check::Same);
    QCOMPARE(firstDifferentRow(first, expected), -1);
    // From then on the sprites draw.
    QImage drawn = blank.copy();
    paint(drawn, [&](QPainter &painter) { QVERIFY(sprites.draw(&painter, origin, run, ground.rgba())); });
    QCOMPARE(firstDifferentRow(drawn, expected), -1);
    QVERIFY(drawn != blank);
}

// Where the sprites cannot draw as the painter would, they leave the pixels alone.
void TestControls::spritesLeaveToThePainterWhatTheyCannotDraw_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("a clip of the painter's") << 0;
    QTest::newRow("a scaled painter") << 1;
    QTest::newRow("a 16-bit image") << 2;
    QTest::newRow("another font") << 4;
    QTest::newRow("a pen of a gradient") << 5;
    QTest::newRow("half opaque") << 6;
}

void TestControls::spritesLeaveToThePainterWhatTheyCannotDraw()
{
    QFETCH(int, how);
    const QRawFont font = listFont();
    GlyphSprites sprites;
    sprites.setFont(font);
    QGlyphRun run = runOf(font, QStringLiteral("0000000517 01 ..s"));
    if (how == 4) {
        QFont other = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        other.setPointSizeF(14);
        run = runOf(QRawFont::fromFont(other), QStringLiteral("0000000517 01 ..s"));
    }
    const QRgb ink = qRgb(0, 0, 0), ground = qRgb(255, 255, 255);
    QImage image(300, 24, how == 2 ? QImage::Format_RGB16 : QImage::Format_RGB32);
    image.fill(ground);
    const QImage before = image.copy();
    {
        QPainter painter(&image);
        if (how == 5)
            painter.setPen(QPen(QLinearGradient(0, 0, 300, 0), 1));
        else
            painter.setPen(QColor(ink));
        if (how == 0)
            painter.setClipRect(0, 0, 100, 24);
        if (how == 1)
            painter.scale(2, 2);
        if (how == 6)
            painter.setOpacity(0.5);
        QVERIFY(!sprites.draw(&painter, QPointF(3, 14), run, ground));
    }
    QVERIFY(image == before);
}

// The list on the screen, drawn from sprites, is what the painter alone draws
// of it into a picture: the sprites' own check passed, and no pixel moved.
void TestControls::listOnTheScreenIsWhatThePainterDraws()
{
    TextListView list;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    list.setFont(font);
    list.resize(520, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    for (int round = 0; round < 8; ++round) {
        QStringList lines;
        for (int i = 0; i < 5; ++i)
            lines << QStringLiteral("%1 0000000517 01 ..s 1A2C0 12 -%2dBm \u00B0").arg(round * 5 + i, 5).arg(40 + i);
        list.addItems(lines);
        QTest::qWait(5);
    }
    QCoreApplication::processEvents();
    const auto *delegate = qobject_cast<CachedLineDelegate *>(list.itemDelegate());
    QVERIFY(delegate);
    const QPalette palette = list.palette();
    QCOMPARE(delegate->sprites().checked(QInternal::Widget, palette.color(QPalette::Text).rgba()),
             GlyphSprites::Check::Same);
    QCOMPARE(delegate->sprites().checked(QInternal::Widget, palette.color(QPalette::HighlightedText).rgba()),
             GlyphSprites::Check::Same);
    const QImage window = list.screen()->grabWindow(list.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect viewport(list.viewport()->mapTo(&list, QPoint()), list.viewport()->size());
    const QImage shown = window.copy(viewport);
    // Through a painter with a clip of its own the sprites leave every line to the painter.
    QImage painted(list.viewport()->size(), QImage::Format_RGB32);
    {
        QPainter painter(&painted);
        painter.setClipRect(painted.rect());
        list.viewport()->render(&painter);
    }
    QCOMPARE(delegate->sprites().checked(QInternal::Image, palette.color(QPalette::Text).rgba()),
             GlyphSprites::Check::Unknown);
    const int differs = firstDifferentRow(shown, painted);
    QVERIFY2(differs < 0,
             qPrintable(QStringLiteral("the screen differs from the painter's from pixel row %1").arg(differs)));
}

void TestControls::listDrawsItsRowsAsTheTableViewDraws_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("at the end, newest selected") << QString();
    QTest::newRow("a line above selected") << QStringLiteral("select");
    QTest::newRow("scrolled sideways") << QStringLiteral("sideways");
    QTest::newRow("scrolled to the top") << QStringLiteral("top");
    QTest::newRow("disabled") << QStringLiteral("disabled");
    QTest::newRow("right to left") << QStringLiteral("rtl");
    QTest::newRow("focused") << QStringLiteral("focus");
    QTest::newRow("in a window in the background") << QStringLiteral("background");
}

// The list draws its rows itself, on the screen and into a picture: pixel for
// pixel what the table view draws for the same lines, selection, state and scroll.
void TestControls::listDrawsItsRowsAsTheTableViewDraws()
{
    QFETCH(QString, change);
    TextListView own;
    TableDrawnList stock;
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << (i % 7 == 3 ? QStringLiteral("%1 \uE000 a line the font lacks a character of").arg(i)
                             : QStringLiteral("%1 0000000517 01 ..s 1A2C0 12 -%2dBm").arg(i, 5).arg(40 + i));
    for (TextListView *list : {static_cast<TextListView *>(&own), static_cast<TextListView *>(&stock)}) {
        list->resize(360, 220);
        // Colours of their own for a window in the background, where that shows.
        QPalette palette = list->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::darkRed);
        palette.setColor(QPalette::Inactive, QPalette::Base, Qt::yellow);
        palette.setColor(QPalette::Inactive, QPalette::Text, Qt::darkGreen);
        list->setPalette(palette);
        if (change == QLatin1String("rtl"))
            list->setLayoutDirection(Qt::RightToLeft);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        list->addItems(lines);
        if (change == QLatin1String("select"))
            list->setCurrentIndex(list->lines()->index(36));
        else if (change == QLatin1String("sideways"))
            list->horizontalScrollBar()->setValue(37);
        else if (change == QLatin1String("top"))
            list->verticalScrollBar()->setValue(0);
        else if (change == QLatin1String("disabled"))
            list->setEnabled(false);
        else if (change == QLatin1String("focus"))
            list->setFocus();
    }
    QWidget front;
    if (change == QLatin1String("background")) {
        front.show();
        front.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&front));
        QVERIFY(!own.isActiveWindow() && !stock.isActiveWindow());
    }
    // Both laid out after the change, then both drawn again.
    QTest::qWait(20);
    own.viewport()->repaint();
    stock.viewport()->repaint();
    const auto shown = [](TextListView *list) {
        const QImage window = list->screen()->grabWindow(list->winId()).toImage();
        return window.copy(QRect(list->viewport()->mapTo(list, QPoint()), list->viewport()->size()));
    };
    const QImage ownShown = shown(&own);
    QCOMPARE(ownShown.size(), own.viewport()->size());
    int differs = firstDifferentRow(ownShown, shown(&stock));
    QVERIFY2(differs < 0, qPrintable(QStringLiteral("on the screen from pixel row %1").arg(differs)));
    differs = firstDifferentRow(own.viewport()->grab().toImage(), stock.viewport()->grab().toImage());
    QVERIFY2(differs < 0, qPrintable(QStringLiteral("in a picture from pixel row %1").arg(differs)));
}

void TestControls::listIsReadOnly()
{
    TextListView list;
    list.resize(300, 120);
    list.addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    QCOMPARE(list.ListIndex(), 2);
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(list.ListIndex(), 1);
    QTest::keyClick(&list, Qt::Key_F2);
    QTest::keyClick(&list, Qt::Key_A);
    const QPoint row = list.visualRect(list.lines()->index(0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row);
    QCOMPARE(list.ListIndex(), 0);
    QVERIFY(list.findChildren<QLineEdit *>().isEmpty());
    QCOMPARE(list.List(0), QStringLiteral("one"));
    list.addItem(QStringLiteral("four"));
    QCOMPARE(list.ListIndex(), 3);
    QVERIFY(list.findChildren<QLineEdit *>().isEmpty());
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
    QVERIFY(list.screen());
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
    const int differs = differsFromARepaint(&list, {list.viewport(), list.verticalScrollBar()});
    QVERIFY2(differs < 0,
             qPrintable(QStringLiteral("the screen differs from a repaint from pixel row %1").arg(differs)));
}

void TestControls::rowPlacesTellTheCellsThatDiffer_data()
{
    // What happened to four places, one step a line ("draw P text", "selected
    // P text", "part P text", "scroll N", "forget P"), then the line drawn at
    // a place: the runs of cells it must draw ("first:end", "whole" when all).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("runs");
    QTest::newRow("nothing drawn there") << QStringList{} << 1 << "ab" << false << "whole";
    QTest::newRow("the same line") << QStringList{"draw 1 ab cd"} << 1 << "ab cd" << false << "";
    QTest::newRow("a character between others") << QStringList{"draw 1 ab cd ef"} << 1 << "ab cX ef" << false << "3:6";
    QTest::newRow("the first character, by the margin") << QStringList{"draw 1 ab"} << 1 << "Xb" << false << "-1:2";
    QTest::newRow("a longer line") << QStringList{"draw 1 ab"} << 1 << "ab cd" << false << "2:6";
    QTest::newRow("a shorter line") << QStringList{"draw 1 ab cd"} << 1 << "ab" << false << "2:6";
    QTest::newRow("two changes apart") << QStringList{"draw 1 a b c d e"} << 1 << "X b c d Y" << false << "-1:2,7:10";
    QTest::newRow("two changes a cell apart join") << QStringList{"draw 1 abcde"} << 1 << "XbYde" << false << "-1:4";
    QTest::newRow("selected where it was not") << QStringList{"draw 1 ab"} << 1 << "ab" << true << "whole";
    QTest::newRow("selected where it was") << QStringList{"selected 1 ab"} << 1 << "aX" << true << "0:3";
    QTest::newRow("scrolled: what it showed or what came onto it")
        << QStringList{"draw 0 aaa", "draw 1 aab", "scroll 1"} << 1 << "aab" << false << "1:4";
    QTest::newRow("scrolled up") << QStringList{"draw 1 xya", "draw 2 xyz", "scroll -1"} << 1 << "xyz" << false
                                 << "1:4";
    QTest::newRow("a place a scroll exposes keeps what it showed")
        << QStringList{"draw 0 abc", "draw 1 abd", "scroll 1"} << 0 << "abc" << false << "";
    QTest::newRow("what came onto it from a place nothing was known of")
        << QStringList{"draw 1 ab", "scroll 1"} << 1 << "ab" << false << "whole";
    QTest::newRow("more lines than it keeps")
        << QStringList{"draw 0 a", "draw 1 b", "draw 2 c", "draw 3 d", "scroll 1", "scroll 1", "scroll 1"} << 3 << "d"
        << false << "whole";
    QTest::newRow("drawn in part over another line")
        << QStringList{"draw 1 abc", "part 1 abX"} << 1 << "abc" << false << "1:4";
    QTest::newRow("drawn whole over them")
        << QStringList{"draw 1 abc", "part 1 abX", "draw 1 abc"} << 1 << "abc" << false << "";
    QTest::newRow("forgotten") << QStringList{"draw 1 abc", "forget 1"} << 1 << "abc" << false << "whole";
    QTest::newRow("out of the places") << QStringList{"draw 7 abc"} << 7 << "abc" << false << "whole";
}

// A row is drawn in part only over lines whose cells it knows: where any of
// them, or a neighbouring cell, differs, the cell is drawn.
void TestControls::rowPlacesTellTheCellsThatDiffer()
{
    QFETCH(QStringList, steps);
    QFETCH(int, place);
    QFETCH(QString, text);
    QFETCH(bool, selected);
    QFETCH(QString, runs);
    RowPlaces places;
    places.reset(4);
    for (const QString &step : steps) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const int at = step.section(QLatin1Char(' '), 1, 1).toInt();
        const QString line = step.section(QLatin1Char(' '), 2);
        if (verb == QLatin1String("scroll"))
            places.scrolled(at);
        else if (verb == QLatin1String("forget"))
            places.forget(at);
        else
            places.drawn(at, {line, verb == QLatin1String("selected")}, verb != QLatin1String("part"));
    }
    std::vector<CellRun> found;
    QString got = QStringLiteral("whole");
    if (places.changedCells(place, {text, selected}, &found)) {
        QStringList parts;
        for (const CellRun &run : found)
            parts << QStringLiteral("%1:%2").arg(run.first).arg(run.end);
        got = parts.join(QLatin1Char(','));
    }
    QCOMPARE(got, runs);
}

void TestControls::listDrawnInPartIsWhatAWholeDrawingShows_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 3u;
}

// The traffic list draws a row where much the same line was drawn before only
// where the two differ. Whatever comes (bursts of every size, a reader who
// scrolls and clicks, a label laid over the rows and taken away, a new size
// or palette, glyphs from other fonts, a line longer than the view), the
// screen shows after every step what drawing every row whole shows.
void TestControls::listDrawnInPartIsWhatAWholeDrawingShows()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    QWidget window;
    window.resize(470, 340);
    auto *list = new TextListView(&window);
    list->setGeometry(5, 5, 460, 300);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    list->setFont(font);
    auto *cover = new QLabel(QStringLiteral("laid over the list"), &window);
    cover->setAutoFillBackground(true);
    cover->setGeometry(40, 180, 240, 40);
    cover->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int n = 0;
    // Lines in the repeater's columns: a count, a device, a level, flags.
    const auto line = [&] {
        ++n;
        const int kind = int(random.bounded(40));
        QString text = QStringLiteral("   %1         ..s    %2     %3                       -%4            %5")
                           .arg(n, 10, 10, QLatin1Char('0'))
                           .arg(QStringLiteral("1A2B%1").arg(random.bounded(10)))
                           .arg(random.bounded(5) + 10)
                           .arg(random.bounded(60) + 30)
                           .arg(random.bounded(2));
        if (kind == 0)
            text = QStringLiteral("WWW___jjj|||@@@ ") + text; // wide glyphs, low ones
        else if (kind == 1)
            text += QStringLiteral(" \u03a9\u03bb \u4e2d"); // glyphs from other fonts
        else if (kind == 2)
            text = text.left(int(random.bounded(20)));
        else if (kind == 3)
            text = QString(200, QLatin1Char('x')) + text; // wider than the view
        return text;
    };
    QString last;
    for (int step = 0; step < 70; ++step) {
        const int action = int(random.bounded(100));
        QString did;
        if (action < 70) {
            QStringList burst;
            const int lines = 1 + int(random.bounded(action < 10 ? 40 : 16));
            for (int i = 0; i < lines; ++i)
                burst << line();
            list->addItems(burst);
            did = QStringLiteral("%1 lines").arg(lines);
        } else if (action < 77) {
            QScrollBar *bar = list->verticalScrollBar();
            bar->setValue(int(random.bounded(bar->maximum() + 1)));
            did = QStringLiteral("scrolled to %1").arg(bar->value());
        } else if (action < 82) {
            const QPoint at(30, int(random.bounded(list->viewport()->height())));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            did = QStringLiteral("clicked at %1").arg(at.y());
        } else if (action < 88) {
            cover->setVisible(!cover->isVisible());
            did = cover->isVisible() ? QStringLiteral("covered") : QStringLiteral("uncovered");
        } else if (action < 91) {
            list->resize(460, 200 + int(random.bounded(100)));
            did = QStringLiteral("made %1 high").arg(list->height());
        } else if (action < 93) {
            QPalette palette = list->palette();
            palette.setColor(QPalette::Base, QColor::fromHsv(int(random.bounded(360)), 40, 250));
            list->setPalette(palette);
            did = QStringLiteral("a new palette");
        } else if (action < 96) {
            QScrollBar *bar = list->horizontalScrollBar();
            bar->setValue(int(random.bounded(bar->maximum() + 1)));
            did = QStringLiteral("scrolled sideways to %1").arg(bar->value());
        } else {
            list->flush();
            did = QStringLiteral("flushed");
        }
        QCoreApplication::processEvents();
        if (cover->isVisible())
            continue; // the screen shows the label there
        QWidget *viewport = list->viewport();
        const QPoint at = viewport->mapTo(&window, QPoint());
        const QImage shown = window.screen()
                                 ->grabWindow(window.winId(), at.x(), at.y(), viewport->width(), viewport->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage whole = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int differs = firstDifferentRow(shown, whole);
        QVERIFY2(differs < 0, qPrintable(QStringLiteral("step %1 (%2, after %3): the screen differs from pixel row %4")
                                             .arg(step)
                                             .arg(did, last)
                                             .arg(differs)));
        last = did;
    }
    QVERIFY2(list->rowsDrawnInPart() > 0, "no row was drawn in part");
}

// A long list kept at its end grows its range and then moves to the new end;
// the handle, at its smallest and at the bottom, is where it was, and the bar
// is not drawn again for it. Scrolled back by the reader, it is.
void TestControls::listKeptAtItsEndLeavesItsScrollBarAlone()
{
    PaintCount bar;
    QWidget window; // as in the main window: the list is not a window of its own
    window.resize(320, 220);
    auto &list = *new TextListView(&window);
    list.setGeometry(10, 10, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto append = [&](int lines) {
        QStringList batch;
        for (int i = 0; i < lines; ++i)
            batch << QStringLiteral("%1 0000000517 01 ..s 1A2C0").arg(list.ListCount() + i);
        list.addItems(batch);
        QCoreApplication::processEvents();
    };
    append(3000); // the handle is at its smallest
    QTest::qWait(20);
    list.verticalScrollBar()->installEventFilter(&bar);
    for (int round = 0; round < 20; ++round)
        append(7);
    QTest::qWait(20);
    QCOMPARE(bar.paints, 0);
    QCOMPARE(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
    QTRY_VERIFY(bar.paints > 0);
    const int differs = differsFromARepaint(&window, {list.viewport(), list.verticalScrollBar()});
    QVERIFY2(differs < 0,
             qPrintable(QStringLiteral("the screen differs from a repaint from pixel row %1").arg(differs)));
}

void TestControls::tableRepaintsTheChangedCells_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("hidden");   // a column hidden, -1: none
    QTest::addColumn<bool>("moved");   // the last column shown first
    QTest::addColumn<int>("scrolled"); // rows scrolled out at the top
    QTest::newRow("two rows, every column") << 3 << 0 << 4 << 5 << -1 << false << 0;
    QTest::newRow("a block inside") << 2 << 1 << 5 << 3 << -1 << false << 0;
    QTest::newRow("ending in a hidden column") << 1 << 1 << 2 << 5 << 5 << false << 0;
    QTest::newRow("starting in a hidden column") << 1 << 0 << 1 << 2 << 0 << false << 0;
    QTest::newRow("columns moved") << 6 << 3 << 7 << 5 << -1 << true << 0;
    QTest::newRow("partly scrolled out") << 0 << 0 << 4 << 5 << -1 << false << 3;
    QTest::newRow("wholly scrolled out") << 0 << 0 << 1 << 5 << -1 << false << 4;
}

// A change of a range repaints that range, not the whole table; what shows
// afterwards is, pixel for pixel, what a repaint of the whole table shows.
void TestControls::tableRepaintsTheChangedCells()
{
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(int, bottom);
    QFETCH(int, right);
    QFETCH(int, hidden);
    QFETCH(bool, moved);
    QFETCH(int, scrolled);
    RangeModel model(40, 6);
    // The case's table: this view, and a stock view to compare it with.
    const auto setUp = [&](QTableView &view) {
        view.setModel(&model);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        if (hidden >= 0)
            view.setColumnHidden(hidden, true);
        if (moved)
            view.horizontalHeader()->moveSection(5, 0);
        view.resize(520, 260);
        view.show();
    };
    CellTableView table;
    setUp(table);
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    table.verticalScrollBar()->setValue(scrolled);
    QCoreApplication::processEvents();
    QTest::qWait(20);
    PaintedRegion painted;
    table.viewport()->installEventFilter(&painted);
    model.change(top, left, bottom, right, QStringLiteral("changed"));
    QCoreApplication::processEvents();
    QTest::qWait(20);
    // Only the changed rows were drawn again, and every shown changed cell with them.
    QRect band;
    for (int r = top; r <= bottom; ++r)
        band |= QRect(0, table.rowViewportPosition(r), table.viewport()->width(), table.rowHeight(r));
    band &= table.viewport()->rect();
    QVERIFY2(band.contains(painted.region.boundingRect()) || painted.region.isEmpty(),
             qPrintable(QDebug::toString(painted.region)));
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            const QRect cell = table.visualRect(model.index(r, c)) & table.viewport()->rect();
            if (!cell.isEmpty())
                QVERIFY2(painted.region.contains(cell), qPrintable(QStringLiteral("row %1, column %2").arg(r).arg(c)));
        }
    const int differs = differsFromARepaint(&table, {table.viewport()});
    QVERIFY2(differs < 0,
             qPrintable(QStringLiteral("the screen differs from a repaint from pixel row %1").arg(differs)));

    // The grid it draws itself is the stock view's, pixel for pixel, with
    // the rows' colours alternating and a row hidden; and left to the stock
    // view for dotted lines.
    QVERIFY(table.drawsOwnGrid());
    QTableView stock;
    setUp(stock);
    QVERIFY(QTest::qWaitForWindowExposed(&stock));
    for (QTableView *view : {static_cast<QTableView *>(&table), &stock}) {
        view->setAlternatingRowColors(true);
        view->setRowHidden(scrolled + 2, true);
        view->verticalScrollBar()->setValue(scrolled);
    }
    QCoreApplication::processEvents();
    const auto sameAsStock = [&] {
        const QImage own = table.viewport()->grab().toImage();
        const QImage theirs = stock.viewport()->grab().toImage();
        QCOMPARE(own.size(), theirs.size());
        QVERIFY2(own == theirs,
                 qPrintable(QStringLiteral("differs from pixel row %1").arg(firstDifferentRow(own, theirs))));
    };
    for (Qt::PenStyle style : {Qt::SolidLine, Qt::DotLine}) {
        table.setGridStyle(style);
        stock.setGridStyle(style);
        QCOMPARE(table.drawsOwnGrid(), style == Qt::SolidLine);
        sameAsStock();
    }
    // Cells that fill their own ground, a row selected: the same without the
    // style's panel under the rows.
    table.setGridStyle(Qt::SolidLine);
    stock.setGridStyle(Qt::SolidLine);
    table.setCellsFillTheirGround(true);
    for (QTableView *view : {static_cast<QTableView *>(&table), &stock}) {
        view->setItemDelegate(new PlainCellDelegate(view));
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->selectRow(scrolled + 1);
    }
    QCoreApplication::processEvents();
    sameAsStock();
}

// The cells of a table drawn from kept layouts look as the standard
// delegate draws them: alignment, colours, the selection, text cut with "…",
// the focus frame, and a cell with an icon left to the standard delegate.
void TestControls::plainCellsDrawnAsTheStandardDelegateDraws()
{
    QStandardItemModel model(0, 3);
    const auto add = [&](const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
        QList<QStandardItem *> row;
        for (int c = 0; c < 3; ++c) {
            auto *item = new QStandardItem(c == 2 ? text + text + text : text);
            item->setTextAlignment(alignment);
            row << item;
        }
        model.appendRow(row);
        return row;
    };
    add(QStringLiteral("left"));
    add(QStringLiteral("-55"), Qt::AlignRight | Qt::AlignVCenter);
    add(QStringLiteral("centred"), Qt::AlignCenter);
    for (QStandardItem *item : add(QStringLiteral("-92 dBm (Bad)"))) {
        item->setBackground(QColor(Qt::red));
        item->setForeground(QColor(Qt::black));
    }
    add(QStringLiteral("Überall, 12 s ago"));
    add(QStringLiteral("\u4E2D\u6587 \uE000 from other fonts"));
    add(QString());
    add(QStringLiteral("selected"));
    model.item(model.rowCount() - 1, 0)->setIcon(QIcon(QPixmap(8, 8)));
    add(QStringLiteral("current"));

    QWidget window;
    auto *standard = new QTableView(&window);
    auto *plain = new QTableView(&window);
    for (QTableView *table : {standard, plain}) {
        table->setModel(&model);
        table->setAlternatingRowColors(true);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setGeometry(0, table == standard ? 0 : 310, 420, 300);
        table->setColumnWidth(2, 120); // the thrice-written text is cut
        table->setWordWrap(false);
    }
    plain->setItemDelegate(new PlainCellDelegate(plain));
    window.resize(420, 620);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int last = model.rowCount() - 1;
    QVERIFY(standard->rowViewportPosition(last) + standard->rowHeight(last) <= standard->viewport()->height());
    for (QTableView *table : {standard, plain}) {
        table->selectRow(7);
        table->selectionModel()->setCurrentIndex(model.index(8, 1), QItemSelectionModel::NoUpdate);
    }
    plain->setFocus();
    // The focus frame is drawn only in the view that has the focus.
    standard->setFocus();
    QCoreApplication::processEvents();
    const QImage withFocus = standard->viewport()->grab().toImage();
    plain->setFocus();
    QCoreApplication::processEvents();
    const QImage drawn = plain->viewport()->grab().toImage();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QRect band(0, standard->rowViewportPosition(row), 420, standard->rowHeight(row));
        QVERIFY2(drawn.copy(band) == withFocus.copy(band),
                 qPrintable(QStringLiteral("row %1 (%2)").arg(row).arg(model.item(row)->text())));
    }
    // On the screen, where the glyphs come from sprites once a colour's first
    // text has been checked against the painter: drawn twice, the second time
    // from sprites throughout. Neither view has the focus here.
    plain->clearFocus();
    plain->viewport()->repaint();
    plain->viewport()->repaint();
    standard->viewport()->repaint();
    QCoreApplication::processEvents();
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
    const QPoint standardAt = standard->viewport()->mapTo(&window, QPoint());
    const QPoint plainAt = plain->viewport()->mapTo(&window, QPoint());
    for (int row = 0; row < model.rowCount(); ++row) {
        const QRect band(0, standard->rowViewportPosition(row), 400, standard->rowHeight(row));
        QVERIFY2(screen.copy(band.translated(plainAt)) == screen.copy(band.translated(standardAt)),
                 qPrintable(QStringLiteral("on the screen, row %1 (%2)").arg(row).arg(model.item(row)->text())));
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

// A held label's new texts, longer and shorter, lay nothing out again and draw
// nothing beside the label; the label fills its slot, follows its font and is
// read and found as before.
// The chart of levels: bands, a line with its marks, what lies beyond the
// ranges cut off, new points drawn in the plot alone and, like a line that
// goes, drawn as a repaint draws them; its name and description for screen readers.
void TestControls::levelChartDrawsItsPlot()
{
    const qint64 t0 = QDateTime(QDate(2026, 12, 30), QTime(10, 0)).toMSecsSinceEpoch();
    const QColor weak(255, 0, 0, 48), strong(0, 200, 0, 48), blue(0, 70, 160);
    const int path = 0, average = 1;
    const auto made = [&](LevelChart &c) {
        c.setTitle(QStringLiteral("Level of 1A2B3 over time"));
        c.setLevelAxis(-100, -30, 10, QStringLiteral("dBm"));
        c.setTimeCaption(QStringLiteral("Time"));
        c.setBands({{-100, -70, weak, QStringLiteral("Bad")}, {-70, -30, strong, QStringLiteral("Ideal")}});
        c.setTimeAxis(t0, t0 + 60000, QStringLiteral("HH:mm:ss"));
        QCOMPARE(c.addLine(QStringLiteral("Path 1"), QPen(blue, 1.0)), path);
        QCOMPARE(c.addLine(QStringLiteral("Average"), QPen(Qt::black, 1.5, Qt::DashLine)), average);
        c.setMarksVisible(path, true);
        c.setPoints(path, {{double(t0 + 10000), -50}, {double(t0 + 30000), -20}, {double(t0 + 50000), -85}});
        c.setPoints(average, {{double(t0), -60}, {double(t0 + 60000), -60}});
        c.resize(480, 300);
    };
    LevelChart chart;
    chart.setAccessibleName(QStringLiteral("Level chart"));
    chart.setAccessibleDescription(QStringLiteral("Path 1: 3 packets"));
    made(chart);
    QCOMPARE(chart.legend(), (QStringList{"Bad", "Ideal", "Path 1", "Average"}));
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QCoreApplication::processEvents();

    const QColor base = chart.palette().color(QPalette::Base);
    const auto over = [&](const QColor &c) {
        const double a = c.alphaF();
        return QColor::fromRgbF(float(a * c.redF() + (1 - a) * base.redF()),
                                float(a * c.greenF() + (1 - a) * base.greenF()),
                                float(a * c.blueF() + (1 - a) * base.blueF()));
    };
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
    };
    const QImage shown = chart.grab().toImage();
    const auto at = [&](const QPointF &p) { return shown.pixelColor(p.toPoint()); };
    const QRectF plot = chart.plotArea();
    QVERIFY(QRectF(chart.rect()).contains(plot) && plot.width() > 300 && plot.height() > 120);
    // Between grid lines, each band in its colour.
    QVERIFY(near(at(chart.position({double(t0 + 2500), -95})), over(weak)));
    QVERIFY(near(at(chart.position({double(t0 + 2500), -35})), over(strong)));
    // A mark in the line's colour on each point; the one above the range is cut off.
    QVERIFY(near(at(chart.position({double(t0 + 10000), -50})), blue));
    QVERIFY(near(at(chart.position({double(t0 + 50000), -85})), blue));
    // The line towards it leaves the plot at -30 and is not drawn above it (at -26).
    const QPointF above = chart.position({double(t0 + 26000), -26});
    QVERIFY(above.y() < plot.top() - 2);
    QVERIFY(near(at(above), base));
    // The axes' labels left of the plot and below it.
    const auto inked = [&](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += shown.pixelColor(x, y).lightness() < 128;
        return n;
    };
    QVERIFY(inked(QRect(0, int(plot.top()), int(plot.left()) - 2, int(plot.height()))) > 20);
    QVERIFY(inked(QRect(int(plot.left()), int(plot.bottom()) + 2, int(plot.width()), 20)) > 20);

    // New points: the plot alone is drawn again, and the screen shows what a repaint shows.
    PaintedRegion painted;
    chart.installEventFilter(&painted);
    chart.setPoints(path, {{double(t0 + 20000), -75}, {double(t0 + 40000), -45}});
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QVERIFY(!painted.region.isEmpty());
    QVERIFY2(plot.toAlignedRect().contains(painted.region.boundingRect()),
             qPrintable(QDebug::toString(painted.region)));
    int differs = differsFromARepaint(&chart, {&chart});
    QVERIFY2(differs < 0,
             qPrintable(QStringLiteral("the screen differs from a repaint from pixel row %1").arg(differs)));
    // A line that goes leaves the legend, which is drawn again with the rest.
    chart.setPoints(average, {});
    QCOMPARE(chart.legend(), (QStringList{"Bad", "Ideal", "Path 1"}));
    QCoreApplication::processEvents();
    QTest::qWait(20);
    differs = differsFromARepaint(&chart, {&chart});
    QVERIFY2(differs < 0,
             qPrintable(QStringLiteral("the screen differs from a repaint from pixel row %1").arg(differs)));

    // What is kept as drawn follows every other change: the chart then looks
    // as one made with the same settings.
    const std::function<void(LevelChart &)> changes[] = {
        [&](LevelChart &c) { c.setTitle(QStringLiteral("Level of 5E200 over time")); },
        [&](LevelChart &c) { c.setTimeAxis(t0 + 5000, t0 + 3 * 3600000, QStringLiteral("HH:mm")); },
        [&](LevelChart &c) {
            c.setBands({{-100, -80, strong, QStringLiteral("Weak")}});
        },
        [&](LevelChart &c) { c.setTimeCaption(QStringLiteral("Local time")); },
        [&](LevelChart &c) { c.setLevelAxis(-110, -20, 15, QStringLiteral("dB")); },
        [&](LevelChart &c) {
            QFont font = c.font();
            font.setPointSizeF(font.pointSizeF() + 2);
            c.setFont(font);
        },
        [&](LevelChart &c) { c.resize(420, 260); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i](chart);
        QCoreApplication::processEvents();
        LevelChart fresh;
        made(fresh);
        fresh.setPoints(path, chart.points(path));
        fresh.setPoints(average, {});
        for (size_t j = 0; j <= i; ++j)
            changes[j](fresh);
        QVERIFY2(chart.grab().toImage() == fresh.grab().toImage(), qPrintable(QStringLiteral("change %1").arg(i)));
    }

    // Times of a damaged capture: drawn without harm, a few labels at most.
    chart.setTimeAxis(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                      QStringLiteral("dd.MM. HH:mm"));
    chart.setPoints(path, {{double(std::numeric_limits<qint64>::min()), -50},
                           {0, -55},
                           {double(std::numeric_limits<qint64>::max()), -60}});
    QVERIFY(!chart.grab().isNull());
    QVERIFY(!chart.timeTicks().isEmpty() && chart.timeTicks().size() < 20);

    // Reached by Tab, as a screen reader's user moves, and marked while it has the focus.
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *inWindow = new LevelChart(&window);
    made(*inWindow);
    inWindow->move(0, 30);
    window.resize(500, 340);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The focus moves in the active window only (on a display without a
    // window manager nothing makes it active by itself).
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    const QImage unfocused = inWindow->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(inWindow->hasFocus());
    QVERIFY(inWindow->grab().toImage() != unfocused);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&chart);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Level chart"));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Path 1: 3 packets"));
}

void TestControls::levelChartTicksFallOnTheClock_data()
{
    QTest::addColumn<qint64>("spanMs");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("format");
    QTest::newRow("20 s, narrow") << qint64(20000) << 300 << QStringLiteral("HH:mm:ss");
    QTest::newRow("20 s, wide") << qint64(20000) << 1200 << QStringLiteral("HH:mm:ss");
    QTest::newRow("10 min") << qint64(600000) << 480 << QStringLiteral("HH:mm:ss");
    QTest::newRow("3 h") << qint64(3 * 3600000) << 480 << QStringLiteral("HH:mm:ss");
    QTest::newRow("3 days") << qint64(3 * 86400000) << 480 << QStringLiteral("dd.MM. HH:mm");
    QTest::newRow("400 days") << qint64(400) * 86400000 << 480 << QStringLiteral("dd.MM. HH:mm");
    QTest::newRow("a second, narrow") << qint64(1000) << 150 << QStringLiteral("HH:mm:ss");
}

// The time axis labels whole steps of the local clock, evenly, inside its
// range, and never so close that two labels overlap.
void TestControls::levelChartTicksFallOnTheClock()
{
    QFETCH(qint64, spanMs);
    QFETCH(int, width);
    QFETCH(QString, format);
    const qint64 from = QDateTime(QDate(2026, 12, 30), QTime(9, 59, 47, 300)).toMSecsSinceEpoch();
    LevelChart chart;
    chart.setLevelAxis(-100, -30, 10, QStringLiteral("dBm"));
    chart.setTimeAxis(from, from + spanMs, format);
    chart.resize(width, 260);
    const QList<qint64> ticks = chart.timeTicks();
    QVERIFY(!ticks.isEmpty());
    const qint64 offset = qint64(QDateTime::fromMSecsSinceEpoch(from).offsetFromUtc()) * 1000;
    const qint64 step = ticks.size() > 1 ? ticks.at(1) - ticks.at(0) : 0;
    const double label = chart.fontMetrics().horizontalAdvance(QDateTime::fromMSecsSinceEpoch(from).toString(format));
    for (int i = 0; i < ticks.size(); ++i) {
        QVERIFY(ticks.at(i) >= from && ticks.at(i) <= from + spanMs);
        QCOMPARE((ticks.at(i) + offset) % 1000, 0);
        if (i == 0)
            continue;
        QCOMPARE(ticks.at(i) - ticks.at(i - 1), step);
        QCOMPARE((ticks.at(i) + offset) % step, 0);
        QVERIFY(chart.position({double(ticks.at(i)), 0}).x() - chart.position({double(ticks.at(i - 1)), 0}).x() >
                label);
    }
    // As many as fit: a span across the whole plot gets more than one.
    if (chart.plotArea().width() > 3 * label)
        QVERIFY(ticks.size() >= 2);
}

void TestControls::thinLineDrawsAsThePainterDraws_data()
{
    QTest::addColumn<QPolygonF>("points");
    auto along = [](int n, const std::function<double(int)> &y) {
        QPolygonF line;
        for (int i = 0; i < n; ++i)
            line << QPointF(3 + 114.0 * i / (n - 1), y(i));
        return line;
    };
    QTest::newRow("zigzag") << along(60, [](int i) { return 3 + (i * 7) % 16; });
    QTest::newRow("gentle") << along(60, [](int i) { return 11 + 7 * std::sin(i * 0.3); });
    QTest::newRow("flat") << along(2, [](int) { return 10.5; });
    QTest::newRow("more points than pixels") << along(300, [](int i) { return 3 + (i * 13) % 16; });
    QTest::newRow("upright") << QPolygonF({QPointF(40.3, 1), QPointF(40.3, 20)});
    QTest::newRow("falling steeply, then back") << QPolygonF({QPointF(10, 20.2), QPointF(14.6, 1.5), QPointF(30, 18)});
    QTest::newRow("partly off the image") << QPolygonF({QPointF(-30, -9), QPointF(60, 12), QPointF(200, 40)});
}

// A sparkline drawn by the tool's own line looks as the painter draws it with
// a one-pixel pen and antialiasing: no pixel inked half a pixel more or less,
// about as much ink in all, in the line's colour.
void TestControls::thinLineDrawsAsThePainterDraws()
{
    QFETCH(QPolygonF, points);
    const QColor colour(0, 120, 40);
    QImage painted(120, 22, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    QImage own = painted;
    {
        QPainter painter(&painted);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 1.0));
        painter.drawPolyline(points);
    }
    QVERIFY(drawThinLine(own, points, colour.rgba()));
    double inkPainted = 0, inkOwn = 0, worst = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QRgb o = own.pixel(x, y);
            const double a = qAlpha(painted.pixel(x, y)) / 255.0, b = qAlpha(o) / 255.0;
            inkPainted += a;
            inkOwn += b;
            worst = qMax(worst, std::abs(a - b));
            if (qAlpha(o) > 32) {
                const QColor seen = QColor::fromRgba(qUnpremultiply(o));
                QVERIFY2(qAbs(seen.red() - colour.red()) <= 8 && qAbs(seen.green() - colour.green()) <= 8 &&
                             qAbs(seen.blue() - colour.blue()) <= 8,
                         qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
            }
        }
    QVERIFY(inkPainted > 10);
    // The painter's caps reach half a pixel past each end.
    QVERIFY2(worst <= 0.5, qPrintable(QString::number(worst)));
    QVERIFY2(std::abs(inkOwn - inkPainted) <= 0.05 * inkPainted + 1,
             qPrintable(QStringLiteral("%1 against %2").arg(inkOwn).arg(inkPainted)));
}

// Points that are not numbers or lie far out leave their segments out and
// the rest drawn; an image of another kind is left as it is.
void TestControls::thinLineSkipsWhatItCannotDraw()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(drawThinLine(image,
                         {QPointF(nan, 3), QPointF(2, 10), QPointF(38, 10), QPointF(1e300, -1e300),
                          QPointF(std::numeric_limits<double>::infinity(), 5), QPointF(20, 2e9)},
                         qRgb(0, 0, 0)));
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                QVERIFY2(y == 9 || y == 10, qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
                ++inked;
            }
    QVERIFY(inked >= 30);
    QImage grey(40, 20, QImage::Format_Grayscale8);
    grey.fill(255);
    const QImage before = grey;
    QVERIFY(!drawThinLine(grey, {QPointF(0, 0), QPointF(39, 19)}, qRgb(0, 0, 0)));
    QCOMPARE(grey, before);
}

void TestControls::lineSlotKeepsTheWindowStill()
{
    struct Counts : QObject
    {
        int layouts = 0;
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            layouts += event->type() == QEvent::LayoutRequest;
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } window, below;
    QWidget pane;
    auto *layout = new QVBoxLayout(&pane);
    auto *title = new QLabel(QStringLiteral("1A2B3: 1 packets"), &pane);
    title->setObjectName(QStringLiteral("title"));
    auto *text = new QLabel(QStringLiteral("Warnings: none, and a text long enough to wrap in the pane."), &pane);
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch();
    LineSlot *slot = LineSlot::hold(title);
    pane.resize(260, 160);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTRY_COMPARE(title->geometry(), QRect(QPoint(), slot->size()));
    QVERIFY(slot->height() >= title->fontMetrics().height());
    QCOMPARE(pane.findChild<QLabel *>(QStringLiteral("title")), title);
    const QRect place = slot->geometry();
    const QRect textPlace = text->geometry();
    pane.installEventFilter(&window);
    text->installEventFilter(&below);
    for (int packets : {12, 123456789, 7, 1000000000}) {
        title->setText(QStringLiteral("1A2B3: %1 packets, 500 kept; zone 12").arg(packets));
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
    QCOMPARE(window.layouts, 0);
    QCOMPARE(below.paints, 0);
    QCOMPARE(window.paints, 0); // the slot paints its own ground
    // What the screen shows is what a repaint of the whole pane shows.
    const auto shown = [&] { return pane.screen()->grabWindow(pane.winId()).toImage(); };
    const QImage afterTexts = shown();
    pane.repaint();
    QCOMPARE(afterTexts, shown());
    QCOMPARE(slot->geometry(), place);
    QCOMPARE(text->geometry(), textPlace);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(title);
    QVERIFY(read);
    QCOMPARE(read->text(QAccessible::Name), QStringLiteral("1A2B3: 1000000000 packets, 500 kept; zone 12"));

    // A larger font makes the slot taller; the pane is laid out for it.
    QFont large = title->font();
    large.setPointSize(large.pointSize() * 2);
    title->setFont(large);
    QTRY_VERIFY(slot->height() >= QFontMetrics(large).height());
    QTRY_COMPARE(title->geometry(), QRect(QPoint(), slot->size()));
    QVERIFY(text->geometry().top() >= slot->geometry().bottom());
    pane.resize(180, 160);
    QTRY_COMPARE(title->width(), slot->width());
    QVERIFY(slot->width() < title->sizeHint().width()); // cut at the right, not holding the pane wide

    // A label deleted on its own leaves an empty slot that still lays out.
    delete title;
    QVERIFY(!slot->label());
    pane.resize(220, 160);
    QTRY_COMPARE(slot->width(),
                 pane.contentsRect().width() - layout->contentsMargins().left() - layout->contentsMargins().right());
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
    // A colour set and set back in one pass of the event loop leaves the
    // window alone; one set alone is drawn.
    PaintCount count;
    blinking.lamp->installEventFilter(&count);
    blinking.lamp->setFillColor(0xFFFFFF);
    blinking.lamp->setFillColor(0x0000FF);
    QTest::qWait(30);
    QCOMPARE(count.paints, 0);
    blinking.lamp->setFillColor(0x00FFFF);
    QTRY_COMPARE(count.paints, 1);
    same("set and set back");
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
