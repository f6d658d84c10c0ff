#pragma once

// The window's controls and where they stand. Every control is a row of the
// layout table in WindowLayout.cpp (name, parent, kind, design rectangle,
// caption, hint, font, colour, picture), which BuildWindowControls makes; the
// controls docked to the window's edges are placed by LayoutDocks. This is
// what a form file would hold, kept in code because the design values are
// scaled for the screen's pixels per inch. docs/glossary.md says what each
// name stands for.

#include <QColor>
#include <QRect>
#include <array>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace narabio {

class ResultsView;
class SpeedButton;

// The window's controls, named as the window's design names them. The window
// holds them as members of its own.
struct WindowControls {
    // Left column (Panel1): the input area (Panel7) above the operations area (Panel8).
    QFrame* Panel1 = nullptr;        // left column, under both areas
    QFrame* Panel7 = nullptr;        // input area; closed (disabled) after a generation
    QLabel* Label1 = nullptr;        // "文字列", the source edit's label
    QLineEdit* Edit1 = nullptr;      // source edit: the letters to arrange
    QGroupBox* GroupBox1 = nullptr;  // "並べる個数": the count buttons sbNo
    QLabel* image9 = nullptr;        // arrow from the count buttons down to the generations
    QGroupBox* GroupBox3 = nullptr;  // "順列の作成": the two generation buttons
    SpeedButton* sbPM = nullptr;     // generation: permutations
    SpeedButton* sbPM2 = nullptr;    // generation: permutations with repetition
    QLabel* Image4 = nullptr;        // arrow from the generations right to the results
    QFrame* Panel8 = nullptr;        // operations area: the ten operation buttons
    QGroupBox* GroupBox2 = nullptr;  // "文字列操作": the four rewrites
    SpeedButton* sbcom = nullptr;    // rewrite: combinations (letters sorted)
    SpeedButton* sbCir = nullptr;    // rewrite: circular permutations
    SpeedButton* sbJuz = nullptr;    // rewrite: necklace (juzu, rosary) permutations
    SpeedButton* sbFuk = nullptr;    // masking (fukumen, mask): letters become digits
    QGroupBox* GroupBox6 = nullptr;  // "整列": the dictionary sort
    SpeedButton* sbDIC = nullptr;    // dictionary sort
    QGroupBox* GroupBox5 = nullptr;  // "フィルター": single-ising and the four filters
    SpeedButton* sbOne = nullptr;    // single-ising: one copy of each entry
    SpeedButton* sbAll = nullptr;    // filter: entries that use every letter
    SpeedButton* sbNon = nullptr;    // filter: entries that match the source nowhere
    SpeedButton* sbAdj = nullptr;    // filter: equal letters side by side
    SpeedButton* sbawy = nullptr;    // filter: equal letters kept away from each other
    // Double arrows from the operations to the results, shown after a generation.
    QLabel* Image2 = nullptr;  // beside the rewrites
    QLabel* Image3 = nullptr;  // beside the sort
    QLabel* Image5 = nullptr;  // beside the filters
    // Right area (Panel2): the results (Panel3) and the history column (Panel4).
    QFrame* Panel2 = nullptr;        // right area, lowered
    QFrame* Panel3 = nullptr;        // results area
    QLabel* Label9 = nullptr;        // heading "順　列"
    ResultsView* memo1 = nullptr;    // results panel: the work list, one entry a line
    QFrame* Panel4 = nullptr;        // history column, docked right
    QLabel* Label8 = nullptr;        // heading "履　歴"
    QLabel* Image1 = nullptr;        // logo; a click shows the about message
    QGroupBox* GroupBox4 = nullptr;  // "作業状況": the work status
    QLabel* Label2 = nullptr;        // work steps of the running command ("処理 → 表示")
    QLabel* labelP = nullptr;        // step word of the running step ("処理", "抽出", "表示")
    QProgressBar* ProBar = nullptr;  // progress of the running step
    QLabel* labelm = nullptr;        // red "F1キーで処理を中断" while F1 can stop the step
    QLabel* labelP2 = nullptr;  // "しばらくお待ちください．" while the results are shown
    QFrame* Panel6 = nullptr;   // the history column's three buttons
    QFrame* PanelUndo = nullptr;       // raised frame of sbUndo
    SpeedButton* sbUndo = nullptr;     // "戻る": undo the newest step
    QFrame* panelInit = nullptr;       // raised frame of SBinit
    SpeedButton* SBinit = nullptr;     // "初期化": back to the start
    QFrame* Panel5 = nullptr;          // raised frame of SBCopyAll
    SpeedButton* SBCopyAll = nullptr;  // "順列コピー": copy the work list
    QPlainTextEdit* rireki = nullptr;  // history (rireki) panel: a line for each step
    QStatusBar* sbar = nullptr;        // status bar: the hint of the control under the pointer
    QMenu* PopupMenu1 = nullptr;       // the results panel's menu
    QAction* mcopy = nullptr;          // "コピー": copy the selection
    QAction* mall = nullptr;           // "すべてコピー": select and copy everything
    QAction* mexplain = nullptr;       // "説明": open the explanation window
    QAction* mlines = nullptr;         // "行番号": line numbers on and off
    // Count buttons sbNo[1] to sbNo[10] in GroupBox1: how many letters an entry
    // uses. FormCreate makes them, sized for the screen's pixels per inch.
    std::array<SpeedButton*, 11> sbNo{};
};

// Design values are given for 110 pixels per inch; the window's scale maps them
// to the screen's pixels.
class DesignScale {
  public:
    explicit DesignScale(double factor) : factor_(factor) {}
    double factor() const { return factor_; }
    // A design length in screen pixels.
    int operator()(int v) const;
    // A design rectangle with its edges scaled, so that neighbours stay flush.
    QRect Rect(int left, int top, int width, int height) const;

  private:
    double factor_;
};

// Gives the window its look (colours, font) and makes every control of the
// layout table and the results panel's menu.
void BuildWindowControls(QWidget* window, const DesignScale& s, WindowControls& c);

// Places the controls docked to the window's edges for its present size: the
// left column, the right area with the results and the history column, the
// status bar.
void LayoutDockedControls(const QWidget* window, const DesignScale& s, const WindowControls& c);

// Sets the colour of a control's text (caption, label text or edit text).
void SetTextColour(QWidget* w, const QColor& colour);

}  // namespace narabio
