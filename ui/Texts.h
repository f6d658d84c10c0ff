#pragma once

// Every text of the window layer that the user sees: captions, hints, menu
// items, message texts and the message boxes' own words. The command buttons'
// captions and the work-steps texts belong to the commands and stay in
// control/CommandTable.h; the history lines and the engine's messages are made
// in control/ and engine/. Full-width marks and U+3000 (ideographic space) are
// part of the texts.

#include <QString>

namespace narabio::texts {

// --- the program ------------------------------------------------------------

// The window's caption, and the name of the program's task-bar entry.
inline const QString kCaption = QStringLiteral("ナラビオ 3.1");
inline const QString kApplicationName = QStringLiteral("ナラビオ3.00");
// The name the logo shows.
inline const QString kLogoName = QStringLiteral("ナラビオ");

// --- controls: captions and the hints the status bar shows ------------------

// The source edit, its label and the text it starts with.
inline const QString kSourceLabel = QStringLiteral("文字列");
inline const QString kInitialSource = QStringLiteral("ABCD");
inline const QString kHintSource = QStringLiteral("並べる文字を書き込みます．");

// The group boxes.
inline const QString kCountGroup = QStringLiteral("並べる個数");
inline const QString kHintCountGroup = QStringLiteral("いくつの文字を使うかを選びます．");
inline const QString kGenerationGroup = QStringLiteral("順列の作成");
inline const QString kRewriteGroup = QStringLiteral("文字列操作");
inline const QString kSortGroup = QStringLiteral("整列");
inline const QString kFilterGroup = QStringLiteral("フィルター");
inline const QString kStatusGroup = QStringLiteral("作業状況");
inline const QString kHintStatusGroup = QStringLiteral("作業の進捗状況を表示します．");

// The hints of the twelve command buttons (their captions are the commands').
inline const QString kHintPermutations = QStringLiteral("全ての順列を求めます．");
inline const QString kHintRepetitions = QStringLiteral("全ての重複順列を求めます．");
inline const QString kHintCombination =
    QStringLiteral("各順列内文字をアルファベット順に並べ直します．");
inline const QString kHintCircular = QStringLiteral("円順列と見なして字順を統一します．");
inline const QString kHintNecklace = QStringLiteral("数珠順列と見なして字順を統一します．");
inline const QString kHintMask = QStringLiteral("文字の個性をなくします．");
inline const QString kHintSort = QStringLiteral("順列を辞書順に整列します．");
inline const QString kHintSingle = QStringLiteral("同じ順列を一つに整理します．");
inline const QString kHintAllLetters =
    QStringLiteral("全ての文字を使用している順列だけを選び出します．");
inline const QString kHintNoMatch =
    QStringLiteral("与えた文字列と１文字も一致しない順列を選びます．");
inline const QString kHintAdjacent =
    QStringLiteral("同じ文字はすべて隣接しているものだけを選びます．");
inline const QString kHintApart = QStringLiteral("同じ文字が隣接していないものだけを選びます．");

// The headings of the results and the history panels.
inline const QString kResultsHeading = QStringLiteral("順　列");
inline const QString kHistoryHeading = QStringLiteral("履　歴");

// The work status: the work-steps text and the step word before any command,
// the F1 hint and the wait text.
inline const QString kInitialSteps = QStringLiteral("作業手順");
inline const QString kInitialStep = QStringLiteral("作業");
inline const QString kF1Hint = QStringLiteral("F1キーで処理を中断");
inline const QString kPleaseWait = QStringLiteral("しばらくお待ちください．");

// The buttons of the history column.
inline const QString kUndo = QStringLiteral("戻る");
inline const QString kHintUndo = QStringLiteral("操作を遡る");
inline const QString kReset = QStringLiteral("初期化");
inline const QString kHintReset = QStringLiteral("最初の状態に戻す");
inline const QString kCopyAll = QStringLiteral("順列コピー");
inline const QString kHintCopyAll = QStringLiteral("得られた順列をコピーする");

// The results panel's menu.
inline const QString kMenuCopy = QStringLiteral("コピー");
inline const QString kMenuCopyAll = QStringLiteral("すべてコピー");
// Its items after those two: the explanation window and the line numbers.
inline const QString kMenuExplanation = QStringLiteral("説明");
inline const QString kMenuLineNumbers = QStringLiteral("行番号");

// The explanation window.
inline const QString kExplanationTitle = QStringLiteral("説明 — ナラビオ");
inline const QString kExplanationName = QStringLiteral("説明");
inline const QString kExplanationEmpty =
    QStringLiteral("［順　　列］か［重複順列］で一覧を作ると、ここに段階ごとの説明が出ます。");
inline const QString kOriginsName = QStringLiteral("選んだデータのもと");
inline const QString kOriginsHint =
    QStringLiteral("結果の一覧でデータを選ぶと、そのデータになったもとのデータをここに示します。");

// --- messages -----------------------------------------------------------------

inline const QString kCloseQuestion = QStringLiteral("終了しますよ");
inline const QString kLargeClipboardQuestion =
    QStringLiteral("クリップボードに大きなデータが残っています.消去しますか？");
inline const QString kRestartHint =
    QStringLiteral("最初からやり直すには［初期化］をクリックします.");
inline const QString kAboutText = QStringLiteral(
    "ナラビオ 3.1\n\n"
    "文字の並べ方（順列・重複順列・組合せ・円順列・数珠順列）を実際に書き出して数え、"
    "場合の数を確かめるための学習ソフトです。\n\n"
    "制作：ナラビオ開発チーム");
inline const QString kClipboardFailed = QStringLiteral(
    "クリップボードを開けなかったため、コピーできませんでした。"
    "ほかのプログラムがクリップボードを使っている可能性があります。"
    "しばらくしてから、もう一度お試しください。");
inline const QString kClipboardClearFailed = QStringLiteral(
    "クリップボードを開けなかったため、クリップボードのデータを消去できませんでした。");
inline const QString kCopyOutOfMemory =
    QStringLiteral("メモリーが足りないため、コピーできませんでした。");
// %1: the characters of the text, %2: the most the clipboard takes at once.
inline const QString kCopyTooLong = QStringLiteral(
    "コピーする文字が多すぎるため、クリップボードに入れられません"
    "（%1 文字）。一度にコピーできるのは %2 文字までです。");
// %1: the characters of the text, %2: the megabytes it needs, %3: the megabytes left.
inline const QString kCopyTooLarge = QStringLiteral(
    "メモリーが足りないため、コピーできません（%1 文字に約 %2 MB "
    "が必要ですが、使えるのは約 %3 MB です）。");

// --- the message boxes --------------------------------------------------------

inline const QString kTitleWarning = QStringLiteral("警告");
inline const QString kTitleInformation = QStringLiteral("情報");
inline const QString kButtonYes = QStringLiteral("はい(&Y)");
inline const QString kButtonNo = QStringLiteral("いいえ(&N)");
inline const QString kButtonOk = QStringLiteral("OK");
inline const QString kButtonCancel = QStringLiteral("キャンセル");

}  // namespace narabio::texts
