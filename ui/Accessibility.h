#pragma once

// What assistive technologies (screen readers, switch access, voice control)
// see of the window: the speed buttons' interface, the controls' names and
// descriptions, and the announcement of new history lines.

#include <functional>

class QAccessibleEvent;
class QKeySequence;
class QString;
class QWidget;

namespace narabio::accessibility {

// Makes every SpeedButton reachable as a button, check box or radio button
// whose actions (Press, and Toggle where it stays down) click it the way the
// pointer does (SpeedButton::requestClick): only that click changes whether
// it is down. Installed once; SpeedButton's constructor calls it.
void InstallSpeedButtonInterface();

// Makes the window a frame named by its caption; names the source edit
// "文字列", the results and history panels "順列" and "履歴" and the logo
// "ナラビオについて" (a button whose Press action clicks it, see
// SpeedButton::RequestClickOn); hides the arrows, which are decoration; lets
// the labels of the work status be named by their own texts alone; and gives
// every control of the window the hint the status bar shows for it (its own
// or its nearest container's) as its description. Call once every control
// exists.
void DescribeWindow(QWidget* window);

// The key that presses w: the key binding of its Press action.
void SetKeyBinding(QWidget* w, const QKeySequence& key);

// Tells assistive technologies that line, the last line of the text panel,
// has just been added: an announcement, where Qt has them (6.8 and later).
void AnnounceLastLine(QWidget* panel, const QString& line);

// Test hook: the events this file sends go to the hook instead, whether an
// assistive technology listens or not.
void SetEventHookForTesting(std::function<void(QAccessibleEvent*)> hook);

}  // namespace narabio::accessibility
