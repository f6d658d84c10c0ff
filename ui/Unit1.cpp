#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <new>

#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/KeyboardCommands.h"
#include "ui/Messages.h"
#include "ui/Pictures.h"
#include "ui/Platform.h"
#include "ui/ResultsView.h"
#include "ui/SpeedButton.h"

namespace narabio {

namespace {

const QColor kWindowColour(208, 208, 255);
const QColor kHistoryColour(255, 255, 214);
const QColor kStatusBarColour(240, 240, 240);
const QColor kDisabledText(128, 128, 128);

// Texts of the window.
const QString kCaption = QStringLiteral("ナラビオ 3.1");
const QString kCloseQuestion = QStringLiteral("終了しますよ");
const QString kLargeClipboardQuestion =
    QStringLiteral("クリップボードに大きなデータが残っています.消去しますか？");
const QString kRestartHint = QStringLiteral("最初からやり直すには［初期化］をクリックします.");
const QString kAboutText = QStringLiteral(
    "ナラビオ 3.1\n\n"
    "文字の並べ方（順列・重複順列・組合せ・円順列・数珠順列）を実際に書き出して数え、"
    "場合の数を確かめるための学習ソフトです。\n\n"
    "制作：ナラビオ開発チーム");
const QString kClipboardFailed = QStringLiteral(
    "クリップボードを開けなかったため、コピーできませんでした。"
    "ほかのプログラムがクリップボードを使っている可能性があります。"
    "しばらくしてから、もう一度お試しください。");
const QString kClipboardClearFailed = QStringLiteral(
    "クリップボードを開けなかったため、クリップボードのデータを消去できませんでした。");

const QString kCopyOutOfMemory = QStringLiteral("メモリーが足りないため、コピーできませんでした。");

// A clipboard text longer than this counts as large when the window closes.
constexpr qsizetype kLargeClipboardText = 100000;

QString ToQ(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

std::u16string FromQ(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                          static_cast<std::size_t>(s.size()));
}

QString Grouped(std::uint64_t n) { return ToQ(GroupedNumber(n)); }

// The most bytes one code unit of a text written in the alphabet takes in the
// text's UTF-8 form (a surrogate pair takes four, CR and LF one each).
std::uint64_t Utf8BytesPerUnit(const Alphabet& alphabet) {
    std::uint64_t most = 1;
    for (const char16_t u : alphabet.units()) {
        const std::uint64_t bytes = u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
        most = std::max(most, bytes);
    }
    return most;
}

// The text form of a list (every entry followed by CR LF), built in one piece.
QString ListTextForm(const EntryList& list) {
    // Allocated at its exact length (growing it would round up to a power of two).
    QString text(static_cast<qsizetype>(list.textFormLength()), Qt::Uninitialized);
    QChar* out = text.data();
    const Alphabet& alphabet = list.alphabet();
    for (const EntryWord w : list.words()) {
        const int len = EntryLength(w);
        for (int pos = 0; pos < len; ++pos) {
            *out++ = QChar(alphabet.unitOf(EntrySymbol(w, pos)));
        }
        *out++ = QChar(u'\r');
        *out++ = QChar(u'\n');
    }
    return text;
}

// A group box drawn in the classic manner: an etched frame that starts half a
// text line down, the caption on it near the left, on the parent's colour.
class EtchedGroupBox : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm(font());
        const int top = fm.height() / 2;
        const QRect r = rect().adjusted(0, top, -1, -1);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.left() + 1, r.top() + 1, r.right() - 2, r.top() + 1);
        p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        const QString text = title();
        if (text.isEmpty()) return;
        const int x = std::max(6, fm.averageCharWidth());
        const QRect textRect(x, 0, fm.horizontalAdvance(text) + 4, fm.height());
        p.fillRect(textRect, palette().color(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(textRect, Qt::AlignCenter, text);
    }
};

QFrame* NewPanel(QWidget* parent, const char* name, QFrame::Shadow shadow, bool border) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    if (border) {
        panel->setFrameStyle(QFrame::Panel | shadow);
        panel->setLineWidth(1);
    } else {
        panel->setFrameStyle(QFrame::NoFrame);
    }
    panel->setFocusPolicy(Qt::NoFocus);
    return panel;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFocusPolicy(Qt::NoFocus);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void SetTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, colour);
        pal.setColor(group, QPalette::ButtonText, colour);
        pal.setColor(group, QPalette::Text, colour);
    }
    w->setPalette(pal);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

TMform::TMform(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Mform"));
    setWindowTitle(kCaption);
    setWindowIcon(pictures::ProgramIcon());

    const QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    ppi_ = scr ? std::max(1, static_cast<int>(std::lround(scr->logicalDotsPerInch()))) : 96;
    scale_ = ppi_ / 110.0;

    BuildControls();
    BindHandlers();
    FormCreate();
}

TMform::~TMform() {
    qApp->removeEventFilter(this);
    // The controls go first, while the work state they may report to still exists.
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) delete child;
}

int TMform::ScaleToDpi(int v, int ppi) {
    const long long product = static_cast<long long>(v) * ppi;
    return static_cast<int>(std::nearbyint(static_cast<double>(product) / 120.0));
}

int TMform::S(int v) const { return static_cast<int>(std::lround(v * scale_)); }

void TMform::Place(QWidget* w, int left, int top, int width, int height) const {
    const int l = S(left);
    const int t = S(top);
    w->setGeometry(l, t, S(left + width) - l, S(top + height) - t);
}

SpeedButton* TMform::countButton(int i) const {
    return i >= 1 && i <= 10 ? sbNo[static_cast<std::size_t>(i)] : nullptr;
}

SpeedButton* TMform::NewButton(QWidget* parent, const char* name, const QString& caption,
                               const QString& hint, const QFont& font) {
    auto* button = new SpeedButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setFont(font);
    if (!hint.isEmpty()) button->setProperty("hint", hint);
    SetTextColour(button, QColor(0, 0, 0));
    return button;
}

QLabel* TMform::NewPicture(QWidget* parent, const char* name, const QPixmap& picture) {
    QLabel* label = NewLabel(parent, name, QString());
    label->setPixmap(picture);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void TMform::SetLabelText(QLabel* label, const QString& text) {
    if (label->text() == text) return;
    label->setText(text);
    label->adjustSize();
}

void TMform::BuildControls() {
    using fonts::PixelFont;
    const QFont windowFont = PixelFont(fonts::kPGothic, S(14));
    const QFont buttonFont = PixelFont(fonts::kGothic, S(15));

    QPalette pal = palette();
    pal.setColor(QPalette::Window, kWindowColour);
    pal.setColor(QPalette::Button, kWindowColour);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Midlight, QColor(232, 232, 255));
    pal.setColor(QPalette::Mid, QColor(168, 168, 200));
    pal.setColor(QPalette::Dark, QColor(128, 128, 150));
    pal.setColor(QPalette::Shadow, QColor(64, 64, 64));
    // Texts inside a closed area are greyed like the captions of disabled buttons.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        pal.setColor(QPalette::Disabled, role, kDisabledText);
    }
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(windowFont);
    setMouseTracking(true);

    // Left column: input area above, operations area below.
    Panel1 = NewPanel(this, "Panel1", QFrame::Plain, false);
    Panel7 = NewPanel(Panel1, "Panel7", QFrame::Plain, false);
    Label1 = NewLabel(Panel7, "Label1", QStringLiteral("文字列"));
    Place(Label1, 19, 15, 42, 14);
    Label1->adjustSize();

    Edit1 = new QLineEdit(Panel7);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setText(QStringLiteral("ABCD"));
    Edit1->setFont(PixelFont(fonts::kCourierNew, S(17), true));
    {
        QPalette ep = Edit1->palette();
        ep.setColor(QPalette::Base, Qt::white);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            ep.setColor(group, QPalette::Text, QColor(0, 0, 255));
        }
        Edit1->setPalette(ep);
    }
    Edit1->setProperty("hint", QStringLiteral("並べる文字を書き込みます．"));
    Edit1->setFocusPolicy(Qt::StrongFocus);
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    Edit1->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    Place(Edit1, 66, 8, 125, 28);

    GroupBox1 = new EtchedGroupBox(QStringLiteral("並べる個数"), Panel7);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setProperty("hint", QStringLiteral("いくつの文字を使うかを選びます．"));
    Place(GroupBox1, 12, 45, 183, 46);

    image9 = NewPicture(Panel7, "image9", pictures::ArrowDown());
    Place(image9, 91, 93, 29, 24);

    GroupBox3 = new EtchedGroupBox(QStringLiteral("順列の作成"), Panel7);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    Place(GroupBox3, 12, 116, 154, 79);
    sbPM = NewButton(GroupBox3, "sbPM", QStringLiteral("順　　列　"),
                     QStringLiteral("全ての順列を求めます．"), buttonFont);
    Place(sbPM, 15, 19, 124, 26);
    sbPM->setGlyph(pictures::Glyph(QColor(255, 0, 0)));
    sbPM->setGroupIndex(11);
    sbPM->setAllowAllUp(true);
    sbPM2 = NewButton(GroupBox3, "sbPM2", QStringLiteral("重複順列　"),
                      QStringLiteral("全ての重複順列を求めます．"), buttonFont);
    Place(sbPM2, 15, 45, 124, 26);
    sbPM2->setGroupIndex(12);
    sbPM2->setAllowAllUp(true);

    Image4 = NewPicture(Panel7, "Image4", pictures::ArrowRight());
    Place(Image4, 174, 146, 25, 30);

    Panel8 = NewPanel(Panel1, "Panel8", QFrame::Plain, false);
    GroupBox2 = new EtchedGroupBox(QStringLiteral("文字列操作"), Panel8);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    Place(GroupBox2, 12, 5, 154, 117);
    sbcom = NewButton(GroupBox2, "sbcom", QStringLiteral("組合せ化　"),
                      QStringLiteral("各順列内文字をアルファベット順に並べ直します．"), buttonFont);
    Place(sbcom, 15, 19, 124, 22);
    sbcom->setGlyph(pictures::Glyph(QColor(0, 255, 0)));
    sbCir = NewButton(GroupBox2, "sbCir", QStringLiteral("円順列化　"),
                      QStringLiteral("円順列と見なして字順を統一します．"), buttonFont);
    Place(sbCir, 15, 41, 124, 22);
    sbJuz = NewButton(GroupBox2, "sbJuz", QStringLiteral("数珠順列化"),
                      QStringLiteral("数珠順列と見なして字順を統一します．"), buttonFont);
    Place(sbJuz, 15, 63, 124, 24);
    sbFuk = NewButton(GroupBox2, "sbFuk", QStringLiteral("文字覆面化"),
                      QStringLiteral("文字の個性をなくします．"), buttonFont);
    Place(sbFuk, 15, 87, 124, 21);
    sbFuk->setGlyph(pictures::Glyph(QColor(0, 192, 0)));
    SetTextColour(sbFuk, palette().color(QPalette::WindowText));

    GroupBox6 = new EtchedGroupBox(QStringLiteral("整列"), Panel8);
    GroupBox6->setObjectName(QStringLiteral("GroupBox6"));
    Place(GroupBox6, 12, 133, 154, 52);
    sbDIC = NewButton(GroupBox6, "sbDIC", QStringLiteral("辞書順整列"),
                      QStringLiteral("順列を辞書順に整列します．"), buttonFont);
    Place(sbDIC, 15, 19, 124, 23);
    sbDIC->setGlyph(pictures::Glyph(QColor(255, 255, 0)));

    GroupBox5 = new EtchedGroupBox(QStringLiteral("フィルター"), Panel8);
    GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
    Place(GroupBox5, 12, 196, 154, 150);
    sbOne = NewButton(GroupBox5, "sbOne", QStringLiteral("単 一 化　"),
                      QStringLiteral("同じ順列を一つに整理します．"), buttonFont);
    Place(sbOne, 15, 19, 124, 30);
    sbOne->setGlyph(pictures::Glyph(QColor(0, 0, 255)));
    sbAll =
        NewButton(GroupBox5, "sbAll", QStringLiteral("全文字使用"),
                  QStringLiteral("全ての文字を使用している順列だけを選び出します．"), buttonFont);
    Place(sbAll, 15, 49, 124, 24);
    sbNon =
        NewButton(GroupBox5, "sbNon", QStringLiteral("完全不一致"),
                  QStringLiteral("与えた文字列と１文字も一致しない順列を選びます．"), buttonFont);
    Place(sbNon, 15, 73, 124, 21);
    sbAdj =
        NewButton(GroupBox5, "sbAdj", QStringLiteral("同文字隣接"),
                  QStringLiteral("同じ文字はすべて隣接しているものだけを選びます．"), buttonFont);
    Place(sbAdj, 15, 94, 124, 23);
    sbawy = NewButton(GroupBox5, "sbawy", QStringLiteral("同文字分離"),
                      QStringLiteral("同じ文字が隣接していないものだけを選びます．"), buttonFont);
    Place(sbawy, 15, 117, 124, 22);

    Image2 = NewPicture(Panel8, "Image2", pictures::DoubleArrow());
    Place(Image2, 172, 54, 29, 26);
    Image3 = NewPicture(Panel8, "Image3", pictures::DoubleArrow());
    Place(Image3, 172, 152, 29, 26);
    Image5 = NewPicture(Panel8, "Image5", pictures::DoubleArrow());
    Place(Image5, 172, 270, 29, 24);

    // Right area: results in the middle, history on the right.
    Panel2 = NewPanel(this, "Panel2", QFrame::Sunken, true);
    Panel3 = NewPanel(Panel2, "Panel3", QFrame::Plain, false);
    Label9 = NewLabel(Panel3, "Label9", QStringLiteral("順　列"));
    Label9->setAlignment(Qt::AlignCenter);
    Label9->setFont(PixelFont(fonts::kGothic, S(15)));
    memo1 = new ResultsView(Panel3);
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setFont(PixelFont(fonts::kCourierNew, S(21), true));
    memo1->setFocusPolicy(Qt::ClickFocus);
    memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QPalette mp = memo1->palette();
        mp.setColor(QPalette::Base, Qt::white);
        memo1->setPalette(mp);
    }
    memo1->setTextColor(QColor(0, 0, 0));

    Panel4 = NewPanel(Panel2, "Panel4", QFrame::Plain, false);
    Label8 = NewLabel(Panel4, "Label8", QStringLiteral("履　歴"));
    Label8->setAlignment(Qt::AlignCenter);
    Label8->setFont(PixelFont(fonts::kGothic, S(15)));
    Image1 = NewPicture(Panel4, "Image1", pictures::Logo());

    GroupBox4 = new EtchedGroupBox(QStringLiteral("作業状況"), Panel4);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setProperty("hint", QStringLiteral("作業の進捗状況を表示します．"));
    Label2 = NewLabel(GroupBox4, "Label2", QStringLiteral("作業手順"));
    Place(Label2, 12, 19, 56, 14);
    Label2->adjustSize();
    labelP = NewLabel(GroupBox4, "labelP", QStringLiteral("作業"));
    Place(labelP, 12, 41, 28, 14);
    labelP->adjustSize();
    ProBar = new QProgressBar(GroupBox4);
    ProBar->setObjectName(QStringLiteral("ProBar"));
    ProBar->setRange(0, 100);
    ProBar->setValue(0);
    ProBar->setTextVisible(false);
    ProBar->setFocusPolicy(Qt::NoFocus);
    Place(ProBar, 45, 41, 124, 15);
    labelm = NewLabel(GroupBox4, "labelm", QStringLiteral("F1キーで処理を中断"));
    labelm->setFont(PixelFont(fonts::kPGothic, S(14)));
    SetTextColour(labelm, QColor(255, 0, 0));
    Place(labelm, 26, 63, 122, 14);
    labelm->adjustSize();
    labelm->hide();
    labelP2 = NewLabel(GroupBox4, "labelP2", QStringLiteral("しばらくお待ちください．"));
    labelP2->setFont(PixelFont(fonts::kPGothic, S(14)));
    SetTextColour(labelP2, QColor(0, 0, 255));
    Place(labelP2, 22, 62, 137, 14);
    labelP2->adjustSize();
    labelP2->hide();

    Panel6 = NewPanel(Panel4, "Panel6", QFrame::Plain, false);
    Panel6->setFont(buttonFont);
    PanelUndo = NewPanel(Panel6, "PanelUndo", QFrame::Raised, true);
    Place(PanelUndo, 7, 7, 83, 57);
    sbUndo = NewButton(PanelUndo, "sbUndo", QStringLiteral("戻る"), QStringLiteral("操作を遡る"),
                       buttonFont);
    Place(sbUndo, 1, 7, 53, 47);
    panelInit = NewPanel(Panel6, "panelInit", QFrame::Raised, true);
    Place(panelInit, 90, 7, 83, 57);
    SBinit = NewButton(panelInit, "SBinit", QStringLiteral("初期化"),
                       QStringLiteral("最初の状態に戻す"), buttonFont);
    Place(SBinit, 1, 4, 61, 45);
    Panel5 = NewPanel(Panel6, "Panel5", QFrame::Raised, true);
    Place(Panel5, 7, 64, 166, 29);
    SBCopyAll = NewButton(Panel5, "SBCopyAll", QStringLiteral("順列コピー"),
                          QStringLiteral("得られた順列をコピーする"), buttonFont);
    SBCopyAll->setGeometry(1, 1, std::max(1, S(166) - 3), std::max(1, S(29) - 2));

    rireki = new QPlainTextEdit(Panel4);
    rireki->setObjectName(QStringLiteral("rireki"));
    rireki->setReadOnly(true);
    rireki->setUndoRedoEnabled(false);
    rireki->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    rireki->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rireki->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rireki->setFont(PixelFont(fonts::kGothic, S(15)));
    rireki->setFocusPolicy(Qt::ClickFocus);
    rireki->setContextMenuPolicy(Qt::NoContextMenu);
    rireki->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    {
        QPalette rp = rireki->palette();
        rp.setColor(QPalette::Base, kHistoryColour);
        rp.setColor(QPalette::Text, Qt::black);
        rireki->setPalette(rp);
    }

    sbar = new QStatusBar(this);
    sbar->setObjectName(QStringLiteral("sbar"));
    sbar->setSizeGripEnabled(true);
    sbar->setFocusPolicy(Qt::NoFocus);
    {
        QPalette sp = sbar->palette();
        sp.setColor(QPalette::Window, kStatusBarColour);
        sbar->setPalette(sp);
        sbar->setAutoFillBackground(true);
    }

    // Owned by the window; it opens over the results panel (see BindHandlers).
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mcopy = PopupMenu1->addAction(QStringLiteral("コピー"));
    mcopy->setObjectName(QStringLiteral("mcopy"));
    mall = PopupMenu1->addAction(QStringLiteral("すべてコピー"));
    mall->setObjectName(QStringLiteral("mall"));

    // However small the window is made, the left column, the history column and
    // a strip of the results panel stay side by side, and the controls docked
    // in the history column keep their heights without covering one another
    // (the history panel between them keeps two lines).
    setMinimumSize(S(206) + 2 + S(181) + S(120),
                   S(25) + 2 + S(34) + S(40) + S(108) + S(88) + S(59));
    resize(S(647), S(578));
    LayoutDocks();
}

void TMform::BindHandlers() {
    for (std::size_t i = 0; i < kControlCount; ++i) {
        controls_[i] = findChild<QWidget*>(QString::fromLatin1(kControlNames[i]));
        Q_ASSERT_X(controls_[i], "BindHandlers", kControlNames[i]);
    }
    acceptedSource_ = Edit1->text();
    connect(Edit1, &QLineEdit::textChanged, this, [this] { SourceChanged(); });

    // Each command button shows the caption of its row and runs the row.
    for (const CommandRow& row : kCommandTable) {
        SpeedButton* button = ButtonOf(row.control);
        button->setText(ToQ(row.caption));
        connect(button, &QAbstractButton::clicked, this,
                [this, &row] { RunCommand([&] { commands_.Run(row); }); });
    }
    connect(SBinit, &QAbstractButton::clicked, this,
            [this] { RunCommand([&] { commands_.SBinitClick(); }); });
    connect(sbUndo, &QAbstractButton::clicked, this,
            [this] { RunCommand([&] { commands_.sbUndoClick(); }); });
    connect(SBCopyAll, &QAbstractButton::clicked, this, [this] { SBCopyAllClick(); });
    connect(mcopy, &QAction::triggered, this, [this] { mcopyClick(); });
    connect(mall, &QAction::triggered, this, [this] { mallClick(); });
    connect(memo1, &ResultsView::copyRequested, this, [this] { mcopyClick(); });
    connect(memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!running_) PopupMenu1->popup(memo1->viewport()->mapToGlobal(pos));
    });
}

void TMform::FormCreate() {
    // 1. Height: down to the filter group, plus the status bar and 8 pixels.
    const int height = Panel8->y() + GroupBox5->y() + GroupBox5->height() + sbar->height() + 8;
    // 2. Width for the screen's pixels per inch, never narrower than the scaled
    //    design width (the results panel must keep room for a full entry).
    const int designWidth = width();
    resize(std::max(designWidth, ScaleToDpi(designWidth)), height);
    LayoutDocks();

    // 3, 4. The count buttons, in screen pixels.
    const int h = ScaleToDpi(24);
    const int w = ScaleToDpi(18);
    QFont countFont(fonts::kArial);
    countFont.setBold(true);
    countFont.setPointSize(10);
    for (int i = 1; i <= 10; ++i) {
        auto* b = new SpeedButton(GroupBox1);
        b->setObjectName(QStringLiteral("sbNo%1").arg(i));
        b->setText(QString::number(i));
        b->setGeometry((i - 1) * w + 6, h - 4, w, h);
        b->setFlat(true);
        b->setGroupIndex(2);
        b->setAllowAllUp(false);
        b->setFont(countFont);
        SetTextColour(b, QColor(0, 0, 255));
        connect(b, &QAbstractButton::clicked, this, [this] {
            if (!running_) commands_.sbNoClick();
        });
        sbNo[static_cast<std::size_t>(i)] = b;
    }
    // 5.
    sbNo[4]->setChecked(true);
    // 6. Hints follow the pointer through an application-wide filter, which also
    //    sees the source edit gain the focus and the input while a command runs.
    qApp->installEventFilter(this);
    // 7. Glyph copies.
    sbPM2->setGlyph(sbPM->glyph().copy());
    sbCir->setGlyph(sbcom->glyph().copy());
    sbNon->setGlyph(sbOne->glyph().copy());
    sbAll->setGlyph(sbOne->glyph().copy());
    sbJuz->setGlyph(sbcom->glyph().copy());
    sbAdj->setGlyph(sbOne->glyph().copy());
    sbawy->setGlyph(sbOne->glyph().copy());
    // 8. The work list exists with the engine, empty.
    // 9.
    commands_.DisableWorkButtons();
    // 10, 11. Reset and undo fill their frames.
    SBinit->setGeometry(1, 1, panelInit->width() - 2, panelInit->height() - 2);
    sbUndo->setGeometry(1, 1, PanelUndo->width() - 2, PanelUndo->height() - 2);
    // 12.
    commands_.ListPt = -1;
    // 13.
    commands_.ResetAll();

    Edit1->setFocus(Qt::OtherFocusReason);
    accessibility::DescribeWindow(this);
    InstallKeyboardCommands(*this);
}

void TMform::CentreOnScreen() {
    const QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!scr) return;
    const QRect avail = scr->availableGeometry();
    // The frame is not known before the window is shown; the title bar and
    // borders take about the same everywhere.
    const QSize outer = size() + QSize(2 * 4, 30 + 4);
    // A window larger than the screen keeps its title bar in view.
    move(std::max(avail.x(), avail.x() + (avail.width() - outer.width()) / 2),
         std::max(avail.y(), avail.y() + (avail.height() - outer.height()) / 2));
}

void TMform::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutDocks();
}

void TMform::LayoutDocks() {
    if (!sbar) return;
    const int W = width();
    const int H = height();
    const int sbarHeight = S(25);
    sbar->setGeometry(0, std::max(0, H - sbarHeight), W, sbarHeight);
    const int bodyHeight = std::max(0, H - sbarHeight);

    const int leftWidth = S(206);
    const int inputHeight = S(203);
    Panel1->setGeometry(0, 0, leftWidth, bodyHeight);
    Panel7->setGeometry(0, 0, leftWidth, inputHeight);
    Panel8->setGeometry(0, inputHeight, leftWidth, std::max(0, bodyHeight - inputHeight));

    Panel2->setGeometry(leftWidth, 0, std::max(0, W - leftWidth), bodyHeight);
    const int innerWidth = std::max(0, Panel2->width() - 2);
    const int innerHeight = std::max(0, Panel2->height() - 2);
    const int historyWidth = std::min(innerWidth, S(181));
    Panel4->setGeometry(1 + innerWidth - historyWidth, 1, historyWidth, innerHeight);
    Panel3->setGeometry(1, 1, innerWidth - historyWidth, innerHeight);

    const int titleHeight = S(34);
    Label9->setGeometry(0, 0, Panel3->width(), titleHeight);
    memo1->setGeometry(0, titleHeight, Panel3->width(), std::max(0, innerHeight - titleHeight));

    Label8->setGeometry(0, 0, historyWidth, titleHeight);
    int bottom = innerHeight;
    const int logoHeight = S(59);
    Image1->setGeometry(0, bottom - logoHeight, historyWidth, logoHeight);
    bottom -= logoHeight;
    const int statusHeight = S(88);
    GroupBox4->setGeometry(0, bottom - statusHeight, historyWidth, statusHeight);
    bottom -= statusHeight;
    const int buttonsHeight = S(108);
    Panel6->setGeometry(0, bottom - buttonsHeight, historyWidth, buttonsHeight);
    bottom -= buttonsHeight;
    rireki->setGeometry(0, titleHeight, historyWidth, std::max(0, bottom - titleHeight));
}

void TMform::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // The source edit takes the focus when the window is first shown. Where the
    // window is not activated (no window manager), its focus handling is run
    // here instead.
    QTimer::singleShot(0, this, [this] {
        if (enteredOnce_ || running_) return;
        enteredOnce_ = true;
        commands_.Edit1Enter();
    });
}

// ---------------------------------------------------------------------------
// Commands, F1 and the work status

template <typename Handler>
void TMform::RunCommand(Handler&& handler) {
    if (running_) return;
    running_ = true;
    pumpTimer_.start();
    struct Guard {
        TMform* form;
        ~Guard() {
            form->running_ = false;
            form->FlushStatus();
        }
    } guard{this};
    handler();
    // What the command left behind under the pointer, then a close that was
    // asked for meanwhile.
    running_ = false;
    if (pointerKnown_) PointerAt(lastPointer_);
    if (closePending_) {
        closePending_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TMform::FlushStatus() {
    const int maximum = std::max(0, progressMax_);
    const int position = std::clamp(progressPosition_, 0, maximum);
    // A zero range would turn the bar into a busy indicator.
    const int shownMax = maximum == 0 ? 1 : maximum;
    if (ProBar->maximum() != shownMax) ProBar->setRange(0, shownMax);
    if (ProBar->value() != position) ProBar->setValue(position);
}

void TMform::PumpEvents() {
    FlushStatus();
    QCoreApplication::processEvents();
    pumpTimer_.restart();
}

void TMform::setProgressMax(int maximum) {
    progressMax_ = maximum;
    if (!running_) FlushStatus();
}

void TMform::setProgressPosition(int position) {
    progressPosition_ = position;
    if (!running_) FlushStatus();
}

void TMform::setStepLabel(std::u16string_view text) { SetLabelText(labelP, ToQ(text)); }

void TMform::setF1HintVisible(bool visible) { labelm->setVisible(visible); }

void TMform::setBusyCursor(bool busy) {
    const QCursor cursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
    if (overrideCursor_) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        overrideCursor_ = true;
    }
}

void TMform::processPendingMessages() { PumpEvents(); }

bool TMform::readF1Latch() {
    // Called for every entry: look at the clock only now and then.
    // The engine calls here only every kQuietPolls + 1 polls (quietPolls):
    // between two calls no event is handled, so the window's latch cannot
    // change; a press that the system's latch holds is seen at the next call.
    if (running_ && pumpTimer_.elapsed() >= pumpIntervalMs_) PumpEvents();
    return platform::ReadF1Latch(f1Latch_);
}

std::uint32_t TMform::quietPolls() { return running_ ? kQuietPolls : 0; }

void TMform::beep() { platform::PlayBeep(platform::Beep::Exclamation); }

bool TMform::askWarning(std::u16string_view text) {
    return messages::Show(this, messages::Type::Warning, ToQ(text), messages::Buttons::OkCancel) ==
           messages::Answer::Ok;
}

void TMform::showWarning(std::u16string_view text) {
    messages::Show(this, messages::Type::Warning, ToQ(text), messages::Buttons::Ok);
}

std::u16string TMform::sourceText() {
    return FromQ(SourceLocked() ? acceptedSource_ : Edit1->text());
}

void TMform::setSourceText(std::u16string_view text) {
    const bool wasWriting = writingSource_;
    writingSource_ = true;
    Edit1->setText(ToQ(text));
    writingSource_ = wasWriting;
}

bool TMform::SourceLocked() const { return inputClosed_ || running_; }

void TMform::SourceChanged() {
    if (restoringSource_) return;
    if (SourceLocked() && !writingSource_) {
        // A change that reached the edit anyway (an assistive technology, a
        // call of its own paste or insert) is undone at once.
        restoringSource_ = true;
        Edit1->setText(acceptedSource_);
        restoringSource_ = false;
        return;
    }
    acceptedSource_ = Edit1->text();
    commands_.Edit1Change();
}

void TMform::SetInputAreaOpen(bool open) {
    inputClosed_ = !open;
    // Besides being disabled with its area, the closed edit is read-only:
    // drops, pastes and assistive technologies see an edit that takes no
    // changes. Read-only switches the input method on again when it ends.
    Edit1->setReadOnly(!open);
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool TMform::countButtonDown(int i) {
    const SpeedButton* b = countButton(i);
    return b && b->isChecked();
}

void TMform::setPMEnabled(bool enabled) { sbPM->setEnabled(enabled); }

void TMform::setPM2Enabled(bool enabled) { sbPM2->setEnabled(enabled); }

void TMform::clearResults() { memo1->clear(); }

std::uint64_t TMform::availableMemory() { return platform::AvailableMemory(); }

QWidget* TMform::WidgetOf(Control c) const { return controls_[static_cast<std::size_t>(c)]; }

SpeedButton* TMform::ButtonOf(Control c) const { return qobject_cast<SpeedButton*>(WidgetOf(c)); }

void TMform::setControlEnabled(Control c, bool enabled) {
    if (c == Control::Panel7) SetInputAreaOpen(enabled);
    if (QWidget* w = WidgetOf(c)) w->setEnabled(enabled);
}

bool TMform::controlEnabled(Control c) {
    // The control's own flag: a button inside the closed input area keeps it.
    const QWidget* w = WidgetOf(c);
    return w && !w->testAttribute(Qt::WA_ForceDisabled);
}

void TMform::setControlDown(Control c, bool down) {
    if (SpeedButton* b = ButtonOf(c)) b->setChecked(down);
}

bool TMform::controlDown(Control c) {
    const SpeedButton* b = ButtonOf(c);
    return b && b->isChecked();
}

std::u16string TMform::caption(Control c) {
    const SpeedButton* b = ButtonOf(c);
    return b ? FromQ(b->text()) : std::u16string();
}

void TMform::setCountButtonEnabled(int i, bool enabled) {
    if (SpeedButton* b = countButton(i)) b->setEnabled(enabled);
}

void TMform::setCountButtonColor(int i, Rgb colour) {
    if (SpeedButton* b = countButton(i)) SetTextColour(b, QColor(colour.r, colour.g, colour.b));
}

void TMform::setDoubleArrowsVisible(bool visible) {
    Image2->setVisible(visible);
    Image3->setVisible(visible);
    Image5->setVisible(visible);
}

void TMform::setWorkSteps(std::u16string_view text) { SetLabelText(Label2, ToQ(text)); }

void TMform::setPleaseWaitVisible(bool visible) { labelP2->setVisible(visible); }

void TMform::appendHistoryLine(std::u16string_view line) {
    if (historyLineCount() == 0) {
        rireki->setPlainText(ToQ(line));
    } else {
        rireki->appendPlainText(ToQ(line));
    }
    accessibility::AnnounceLastLine(rireki, ToQ(line));
}

std::u16string TMform::historyLine(int index) {
    if (index < 0 || index >= historyLineCount()) return {};
    return FromQ(rireki->document()->findBlockByNumber(index).text());
}

int TMform::historyLineCount() {
    const QTextDocument* doc = rireki->document();
    return doc->isEmpty() ? 0 : doc->blockCount();
}

void TMform::deleteHistoryLine(int index) {
    const int count = historyLineCount();
    if (index < 0 || index >= count) return;
    if (count == 1) {
        rireki->clear();
        return;
    }
    QTextDocument* doc = rireki->document();
    const QTextBlock block = doc->findBlockByNumber(index);
    QTextCursor cursor(doc);
    if (index == count - 1) {
        // The last line goes with the line break before it.
        cursor.setPosition(block.position() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

void TMform::clearHistoryPanel() { rireki->clear(); }

void TMform::setResultsColor(Rgb colour) {
    memo1->setTextColor(QColor(colour.r, colour.g, colour.b));
}

void TMform::showResults(const EntryList& list) { memo1->setList(list); }

std::int64_t TMform::resultsLineCount() { return memo1->lineCount(); }

std::u16string TMform::thousandsSeparator() {
    const QString sep = QLocale::system().groupSeparator();
    return sep.isEmpty() ? std::u16string(u",") : FromQ(sep);
}

// ---------------------------------------------------------------------------
// Input while a command runs, hints, clicks on pictures and the closed input area

bool TMform::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != this) return false;
    // A button pressed by an assistive technology or a key, like a click.
    if (event->type() == SpeedButton::clickRequestType()) return running_;

    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F1) {
                if (event->type() == QEvent::KeyPress) f1Latch_ = true;
                return true;
            }
            return running_;
        }
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return running_;
        case QEvent::MouseButtonDblClick:
            if (running_) return true;
            // The second press of a double click is no click: a double click
            // on a generation button opens no message once the first click
            // has closed the input area.
            closedAreaPressed_ = false;
            return InClosedInputArea(w);
        case QEvent::MouseButtonPress: {
            if (running_) return true;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (InClosedInputArea(w)) {
                // A click on the closed input area reaches the left column.
                closedAreaPressed_ = mouse->button() == Qt::LeftButton;
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            if (running_) return true;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (closedAreaPressed_ && mouse->button() == Qt::LeftButton) {
                closedAreaPressed_ = false;
                const QPoint at = Panel1->mapFromGlobal(mouse->globalPosition().toPoint());
                if (Panel1->rect().contains(at)) Panel1Click();
                return true;
            }
            if (w == Image1 && mouse->button() == Qt::LeftButton &&
                Image1->rect().contains(mouse->position().toPoint())) {
                Image1Click();
                return true;
            }
            return false;
        }
        case QEvent::MouseMove:
            PointerAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return false;
        case QEvent::Enter:
            PointerAt(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
            return false;
        case QEvent::Leave:
            if (w == this && !running_) {
                pointerKnown_ = false;
                if (!hint_.isEmpty()) {
                    hint_.clear();
                    DisplayHint();
                }
            }
            return false;
        case QEvent::FocusIn:
            if (w == Edit1 && !running_) {
                // Like a change of the focused control: coming back to an
                // activated window or from a popup is not an entry.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (!enteredOnce_ ||
                    (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)) {
                    enteredOnce_ = true;
                    commands_.Edit1Enter();
                }
            }
            return false;
        default:
            return false;
    }
}

bool TMform::InClosedInputArea(const QWidget* w) const {
    return !Panel7->isEnabled() && (w == Panel7 || Panel7->isAncestorOf(w));
}

QWidget* TMform::HintControlAt(const QPoint& globalPos) const {
    const QPoint local = mapFromGlobal(globalPos);
    if (!rect().contains(local)) return nullptr;
    QWidget* deepest = childAt(local);
    if (!deepest) return const_cast<TMform*>(this);
    QList<QWidget*> chain;
    for (QWidget* p = deepest; p && p != this; p = p->parentWidget()) chain.prepend(p);
    // Labels, pictures and speed buttons are found even when disabled; a
    // disabled container is passed over, so the pointer counts as over its parent.
    QWidget* found = const_cast<TMform*>(this);
    for (QWidget* c : chain) {
        const bool drawnOnParent = qobject_cast<QLabel*>(c) || qobject_cast<SpeedButton*>(c);
        if (!drawnOnParent && !c->isEnabled()) break;
        found = c;
        if (drawnOnParent) break;
    }
    return found;
}

void TMform::PointerAt(const QPoint& globalPos) {
    lastPointer_ = globalPos;
    pointerKnown_ = true;
    if (running_) return;
    QString hint;
    for (QWidget* c = HintControlAt(globalPos); c; c = c->parentWidget()) {
        hint = c->property("hint").toString();
        if (!hint.isEmpty() || c == this) break;
    }
    if (hint == hint_) return;
    hint_ = hint;
    DisplayHint();
}

void TMform::DisplayHint() { sbar->showMessage(QStringLiteral(" ") + hint_); }

// ---------------------------------------------------------------------------
// Clipboard, closing and messages

bool TMform::ClipboardSizeAccepted(std::uint64_t codeUnits, std::uint64_t utf8BytesPerUnit) {
    if (codeUnits > clipboardLimit_) {
        showWarning(
            FromQ(QStringLiteral("コピーする文字が多すぎるため、クリップボードに入れられません"
                                 "（%1 文字）。一度にコピーできるのは %2 文字までです。")
                      .arg(Grouped(codeUnits), Grouped(clipboardLimit_))));
        return false;
    }
    // The clipboard holds the text in both forms it serves: UTF-16 (two bytes
    // a code unit) and UTF-8.
    const std::uint64_t need = codeUnits * (2 + utf8BytesPerUnit);
    const std::uint64_t avail = platform::AvailableMemory();
    if (need > avail) {
        const auto mb = [](std::uint64_t bytes) { return Grouped((bytes + (1u << 20) - 1) >> 20); };
        showWarning(
            FromQ(QStringLiteral("メモリーが足りないため、コピーできません（%1 文字に約 %2 MB "
                                 "が必要ですが、使えるのは約 %3 MB です）。")
                      .arg(Grouped(codeUnits), mb(need), mb(avail))));
        return false;
    }
    return true;
}

template <typename Build>
void TMform::PutOnClipboard(Build&& build) {
    bool put = false;
    try {
        put = platform::SetClipboardText(build());
    } catch (const std::bad_alloc&) {
        // What was made is freed again, and the clipboard holds what it held.
        showWarning(FromQ(kCopyOutOfMemory));
        return;
    }
    if (!put) showWarning(FromQ(kClipboardFailed));
}

void TMform::CopyWorkList() {
    const EntryList& list = engine_.PList;
    if (!ClipboardSizeAccepted(list.textFormLength(), Utf8BytesPerUnit(list.alphabet()))) return;
    PutOnClipboard([&list] { return ListTextForm(list); });
}

void TMform::SBCopyAllClick() { CopyWorkList(); }

void TMform::mallClick() {
    memo1->setFocus(Qt::OtherFocusReason);
    memo1->selectAll();
    CopyWorkList();
}

void TMform::mcopyClick() {
    memo1->setFocus(Qt::OtherFocusReason);
    if (!memo1->hasSelection()) return;
    if (!ClipboardSizeAccepted(memo1->selectedTextLength(),
                               Utf8BytesPerUnit(memo1->list().alphabet()))) {
        return;
    }
    PutOnClipboard([this] { return memo1->selectedText(); });
}

void TMform::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Never end in the middle of a step: close once the command is over.
        closePending_ = true;
        event->ignore();
        return;
    }
    if (closing_) {
        event->ignore();
        return;
    }
    closing_ = true;
    bool canClose = true;
    FormCloseQuery(canClose);
    closing_ = false;
    event->setAccepted(canClose);
}

void TMform::FormCloseQuery(bool& canClose) {
    using messages::Answer;
    using messages::Buttons;
    using messages::Type;
    if (commands_.ListPt >= 0) {
        platform::PlayBeep(platform::Beep::Exclamation);
        canClose =
            messages::Show(this, Type::Warning, kCloseQuestion, Buttons::YesNo) == Answer::Yes;
    }
    if (canClose && platform::ClipboardHasText()) {
        if (platform::ClipboardText().size() > kLargeClipboardText) {
            platform::PlayBeep(platform::Beep::Asterisk);
            if (messages::Show(this, Type::Warning, kLargeClipboardQuestion, Buttons::YesNo) ==
                    Answer::Yes &&
                !platform::ClearClipboard()) {
                showWarning(FromQ(kClipboardClearFailed));
            }
        }
    }
}

void TMform::Panel1Click() {
    platform::PlayBeep(platform::Beep::Asterisk);
    messages::Show(this, messages::Type::Information, kRestartHint, messages::Buttons::Ok);
}

void TMform::Image1Click() {
    messages::Show(this, messages::Type::Information, kAboutText, messages::Buttons::Ok);
}

}  // namespace narabio
