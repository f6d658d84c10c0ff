// Tests of the window's building blocks: the results panel, the history
// panel, the panels' zoom, the speed button and the pictures.

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cstdint>
#include <memory>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#endif

#include "ui/HistoryView.h"
#include "ui/Pictures.h"
#include "ui/ResultsView.h"
#include "ui/ResultsViewAccessible.h"
#include "ui/SpeedButton.h"
#include "ui/Zoom.h"

using narabio::EntryList;
using narabio::HistoryView;
using narabio::PanelZoom;
using narabio::ResultsView;
using narabio::SpeedButton;
using Pos = ResultsView::Position;

// Checks the widgets and pictures one by one, without the main window, by sending them Qt events
// and reading their state back. The helpers supply what the tests share: a list of four entries,
// lists of millions built on first use and then shared, panels shown with a fixed font and size,
// and wheel events. A test builds its own widgets, gives them a list or lines, drives them and
// compares. Functions ending in _data supply the rows that the tests of the same name read with
// QFETCH. Declaring Pos as a metatype, which has to happen outside any namespace, lets caret
// positions be columns of such rows.
Q_DECLARE_METATYPE(Pos)

namespace {

// Gives the alphabet as a shared pointer to const, the form in which an EntryList takes it.
std::shared_ptr<const narabio::Alphabet> Letters(const char16_t* s) {
    return std::make_shared<const narabio::Alphabet>(s);
}

// Small enough to write expected texts by hand. Lines are numbered 0 to 3 and columns 0 to 3,
// column 3 being the place behind the last letter.
EntryList Small() {
    return EntryList::FromStrings(Letters(u"ABC"), {u"ABC", u"ACB", u"BAC", u"BCA"});
}

// n entries of ten letters: entry i spells i in decimal with the first of the
// ten letters for 0, the second for 1 and so on. Built without the engine.
EntryList Counting(const char16_t (&letters)[11], std::size_t n) {
    // The parameter's type admits only arrays of eleven units, ten letters and the closing zero,
    // so letters[d] exists for every digit.
    auto alphabet = Letters(letters);
    int rank[10];
    // The ranks are asked of the alphabet, not taken to be 0 to 9, so the entries come out right
    // in whatever order the alphabet keeps its letters.
    for (int d = 0; d < 10; ++d) rank[d] = alphabet->rankOf(letters[d]);
    EntryList l(alphabet);
    l.reserve(n);
    int digits[10] = {};
    for (std::size_t i = 0; i < n; ++i) {
        narabio::EntryWord w = 0;
        // Position 0 gets the highest digit, so the entries read like numbers with leading zeros.
        for (int pos = 0; pos < 10; ++pos) w = narabio::WithSymbol(w, pos, rank[digits[pos]]);
        l.append(w);
        // Adds one with carry, from the last digit leftwards. The condition does the adding: a
        // digit that reaches 10 is set to 0 and the loop goes on, any other ends it. 0000000099
        // thus becomes 0000000100 after two carries.
        for (int pos = 9; pos >= 0 && ++digits[pos] == 10; --pos) digits[pos] = 0;
    }
    return l;
}

// 3,628,800 entries of ten letters A to J ("AAADGCIHJJ" last). Built once;
// copies share it.
const EntryList& Big() {
    // The last entry is number 3,628,799, written 0003628799, which with A for 0 and J for 9 reads
    // AAADGCIHJJ.
    static const EntryList list = Counting(u"ABCDEFGHIJ", 3628800);
    return list;
}

// 4,200,000 entries of ten kana, three bytes each in UTF-8: 46,199,999 code
// units joined, whose UTF-8 form would not fit in one D-Bus message.
const EntryList& BigKana() {
    // In UTF-8 an entry with its line break takes 10 × 3 + 1 = 31 bytes, against 11 for an entry
    // of Big(), while both count 11 code units.
    static const EntryList list = Counting(u"あいうえおかきくけこ", 4200000);
    return list;
}

#if defined(Q_OS_LINUX)
// Leaves the process only `room` bytes of address space beyond what it has
// now, until it goes out of scope.
class AddressSpaceRoom {
  public:
    // Reads the present size from VmSize and lowers only the soft limit, which a process may raise
    // again as far as the hard one; this is what lets the destructor undo it. Callers must ask
    // set(): nothing is limited when the size cannot be read, when the new limit would not lie
    // below the hard one, or when setrlimit() fails.
    explicit AddressSpaceRoom(std::uint64_t room) {
        QFile status(QStringLiteral("/proc/self/status"));
        std::uint64_t size = 0;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (!line.startsWith("VmSize:")) continue;
                // Drops the 7 characters of "VmSize:", trims the blanks and takes the number
                // before the unit. The shift turns kB into bytes: 2048 becomes 2,097,152.
                size = line.mid(7).trimmed().split(' ').front().toULongLong() << 10;  // kB
            }
        }
        getrlimit(RLIMIT_AS, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = size + room;
        set_ =
            size > 0 && lowered.rlim_cur < saved_.rlim_max && setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    // Puts the old limits back only if the constructor changed them.
    ~AddressSpaceRoom() {
        if (set_) setrlimit(RLIMIT_AS, &saved_);
    }
    // A copy would lift the limit when it went out of scope, while the first object still counted
    // on it.
    AddressSpaceRoom(const AddressSpaceRoom&) = delete;
    AddressSpaceRoom& operator=(const AddressSpaceRoom&) = delete;
    bool set() const { return set_; }

  private:
    rlimit saved_{};
    bool set_ = false;
};
#endif

QPoint At(const ResultsView& view, Pos p) {
    // The left edge of the character cell, a little inside it.
    const QRect r = view.characterRect(p);
    return {r.left() + 1, r.center().y()};
}

struct ShownView {
    ResultsView view;
    ShownView() {
        QFont f(QStringLiteral("Courier New"));
        // The size at 100 %, which the zoom tests reckon from: 84 pixels at 400 %.
        f.setPixelSize(21);
        f.setBold(true);
        view.setFont(f);
        view.resize(258, 300);
        view.show();
        view.activateWindow();
        // The keyboard tests need an active window, so the constructor waits for it. A failure is
        // recorded for the running test, and QVERIFY returns from this constructor only.
        QVERIFY(QTest::qWaitForWindowActive(&view));
    }
};

// The delta is an angle in eighths of a degree: 120 is one notch of a common wheel, positive away
// from the user. The pixel delta is left empty, so the angle alone counts. sendEvent() delivers at
// once, and callers can look at the result on the next line.
void SendWheel(QWidget* viewport, int delta, Qt::KeyboardModifiers mods) {
    const QPointF at(20, 20);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

// A history panel as the window has it: fixed-pitch Gothic, 15 pixels.
struct ShownHistory {
    HistoryView view;
    // With both scroll bars off and the text wrapped at the panel's width of 150 pixels, the
    // height given here decides how much of the history fits.
    explicit ShownHistory(int height) {
        QFont f(QStringLiteral("IPAGothic"));
        f.setPixelSize(15);
        view.setFont(f);
        view.setReadOnly(true);
        view.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(150, height);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    void add(const QString& line) {
        // The first line becomes the whole text and later ones are appended as blocks of their
        // own, so blockCount() is the number of lines added.
        if (view.document()->isEmpty()) {
            view.setPlainText(line);
        } else {
            view.appendPlainText(line);
        }
    }
};

// The lines from the first in view on show whole, and the newest is among them.
void VerifyWholeNewest(const HistoryView& v, const QString& when) {
    // Lines are counted as blocks here: a wrapped line is one block, however many rows it takes.
    const int n = v.blockCount();
    const int first = v.firstLineInView();
    const int shown = v.wholeLinesInView();
    const int height = v.viewport()->height();
    QVERIFY2(first + shown == n, qPrintable(when));
    QVERIFY2(v.lineRect(first).top() >= 0, qPrintable(when));
    // bottom() is the last pixel row inside a rectangle, so a line that just fits ends at height −
    // 1.
    QVERIFY2(v.lineRect(n - 1).bottom() < height, qPrintable(when));
    // As many as fit: the line before the first would not (the first line of
    // all stands below the text's margin).
    if (first > 0) {
        // The height taken by the lines in view. Rows 0 to 89 make 90 pixels; with one more line
        // of 15 it would be 105, too much for a panel of 100.
        const int used = v.lineRect(n - 1).bottom() + 1 - v.lineRect(first).top();
        const int margin = first == 1 ? qRound(v.document()->documentMargin()) : 0;
        QVERIFY2(used + v.lineRect(first - 1).height() + margin > height, qPrintable(when));
    }
}

}  // namespace

// Qt Test runs the slots in the order they are declared here. The class has no fields and no
// init() or cleanup(), so a test cannot lean on widgets another one has left behind.
class WidgetsTest : public QObject {
    Q_OBJECT
  private slots:
    // ResultsView
    void linesFromTheList();
    void setListSharesTheList();
    void setListResetsSelectionAndScroll();
    void dragSelectsAcrossLines();
    void shiftClickExtends();
    void keyboardSelection_data();
    void keyboardSelection();
    void selectAllAndCopyKeys();
    void bigListScrollsToTheEnd();
    void bigListPaints();
    void accessibleText();
    void accessibleTextUnevenLines();
    void accessibleLongText_data();
    void accessibleLongText();
    void accessibleTextUnderShortage();
    void panelFlags();

    // HistoryView
    void historyShowsWholeNewestLines_data();
    void historyShowsWholeNewestLines();
    void historyScrollsByWholeLines();

    // PanelZoom
    void zoomSteps_data();
    void zoomSteps();
    void zoomKeys_data();
    void zoomKeys();
    void zoomFontAtEveryStep();
    void plainWheelScrolls();
    void bigListStaysVirtualAt400();

    // SpeedButton
    void speedButtonGroups_data();
    void speedButtonGroups();
    void speedButtonStateBeforeClicked();
    void speedButtonSetCheckedReleasesSiblings();
    void speedButtonNeverTakesFocus();
    void disabledGlyphIsOneShapeForEveryColour();

    // Pictures
    void pictureSizesAndTransparency();
    void picturesScaleWithTheWindow_data();
    void picturesScaleWithTheWindow();
    void glyphColours();
    void arrowColours();
    void programIcon();

    void composition();
};

// --- ResultsView ------------------------------------------------------------

void WidgetsTest::linesFromTheList() {
    ResultsView view;
    QCOMPARE(view.lineCount(), 0);
    view.setList(Small());
    QCOMPARE(view.lineCount(), 4);
    QCOMPARE(view.lineText(0), QStringLiteral("ABC"));
    QCOMPARE(view.lineText(3), QStringLiteral("BCA"));
    // Numbers outside the list, one past the end as well as a negative one, give an empty text.
    QCOMPARE(view.lineText(4), QString());
    QCOMPARE(view.lineText(-1), QString());
    view.clear();
    QCOMPARE(view.lineCount(), 0);
    QVERIFY(!view.hasSelection());
    QCOMPARE(view.selectedText(), QString());
}

void WidgetsTest::setListSharesTheList() {
    const EntryList list = Big();
    ResultsView view;
    view.setList(list);
    // Were the list copied, each setList() would cost 3,628,800 words of memory and time.
    QVERIFY(view.list().sharesStorageWith(list));
    QCOMPARE(view.lineCount(), 3628800);
    // A later change of the caller's list does not reach the panel.
    EntryList mine = list;
    view.setList(mine);
    // Appending gives mine a storage of its own. The panel goes on sharing the old one, so it
    // still has 3,628,800 lines.
    mine.append(0);
    QCOMPARE(view.lineCount(), 3628800);
    QVERIFY(view.list().sharesStorageWith(list));
    QVERIFY(!view.list().sharesStorageWith(mine));
}

void WidgetsTest::setListResetsSelectionAndScroll() {
    ShownView s;
    s.view.setList(Big());
    s.view.scrollToLine(1000);
    s.view.selectAll();
    // The spy is set up after selectAll(), so it hears only setList(): one signal for the
    // selection that goes.
    QSignalSpy spy(&s.view, &ResultsView::selectionChanged);
    s.view.setList(Small());
    QVERIFY(!s.view.hasSelection());
    QCOMPARE(s.view.topLine(), 0);
    QCOMPARE(s.view.verticalScrollBar()->value(), 0);
    QCOMPARE(spy.count(), 1);
}

void WidgetsTest::dragSelectsAcrossLines() {
    ShownView s;
    s.view.setList(Small());
    QWidget* vp = s.view.viewport();
    QSignalSpy spy(&s.view, &ResultsView::selectionChanged);
    QTest::mousePress(vp, Qt::LeftButton, {}, At(s.view, {0, 1}));
    QTest::mouseMove(vp, At(s.view, {2, 2}));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, At(s.view, {2, 2}));
    QCOMPARE(s.view.selectedText(), QStringLiteral("BC\r\nACB\r\nBA"));
    // The length is a separate query and has to agree with the text, CR LF included.
    QCOMPARE(s.view.selectedTextLength(), quint64(s.view.selectedText().size()));
    // How many signals a drag sends depends on the moves delivered, so only the least number is
    // required.
    QVERIFY(spy.count() >= 1);
    QVERIFY(s.view.hasFocus());

    // Dragging upwards selects the same way round.
    QTest::mousePress(vp, Qt::LeftButton, {}, At(s.view, {3, 1}));
    QTest::mouseMove(vp, At(s.view, {1, 0}));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, At(s.view, {1, 0}));
    QCOMPARE(s.view.selectedText(), QStringLiteral("ACB\r\nBAC\r\nB"));

    // A plain click drops the selection.
    QTest::mouseClick(vp, Qt::LeftButton, {}, At(s.view, {2, 1}));
    QVERIFY(!s.view.hasSelection());
    QCOMPARE(s.view.caretPosition(), (Pos{2, 1}));
}

void WidgetsTest::shiftClickExtends() {
    ShownView s;
    s.view.setList(Small());
    QWidget* vp = s.view.viewport();
    // A plain click sets the anchor at {0, 1}, and it stays there for both Shift clicks. The first
    // selects from it forwards to {1, 2}; the second lies before it, so only the A between {0, 0}
    // and the anchor remains.
    QTest::mouseClick(vp, Qt::LeftButton, {}, At(s.view, {0, 1}));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, At(s.view, {1, 2}));
    QCOMPARE(s.view.selectedText(), QStringLiteral("BC\r\nAC"));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, At(s.view, {0, 0}));
    QCOMPARE(s.view.selectedText(), QStringLiteral("A"));
    // Double click takes the whole entry.
    QTest::mouseDClick(vp, Qt::LeftButton, {}, At(s.view, {3, 1}));
    QCOMPARE(s.view.selectedText(), QStringLiteral("BCA"));
}

void WidgetsTest::keyboardSelection_data() {
    QTest::addColumn<Pos>("start");
    QTest::addColumn<QList<int>>("keys");  // each with Shift held
    QTest::addColumn<QString>("expected");
    QTest::addColumn<Pos>("caret");

    QTest::newRow("right within a line")
        << Pos{0, 0} << QList<int>{Qt::Key_Right, Qt::Key_Right} << "AB" << Pos{0, 2};
    // Stepping over a line end is a step of its own: {0, 2}, {0, 3}, {1, 0}, {1, 1}. The break
    // between the second and the third is selected as CR LF. The next row goes the same way
    // backwards.
    QTest::newRow("right over a line break")
        << Pos{0, 2} << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "C\r\nA"
        << Pos{1, 1};
    QTest::newRow("left over a line break")
        << Pos{1, 1} << QList<int>{Qt::Key_Left, Qt::Key_Left} << "\r\nA" << Pos{0, 3};
    QTest::newRow("down keeps the column")
        << Pos{0, 1} << QList<int>{Qt::Key_Down, Qt::Key_Down} << "BC\r\nACB\r\nB" << Pos{2, 1};
    QTest::newRow("up from the last line")
        << Pos{3, 2} << QList<int>{Qt::Key_Up} << "C\r\nBC" << Pos{2, 2};
    QTest::newRow("end") << Pos{1, 1} << QList<int>{Qt::Key_End} << "CB" << Pos{1, 3};
    QTest::newRow("home") << Pos{1, 2} << QList<int>{Qt::Key_Home} << "AC" << Pos{1, 0};
    QTest::newRow("up at the top stays") << Pos{0, 1} << QList<int>{Qt::Key_Up} << "" << Pos{0, 1};
    QTest::newRow("right at the end stays")
        << Pos{3, 3} << QList<int>{Qt::Key_Right} << "" << Pos{3, 3};
    // The panel has room for more than the four lines, so a page down stops at the last line and
    // keeps column 3.
    QTest::newRow("page down to the last line")
        << Pos{0, 3} << QList<int>{Qt::Key_PageDown} << "\r\nACB\r\nBAC\r\nBCA" << Pos{3, 3};
}

void WidgetsTest::keyboardSelection() {
    QFETCH(Pos, start);
    QFETCH(QList<int>, keys);
    QFETCH(QString, expected);
    QFETCH(Pos, caret);
    ShownView s;
    s.view.setList(Small());
    s.view.setFocus();
    // Anchor and caret start at the same place, so nothing is selected before the first key.
    s.view.setSelection(start, start);
    for (int key : keys) QTest::keyClick(&s.view, Qt::Key(key), Qt::ShiftModifier);
    QCOMPARE(s.view.selectedText(), expected);
    QCOMPARE(s.view.selectedTextLength(), quint64(expected.size()));
    QCOMPARE(s.view.caretPosition(), caret);
    // With Shift held only the caret moves; the anchor must still be where the selection began.
    QCOMPARE(s.view.anchorPosition(), start);
    // Without Shift the caret moves and the selection goes.
    QTest::keyClick(&s.view, Qt::Key_Home);
    QVERIFY(!s.view.hasSelection());
}

void WidgetsTest::selectAllAndCopyKeys() {
    ShownView s;
    s.view.setList(Small());
    s.view.setFocus();
    QSignalSpy copies(&s.view, &ResultsView::copyRequested);
    QSignalSpy selections(&s.view, &ResultsView::selectionChanged);
    QTest::keyClick(&s.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(s.view.selectedText(), QStringLiteral("ABC\r\nACB\r\nBAC\r\nBCA"));
    QCOMPARE(s.view.selectedTextLength(), quint64(s.view.selectedText().size()));
    // Selecting everything is one change and gives one signal, however many lines it takes in.
    QCOMPARE(selections.count(), 1);
    QCOMPARE(copies.count(), 0);
    QTest::keyClick(&s.view, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C and Ctrl+Insert each ask for one copy, so the count goes from 0 to 1 and then to 2.
    QCOMPARE(copies.count(), 1);
    QTest::keyClick(&s.view, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(copies.count(), 2);
    // Copying changes nothing.
    QVERIFY(s.view.hasSelection());
    QCOMPARE(selections.count(), 1);
}

void WidgetsTest::bigListScrollsToTheEnd() {
    ShownView s;
    const EntryList list = Big();
    s.view.setList(list);
    s.view.setFocus();
    const qint64 n = s.view.lineCount();
    QCOMPARE(s.view.lineText(n - 1), QStringLiteral("AAADGCIHJJ"));

    QTest::keyClick(&s.view, Qt::Key_End, Qt::ControlModifier);
    // Column 10 is the place behind the last of the ten letters.
    QCOMPARE(s.view.caretPosition(), (Pos{n - 1, 10}));
    // The last page starts linesPerPage() lines before the end. The scroll bar's maximum is the
    // same number, so the list cannot be scrolled past its end.
    QCOMPARE(s.view.topLine(), n - s.view.linesPerPage());
    QScrollBar* bar = s.view.verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(qint64(bar->maximum()), n - s.view.linesPerPage());

    // The scroll bar counts lines.
    bar->setValue(1234567);
    QCOMPARE(s.view.topLine(), 1234567);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(s.view.topLine(), 1234568);
    QTest::keyClick(&s.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(s.view.topLine(), 0);
    QCOMPARE(bar->value(), 0);
    // The bar back to where it was before the caret moved the view.
    bar->setValue(1234568);
    QCOMPARE(s.view.topLine(), 1234568);

    // The mouse wheel scrolls by lines.
    const qint64 before = s.view.topLine();
    const QPointF inside(20, 20);
    // One notch towards the user. The number of lines it moves is a setting of the system, so it
    // is asked of QApplication below.
    QWheelEvent wheel(inside, s.view.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s.view.viewport(), &wheel);
    QCOMPARE(s.view.topLine(), before + QApplication::wheelScrollLines());

    // The caret moving down past the last whole line scrolls one line.
    QTest::keyClick(&s.view, Qt::Key_Home, Qt::ControlModifier);
    for (qint64 i = 0; i < s.view.linesPerPage(); ++i) QTest::keyClick(&s.view, Qt::Key_Down);
    QCOMPARE(s.view.topLine(), 1);
    QCOMPARE(s.view.caretPosition().line, s.view.linesPerPage());

    // Selecting everything of a big list: the length without building the text.
    s.view.selectAll();
    // Each entry counts 10 letters and CR LF, but the selection has no break behind the last one:
    // 3,628,800 × 12 − 2 = 43,545,598.
    QCOMPARE(s.view.selectedTextLength(), list.textFormLength() - 2);
    // Line n − 2 is AAADGCIHJI, whose columns 8 and 9 are JI; the last line gives its first three
    // letters.
    s.view.setSelection({n - 2, 8}, {n - 1, 3});
    QCOMPARE(s.view.selectedText(), QStringLiteral("JI\r\nAAA"));
}

void WidgetsTest::bigListPaints() {
    ShownView s;
    s.view.setList(Big());
    // Goes to the far end of the list, where the line numbers to reckon with are largest.
    s.view.scrollToLine(s.view.lineCount() - 3);
    s.view.selectAll();
    QImage image(s.view.size(), QImage::Format_RGB32);
    image.fill(Qt::green);
    s.view.render(&image);
    // Something other than the background was drawn.
    const QRgb base = s.view.palette().color(QPalette::Base).rgb();
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y) {
        for (int x = 0; x < image.width() / 2 && !drawn; ++x) drawn = image.pixel(x, y) != base;
    }
    QVERIFY(drawn);
}

void WidgetsTest::accessibleText() {
    ShownView s;
    s.view.setList(Small());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&s.view);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().readOnly);
    QVERIFY(iface->state().multiLine);
    QAccessibleTextInterface* text = iface->textInterface();
    QVERIFY(text);
    // Accessible text puts a single line feed between lines where copies have CR LF. The lines
    // thus start at 0, 4, 8 and 12, and the whole has 12 letters and 3 breaks.
    QCOMPARE(text->characterCount(), 15);
    QCOMPARE(text->text(0, 15), QStringLiteral("ABC\nACB\nBAC\nBCA"));
    QCOMPARE(text->text(5, 9), QStringLiteral("CB\nB"));
    // An end of -1 stands for the end of the text.
    QCOMPARE(text->text(12, -1), QStringLiteral("BCA"));
    int start = 0;
    int end = 0;
    QCOMPARE(text->textAtOffset(5, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("ACB\n"));
    QCOMPARE(start, 4);
    QCOMPARE(end, 8);
    QCOMPARE(text->textAfterOffset(5, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("BAC\n"));
    QCOMPARE(text->textAtOffset(13, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("BCA"));
    QCOMPARE(text->textAtOffset(13, QAccessible::CharBoundary, &start, &end), QStringLiteral("C"));

    // The selection both ways.
    text->setSelection(0, 2, 9);
    QCOMPARE(s.view.selectedText(), QStringLiteral("C\r\nACB\r\nB"));
    // Selected backwards, from 12 + 1 = 13 to 4. The accessible selection still gives the smaller
    // offset first, while the caret is where the selection ended, at 4.
    s.view.setSelection({3, 1}, {1, 0});
    text->selection(0, &start, &end);
    QCOMPARE(start, 4);
    QCOMPARE(end, 13);
    QCOMPARE(text->cursorPosition(), 4);

    s.view.clear();
    // The interface was fetched before clear() and follows the panel's present list.
    QCOMPARE(text->characterCount(), 0);
    QCOMPARE(text->text(0, -1), QString());
}

void WidgetsTest::accessibleTextUnevenLines() {
    ResultsView view;
    // Lines of 1, 2, 0 and 3 letters start at 0, 2, 5 and 6, so an offset cannot be turned into a
    // line by dividing by one length. Six letters and three breaks make 9.
    view.setList(EntryList::FromStrings(Letters(u"ABCDEF"), {u"A", u"BC", u"", u"DEF"}));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    QCOMPARE(text->characterCount(), 9);
    QCOMPARE(text->text(0, 9), QStringLiteral("A\nBC\n\nDEF"));
    // Offsets 3 to 6: the C, its break, the break of the empty line and the D.
    QCOMPARE(text->text(3, 7), QStringLiteral("C\n\nD"));
    text->setSelection(0, 1, 7);
    // The selection starts behind the A, so it opens with a break, and the empty line shows as two
    // breaks in a row.
    QCOMPARE(view.selectedText(), QStringLiteral("\r\nBC\r\n\r\nD"));
    QCOMPARE(view.selectedTextLength(), quint64(view.selectedText().size()));
}

void WidgetsTest::accessibleLongText_data() {
    QTest::addColumn<bool>("kana");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");  // -1: to the end
    QTest::addColumn<bool>("served");
    // The limit is asked of the function for this alphabet, so the rows below stay right at its
    // edge if it changes.
    const int kanaLimit = static_cast<int>(narabio::AccessibleTextLimit(BigKana().alphabet()));
    QTest::newRow("whole text that fits") << false << 0 << -1 << true;
    QTest::newRow("whole text over the limit") << true << 0 << -1 << false;
    // From 0 this range is one unit longer than the limit. The next row has the same end but
    // starts at 1, so it is exactly as long as the limit and must be served.
    QTest::newRow("one over the limit") << true << 0 << kanaLimit + 1 << false;
    QTest::newRow("at the limit") << true << 1 << kanaLimit + 1 << true;
}

// A long range is handed over whole when its UTF-8 form fits in one D-Bus
// message, else answered with an empty text; line queries answer as ever.
void WidgetsTest::accessibleLongText() {
    QFETCH(bool, kana);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, served);
    ResultsView view;
    const EntryList& list = kana ? BigKana() : Big();
    view.setList(list);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    const int count = text->characterCount();
    // Ten letters and a break for each entry, without the break behind the last: 39,916,799 for
    // the letters and 46,199,999 for the kana.
    QCOMPARE(quint64(count), list.size() * 11 - 1);
    const int last = end < 0 ? count : end;

    const QString got = text->text(start, end);
    if (served) {
        QCOMPARE(got.size(), last - start);
        // Both ends as short ranges read them.
        QCOMPARE(got.left(25), text->text(start, start + 25));
        QCOMPARE(got.right(25), text->text(last - 25, last));
    } else {
        QCOMPARE(got, QString());
    }
    // The whole text at once: it fits only when written in letters.
    int s = 0;
    int e = 0;
    // NoBoundary asks for the whole text, whatever the offset.
    const QString whole = text->textAtOffset(3, QAccessible::NoBoundary, &s, &e);
    if (kana) {
        QCOMPARE(whole, QString());
        // A refused text is marked by offsets of -1 as well, which tells it from a range that is
        // merely empty.
        QCOMPARE(s, -1);
        QCOMPARE(e, -1);
    } else {
        QCOMPARE(whole.size(), count);
        QCOMPARE(s, 0);
        QCOMPARE(e, count);
    }

    QCOMPARE(text->textAtOffset(13, QAccessible::LineBoundary, &s, &e),
             view.lineText(1) + QLatin1Char('\n'));
    QCOMPARE(s, 11);
    QCOMPARE(e, 22);
    QCOMPARE(text->textAtOffset(count - 1, QAccessible::LineBoundary, &s, &e),
             view.lineText(view.lineCount() - 1));
    QCOMPARE(e, count);
}

// Without the memory for a reply, a long range is answered with an empty
// text and an uneven list maps fewer lines; lines are still read.
void WidgetsTest::accessibleTextUnderShortage() {
#if defined(Q_OS_LINUX)
    ResultsView view;
    view.setList(Big());
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    // Uneven: one short entry after those of Big().
    EntryList uneven = Big();
    // A word with J at position 0 and nothing behind it. This one short line makes the lengths
    // uneven, so the starts of the lines have to be mapped.
    uneven.append(narabio::WithSymbol(0, 0, uneven.alphabet().rankOf(u'J')));
    ResultsView unevenView;
    unevenView.setList(uneven);
    QAccessibleTextInterface* unevenText =
        QAccessible::queryAccessibleInterface(&unevenView)->textInterface();
    // 3,628,800 lines of 11 units with their breaks, then the single J: 39,916,801.
    const int full = 3628800 * 11 + 1;
    // 8 MB to build, which fit; 24 MB with the UTF-8 form and the message made
    // of it to send it, which do not.
    const int range = 4000000;
    {
        // Lists, panels and interfaces are made before the limit is set, so that only the requests
        // inside this block run short.
        const AddressSpaceRoom room(16 << 20);
        // Where the limit cannot be set the checks below would show nothing about a shortage, so
        // the test is skipped.
        if (!room.set()) QSKIP("the address space cannot be limited here");
        QCOMPARE(text->text(0, range), QString());
        int s = 0;
        int e = 0;
        // Reading one line needs only a small piece of memory, so it works beside the long range
        // just refused.
        QCOMPARE(text->textAtOffset(13, QAccessible::LineBoundary, &s, &e),
                 QStringLiteral("AAAAAAAAAB\n"));
        QCOMPARE(text->text(11, 32), QStringLiteral("AAAAAAAAAB\nAAAAAAAAAC"));

        // The line starts of the uneven list, 29 MB, do not fit: fewer lines
        // are mapped, and the text ends with the last of them.
        const int count = unevenText->characterCount();
        QVERIFY2(count > 0 && count < full, qPrintable(QString::number(count)));
        // Lines of ten letters joined by breaks take 11 units each less one, so count + 1 must
        // divide by 11. A thousand mapped lines would give 10,999, and 11,000 / 11 − 1 = 999 is
        // the last of them.
        QCOMPARE((count + 1) % 11, 0);
        const qint64 lastMapped = (count + 1) / 11 - 1;
        QCOMPARE(unevenText->textAtOffset(0, QAccessible::LineBoundary, &s, &e),
                 QStringLiteral("AAAAAAAAAA\n"));
        QCOMPARE(unevenText->textAtOffset(count - 1, QAccessible::LineBoundary, &s, &e),
                 unevenView.lineText(lastMapped));
        // The last mapped line has no break behind it, so it is exactly the last ten units.
        QCOMPARE(s, count - 10);
        QCOMPARE(e, count);
    }
    // The limit went with the end of the block, and the very range refused above is now served in
    // full.
    QCOMPARE(text->text(0, range).size(), range);
    // The same list is given again with the memory back, and now all its lines are mapped, the
    // one-letter line at the end included.
    unevenView.setList(uneven);
    QCOMPARE(unevenText->characterCount(), full);
    int s = 0;
    int e = 0;
    QCOMPARE(unevenText->textAtOffset(full - 1, QAccessible::LineBoundary, &s, &e),
             QStringLiteral("J"));
#else
    QSKIP("the address space is limited only on Linux here");
#endif
}

void WidgetsTest::panelFlags() {
    ResultsView view;
    // Focus comes with a click, not with the Tab key.
    QCOMPARE(view.focusPolicy(), Qt::ClickFocus);
    // Under this policy Qt emits customContextMenuRequested for a right click instead of calling
    // the widget's own handler; the lower half of the test listens for that signal.
    QCOMPARE(view.contextMenuPolicy(), Qt::CustomContextMenu);
    view.setTextColor(QColor(255, 0, 0));
    QCOMPARE(view.textColor(), QColor(255, 0, 0));

    // A right click asks for the popup menu and keeps the selection.
    view.resize(200, 200);
    view.show();
    view.setList(Small());
    view.selectAll();
    QSignalSpy menu(&view, &QWidget::customContextMenuRequested);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            view.viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(view.viewport(), &event);
    QCOMPARE(menu.count(), 1);
    QVERIFY(view.hasSelection());
}

// --- HistoryView ------------------------------------------------------------

void WidgetsTest::historyShowsWholeNewestLines_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("wrapEvery");  // every so many lines one wraps; 0: none
    // clang-format off
    QTest::newRow("all fit")              << 200 << 5  << 0;
    QTest::newRow("overflow")             << 100 << 30 << 0;
    QTest::newRow("overflow, odd height") << 107 << 30 << 0;
    QTest::newRow("wrapped lines")        << 100 << 30 << 3;
    QTest::newRow("wrapped, odd height")  << 93  << 31 << 2;
    QTest::newRow("all wrapped")          << 120 << 12 << 1;
    // clang-format on
}

void WidgetsTest::historyShowsWholeNewestLines() {
    QFETCH(int, height);
    QFETCH(int, lines);
    QFETCH(int, wrapEvery);
    ShownHistory h(height);
    for (int i = 0; i < lines; ++i) {
        const bool wraps = wrapEvery > 0 && i % wrapEvery == 0;
        // Nine digits behind the caption make the line too wide for 150 pixels, while the other
        // form pads its number to six places and fits.
        h.add(wraps ? QStringLiteral(" 重複順列　 %1").arg(i * 1000000 + 100000000)
                    : QStringLiteral(" 順　　列　 %1").arg(i, 6));
        VerifyWholeNewest(h.view, QStringLiteral("after line %1").arg(i));
        // A failed check leaves only VerifyWholeNewest(), so the loop has to ask and stop, or it
        // would go on adding lines after the failure.
        if (QTest::currentTestFailed()) return;
    }
    // lineCount() of the document counts rows after wrapping. More rows than lines proves that the
    // wrapping rows of the table did wrap.
    if (wrapEvery > 0) QVERIFY(h.view.document()->lineCount() > lines);
    // The newest lines again after the last line goes, the panel's height
    // changes and the font grows.
    QTextCursor cursor(h.view.document());
    // Marks the last block from its end back to its start, then the break before it. Without that
    // last step an empty line would stay behind.
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    VerifyWholeNewest(h.view, QStringLiteral("after a line went"));
    h.view.resize(150, height + 23);
    VerifyWholeNewest(h.view, QStringLiteral("taller"));
    // Both sizes are reckoned from the first height, so the panel shrinks by 40 pixels here.
    h.view.resize(150, height - 17);
    VerifyWholeNewest(h.view, QStringLiteral("shorter"));
    QFont big = h.view.font();
    // From 15 to 21 pixels fewer lines fit, and the newest must still be the one at the bottom.
    big.setPixelSize(21);
    h.view.setFont(big);
    VerifyWholeNewest(h.view, QStringLiteral("larger font"));
}

void WidgetsTest::historyScrollsByWholeLines() {
    ShownHistory h(100);
    for (int i = 0; i < 30; ++i) {
        // Short and wrapping lines take turns, so a step of the wheel meets lines of different
        // heights.
        h.add(i % 2 ? QStringLiteral(" 重複順列　 %1").arg(i * 1000000 + 100000000)
                    : QStringLiteral(" 単 一 化　 %1").arg(i, 6));
    }
    const int newest = h.view.firstLineInView();
    // The wheel goes back through the older lines, each shown whole from
    // the top, and stops at the first.
    int before = newest;
    for (int i = 0; i < 20; ++i) {
        SendWheel(h.view.viewport(), 120, Qt::NoModifier);
        const int first = h.view.firstLineInView();
        QVERIFY(first < before || first == 0);
        QCOMPARE(h.view.lineRect(first).top(), first == 0 ? 4 : 0);  // the text's margin
        before = first;
    }
    QCOMPARE(h.view.firstLineInView(), 0);
    // Below the last whole line nothing is drawn: a cut line would show there.
    const int shown = h.view.wholeLinesInView();
    const int below = h.view.lineRect(shown - 1).bottom() + 1;
    QVERIFY(below < h.view.viewport()->height());
    const QImage image = h.view.viewport()->grab().toImage();
    const QRgb base = h.view.palette().color(QPalette::Base).rgb();
    // The picture counts device pixels and lineRect() those of the window. Rounding up keeps a row
    // that still belongs in part to the last line out of the check.
    for (int y = qCeil(below * image.devicePixelRatio()); y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QVERIFY2(image.pixel(x, y) == base, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }
    // Down again, and a new line brings the newest back.
    SendWheel(h.view.viewport(), -120, Qt::NoModifier);
    QVERIFY(h.view.firstLineInView() > 0);
    h.add(QStringLiteral(" 辞書順整列 24"));
    VerifyWholeNewest(h.view, QStringLiteral("after a new line"));
    // There is one line more than when newest was taken, so the first in view is the same or a
    // later one.
    QVERIFY(h.view.firstLineInView() >= newest);
}

// --- PanelZoom --------------------------------------------------------------

void WidgetsTest::zoomSteps_data() {
    // + and - zoom in and out, 0 resets; w and W are one and two notches of
    // the wheel away from the user, v one towards; h is half a notch.
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("percent");
    // clang-format off
    QTest::newRow("as made")              << ""             << 100;
    QTest::newRow("in")                   << "+"            << 110;
    QTest::newRow("in twice")             << "++"           << 125;
    QTest::newRow("out")                  << "-"            << 90;
    // Five steps lead down from 100: 90, 80, 75, 67, 50. Further ones change nothing.
    QTest::newRow("down to the least")    << "---------"    << 50;
    QTest::newRow("never below it")       << "-------------" << 50;
    // Eight steps lead up from 100: 110, 125, 150, 175, 200, 250, 300, 400.
    QTest::newRow("up to the most")       << "++++++++"     << 400;
    QTest::newRow("never above it")       << "++++++++++++" << 400;
    QTest::newRow("back from the least")  << "----------+"  << 67;
    QTest::newRow("reset")                << "+++0"         << 100;
    QTest::newRow("reset from below")     << "--0"          << 100;
    QTest::newRow("wheel away")           << "w"            << 110;
    QTest::newRow("wheel towards")        << "v"            << 90;
    QTest::newRow("two notches at once")  << "W"            << 125;
    // Two angles of 60 add up to the 120 of one notch; the single one in the next row is kept back
    // and zooms nothing.
    QTest::newRow("half notches add up")  << "hh"           << 110;
    QTest::newRow("half a notch")         << "h"            << 100;
    // Wheel and keys walk the same steps: 110, 125, then back over 110 to 100.
    QTest::newRow("wheel and keys")       << "ww-v"         << 100;
    // clang-format on
}

void WidgetsTest::zoomSteps() {
    QFETCH(QString, actions);
    QFETCH(int, percent);
    ShownView s;
    auto* zoom = new PanelZoom(&s.view);
    QCOMPARE(PanelZoom::of(&s.view), zoom);
    QSignalSpy zoomed(zoom, &PanelZoom::zoomed);
    int last = 100;
    int changes = 0;
    for (const QChar a : actions) {
        // Turns a letter into a wheel angle; 0 marks the actions that are keys.
        const int wheel = a == u'w' ? 120 : a == u'W' ? 240 : a == u'v' ? -120 : a == u'h' ? 60 : 0;
        if (wheel != 0) {
            SendWheel(s.view.viewport(), wheel, Qt::ControlModifier);
        } else {
            const Qt::Key key = a == u'+' ? Qt::Key_Plus : a == u'-' ? Qt::Key_Minus : Qt::Key_0;
            QTest::keyClick(&s.view, key, Qt::ControlModifier);
        }
        // Only actions that moved the percentage are counted, since half a notch or a step beyond
        // either end leaves it alone.
        if (zoom->percent() != last) ++changes;
        last = zoom->percent();
    }
    QCOMPARE(zoom->percent(), percent);
    // The size is reckoned from 21 pixels and rounded: 67 % is 14.07, so 14, and 125 % is 26.25,
    // so 26.
    QCOMPARE(s.view.font().pixelSize(), qRound(21 * percent / 100.0));
    QVERIFY(zoomed.count() >= changes);  // two notches in one event are two steps
    // The signal must be silent exactly when nothing changed. "h" ends at 100 without one, while
    // "+++0" ends at 100 too but after changes.
    QCOMPARE(zoomed.isEmpty(), percent == 100 && changes == 0);
}

void WidgetsTest::zoomKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<int>("percent");  // from 100
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const auto ctrlPad = Qt::ControlModifier | Qt::KeypadModifier;
    // clang-format off
    QTest::newRow("Ctrl++")         << int(Qt::Key_Plus)  << ctrl      << 110;
    // Where + is typed as Shift+=, the event can name either key, so both appear with Shift in
    // this table.
    QTest::newRow("Ctrl+Shift+=")   << int(Qt::Key_Plus)  << ctrlShift << 110;
    QTest::newRow("Ctrl+=")         << int(Qt::Key_Equal) << ctrl      << 110;
    QTest::newRow("Ctrl+Shift+= (=)") << int(Qt::Key_Equal) << ctrlShift << 110;
    QTest::newRow("Ctrl+keypad +")  << int(Qt::Key_Plus)  << ctrlPad   << 110;
    QTest::newRow("Ctrl+-")         << int(Qt::Key_Minus) << ctrl      << 90;
    QTest::newRow("Ctrl+keypad -")  << int(Qt::Key_Minus) << ctrlPad   << 90;
    // The rows from here on must leave the zoom at 100: Ctrl is not held, Alt or Meta is held with
    // it, or the key is not one of the zoom's.
    QTest::newRow("+ alone")        << int(Qt::Key_Plus)  << Qt::KeyboardModifiers() << 100;
    QTest::newRow("Shift+-")        << int(Qt::Key_Minus) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 100;
    QTest::newRow("Ctrl+Alt++")     << int(Qt::Key_Plus)  << (Qt::ControlModifier | Qt::AltModifier) << 100;
    QTest::newRow("Ctrl+Meta+-")    << int(Qt::Key_Minus) << (Qt::ControlModifier | Qt::MetaModifier) << 100;
    QTest::newRow("Ctrl+9")         << int(Qt::Key_9)     << ctrl      << 100;
    // clang-format on
}

void WidgetsTest::zoomKeys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(int, percent);
    ShownView s;
    auto* zoom = new PanelZoom(&s.view);
    QTest::keyClick(&s.view, Qt::Key(key), mods);
    QCOMPARE(zoom->percent(), percent);
    // Ctrl+0, also from the keypad, goes back to 100 %.
    QTest::keyClick(&s.view, Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier);
    // For the rows that did not zoom, this shows that a reset at 100 % does no harm.
    QCOMPARE(zoom->percent(), 100);
    QCOMPARE(s.view.font().pixelSize(), 21);
}

void WidgetsTest::zoomFontAtEveryStep() {
    // Every step in turn, up and down, on both kinds of panel; 100 % is the
    // panel's own font.
    ShownView s;
    ShownHistory h(120);
    // The elements of such a list need one common type, so both panels are cast to the base class
    // that PanelZoom is given here.
    for (QAbstractScrollArea* panel :
         {static_cast<QAbstractScrollArea*>(&s.view), static_cast<QAbstractScrollArea*>(&h.view)}) {
        // Taken before the zoom is attached, to be compared with the font after the reset.
        const QFont normal = panel->font();
        auto* zoom = new PanelZoom(panel);
        while (zoom->percent() > 50) zoom->zoomOut();
        QList<int> seen;
        for (;;) {
            seen.append(zoom->percent());
            // Each size comes from the normal one, not from the step before, so that rounding does
            // not add up over the steps.
            QCOMPARE(panel->font().pixelSize(),
                     qRound(normal.pixelSize() * zoom->percent() / 100.0));
            // The way out stands between noting the step and zooming on, so that both 50 and 400
            // are in the list.
            if (zoom->percent() == 400) break;
            zoom->zoomIn();
        }
        QCOMPARE(seen,
                 (QList<int>{50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400}));
        zoom->reset();
        QCOMPARE(panel->font(), normal);
    }
    // The panel's own font is the one it has at 100 %, also when it is given
    // after the zoom was attached.
    ResultsView later;
    auto* zoom = new PanelZoom(&later);
    QFont f = later.font();
    f.setPixelSize(30);
    // Given at 100 %, this font becomes the new normal one: 30 × 1.1 = 33 after one step, and 30
    // again after the reset.
    later.setFont(f);
    zoom->zoomIn();
    QCOMPARE(later.font().pixelSize(), 33);
    zoom->reset();
    QCOMPARE(later.font().pixelSize(), 30);
}

void WidgetsTest::plainWheelScrolls() {
    ShownView s;
    auto* zoom = new PanelZoom(&s.view);
    s.view.setList(Big());
    SendWheel(s.view.viewport(), -120, Qt::NoModifier);
    QCOMPARE(s.view.topLine(), QApplication::wheelScrollLines());
    QCOMPARE(zoom->percent(), 100);
    // A half notch with Ctrl, then a plain notch: the half is forgotten.
    SendWheel(s.view.viewport(), 60, Qt::ControlModifier);
    SendWheel(s.view.viewport(), -120, Qt::NoModifier);
    // Two halves with Ctrl would make a full notch and give 110 %, as zoomSteps() shows. The plain
    // notch between them drops the first, so this one starts from nothing.
    SendWheel(s.view.viewport(), 60, Qt::ControlModifier);
    QCOMPARE(zoom->percent(), 100);
}

void WidgetsTest::bigListStaysVirtualAt400() {
    ShownView s;
    auto* zoom = new PanelZoom(&s.view);
    s.view.setList(Big());
    const qint64 n = s.view.lineCount();
    const qint64 normalPage = s.view.linesPerPage();
    s.view.scrollToLine(1000000);
    // Eight steps are the whole way from 100 to 400 %, which takes the font from 21 to 84 pixels.
    for (int i = 0; i < 8; ++i) zoom->zoomIn();
    QCOMPARE(zoom->percent(), 400);
    QCOMPARE(s.view.font().pixelSize(), 84);
    // The bar still counts lines, of the new height; the top line stays.
    const qint64 page = s.view.linesPerPage();
    QVERIFY(page < normalPage);
    // The height less 4 pixels, divided by the line height and rounded down, but at least 1, so
    // that paging always moves. For instance, 280 pixels with lines of 95 give 276 / 95 = 2.
    QCOMPARE(page, std::max<qint64>(1, (s.view.viewport()->height() - 4) /
                                           QFontMetrics(s.view.font()).lineSpacing()));
    QScrollBar* bar = s.view.verticalScrollBar();
    // A smaller page means a later last top line, so the bar's range has to grow with the zoom.
    QCOMPARE(qint64(bar->maximum()), n - page);
    QCOMPARE(bar->pageStep(), int(page));
    QCOMPARE(s.view.topLine(), 1000000);
    // Wider lines than the panel: the horizontal bar takes the rest.
    QVERIFY(s.view.horizontalScrollBar()->maximum() > 0);
    s.view.setFocus();
    QTest::keyClick(&s.view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(s.view.topLine(), n - page);
    QCOMPARE(bar->value(), bar->maximum());
    // Painting at this size only has to get through; the picture is not looked at.
    QImage image(s.view.size(), QImage::Format_RGB32);
    s.view.render(&image);
    // And back: the page of 100 % again.
    zoom->reset();
    QCOMPARE(s.view.linesPerPage(), normalPage);
    QCOMPARE(qint64(bar->maximum()), n - normalPage);
}

// --- SpeedButton ------------------------------------------------------------

void WidgetsTest::speedButtonGroups_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("allowAllUp");
    QTest::addColumn<QList<int>>("clicks");  // button numbers 0 to 2
    QTest::addColumn<QString>("expected");   // down state after every click, "1" = down

    // Group 0 makes plain push buttons: a click goes through, but the button does not stay down.
    QTest::newRow("plain push buttons stay up")
        << 0 << false << QList<int>{0, 0, 1} << "000 000 000";
    QTest::newRow("all up allowed toggles") << 11 << true << QList<int>{0, 0, 0} << "100 000 100";
    // Button 0 goes down, 1 takes its place, the second click on 1 releases it and leaves all up,
    // and 2 goes down.
    QTest::newRow("all up allowed, one at a time")
        << 5 << true << QList<int>{0, 1, 1, 2} << "100 010 000 001";
    // Without allowAllUp a click on the button that is down changes nothing; only another button
    // of the group releases it.
    QTest::newRow("radio: the down one stays down")
        << 2 << false << QList<int>{0, 0, 2, 2, 1} << "100 100 001 001 010";
}

void WidgetsTest::speedButtonGroups() {
    QFETCH(int, group);
    QFETCH(bool, allowAllUp);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, expected);
    QWidget parent;
    SpeedButton* b[3];
    for (auto*& button : b) {
        button = new SpeedButton(&parent);
        button->setGroupIndex(group);
        button->setAllowAllUp(allowAllUp);
    }
    // Same group index under another parent, and another group under this one.
    QWidget other;
    // Both of these buttons start down and must not be touched by the clicks: a group is made up
    // only of buttons with the same index under the same parent.
    auto* stranger = new SpeedButton(&other);
    stranger->setGroupIndex(group);
    stranger->setChecked(true);
    auto* neighbour = new SpeedButton(&parent);
    neighbour->setGroupIndex(group + 1);
    neighbour->setChecked(true);

    QStringList states;
    for (int i : clicks) {
        b[i]->click();
        QString st;
        // One digit for each button, in order, so "010" means that only the middle one is down.
        for (auto* button : b) st += button->isChecked() ? u'1' : u'0';
        states << st;
    }
    QCOMPARE(states.join(u' '), expected);
    // In the row with group 0 setChecked(true) has no effect, so this button is up. The neighbour
    // has at least group 1 and is down in all rows.
    QCOMPARE(stranger->isChecked(), group > 0);
    QCOMPARE(neighbour->isChecked(), true);
}

void WidgetsTest::speedButtonStateBeforeClicked() {
    QWidget parent;
    auto* a = new SpeedButton(&parent);
    auto* b = new SpeedButton(&parent);
    for (auto* button : {a, b}) {
        button->setGroupIndex(2);
        button->setAllowAllUp(true);
    }
    a->setChecked(true);
    QList<bool> seen;
    // Notes both states at the moment of the signal. At the first click b is already down and a
    // already released; at the second b is up again, as all up is allowed, and a stays up.
    QObject::connect(b, &QAbstractButton::clicked,
                     [&] { seen << b->isChecked() << a->isChecked(); });
    parent.resize(100, 100);
    b->setGeometry(0, 0, 50, 20);
    parent.show();
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(seen, (QList<bool>{true, false, false, false}));
}

void WidgetsTest::speedButtonSetCheckedReleasesSiblings() {
    QWidget parent;
    SpeedButton* b[3];
    for (auto*& button : b) {
        button = new SpeedButton(&parent);
        button->setGroupIndex(2);
    }
    b[1]->setChecked(true);
    // Setting a button down from code must release its sibling just as a click does.
    b[2]->setChecked(true);
    QVERIFY(!b[0]->isChecked());
    QVERIFY(!b[1]->isChecked());
    QVERIFY(b[2]->isChecked());
    // Putting a button into the group of a down one keeps only the newer down.
    auto* late = new SpeedButton(&parent);
    // This button first goes down alone in group 7, where it meets no other, and only then moves
    // to the group in which b[2] is down.
    late->setGroupIndex(7);
    late->setChecked(true);
    late->setGroupIndex(2);
    QVERIFY(late->isChecked());
    QVERIFY(!b[2]->isChecked());
    // Group 0 cannot stay down.
    late->setGroupIndex(0);
    QVERIFY(!late->isChecked());
    late->setChecked(true);
    QVERIFY(!late->isChecked());
}

void WidgetsTest::speedButtonNeverTakesFocus() {
    QWidget window;
    auto* edit = new QLabel(&window);
    // A label takes no focus by default; with this policy it can hold the focus that the button
    // must not take.
    edit->setFocusPolicy(Qt::StrongFocus);
    auto* button = new SpeedButton(&window);
    button->setText(QStringLiteral("x"));
    button->setGeometry(0, 30, 60, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QVERIFY(!button->hasFocus());
    QVERIFY(button->isFlat());
}

// --- Pictures ---------------------------------------------------------------

void WidgetsTest::pictureSizesAndTransparency() {
    namespace pic = narabio::pictures;
    // Each row holds a name for the failure message, the picture and its size. Without a scale a
    // design pixel is one pixel, so the sizes are those of the design.
    const struct {
        const char* name;
        QPixmap pixmap;
        QSize size;
    } cases[] = {
        {"glyph", pic::Glyph(Qt::red), {12, 17}},
        {"arrow down", pic::ArrowDown(), {25, 20}},
        {"arrow right", pic::ArrowRight(), {19, 25}},
        {"double arrow", pic::DoubleArrow(), {25, 21}},
        {"logo", pic::Logo(), {100, 40}},
        {"icon", QPixmap::fromImage(pic::ProgramIconImage(32)), {32, 32}},
    };
    for (const auto& c : cases) {
        const QImage img = c.pixmap.toImage();
        QVERIFY2(img.size() == c.size, c.name);
        QVERIFY2(img.pixelColor(0, img.height() - 1).alpha() == 0, c.name);
        // Not everything is transparent.
        QVERIFY2(img.pixelColor(img.width() / 2, img.height() / 2).alpha() == 255, c.name);
    }
}

void WidgetsTest::picturesScaleWithTheWindow_data() {
    // The window's scale is ppi / 110, the design being drawn at 110, and dpr multiplies the
    // pixels of the picture on top of it without changing its size in the window.
    QTest::addColumn<int>("ppi");
    QTest::addColumn<double>("dpr");
    // clang-format off
    QTest::newRow("96")             << 96  << 1.0;
    QTest::newRow("110 (design)")   << 110 << 1.0;
    QTest::newRow("120")            << 120 << 1.0;
    QTest::newRow("144")            << 144 << 1.0;
    QTest::newRow("192 (96 at x2)") << 96  << 2.0;
    QTest::newRow("220 (110 at x2)") << 110 << 2.0;
    QTest::newRow("110 at x1.5")    << 110 << 1.5;
    // clang-format on
}

void WidgetsTest::picturesScaleWithTheWindow() {
    namespace pic = narabio::pictures;
    QFETCH(int, ppi);
    QFETCH(double, dpr);
    const pic::Scale scale{ppi / 110.0, dpr};
    const struct {
        const char* name;
        QPixmap pixmap;
        QSize design;
    } cases[] = {
        {"glyph", pic::Glyph(QColor(0, 0, 255), scale), {12, 17}},
        {"arrow down", pic::ArrowDown(scale), {25, 20}},
        {"arrow right", pic::ArrowRight(scale), {19, 25}},
        {"double arrow", pic::DoubleArrow(scale), {25, 21}},
        {"logo", pic::Logo(scale), {100, 40}},
    };
    const double f = ppi / 110.0 * dpr;  // device pixels per design pixel
    // The width of a design line in device pixels, never below one: 96 gives 0.87 and 144 gives
    // 1.31, both 1; 110 at x1.5 gives 1.5, so 2.
    const int line = std::max(1, qRound(f));
    for (const auto& c : cases) {
        const QSize window(qRound(c.design.width() * ppi / 110.0),
                           qRound(c.design.height() * ppi / 110.0));
        QCOMPARE(pic::ScaledSize(c.design, scale), window);
        // The size is rounded twice, first to window pixels, then to device pixels. The glyph of
        // 12 × 17 at 96 and x2 becomes 10 × 15 and then 20 × 30; rounding once would give 21 × 30.
        const QSize device(qRound(window.width() * dpr), qRound(window.height() * dpr));
        QVERIFY2(c.pixmap.size() == device, c.name);
        QVERIFY2(c.pixmap.devicePixelRatio() == dpr, c.name);
        const QImage img = c.pixmap.toImage();
        QVERIFY2(img.pixelColor(0, img.height() - 1).alpha() == 0, c.name);
        QVERIFY2(img.pixelColor(img.width() / 2, img.height() / 2).alpha() == 255, c.name);
    }
    // The edges are as thick as a design pixel is: the glyph's white left
    // edge and the arrow's outline at the end of its shaft.
    const QImage glyph = cases[0].pixmap.toImage();
    const int mid = glyph.height() / 2;
    // Walks in from the left along the middle row: over the see-through pixels, then over the
    // white ones, which are counted. The next pixel must already be the fill.
    int x = 0;
    while (glyph.pixelColor(x, mid).alpha() == 0) ++x;
    int white = 0;
    while (glyph.pixelColor(x + white, mid) == QColor(Qt::white)) ++white;
    QCOMPARE(white, line);
    QCOMPARE(glyph.pixelColor(x + white, mid), QColor(0, 0, 255));
    const QImage down = cases[1].pixmap.toImage();
    // Goes down the middle column from the end of the shaft and counts outline pixels until the
    // lighter fill begins.
    int outline = 0;
    while (down.pixelColor(down.width() / 2, outline) == QColor(0, 0, 255)) ++outline;
    QCOMPARE(outline, line);
    QCOMPARE(down.pixelColor(down.width() / 2, outline), QColor(192, 192, 255));
}

void WidgetsTest::glyphColours() {
    const QColor fill(0, 192, 0);
    const QImage g = narabio::pictures::Glyph(fill).toImage();
    // Columns 2..9, rows 0..15; left edge white, lower-right edge black.
    QCOMPARE(g.pixelColor(2, 0), QColor(Qt::white));
    QCOMPARE(g.pixelColor(2, 8), QColor(Qt::white));
    // These two points lie inside the triangle, clear of both edges.
    QCOMPARE(g.pixelColor(4, 7), fill);
    QCOMPARE(g.pixelColor(5, 8), fill);
    QCOMPARE(g.pixelColor(9, 8), QColor(Qt::black));
    QCOMPARE(g.pixelColor(7, 10), QColor(Qt::black));
    QCOMPARE(g.pixelColor(2, 15), QColor(Qt::black));
    // The silver background is see-through; the tip row ends at column 9.
    QCOMPARE(g.pixelColor(10, 7).alpha(), 0);
    // Column 1 is just left of the white edge and row 16 just below the last row of the shape, so
    // both are outside it.
    QCOMPARE(g.pixelColor(1, 7).alpha(), 0);
    QCOMPARE(g.pixelColor(5, 16).alpha(), 0);
}

void WidgetsTest::disabledGlyphIsOneShapeForEveryColour() {
    // A disabled button shows its glyph's shape embossed, whatever the fill:
    // a light yellow fades no more than a dark blue.
    SpeedButton blue;
    blue.setGlyph(narabio::pictures::Glyph(QColor(0, 0, 255)));
    // Comparing two QImages takes their format into account, so both sides are brought to the same
    // one first.
    const QImage shape = blue.disabledGlyph().toImage().convertToFormat(QImage::Format_ARGB32);
    // The glyph of 12 × 17 and one pixel more each way for the highlight copy set off to the lower
    // right.
    QCOMPARE(shape.size(), QSize(13, 18));
    for (const QColor fill :
         {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 192, 0), QColor(255, 255, 0)}) {
        SpeedButton b;
        b.setGlyph(narabio::pictures::Glyph(fill));
        QCOMPARE(b.disabledGlyph().toImage().convertToFormat(QImage::Format_ARGB32), shape);
    }
    const QColor shadow(128, 128, 128);
    const QColor highlight(255, 255, 255);
    QCOMPARE(shape.pixelColor(5, 8), shadow);      // inside the triangle
    QCOMPARE(shape.pixelColor(10, 9), highlight);  // the highlight copy, beyond the tip
    QCOMPARE(shape.pixelColor(2, 8).alpha(), 0);   // the white left edge drops out
    QCOMPARE(shape.pixelColor(0, 0).alpha(), 0);   // background stays see-through
    SpeedButton none;
    // Without a glyph the result is a null pixmap, not a see-through picture.
    QVERIFY(none.disabledGlyph().isNull());
    // For a glyph drawn at twice the pixels, the copy lies two of them off:
    // one pixel of the window.
    SpeedButton sharp;
    sharp.setGlyph(narabio::pictures::Glyph(QColor(0, 0, 255), {1.0, 2.0}));
    // The glyph is 24 × 34 pixels here, and the copy adds two each way.
    QCOMPARE(sharp.disabledGlyph().size(), QSize(26, 36));
    QCOMPARE(sharp.disabledGlyph().devicePixelRatio(), 2.0);
}

void WidgetsTest::arrowColours() {
    const QColor outline(0, 0, 255);
    const QColor fill(192, 192, 255);
    // 25 × 20 pixels: column 12 is the middle and row 19 the last, where the tip is.
    const QImage down = narabio::pictures::ArrowDown().toImage();
    QCOMPARE(down.pixelColor(12, 19), outline);  // tip
    QCOMPARE(down.pixelColor(12, 0), outline);   // end of the shaft
    QCOMPARE(down.pixelColor(12, 10), fill);
    QCOMPARE(down.pixelColor(0, 0).alpha(), 0);
    // 19 × 25 pixels: the tip lies in the last column, 18, on the middle row, 12.
    const QImage right = narabio::pictures::ArrowRight().toImage();
    QCOMPARE(right.pixelColor(18, 12), outline);
    QCOMPARE(right.pixelColor(10, 12), fill);
    // 25 × 21 pixels, with a tip at either end of the middle row, 10. The middle of the top row is
    // above the shaft and see-through.
    const QImage both = narabio::pictures::DoubleArrow().toImage();
    QCOMPARE(both.pixelColor(0, 10), outline);
    QCOMPARE(both.pixelColor(24, 10), outline);
    QCOMPARE(both.pixelColor(12, 10), fill);
    QCOMPARE(both.pixelColor(12, 0).alpha(), 0);
}

void WidgetsTest::programIcon() {
    const QIcon icon = narabio::pictures::ProgramIcon();
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(32, 32)));
    const QImage small = narabio::pictures::ProgramIconImage(16);
    // The lower left corner is outside the drawing even at the smallest size, while a point three
    // pixels in from the upper left belongs to it.
    QCOMPARE(small.pixelColor(0, 15).alpha(), 0);
    QCOMPARE(small.pixelColor(3, 3).alpha(), 255);
}

// --- A composition of everything, saved for a look when asked ----------------

void WidgetsTest::composition() {
    namespace pic = narabio::pictures;
    // Puts the widgets together much as a window would and takes one picture of them. The checks
    // ask only that it can be shown and drawn; how it looks is for a person to judge.
    QWidget window;
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(208, 208, 255));
    window.setPalette(pal);
    // Lets the window paint its background in the colour just set.
    window.setAutoFillBackground(true);
    window.setFont(QFont(QStringLiteral("IPAPGothic"), -1));
    auto* row = new QHBoxLayout(&window);

    auto* left = new QVBoxLayout;
    auto* counts = new QGroupBox(QStringLiteral("並べる個数"));
    counts->setFixedSize(183, 46);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(10);
    arial.setBold(true);
    for (int i = 1; i <= 10; ++i) {
        auto* b = new SpeedButton(counts);
        b->setText(QString::number(i));
        // Ten buttons of 16 pixels side by side from x = 6: the last runs from 9 × 16 + 6 = 150 to
        // 166, inside the box of 183.
        b->setGeometry((i - 1) * 16 + 6, 18, 16, 22);
        // All ten are in one group under one parent, so at most one is down; here it is 4.
        b->setGroupIndex(2);
        b->setFont(arial);
        QPalette bp = b->palette();
        bp.setColor(QPalette::ButtonText, QColor(0, 0, 255));
        b->setPalette(bp);
        if (i == 4) b->setChecked(true);
    }
    left->addWidget(counts);
    auto* down = new QLabel;
    down->setPixmap(pic::ArrowDown());
    left->addWidget(down, 0, Qt::AlignHCenter);

    auto* ops = new QGroupBox(QStringLiteral("フィルター"));
    ops->setFixedSize(154, 150);
    QFont gothic(QStringLiteral("IPAGothic"));
    gothic.setPixelSize(15);
    const struct {
        const char* caption;
        QColor colour;
        bool enabled;
        bool checked;
    } buttons[] = {{"順　　列　", {255, 0, 0}, true, true},
                   {"組合せ化　", {0, 255, 0}, true, false},
                   {"文字覆面化", {0, 192, 0}, false, false},
                   {"辞書順整列", {255, 255, 0}, true, false},
                   {"単 一 化　", {0, 0, 255}, false, false}};
    int y = 19;
    for (const auto& d : buttons) {
        auto* b = new SpeedButton(ops);
        b->setText(QString::fromUtf8(d.caption));
        b->setGlyph(pic::Glyph(d.colour));
        b->setFont(gothic);
        b->setGeometry(15, y, 124, 24);
        b->setEnabled(d.enabled);
        if (d.checked) {
            // The group has to come before setChecked(), since a button of group 0 cannot stay
            // down.
            b->setGroupIndex(11);
            b->setAllowAllUp(true);
            b->setChecked(true);
        }
        // Buttons of 24 pixels with one free between them. The fifth starts at 19 + 4 × 25 = 119
        // and ends at 143, inside the box of 150.
        y += 25;
    }
    left->addWidget(ops);
    // Hovered, pressed and non-flat looks.
    auto* tools = new QWidget;
    tools->setFixedSize(183, 30);
    const char* captions[] = {"戻る", "初期化", "コピー"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new SpeedButton(tools);
        b->setText(QString::fromUtf8(captions[i]));
        b->setFont(gothic);
        b->setGeometry(i * 60, 2, 56, 26);
        // The hovered and pressed looks are set directly, so the picture does not depend on where
        // the pointer is.
        if (i == 0) b->setAttribute(Qt::WA_UnderMouse);
        if (i == 1) b->setDown(true);
        if (i == 2) b->setFlat(false);
    }
    left->addWidget(tools);
    auto* arrows = new QHBoxLayout;
    for (const QPixmap& p : {pic::ArrowRight(), pic::DoubleArrow(), pic::Logo(),
                             QPixmap::fromImage(pic::ProgramIconImage(32)),
                             QPixmap::fromImage(pic::ProgramIconImage(16))}) {
        auto* l = new QLabel;
        l->setPixmap(p);
        arrows->addWidget(l);
    }
    left->addLayout(arrows);
    row->addLayout(left);

    auto* view = new ResultsView;
    QFont courier(QStringLiteral("Courier New"));
    courier.setPixelSize(21);
    courier.setBold(true);
    view->setFont(courier);
    view->setFixedSize(258, 330);
    view->setList(EntryList::FromStrings(
        Letters(u"ABCD"), {u"ABCD", u"ABDC", u"ACBD", u"ACDB", u"ADBC", u"ADCB", u"BACD", u"BADC",
                           u"BCAD", u"BCDA", u"BDAC", u"BDCA", u"CABD", u"CADB"}));
    // Starts and ends inside a line with a whole one between, so the picture shows each kind of
    // highlight: DC, ACBD and A.
    view->setSelection({1, 2}, {3, 1});
    row->addWidget(view);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage();
    QVERIFY(!shot.isNull());
    // The picture is written only when the variable names a directory. Otherwise the test ends
    // here, with nothing left on the disk.
    const QString dir = qEnvironmentVariable("NARABIO_SHOTS_DIR");
    if (!dir.isEmpty()) {
        // Makes parent directories too where needed, and a directory that already exists is no
        // error.
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + QStringLiteral("/widgets.png")));
    }
}

// Makes the main function with a QApplication, which widgets need, and runs the class. The class
// is defined in a .cpp file, so the generated moc code has to be included behind it.
QTEST_MAIN(WidgetsTest)
#include "test_widgets.moc"
