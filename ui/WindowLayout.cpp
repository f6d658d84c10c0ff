/*
 * Builds the window's controls from one constant table and places them for a given scale.
 * BuildWindowControls walks kLayout: NewControl picks a maker by the row's kind, the loop adds the
 * settings the kinds share, and the row's keep function stores the result in WindowControls, where
 * later code finds it. Apart from SBCopyAll, controls with an empty rectangle get their place from
 * LayoutDockedControls, which works from the window's current size and can run again whenever that
 * changes. Both need the same DesignScale, or the docked areas would not fit the fixed controls
 * inside them.
 */
#include "ui/WindowLayout.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "ui/EtchedGroupBox.h"
#include "ui/Fonts.h"
#include "ui/HistoryView.h"
#include "ui/Pictures.h"
#include "ui/ResultsView.h"
#include "ui/SpeedButton.h"
#include "ui/Texts.h"
#include "ui/Zoom.h"

namespace narabio {

namespace {

// The colours used by kLayout are copied into it when the table is initialised. Objects in one
// source file are initialised in the order of their definitions, so these constants have to stand
// above the table.
const QColor kWindowColour(208, 208, 255);
const QColor kHistoryColour(255, 255, 214);
const QColor kStatusBarColour(240, 240, 240);
// Goes into the Disabled group of the window's palette. NewEdit and SetTextColour leave that group
// alone, so a control coloured by them turns to this grey while it is disabled.
const QColor kDisabledText(128, 128, 128);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// Design sizes of the docked parts.
constexpr int kDesignWidth = 647;
constexpr int kDesignHeight = 578;
constexpr int kStatusBarHeight = 25;
constexpr int kLeftWidth = 206;         // Panel1
// At the design height Panel8 gets 578 - 25 - 203 = 350. Its lowest group, GroupBox5, ends at 196
// + 150 = 346, so a larger value here or a taller group soon cuts off the last buttons.
constexpr int kInputHeight = 203;       // Panel7; Panel8 takes the rest
// Panel6 shares this width, and its frames reach to 7 + 166 = 173 and 90 + 83 = 173, which leaves
// 8 free on the right.
constexpr int kHistoryWidth = 181;      // Panel4
constexpr int kHeadingHeight = 34;      // Label9, Label8
constexpr int kLogoHeight = 59;         // Image1
constexpr int kStatusGroupHeight = 88;  // GroupBox4
constexpr int kButtonsHeight = 108;     // Panel6

// Selects the maker in NewControl. The kind also decides whether the control takes its text colour
// from the general step (OwnsColour), and Label and Button get extra steps in BuildWindowControls.
enum class Kind {
    Panel,         // a frame without a border
    LoweredPanel,  // a frame with a sunken border
    RaisedPanel,   // a frame with a raised border
    Label,         // plain text, sized to its text
    Heading,       // plain text, centred
    Picture,       // a picture, centred
    Group,         // an etched group box with its caption
    Button,        // a speed button
    Edit,          // the source edit
    Progress,      // a progress bar without text
    Results,       // the results panel
    History,       // the history panel
    StatusBar,
};

// The numbers are pixel heights at the design scale; FontOf scales them. Inherited means that no
// font is set at all, so the control follows its parent: PanelUndo gets the font given to Panel6,
// for example.
enum class Font { Inherited, PGothic14, Gothic15, Courier17Bold, Courier21Bold };

// A rectangle in design values (110 pixels per inch, in the parent); an empty
// one for a docked control, which LayoutDocks places.
struct DesignRect {
    int left = 0;
    int top = 0;
    // A width of 0 is what marks the rectangle as empty; BuildWindowControls tests this field
    // alone.
    int width = 0;
    int height = 0;
};

using C = WindowControls;

// Stores a made control in its member of WindowControls.
template <auto Member>
void Keep(WindowControls& c, QWidget* w) {
    // A reference, so that the assignment below writes into the WindowControls object and not into
    // a local copy.
    auto& member = c.*Member;
    // The cast goes to the member's declared type, so a row whose kind does not fit its member
    // stores null. The assertion reports that in debug builds; in release builds the null stays in
    // the member.
    member = qobject_cast<std::remove_reference_t<decltype(member)>>(w);
    Q_ASSERT(member);
}

// Glyphs of the buttons (the others copy them, see FormCreate).
QPixmap RedGlyph(const pictures::Scale& s) { return pictures::Glyph(QColor(255, 0, 0), s); }
// The table holds functions and not finished pixmaps, because the scale is known only when the
// window is built and a QPixmap needs the running QGuiApplication, which does not exist yet when
// static data is initialised.
QPixmap GreenGlyph(const pictures::Scale& s) { return pictures::Glyph(QColor(0, 255, 0), s); }
QPixmap DarkGreenGlyph(const pictures::Scale& s) { return pictures::Glyph(QColor(0, 192, 0), s); }
QPixmap YellowGlyph(const pictures::Scale& s) { return pictures::Glyph(QColor(255, 255, 0), s); }
QPixmap BlueGlyph(const pictures::Scale& s) { return pictures::Glyph(QColor(0, 0, 255), s); }

// One row of kLayout. The rows are filled by position, so a field added or moved here has to be
// added or moved in each row too.
struct ControlRow {
    const char* name;
    // Looked up by object name among the controls already made, so it has to match the name of an
    // earlier row exactly, upper and lower case included: "Panel1" but "panelInit".
    const char* parent;  // nullptr: the window
    Kind kind;
    DesignRect rect;
    // The address of the text, not a copy. It is followed only when the control is made, so the
    // table does not depend on the texts of another source file being initialised before it.
    const QString* caption;  // nullptr: none, or a command's (set from the command table)
    const QString* hint;     // shown in the status bar while the pointer is over it
    Font font;
    QColor colour;  // of the text; invalid: inherited
    // A picture's picture or a button's glyph, drawn for the layout's scale.
    QPixmap (*picture)(const pictures::Scale&);
    // An instance of Keep for one member. It hides the member's type, so one loop can fill members
    // of different widget classes.
    void (*keep)(WindowControls&, QWidget*);
};

// The table names the texts by their own names.
using namespace texts;

// Every control of the window, parents before their children, in the order in
// which they stack (a later sibling lies over an earlier one).
// clang-format off
const ControlRow kLayout[] = {
    // name       parent       kind                design rect          caption            hint                font                 colour  picture                member
    // Left column: the input area above, the operations area below.
    {"Panel1",    nullptr,     Kind::Panel,        {},                  nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::Panel1>},
    {"Panel7",    "Panel1",    Kind::Panel,        {},                  nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::Panel7>},
    {"Label1",    "Panel7",    Kind::Label,        {19, 15, 42, 14},    &kSourceLabel,     nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::Label1>},
    {"Edit1",     "Panel7",    Kind::Edit,         {66, 8, 125, 28},    &kInitialSource,   &kHintSource,       Font::Courier17Bold, kBlue,  nullptr,               Keep<&C::Edit1>},
    {"GroupBox1", "Panel7",    Kind::Group,        {12, 45, 183, 46},   &kCountGroup,      &kHintCountGroup,   Font::Inherited,     {},     nullptr,               Keep<&C::GroupBox1>},
    {"image9",    "Panel7",    Kind::Picture,      {91, 93, 29, 24},    nullptr,           nullptr,            Font::Inherited,     {},     pictures::ArrowDown,   Keep<&C::image9>},
    {"GroupBox3", "Panel7",    Kind::Group,        {12, 116, 154, 79},  &kGenerationGroup, nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::GroupBox3>},
    {"sbPM",      "GroupBox3", Kind::Button,       {15, 19, 124, 26},   nullptr,           &kHintPermutations, Font::Gothic15,      kBlack, RedGlyph,              Keep<&C::sbPM>},
    {"sbPM2",     "GroupBox3", Kind::Button,       {15, 45, 124, 26},   nullptr,           &kHintRepetitions,  Font::Gothic15,      kBlack, nullptr,               Keep<&C::sbPM2>},
    {"Image4",    "Panel7",    Kind::Picture,      {174, 146, 25, 30},  nullptr,           nullptr,            Font::Inherited,     {},     pictures::ArrowRight,  Keep<&C::Image4>},
    {"Panel8",    "Panel1",    Kind::Panel,        {},                  nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::Panel8>},
    {"GroupBox2", "Panel8",    Kind::Group,        {12, 5, 154, 117},   &kRewriteGroup,    nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::GroupBox2>},
    {"sbcom",     "GroupBox2", Kind::Button,       {15, 19, 124, 22},   nullptr,           &kHintCombination,  Font::Gothic15,      kBlack, GreenGlyph,            Keep<&C::sbcom>},
    {"sbCir",     "GroupBox2", Kind::Button,       {15, 41, 124, 22},   nullptr,           &kHintCircular,     Font::Gothic15,      kBlack, nullptr,               Keep<&C::sbCir>},
    {"sbJuz",     "GroupBox2", Kind::Button,       {15, 63, 124, 24},   nullptr,           &kHintNecklace,     Font::Gothic15,      kBlack, nullptr,               Keep<&C::sbJuz>},
    {"sbFuk",     "GroupBox2", Kind::Button,       {15, 87, 124, 21},   nullptr,           &kHintMask,         Font::Gothic15,      kBlack, DarkGreenGlyph,        Keep<&C::sbFuk>},
    {"GroupBox6", "Panel8",    Kind::Group,        {12, 133, 154, 52},  &kSortGroup,       nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::GroupBox6>},
    {"sbDIC",     "GroupBox6", Kind::Button,       {15, 19, 124, 23},   nullptr,           &kHintSort,         Font::Gothic15,      kBlack, YellowGlyph,           Keep<&C::sbDIC>},
    {"GroupBox5", "Panel8",    Kind::Group,        {12, 196, 154, 150}, &kFilterGroup,     nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::GroupBox5>},
    {"sbOne",     "GroupBox5", Kind::Button,       {15, 19, 124, 30},   nullptr,           &kHintSingle,       Font::Gothic15,      kBlack, BlueGlyph,             Keep<&C::sbOne>},
    {"sbAll",     "GroupBox5", Kind::Button,       {15, 49, 124, 24},   nullptr,           &kHintAllLetters,   Font::Gothic15,      kBlack, nullptr,               Keep<&C::sbAll>},
    {"sbNon",     "GroupBox5", Kind::Button,       {15, 73, 124, 21},   nullptr,           &kHintNoMatch,      Font::Gothic15,      kBlack, nullptr,               Keep<&C::sbNon>},
    {"sbAdj",     "GroupBox5", Kind::Button,       {15, 94, 124, 23},   nullptr,           &kHintAdjacent,     Font::Gothic15,      kBlack, nullptr,               Keep<&C::sbAdj>},
    {"sbawy",     "GroupBox5", Kind::Button,       {15, 117, 124, 22},  nullptr,           &kHintApart,        Font::Gothic15,      kBlack, nullptr,               Keep<&C::sbawy>},
    {"Image2",    "Panel8",    Kind::Picture,      {172, 54, 29, 26},   nullptr,           nullptr,            Font::Inherited,     {},     pictures::DoubleArrow, Keep<&C::Image2>},
    {"Image3",    "Panel8",    Kind::Picture,      {172, 152, 29, 26},  nullptr,           nullptr,            Font::Inherited,     {},     pictures::DoubleArrow, Keep<&C::Image3>},
    {"Image5",    "Panel8",    Kind::Picture,      {172, 270, 29, 24},  nullptr,           nullptr,            Font::Inherited,     {},     pictures::DoubleArrow, Keep<&C::Image5>},
    // Right area: the results in the middle, the history column on the right.
    {"Panel2",    nullptr,     Kind::LoweredPanel, {},                  nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::Panel2>},
    {"Panel3",    "Panel2",    Kind::Panel,        {},                  nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::Panel3>},
    {"Label9",    "Panel3",    Kind::Heading,      {},                  &kResultsHeading,  nullptr,            Font::Gothic15,      {},     nullptr,               Keep<&C::Label9>},
    {"memo1",     "Panel3",    Kind::Results,      {},                  nullptr,           nullptr,            Font::Courier21Bold, kBlack, nullptr,               Keep<&C::memo1>},
    {"Panel4",    "Panel2",    Kind::Panel,        {},                  nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::Panel4>},
    {"Label8",    "Panel4",    Kind::Heading,      {},                  &kHistoryHeading,  nullptr,            Font::Gothic15,      {},     nullptr,               Keep<&C::Label8>},
    {"Image1",    "Panel4",    Kind::Picture,      {},                  nullptr,           nullptr,            Font::Inherited,     {},     pictures::Logo,        Keep<&C::Image1>},
    {"GroupBox4", "Panel4",    Kind::Group,        {},                  &kStatusGroup,     &kHintStatusGroup,  Font::Inherited,     {},     nullptr,               Keep<&C::GroupBox4>},
    {"Label2",    "GroupBox4", Kind::Label,        {12, 19, 56, 14},    &kInitialSteps,    nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::Label2>},
    {"labelP",    "GroupBox4", Kind::Label,        {12, 41, 28, 14},    &kInitialStep,     nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::labelP>},
    {"ProBar",    "GroupBox4", Kind::Progress,     {45, 41, 124, 15},   nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::ProBar>},
    {"labelm",    "GroupBox4", Kind::Label,        {26, 63, 122, 14},   &kF1Hint,          nullptr,            Font::PGothic14,     kRed,   nullptr,               Keep<&C::labelm>},
    {"labelP2",   "GroupBox4", Kind::Label,        {22, 62, 137, 14},   &kPleaseWait,      nullptr,            Font::PGothic14,     kBlue,  nullptr,               Keep<&C::labelP2>},
    {"Panel6",    "Panel4",    Kind::Panel,        {},                  nullptr,           nullptr,            Font::Gothic15,      {},     nullptr,               Keep<&C::Panel6>},
    {"PanelUndo", "Panel6",    Kind::RaisedPanel,  {7, 7, 83, 57},      nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::PanelUndo>},
    {"sbUndo",    "PanelUndo", Kind::Button,       {1, 7, 53, 47},      &kUndo,            &kHintUndo,         Font::Gothic15,      kBlack, nullptr,               Keep<&C::sbUndo>},
    {"panelInit", "Panel6",    Kind::RaisedPanel,  {90, 7, 83, 57},     nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::panelInit>},
    {"SBinit",    "panelInit", Kind::Button,       {1, 4, 61, 45},      &kReset,           &kHintReset,        Font::Gothic15,      kBlack, nullptr,               Keep<&C::SBinit>},
    {"Panel5",    "Panel6",    Kind::RaisedPanel,  {7, 64, 166, 29},    nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::Panel5>},
    {"SBCopyAll", "Panel5",    Kind::Button,       {},                  &kCopyAll,         &kHintCopyAll,      Font::Gothic15,      kBlack, nullptr,               Keep<&C::SBCopyAll>},
    {"rireki",    "Panel4",    Kind::History,      {},                  nullptr,           nullptr,            Font::Gothic15,      {},     nullptr,               Keep<&C::rireki>},
    {"sbar",      nullptr,     Kind::StatusBar,    {},                  nullptr,           nullptr,            Font::Inherited,     {},     nullptr,               Keep<&C::sbar>},
};
// clang-format on

QFont FontOf(Font font, const DesignScale& s) {
    using fonts::PixelFont;
    // Sizes go through the scale before the font is made: at a factor of 1.25, Courier17Bold
    // becomes 21.25, rounded to 21 pixels.
    switch (font) {
        case Font::Inherited:
            break;
        case Font::PGothic14:
            return PixelFont(fonts::kPGothic, s(14));
        case Font::Gothic15:
            return PixelFont(fonts::kGothic, s(15));
        case Font::Courier17Bold:
            return PixelFont(fonts::kCourierNew, s(17), true);
        case Font::Courier21Bold:
            return PixelFont(fonts::kCourierNew, s(21), true);
    }
    // Reached for Inherited. BuildWindowControls does not ask for a font in that case, since
    // setting even a default font is not the same as setting none.
    return {};
}

QFrame* NewPanel(QWidget* parent, int frameStyle) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(frameStyle);
    // This one-pixel edge lies inside the widget's own rectangle and child positions count from
    // the outer corner, so children must start at 1 to leave it visible. LayoutDockedControls
    // allows for it in Panel2, and so does the geometry of SBCopyAll in Panel5.
    if (frameStyle != QFrame::NoFrame) panel->setLineWidth(1);
    panel->setFocusPolicy(Qt::NoFocus);
    return panel;
}

QLabel* NewLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFocusPolicy(Qt::NoFocus);
    // Without this QLabel guesses the format, and a text that looks like markup would be
    // interpreted instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Sets its text colour itself, because the white Base colour goes into the same palette;
// OwnsColour keeps the general colour step away from it.
QWidget* NewEdit(QWidget* parent, const QString& text, const QColor& colour) {
    auto* edit = new QLineEdit(parent);
    edit->setText(text);
    QPalette ep = edit->palette();
    ep.setColor(QPalette::Base, Qt::white);
    // The Disabled group is left out on purpose of the loop: its text colour still comes from the
    // window, so the edit's text turns grey when the input area is closed, while Base stays white
    // in all groups.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        ep.setColor(group, QPalette::Text, colour);
    }
    edit->setPalette(ep);
    // Accepts focus from the Tab key as well as from a click; the results and history panels take
    // it from a click only, and panels and labels not at all.
    edit->setFocusPolicy(Qt::StrongFocus);
    // Letters only: no input method, no predictions.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    return edit;
}

QWidget* NewProgressBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

// The colour goes to the view through setTextColor and not through the palette's text roles, which
// is why OwnsColour lists this kind.
QWidget* NewResultsView(QWidget* parent, const QColor& colour) {
    auto* view = new ResultsView(parent);
    view->setFocusPolicy(Qt::ClickFocus);
    // The window opens its own menu over the panel (see BindHandlers).
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // With both bars permanently shown, the area left for text keeps its size whether the list is
    // short or long.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette mp = view->palette();
    mp.setColor(QPalette::Base, Qt::white);
    view->setPalette(mp);
    view->setTextColor(colour);
    return view;
}

QWidget* NewHistoryPanel(QWidget* parent) {
    auto* history = new HistoryView(parent);
    history->setReadOnly(true);
    // The program keeps adding and deleting lines here; without this the document would record
    // each change for an undo that a read-only panel does not offer.
    history->setUndoRedoEnabled(false);
    // Long lines wrap at the panel's edge, since the horizontal bar is switched off below and
    // could not bring their ends into view.
    history->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    history->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    history->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    history->setFocusPolicy(Qt::ClickFocus);
    history->setContextMenuPolicy(Qt::NoContextMenu);
    // Has to come after setReadOnly, which sets these flags itself. The keyboard flag lets a
    // selection be made with the keys too, and neither flag allows editing.
    history->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette rp = history->palette();
    rp.setColor(QPalette::Base, kHistoryColour);
    rp.setColor(QPalette::Text, Qt::black);
    history->setPalette(rp);
    return history;
}

QWidget* NewStatusBar(QWidget* parent) {
    auto* bar = new QStatusBar(parent);
    bar->setSizeGripEnabled(true);
    bar->setFocusPolicy(Qt::NoFocus);
    QPalette sp = bar->palette();
    sp.setColor(QPalette::Window, kStatusBarColour);
    bar->setPalette(sp);
    // A child widget does not paint its Window colour unless told to; without this the window's
    // own colour could show through in place of the grey.
    bar->setAutoFillBackground(true);
    return bar;
}

// Makes the control of a row, without the settings every kind shares.
QWidget* NewControl(const ControlRow& row, QWidget* parent, const pictures::Scale& pictureScale) {
    // A missing caption becomes an empty string, so the makers below need no check for null.
    const QString caption = row.caption ? *row.caption : QString();
    switch (row.kind) {
        case Kind::Panel:
            return NewPanel(parent, QFrame::NoFrame);
        case Kind::LoweredPanel:
            return NewPanel(parent, QFrame::Panel | QFrame::Sunken);
        case Kind::RaisedPanel:
            return NewPanel(parent, QFrame::Panel | QFrame::Raised);
        case Kind::Label:
            return NewLabel(parent, caption);
        case Kind::Heading:
        // Both are centred labels. A heading row has a caption and no picture, a picture row the
        // reverse; with both set the picture would win, because setPixmap replaces the label's
        // text.
        case Kind::Picture: {
            QLabel* label = NewLabel(parent, caption);
            if (row.picture) label->setPixmap(row.picture(pictureScale));
            label->setAlignment(Qt::AlignCenter);
            return label;
        }
        case Kind::Group:
            return new EtchedGroupBox(caption, parent);
        case Kind::Button: {
            auto* button = new SpeedButton(parent);
            button->setText(caption);
            return button;
        }
        case Kind::Edit:
            return NewEdit(parent, caption, row.colour);
        case Kind::Progress:
            return NewProgressBar(parent);
        case Kind::Results:
            return NewResultsView(parent, row.colour);
        case Kind::History:
            return NewHistoryPanel(parent);
        case Kind::StatusBar:
            return NewStatusBar(parent);
    }
    // Reached only for a kind without a case above. The caller uses the result at once without a
    // check, so a new Kind needs its case in the switch.
    return nullptr;
}

// Tells which makers set their own colours. For these the general SetTextColour step is skipped,
// so that a palette or view already set up by its maker is not changed again.
bool OwnsColour(Kind kind) {
    return kind == Kind::Edit || kind == Kind::Results || kind == Kind::History ||
           kind == Kind::StatusBar;
}

// Runs before any control is made. The palette and the font pass down to the children, so a row
// needs to name only what differs from this look.
void ApplyWindowLook(QWidget* window, const DesignScale& s) {
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, kWindowColour);
    pal.setColor(QPalette::Button, kWindowColour);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    // Light and Dark draw the two sides of the raised and sunken panel edges, so they have to
    // differ clearly from the window colour for the edges to be seen.
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Midlight, QColor(232, 232, 255));
    pal.setColor(QPalette::Mid, QColor(168, 168, 200));
    pal.setColor(QPalette::Dark, QColor(128, 128, 150));
    pal.setColor(QPalette::Shadow, QColor(64, 64, 64));
    // Texts inside a closed area are greyed like the captions of disabled buttons.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        // Has to follow the settings above: setColor without a group writes all groups, Disabled
        // included, and would put black back over this grey.
        pal.setColor(QPalette::Disabled, role, kDisabledText);
    }
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    window->setFont(FontOf(Font::PGothic14, s));
    // Lets move events over the window's own surface arrive while no button is pressed.
    window->setMouseTracking(true);
}

}  // namespace

// Halves round away from zero: 14 at a factor of 1.25 is 17.5 and gives 18. Results are whole
// pixels, so the scaled parts of a length need not add up to the scaled length; Rect deals with
// that.
int DesignScale::operator()(int v) const { return static_cast<int>(std::lround(v * factor_)); }

// Scales the edges and takes the size from their difference, so that controls which touch in the
// design still touch on the screen. At 1.25 sbPM (top 19, height 26) runs from 24 to 56, and sbPM2
// (top 45) starts at 56. Scaling the height by itself would give 33 and an overlap of one pixel.
QRect DesignScale::Rect(int left, int top, int width, int height) const {
    const int l = (*this)(left);
    const int t = (*this)(top);
    return QRect(l, t, (*this)(left + width) - l, (*this)(top + height) - t);
}

// Sets three roles because widgets differ in the one they draw with: labels use WindowText,
// buttons ButtonText, and edits Text. The Disabled colours stay as inherited.
void SetTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, colour);
        pal.setColor(group, QPalette::ButtonText, colour);
        pal.setColor(group, QPalette::Text, colour);
    }
    w->setPalette(pal);
}

// Meant to run once on a window without controls: it adds children each time, and parents are
// found by name, so a second set would be attached to the first one's parents. The docked parts
// still need LayoutDockedControls afterwards.
void BuildWindowControls(QWidget* window, const DesignScale& s, WindowControls& c) {
    ApplyWindowLook(window, s);
    // The pictures at the layout's scale, in the screen's device pixels.
    const pictures::Scale pictureScale{s.factor(), window->devicePixelRatioF()};

    for (const ControlRow& row : kLayout) {
        // findChild searches the whole tree below the window, so the parent may lie at any depth.
        // It relies on setObjectName having run for the parent's row in an earlier pass of this
        // loop.
        QWidget* parent =
            row.parent ? window->findChild<QWidget*>(QString::fromLatin1(row.parent)) : window;
        Q_ASSERT_X(parent, "BuildWindowControls", row.name);
        QWidget* w = NewControl(row, parent, pictureScale);
        w->setObjectName(QString::fromLatin1(row.name));
        // The font has to be set before the geometry, because adjustSize below measures a label's
        // text with it.
        if (row.font != Font::Inherited) w->setFont(FontOf(row.font, s));
        // The hint travels with the widget as a dynamic property, so it can be read from the
        // widget under the pointer without going back to the table.
        if (row.hint) w->setProperty("hint", *row.hint);
        if (row.colour.isValid() && !OwnsColour(row.kind)) SetTextColour(w, row.colour);
        const DesignRect& r = row.rect;
        // Rows with an empty rectangle are skipped here and keep Qt's default geometry until they
        // are docked.
        if (r.width > 0) {
            w->setGeometry(s.Rect(r.left, r.top, r.width, r.height));
            // For a label the table's width and height give way to the size of its text; only the
            // scaled left and top remain. Text in a wider font is therefore not cut off.
            if (row.kind == Kind::Label) w->adjustSize();
        }
        if (row.kind == Kind::Button) {
            auto* button = static_cast<SpeedButton*>(w);
            button->setGlyphSpacing(s(4));
            // Rows without a picture leave the glyph unset here; sbPM2, for example, has its glyph
            // supplied after this function.
            if (row.picture) button->setGlyph(row.picture(pictureScale));
        }
        row.keep(c, w);
    }

    // What the table does not hold. Each generation button stays down while
    // its list is shown, in a group of its own.
    c.sbPM->setGroupIndex(11);
    c.sbPM->setAllowAllUp(true);
    c.sbPM2->setGroupIndex(12);
    c.sbPM2->setAllowAllUp(true);
    // The F1 hint and the wait text show only while they apply.
    c.labelm->hide();
    // The two texts share nearly the same spot in GroupBox4, with left edges at 26 and 22 and tops
    // at 63 and 62, so labelP2 would cover labelm if both were shown.
    c.labelP2->hide();
    // The copy button fills its frame but for the frame's edges.
    c.SBCopyAll->setGeometry(1, 1, std::max(1, s(166) - 3), std::max(1, s(29) - 2));
    // Both panels zoom for a projector.
    new PanelZoom(c.memo1);
    new PanelZoom(c.rireki);

    // The results panel's menu, owned by the window (see BindHandlers).
    c.PopupMenu1 = new QMenu(window);
    c.PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    c.mcopy = c.PopupMenu1->addAction(kMenuCopy);
    c.mcopy->setObjectName(QStringLiteral("mcopy"));
    c.mall = c.PopupMenu1->addAction(kMenuCopyAll);
    c.mall->setObjectName(QStringLiteral("mall"));
    c.mexplain = c.PopupMenu1->addAction(kMenuExplanation);
    c.mexplain->setObjectName(QStringLiteral("mexplain"));
    c.mlines = c.PopupMenu1->addAction(kMenuLineNumbers);
    c.mlines->setObjectName(QStringLiteral("mlines"));
    // Makes the entry a switch with a check mark, which starts unchecked; the other three entries
    // are plain commands.
    c.mlines->setCheckable(true);

    // Comes last, so that a resize event it causes finds the controls in place. At a factor of
    // 1.25 the window becomes 809 by 723 (from 808.75 and 722.5).
    window->resize(s(kDesignWidth), s(kDesignHeight));
}

// Fills the window from the outside in: the status bar, the left column, then Panel2 with the
// history column and the results. At factor 1 and 647 by 578, the body is 553 high, Panel2 is 441
// wide, the history column starts at 259 inside it, and the results panel gets 258 by 517.
void LayoutDockedControls(const QWidget* window, const DesignScale& s, const WindowControls& c) {
    // A resize can arrive before the controls exist. The status bar is the last row of kLayout, so
    // once it is set the other docked parts are too; rows for further docked parts have to stay
    // above it.
    if (!c.sbar) return;
    const int W = window->width();
    const int H = window->height();
    const int sbarHeight = s(kStatusBarHeight);
    c.sbar->setGeometry(0, std::max(0, H - sbarHeight), W, sbarHeight);
    // Differences are held at 0 or more from here on, so a very small window yields empty areas
    // instead of negative sizes.
    const int bodyHeight = std::max(0, H - sbarHeight);

    const int leftWidth = s(kLeftWidth);
    const int inputHeight = s(kInputHeight);
    c.Panel1->setGeometry(0, 0, leftWidth, bodyHeight);
    c.Panel7->setGeometry(0, 0, leftWidth, inputHeight);
    c.Panel8->setGeometry(0, inputHeight, leftWidth, std::max(0, bodyHeight - inputHeight));

    c.Panel2->setGeometry(leftWidth, 0, std::max(0, W - leftWidth), bodyHeight);
    // Takes off the one-pixel edge of Panel2 on both sides; the children below start at 1 for the
    // same reason. setGeometry takes effect at once, so width() already returns the new value.
    const int innerWidth = std::max(0, c.Panel2->width() - 2);
    const int innerHeight = std::max(0, c.Panel2->height() - 2);
    // In a narrow window the history column keeps its width and the results panel shrinks, down to
    // 0; after that the column itself gets narrower.
    const int historyWidth = std::min(innerWidth, s(kHistoryWidth));
    c.Panel4->setGeometry(1 + innerWidth - historyWidth, 1, historyWidth, innerHeight);
    c.Panel3->setGeometry(1, 1, innerWidth - historyWidth, innerHeight);

    const int headingHeight = s(kHeadingHeight);
    c.Label9->setGeometry(0, 0, c.Panel3->width(), headingHeight);
    c.memo1->setGeometry(0, headingHeight, c.Panel3->width(),
                         std::max(0, innerHeight - headingHeight));

    // The history column from the bottom up: the logo, the work status, the
    // three buttons; the history panel takes what is left under the heading.
    c.Label8->setGeometry(0, 0, historyWidth, headingHeight);
    // The lower edge of the space still free. Each block is placed above it and then moves it up
    // by the same scaled height, so no rounding gap opens between blocks. At the design size it
    // goes from 551 to 492, 404 and 296.
    int bottom = innerHeight;
    const int logoHeight = s(kLogoHeight);
    c.Image1->setGeometry(0, bottom - logoHeight, historyWidth, logoHeight);
    bottom -= logoHeight;
    const int statusHeight = s(kStatusGroupHeight);
    c.GroupBox4->setGeometry(0, bottom - statusHeight, historyWidth, statusHeight);
    bottom -= statusHeight;
    const int buttonsHeight = s(kButtonsHeight);
    c.Panel6->setGeometry(0, bottom - buttonsHeight, historyWidth, buttonsHeight);
    bottom -= buttonsHeight;
    // Takes up all changes in height, since the blocks below it are fixed: 296 - 34 = 262 at the
    // design size, and 0 once they reach the heading.
    c.rireki->setGeometry(0, headingHeight, historyWidth, std::max(0, bottom - headingHeight));
}

}  // namespace narabio
