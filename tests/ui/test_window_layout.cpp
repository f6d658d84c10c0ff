// The window's layout and pictures: the designed geometry at every pixels per
// inch, the docked panels, colours and fonts, the status bar's hints, the least
// size, the history's whole lines and the labels' widths.

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>

#include "engine/Alphabet.h"
#include "engine/EntryList.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Fonts.h"
#include "ui/HistoryView.h"
#include "ui/Messages.h"
#include "ui/Zoom.h"

using namespace narabio::window_tests;

using narabio::HistoryView;
using narabio::PanelZoom;
using narabio::TMform;

class LayoutTest : public narabio::window_tests::WindowFixture {
    Q_OBJECT

  private:
    // Every visible control lies inside the window and inside each panel that
    // holds it, and nothing covers it: its centre and its corners (a pixel
    // inside) belong to it or to its children. A picture counts with what is
    // drawn of it. The controls of mayBeCut are left out (their children are
    // not).
    void verifyEveryControlInView(const char* when, const QStringList& mayBeCut = {}) {
        QWidget* form = form_.get();
        for (QWidget* w : form->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->isWindow() ||
                !w->isVisibleTo(form) || mayBeCut.contains(name))
                continue;
            const QString where = name + u' ' + QLatin1String(when) + QLatin1String(": ");
            QRect r = w->rect();
            if (const auto* l = qobject_cast<QLabel*>(w); l && !l->pixmap().isNull()) {
                QRect drawn(QPoint(), l->pixmap().deviceIndependentSize().toSize());
                drawn.moveCenter(r.center());
                r = drawn;
            }
            QVERIFY2(!r.isEmpty(), qPrintable(where + QLatin1String("empty")));
            const QRect inForm(w->mapTo(form, r.topLeft()), r.size());
            for (QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
                const QRect area(a->mapTo(form, QPoint()), a->size());
                QVERIFY2(area.contains(inForm),
                         qPrintable(where + QLatin1String("outside ") + a->objectName()));
                if (a == form) break;
            }
            const QRect inner = inForm.adjusted(1, 1, -1, -1);
            for (const QPoint p : {inForm.center(), inner.topLeft(), inner.topRight(),
                                   inner.bottomLeft(), inner.bottomRight()}) {
                QWidget* top = form->childAt(p);
                QVERIFY2(top == w || w->isAncestorOf(top),
                         qPrintable(where + QLatin1String("covered by ") +
                                    (top ? top->objectName() : QStringLiteral("?"))));
            }
        }
    }

  private slots:
    void hintsInTheStatusBar() {
        QVERIFY(status().isEmpty());
        const QString countHint = QStringLiteral(" いくつの文字を使うかを選びます．");
        QTest::mouseMove(form_->countButton(2), QPoint(3, 3));
        QCOMPARE(status(), countHint);
        QTest::mouseMove(form_->countButton(7), QPoint(3, 3));
        QCOMPARE(status(), countHint);
        // A disabled operation button still shows its hint.
        QTest::mouseMove(button("sbcom"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" 各順列内文字をアルファベット順に並べ直します．"));
        QTest::mouseMove(memo1()->viewport(), QPoint(10, 10));
        QCOMPARE(status(), QStringLiteral(" "));
        QTest::mouseMove(child<QProgressBar>("ProBar"), QPoint(2, 2));
        QCOMPARE(status(), QStringLiteral(" 作業の進捗状況を表示します．"));
        QTest::mouseMove(child<QLineEdit>("Edit1"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" 並べる文字を書き込みます．"));
        QTest::mouseMove(button("SBinit"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" 最初の状態に戻す"));

        // With the input area closed, pointing into it is pointing at the left
        // column, which has no hint.
        generate(QStringLiteral("ABCD"), 4);
        QTest::mouseMove(child<QLineEdit>("Edit1"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" "));
        QTest::mouseMove(form_->countButton(2), QPoint(3, 3));
        QCOMPARE(status(), QStringLiteral(" "));
        QTest::mouseMove(button("sbUndo"), QPoint(5, 5));
        QCOMPARE(status(), QStringLiteral(" 操作を遡る"));
    }

    // However small the window is made, every control stays in view but the
    // frame of the filter group, whose lower edge may go under the status
    // bar; the results panel shows a whole entry of ten letters and the
    // history panel two lines.
    void leastSizeShowsEveryControl() {
        form_->resize(1, 1);
        QTest::qWait(20);
        QCOMPARE(form_->size(), form_->minimumSize());
        qInfo("least size %dx%d at %d pixels per inch", form_->width(), form_->height(),
              form_->pixelsPerInch());
        // The controls that show only at times, the two status labels one at a time.
        form_->setDoubleArrowsVisible(true);
        form_->setWorkSteps(u"処理 → 表示");
        form_->setStepLabel(u"処理");
        form_->setF1HintVisible(true);
        const QStringList cut{QStringLiteral("GroupBox5")};
        verifyEveryControlInView("with the F1 hint", cut);
        form_->setF1HintVisible(false);
        form_->setPleaseWaitVisible(true);
        verifyEveryControlInView("with the please-wait hint", cut);
        // Less than the window's first height: what a screen lower than the
        // window leaves for it.
        QVERIFY(form_->minimumHeight() < TMform().height());

        memo1()->setList(narabio::EntryList::FromStrings(
            std::make_shared<const narabio::Alphabet>(u"ABCDEFGHIJ"), {u"ABCDEFGHIJ"}));
        QTest::qWait(20);
        QCOMPARE(memo1()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(rireki()->viewport()->height() >= 2 * rireki()->fontMetrics().lineSpacing());
    }

    // On a screen lower or narrower than the window (a projector of 1024 × 768
    // or a laptop of 1366 × 768, at a large scale), the window opens inside
    // the screen's room, status bar included, with every button in view;
    // where it fits, at its own size.
    void opensInsideSmallScreens_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("1024x768") << QStringLiteral("1024x768");
        QTest::newRow("1366x768") << QStringLiteral("1366x768");
    }
    void opensInsideSmallScreens() {
        QFETCH(QString, screen);
        QScreen* target = nullptr;
        for (QScreen* s : QGuiApplication::screens()) {
            if (s->name() == screen) target = s;
        }
        QVERIFY(target);
        const QSize own = TMform().size();
        form_ = std::make_unique<TMform>();
        form_->setScreen(target);
        form_->CentreOnScreen();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTest::qWait(20);
        const QRect avail = target->availableGeometry();
        // The title bar and the borders the window leaves room for.
        const QRect outer = form_->geometry().adjusted(-4, -30, 4, 4);
        qInfo("on %s: %dx%d (own %dx%d, least %dx%d)", qPrintable(screen), form_->width(),
              form_->height(), own.width(), own.height(), form_->minimumWidth(),
              form_->minimumHeight());
        // Room for the frame too, unless the window is at its least height.
        if (form_->height() > form_->minimumHeight()) QVERIFY(outer.height() <= avail.height());
        if (own.height() + 34 <= avail.height() && own.width() + 8 <= avail.width()) {
            QCOMPARE(form_->size(), own);
        } else {
            QVERIFY(form_->height() < own.height() || form_->width() < own.width());
        }
        // Where the screen has room for the least size (not where it is
        // scaled by two), the whole window is on it, status bar included.
        if (form_->minimumHeight() <= avail.height() && form_->minimumWidth() <= avail.width()) {
            const QRect statusBar(child<QWidget>("sbar")->mapToGlobal(QPoint()),
                                  child<QWidget>("sbar")->size());
            QVERIFY2(avail.contains(statusBar), "the status bar is off the screen");
            QVERIFY(avail.contains(form_->geometry()));
        } else {
            // Else at its least size, with the title bar on the screen.
            QCOMPARE(form_->height(), form_->minimumHeight());
            QVERIFY(form_->frameGeometry().top() >= avail.top());
        }
        form_->setWorkSteps(u"処理 → 表示");
        form_->setStepLabel(u"処理");
        verifyEveryControlInView("on a small screen", {QStringLiteral("GroupBox5")});
    }

    // Every control of the designed layout: parent, place and size, text, and
    // the hint the status bar shows for it.
    void designedControls() {
        const int ppi = form_->pixelsPerInch();
        constexpr int kDocked = -1;  // place checked by dockedControls
        constexpr int kAuto = -2;    // a label that sizes itself to its text
        struct Row {
            const char* name;
            const char* parent;
            int left, top, width, height;
            const char* text;
            const char* hint;
        };
        const Row rows[] = {
            {"Panel1", "Mform", kDocked, 0, 0, 0, "", ""},
            {"Panel7", "Panel1", kDocked, 0, 0, 0, "", ""},
            {"Label1", "Panel7", 19, 15, kAuto, 0, "文字列", ""},
            {"Edit1", "Panel7", 66, 8, 125, 28, "ABCD", "並べる文字を書き込みます．"},
            {"GroupBox1", "Panel7", 12, 45, 183, 46, "並べる個数",
             "いくつの文字を使うかを選びます．"},
            {"image9", "Panel7", 91, 93, 29, 24, "", ""},
            {"GroupBox3", "Panel7", 12, 116, 154, 79, "順列の作成", ""},
            {"sbPM", "GroupBox3", 15, 19, 124, 26, "順　　列　", "全ての順列を求めます．"},
            {"sbPM2", "GroupBox3", 15, 45, 124, 26, "重複順列　", "全ての重複順列を求めます．"},
            {"Image4", "Panel7", 174, 146, 25, 30, "", ""},
            {"Panel8", "Panel1", kDocked, 0, 0, 0, "", ""},
            {"GroupBox2", "Panel8", 12, 5, 154, 117, "文字列操作", ""},
            {"sbcom", "GroupBox2", 15, 19, 124, 22, "組合せ化　",
             "各順列内文字をアルファベット順に並べ直します．"},
            {"sbCir", "GroupBox2", 15, 41, 124, 22, "円順列化　",
             "円順列と見なして字順を統一します．"},
            {"sbJuz", "GroupBox2", 15, 63, 124, 24, "数珠順列化",
             "数珠順列と見なして字順を統一します．"},
            {"sbFuk", "GroupBox2", 15, 87, 124, 21, "文字覆面化", "文字の個性をなくします．"},
            {"GroupBox6", "Panel8", 12, 133, 154, 52, "整列", ""},
            {"sbDIC", "GroupBox6", 15, 19, 124, 23, "辞書順整列", "順列を辞書順に整列します．"},
            {"GroupBox5", "Panel8", 12, 196, 154, 150, "フィルター", ""},
            {"sbOne", "GroupBox5", 15, 19, 124, 30, "単 一 化　", "同じ順列を一つに整理します．"},
            {"sbAll", "GroupBox5", 15, 49, 124, 24, "全文字使用",
             "全ての文字を使用している順列だけを選び出します．"},
            {"sbNon", "GroupBox5", 15, 73, 124, 21, "完全不一致",
             "与えた文字列と１文字も一致しない順列を選びます．"},
            {"sbAdj", "GroupBox5", 15, 94, 124, 23, "同文字隣接",
             "同じ文字はすべて隣接しているものだけを選びます．"},
            {"sbawy", "GroupBox5", 15, 117, 124, 22, "同文字分離",
             "同じ文字が隣接していないものだけを選びます．"},
            {"Image2", "Panel8", 172, 54, 29, 26, "", ""},
            {"Image3", "Panel8", 172, 152, 29, 26, "", ""},
            {"Image5", "Panel8", 172, 270, 29, 24, "", ""},
            {"Panel2", "Mform", kDocked, 0, 0, 0, "", ""},
            {"Panel3", "Panel2", kDocked, 0, 0, 0, "", ""},
            {"Label9", "Panel3", kDocked, 0, 0, 0, "順　列", ""},
            {"memo1", "Panel3", kDocked, 0, 0, 0, "", ""},
            {"Panel4", "Panel2", kDocked, 0, 0, 0, "", ""},
            {"Label8", "Panel4", kDocked, 0, 0, 0, "履　歴", ""},
            {"Image1", "Panel4", kDocked, 0, 0, 0, "", ""},
            {"GroupBox4", "Panel4", kDocked, 0, 0, 0, "作業状況", "作業の進捗状況を表示します．"},
            {"Label2", "GroupBox4", 12, 19, kAuto, 0, "", ""},
            {"labelP", "GroupBox4", 12, 41, kAuto, 0, "", ""},
            {"ProBar", "GroupBox4", 45, 41, 124, 15, "", ""},
            {"labelm", "GroupBox4", 26, 63, kAuto, 0, "F1キーで処理を中断", ""},
            {"labelP2", "GroupBox4", 22, 62, kAuto, 0, "しばらくお待ちください．", ""},
            {"Panel6", "Panel4", kDocked, 0, 0, 0, "", ""},
            {"PanelUndo", "Panel6", 7, 7, 83, 57, "", ""},
            {"sbUndo", "PanelUndo", kDocked, 0, 0, 0, "戻る", "操作を遡る"},
            {"panelInit", "Panel6", 90, 7, 83, 57, "", ""},
            {"SBinit", "panelInit", kDocked, 0, 0, 0, "初期化", "最初の状態に戻す"},
            {"Panel5", "Panel6", 7, 64, 166, 29, "", ""},
            {"SBCopyAll", "Panel5", 1, 1, 163, 27, "順列コピー", "得られた順列をコピーする"},
            {"rireki", "Panel4", kDocked, 0, 0, 0, "", ""},
            {"sbar", "Mform", kDocked, 0, 0, 0, "", ""},
        };
        for (const Row& r : rows) {
            QWidget* w = child<QWidget>(r.name);
            const QString name = QString::fromLatin1(r.name);
            QVERIFY2(
                w->parentWidget() && w->parentWidget()->objectName() == QLatin1String(r.parent),
                qPrintable(name));
            QCOMPARE(TextOf(w), QString::fromUtf8(r.text));
            if (r.left == kDocked) continue;
            const QRect design = Scaled(ppi, r.left, r.top, r.width, r.height);
            if (r.width == kAuto) {
                QVERIFY2(w->pos() == design.topLeft(), qPrintable(name));
            } else {
                QVERIFY2(w->geometry() == design, qPrintable(name));
            }
        }
        // Hints, pointing at every control that has one, disabled ones too.
        for (const Row& r : rows) {
            if (!*r.hint) continue;
            QWidget* w = child<QWidget>(r.name);
            // Group boxes near their lower-left corner, clear of the buttons in them.
            const bool group = qobject_cast<QGroupBox*>(w) != nullptr;
            QTest::mouseMove(memo1()->viewport(), QPoint(5, 5));
            QTest::mouseMove(w, group ? QPoint(3, w->height() - 4) : w->rect().center());
            QCOMPARE(status(), QStringLiteral(" ") + QString::fromUtf8(r.hint));
        }

        // The pictures, at their own size scaled as the layout is and drawn
        // for the screen's device pixels, and the glyph copies.
        const struct {
            const char* name;
            QSize size;
        } pictures[] = {{"image9", {25, 20}}, {"Image4", {19, 25}}, {"Image2", {25, 21}},
                        {"Image3", {25, 21}}, {"Image5", {25, 21}}, {"Image1", {100, 40}},
                        {"sbPM", {12, 17}},   {"sbcom", {12, 17}},  {"sbFuk", {12, 17}},
                        {"sbDIC", {12, 17}},  {"sbOne", {12, 17}}};
        const qreal dpr = form_->devicePixelRatioF();
        for (const auto& p : pictures) {
            const QSize size = Scaled(ppi, 0, 0, p.size.width(), p.size.height()).size();
            const QLabel* l = form_->findChild<QLabel*>(QLatin1String(p.name));
            const QPixmap pixmap = l ? l->pixmap() : button(p.name)->glyph();
            QVERIFY2(pixmap.size() == size * dpr, p.name);
            QVERIFY2(pixmap.devicePixelRatio() == dpr, p.name);
            if (l) QCOMPARE(l->alignment(), Qt::AlignCenter);
        }
        // The glyph stands 4 design pixels from the button's edge, and so
        // does the caption from the glyph.
        QCOMPARE(button("sbPM")->glyphSpacing(), qRound(4 * ppi / 110.0));
        QCOMPARE(child<QLabel>("Image3")->pixmap().toImage(),
                 child<QLabel>("Image2")->pixmap().toImage());
        const struct {
            const char* to;
            const char* from;
        } copies[] = {{"sbPM2", "sbPM"},  {"sbCir", "sbcom"}, {"sbJuz", "sbcom"},
                      {"sbAll", "sbOne"}, {"sbNon", "sbOne"}, {"sbAdj", "sbOne"},
                      {"sbawy", "sbOne"}};
        for (const auto& c : copies) {
            QVERIFY2(button(c.to)->glyph().toImage() == button(c.from)->glyph().toImage(), c.to);
        }
        for (const char* name : {"SBinit", "sbUndo", "SBCopyAll"}) {
            QVERIFY2(button(name)->glyph().isNull(), name);
        }

        // The popup menu of the results panel.
        auto* menu = child<QMenu>("PopupMenu1");
        QCOMPARE(menu->parent(), form_.get());
        const QList<QAction*> items = menu->actions();
        // コピー and すべてコピー come first; the items after them belong to the explanation
        // window.
        QVERIFY(items.size() >= 2);
        QCOMPARE(items[0]->objectName(), QStringLiteral("mcopy"));
        QCOMPARE(items[0]->text(), QStringLiteral("コピー"));
        QCOMPARE(items[1]->objectName(), QStringLiteral("mall"));
        QCOMPARE(items[1]->text(), QStringLiteral("すべてコピー"));
        for (const QAction* a : items) QVERIFY(a->shortcuts().isEmpty());
    }

    // Docked controls: the thickness they keep and which lies nearer the edge.
    void dockedControls_data() {
        QTest::addColumn<QSize>("size");  // empty: as created
        QTest::newRow("as created") << QSize();
        QTest::newRow("large") << QSize(1500, 1100);
        QTest::newRow("as small as it goes") << QSize(1, 1);
    }

    void dockedControls() {
        QFETCH(QSize, size);
        if (size.isValid()) {
            form_->resize(size);
            QTest::qWait(20);
        }
        const int ppi = form_->pixelsPerInch();
        const auto s = [ppi](int v) { return qRound(v * ppi / 110.0); };
        const QRect all = form_->rect();
        auto geo = [this](const char* name) { return child<QWidget>(name)->geometry(); };

        QCOMPARE(geo("sbar"), QRect(0, all.height() - s(25), all.width(), s(25)));
        const int body = all.height() - s(25);
        QCOMPARE(geo("Panel1"), QRect(0, 0, s(206), body));
        QCOMPARE(geo("Panel7"), QRect(0, 0, s(206), s(203)));
        QCOMPARE(geo("Panel8"), QRect(0, s(203), s(206), body - s(203)));
        QCOMPARE(geo("Panel2"), QRect(s(206), 0, all.width() - s(206), body));
        // Inside the lowered frame: the history area on the right, the results
        // area taking the rest.
        const QRect inner = geo("Panel2").adjusted(0, 0, -2, -2).translated(-s(206) + 1, 1);
        const QRect p4 = geo("Panel4");
        QCOMPARE(p4, QRect(inner.right() + 1 - s(181), 1, s(181), inner.height()));
        QCOMPARE(geo("Panel3"), QRect(1, 1, inner.width() - s(181), inner.height()));
        QVERIFY(geo("Panel3").width() > 0);
        QCOMPARE(geo("Label9"), QRect(0, 0, geo("Panel3").width(), s(34)));
        QCOMPARE(geo("memo1"),
                 QRect(0, s(34), geo("Panel3").width(), geo("Panel3").height() - s(34)));
        // From the bottom up: the logo, the work status group, the buttons.
        QCOMPARE(geo("Label8"), QRect(0, 0, p4.width(), s(34)));
        QCOMPARE(geo("Image1"), QRect(0, p4.height() - s(59), p4.width(), s(59)));
        QCOMPARE(geo("GroupBox4"), QRect(0, geo("Image1").top() - s(88), p4.width(), s(88)));
        QCOMPARE(geo("Panel6"), QRect(0, geo("GroupBox4").top() - s(108), p4.width(), s(108)));
        QCOMPARE(geo("rireki"), QRect(0, s(34), p4.width(), geo("Panel6").top() - s(34)));
        // However small the window, the history panel keeps room between them.
        QVERIFY(geo("rireki").height() >= s(40) - 1);
        // The undo and reset buttons fill their frames inside the border.
        for (const char* name : {"sbUndo", "SBinit"}) {
            const QWidget* frame = child<QWidget>(name)->parentWidget();
            QCOMPARE(geo(name), frame->rect().adjusted(1, 1, -1, -1));
        }
    }

    void looks() {
        const int ppi = form_->pixelsPerInch();
        const auto s = [ppi](int v) { return qRound(v * ppi / 110.0); };
        using narabio::fonts::kArial;
        using narabio::fonts::kCourierNew;
        using narabio::fonts::kGothic;
        using narabio::fonts::kPGothic;
        const struct {
            const char* name;
            QString family;
            int pixels;
            bool bold;
        } fonts[] = {
            {"Mform", kPGothic, 14, false},     {"Edit1", kCourierNew, 17, true},
            {"sbPM", kGothic, 15, false},       {"sbFuk", kGothic, 15, false},
            {"sbawy", kGothic, 15, false},      {"Label9", kGothic, 15, false},
            {"memo1", kCourierNew, 21, true},   {"Label8", kGothic, 15, false},
            {"labelm", kPGothic, 14, false},    {"labelP2", kPGothic, 14, false},
            {"Panel6", kGothic, 15, false},     {"sbUndo", kGothic, 15, false},
            {"SBCopyAll", kGothic, 15, false},  {"rireki", kGothic, 15, false},
            {"GroupBox4", kPGothic, 14, false},
        };
        for (const auto& f : fonts) {
            const QWidget* w = QLatin1String(f.name) == QLatin1String("Mform")
                                   ? form_.get()
                                   : child<QWidget>(f.name);
            QVERIFY2(w->font().family() == f.family, f.name);
            QVERIFY2(w->font().pixelSize() == s(f.pixels), f.name);
            QVERIFY2(w->font().bold() == f.bold, f.name);
            QVERIFY2(!w->font().italic(), f.name);
        }
        const QFont count = form_->countButton(1)->font();
        QCOMPARE(count.family(), kArial);
        QCOMPARE(count.pointSize(), 10);
        QVERIFY(count.bold());

        const auto colour = [this](const char* name, QPalette::ColorRole role) {
            return child<QWidget>(name)->palette().color(QPalette::Active, role);
        };
        QCOMPARE(colour("Edit1", QPalette::Text), kBlue);
        QCOMPARE(colour("Edit1", QPalette::Base), QColor(Qt::white));
        QCOMPARE(colour("labelm", QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(colour("labelP2", QPalette::WindowText), kBlue);
        QCOMPARE(colour("memo1", QPalette::Base), QColor(Qt::white));
        QCOMPARE(colour("rireki", QPalette::Base), QColor(255, 255, 214));
        for (const char* name : kOperationButtons) {
            QVERIFY2(colour(name, QPalette::ButtonText) == QColor(Qt::black), name);
        }
        QCOMPARE(memo1()->textColor(), QColor(0, 0, 0));

        // Frames: the right area lowered, the three button frames raised.
        const auto shape = [this](const char* name) {
            const auto* f = child<QFrame>(name);
            return std::pair(f->frameShape(), f->frameShadow());
        };
        QCOMPARE(shape("Panel2"), std::pair(QFrame::Panel, QFrame::Sunken));
        for (const char* name : {"PanelUndo", "panelInit", "Panel5"}) {
            QVERIFY2(shape(name) == std::pair(QFrame::Panel, QFrame::Raised), name);
        }
        for (const char* name : {"Panel1", "Panel7", "Panel8", "Panel3", "Panel4", "Panel6"}) {
            QVERIFY2(shape(name).first == QFrame::NoFrame, name);
        }

        // The panels' flags.
        QCOMPARE(memo1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(rireki()->isReadOnly());
        QCOMPARE(rireki()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(rireki()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(rireki()->lineWrapMode(), QPlainTextEdit::WidgetWidth);

        // Texts inside the closed input area are drawn greyed, as the captions
        // of disabled buttons are, not in their enabled colours.
        generate(QStringLiteral("ABCD"), 4);
        for (const char* name : {"Label1", "GroupBox1", "GroupBox3"}) {
            const QWidget* w = child<QWidget>(name);
            QVERIFY2(!w->isEnabled(), name);
            QVERIFY2(w->palette().color(QPalette::Disabled, QPalette::WindowText) ==
                         QColor(128, 128, 128),
                     name);
        }
        QCOMPARE(child<QWidget>("Edit1")->palette().color(QPalette::Disabled, QPalette::Text),
                 QColor(128, 128, 128));
    }

    // The history panel shows whole lines, the newest at the bottom, through
    // steps, undo, a change of the window's size and a zoom.
    void historyShowsTheNewestWholeLines() {
        auto* history = qobject_cast<HistoryView*>(rireki());
        QVERIFY(history);
        const auto verifyNewest = [history](const char* when) {
            const int n = history->blockCount();
            const int first = history->firstLineInView();
            QVERIFY2(first + history->wholeLinesInView() == n, when);
            QVERIFY2(history->lineRect(first).top() >= 0, when);
            QVERIFY2(history->lineRect(n - 1).bottom() < history->viewport()->height(), when);
        };
        generate(QStringLiteral("ABCD"), 4);
        for (int i = 0; i < 40; ++i) click(button(i % 2 ? "sbDIC" : "sbOne"));
        QCOMPARE(history->blockCount(), 41);
        QVERIFY(history->firstLineInView() > 0);
        verifyNewest("after the steps");
        click(button("sbUndo"));
        QCOMPARE(history->blockCount(), 40);
        verifyNewest("after undo");
        form_->resize(form_->width(), form_->height() + 57);
        QTest::qWait(20);
        verifyNewest("in a taller window");
        PanelZoom::of(history)->zoomIn();
        verifyNewest("zoomed in");
    }

    // Scrolled back by the wheel or by the Up key, the panel as it stands on
    // the screen shows whole lines only: below the last one it is empty.
    void historyScrolledBackShowsWholeLines() {
        auto* history = qobject_cast<HistoryView*>(rireki());
        QVERIFY(history);
        generate(QStringLiteral("ABCD"), 4);
        for (int i = 0; i < 40; ++i) click(button(i % 2 ? "sbDIC" : "sbOne"));
        QTest::qWait(50);
        const auto verifyEmptyBelow = [this, history](const char* when) {
            QTest::qWait(50);
            const int first = history->firstLineInView();
            const int below =
                history->lineRect(first + history->wholeLinesInView() - 1).bottom() + 1;
            QWidget* viewport = history->viewport();
            // What the window shows, not a fresh drawing of the panel.
            const QImage shown = form_->screen()->grabWindow(form_->winId()).toImage();
            const qreal ratio = qreal(shown.width()) / form_->width();
            const QPoint at = viewport->mapTo(form_.get(), QPoint(0, 0));
            const QColor background = history->palette().color(QPalette::Base);
            // A row of room next to the text, for a picture grabbed at a
            // scale other than the device pixels'.
            for (int y = below + 2; y < viewport->height() - 1; ++y) {
                for (int x = 1; x < viewport->width() - 1; x += 2) {
                    const QPoint p = (QPointF(at + QPoint(x, y)) * ratio).toPoint();
                    QVERIFY2(
                        shown.pixelColor(p) == background,
                        qPrintable(QStringLiteral("%1: text at %2,%3 below the last whole line")
                                       .arg(QLatin1String(when))
                                       .arg(x)
                                       .arg(y)));
                }
            }
        };
        verifyEmptyBelow("at the newest");
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(QPointF(10, 10), history->viewport()->mapToGlobal(QPointF(10, 10)),
                              QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(history->viewport(), &wheel);
            verifyEmptyBelow("after the wheel");
        }
        history->setFocus(Qt::OtherFocusReason);
        history->moveCursor(QTextCursor::End);
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(history, Qt::Key_Up);
            if (i % 5 == 4) verifyEmptyBelow("after the Up key");
        }
    }

    void scaleToDpi_data() {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("96") << 96 << 14 << 19;
        QTest::newRow("110") << 110 << 16 << 22;
        QTest::newRow("120") << 120 << 18 << 24;
        QTest::newRow("130") << 130 << 20 << 26;
        QTest::newRow("144") << 144 << 22 << 29;
    }

    void scaleToDpi() {
        QFETCH(int, ppi);
        QFETCH(int, w);
        QFETCH(int, h);
        QCOMPARE(TMform::ScaleToDpi(18, ppi), w);
        QCOMPARE(TMform::ScaleToDpi(24, ppi), h);
    }

    void countButtonGeometry() {
        const int ppi = form_->pixelsPerInch();
        qInfo("logical pixels per inch: %d", ppi);
        const int w = TMform::ScaleToDpi(18, ppi);
        const int h = TMform::ScaleToDpi(24, ppi);
        for (int i = 1; i <= 10; ++i) {
            QCOMPARE(form_->countButton(i)->geometry(), QRect((i - 1) * w + 6, h - 4, w, h));
            QCOMPARE(form_->countButton(i)->parentWidget(), child<QGroupBox>("GroupBox1"));
        }
        if (ppi == 96) {
            QCOMPARE(form_->countButton(1)->geometry(), QRect(6, 15, 14, 19));
            QCOMPARE(form_->countButton(10)->x(), 132);
        }
        // The window as made (before a screen with less room makes it
        // smaller) keeps at least its scaled design width, and its height
        // ends 8 pixels below the filter group, above the status bar.
        TMform made;
        QVERIFY(made.width() >= qRound(647 * ppi / 110.0));
        const auto* groupBox5 = made.findChild<QWidget*>(QStringLiteral("GroupBox5"));
        const QPoint bottom = groupBox5->mapTo(&made, QPoint(0, groupBox5->height()));
        QCOMPARE(made.height(),
                 bottom.y() + made.findChild<QWidget*>(QStringLiteral("sbar"))->height() + 8);
    }

    void aFullTenLetterListIsShown() {
        generate(QStringLiteral("ABCDEFGHIJ"), 10);
        QCOMPARE(memo1()->lineCount(), 3628800);
        QCOMPARE(memo1()->lineText(0), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(memo1()->lineText(3628799), QStringLiteral("JIHGFEDCBA"));
        QCOMPARE(rireki()->toPlainText(), QStringLiteral(" 順　　列　 3,628,800"));
        click(button("SBCopyAll"));
        const QString text = clipboardText();
        QCOMPARE(text.size(), qsizetype(3628800) * 12);
        QVERIFY(text.startsWith(QStringLiteral("ABCDEFGHIJ\r\nABCDEFGHJI\r\n")));
        QVERIFY(text.endsWith(QStringLiteral("JIHGFEDCBA\r\n")));
    }

    // The width the text of a box is given: the box can hold it, the box
    // wraps it where it is narrower than the text, and a text of up to forty
    // characters keeps one line wherever it fits on one.
    void labelWidths_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("characterWidth");  // 12 at 96 ppi, 24 at 192
        for (const int screen : {512, 640, 683, 800, 1024, 1280, 1366, 1920, 2560, 3840}) {
            for (const int character : {12, 14, 15, 18, 24}) {
                QTest::addRow("%d px, %d px a character", screen, character) << screen << character;
            }
        }
    }

    void labelWidths() {
        QFETCH(int, screenWidth);
        QFETCH(int, characterWidth);
        using narabio::messages::BoxWidthLimit;
        using narabio::messages::LabelRoom;
        using narabio::messages::LabelWidth;
        using narabio::messages::WrapWidth;
        const int beside = 4 * characterWidth + 24;  // icon, margins and spacing
        for (const int characters : {5, 21, 28, 40, 41, 47, 70, 90, 140}) {
            const LabelRoom room{screenWidth, beside, characters * characterWidth + 2,
                                 characterWidth, nullptr};
            const int width = LabelWidth(room);
            const QString what = QStringLiteral("%1 characters").arg(characters);
            QVERIFY2(width + beside <= BoxWidthLimit(screenWidth), qPrintable(what));
            if (width < room.textWidth) {
                QVERIFY2(width + beside > WrapWidth(screenWidth), qPrintable(what));
                QVERIFY2(width >= 8 * characterWidth, qPrintable(what));
            }
            if (characters <= 40 && room.textWidth + beside <= BoxWidthLimit(screenWidth)) {
                QCOMPARE(width, room.textWidth);
            }
            if (characters > 40) QVERIFY2(width < room.textWidth, qPrintable(what));
        }
    }

    void everyMessageFitsEveryScreen() { verifyEveryMessageFitsEveryScreen(); }
};

NARABIO_WINDOW_TEST_MAIN(LayoutTest)

#include "test_window_layout.moc"
