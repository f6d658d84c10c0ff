#include "ui/SourcePaste.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "platform/Platform.h"

namespace narabio {

namespace {

// The source is the edit's first ten code units: of a pasted or dropped text
// no more can count.
constexpr qsizetype kSourceUnits = 10;

// Whether a shortcut takes the keys where the focus is now, as Qt's shortcut
// map finds it: Qt's menu then shows no keys for the item. The window's keys
// are all QShortcut objects.
bool ShortcutTakes(const QKeySequence& keys) {
    const QWidget* active = QApplication::activePopupWidget();
    if (!active) active = QApplication::activeWindow();
    if (!active) return false;
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* modal = QApplication::activeModalWidget();
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        for (const QShortcut* shortcut : top->findChildren<QShortcut*>()) {
            const auto* owner = qobject_cast<const QWidget*>(shortcut->parent());
            if (!owner || !shortcut->isEnabled() || !shortcut->keys().contains(keys)) continue;
            if (!owner->isVisible() || !owner->isEnabled()) continue;
            bool takes = false;
            switch (shortcut->context()) {
                case Qt::ApplicationShortcut:
                    takes = !modal || modal == owner->window();
                    break;
                case Qt::WindowShortcut:
                    takes = owner->window() == active;
                    break;
                case Qt::WidgetWithChildrenShortcut:
                    takes = focus && (focus == owner || owner->isAncestorOf(focus));
                    break;
                case Qt::WidgetShortcut:
                    takes = focus == owner;
                    break;
            }
            if (takes) return true;
        }
    }
    return false;
}

// An item's text as Qt's menu for a line edit gives it: Qt's own translation,
// then a tab and the keys, unless the program hides keys in context menus or
// a shortcut takes them.
QString ItemText(const char* text, std::optional<QKeySequence::StandardKey> key = std::nullopt) {
    QString item = QCoreApplication::translate("QLineEdit", text);
    if (key && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)) {
        const QKeySequence keys(*key);
        if (!ShortcutTakes(keys)) item += u'\t' + keys.toString(QKeySequence::NativeText);
    }
    return item;
}

// Pastes and drops into the source edit, as the edit's own would, but of
// another program's text only its start; the edit's context menu, as Qt's
// own, with that paste.
class SourcePaste final : public QObject {
  public:
    explicit SourcePaste(QLineEdit* edit) : QObject(edit), edit_(edit) {
        edit->installEventFilter(this);
        platform::WatchForeignDrops();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_) return false;
        switch (event->type()) {
            case QEvent::KeyPress:
                return KeyPressed(*static_cast<QKeyEvent*>(event));
            case QEvent::MouseButtonRelease:
                return MouseReleased(*static_cast<QMouseEvent*>(event));
            case QEvent::ContextMenu:
                return MenuAsked(*static_cast<QContextMenuEvent*>(event));
            case QEvent::Drop:
                return Dropped(*static_cast<QDropEvent*>(event));
            default:
                return false;
        }
    }

  private:
    // Inserts the start of the clipboard's text (or the selection's) at the
    // cursor, over the selected text.
    void Paste(QClipboard::Mode mode) { Insert(platform::ClipboardTextStart(kSourceUnits, mode)); }

    // Inserts a pasted text, as the edit's own paste does.
    void Insert(const QString& text) {
        if (edit_->isReadOnly()) return;
        if (!text.isEmpty() || edit_->hasSelectedText()) edit_->insert(text);
    }

    bool KeyPressed(const QKeyEvent& key) {
        if (!key.matches(QKeySequence::Paste)) return false;
        // Ctrl+Shift+Insert pastes the selection where the system has one.
        const bool selection = key.key() == Qt::Key_Insert &&
                               key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                               QGuiApplication::clipboard()->supportsSelection();
        Paste(selection ? QClipboard::Selection : QClipboard::Clipboard);
        return true;
    }

    bool MouseReleased(const QMouseEvent& mouse) {
        // The middle button pastes the selection where the system has one.
        if (mouse.button() != Qt::MiddleButton ||
            !QGuiApplication::clipboard()->supportsSelection()) {
            return false;
        }
        if (edit_->isReadOnly()) return true;
        edit_->deselect();
        edit_->insert(platform::ClipboardTextStart(kSourceUnits, QClipboard::Selection));
        return true;
    }

    // The menu opens where the edit's own opens; a disabled edit, which shows
    // none, leaves the event to its parents.
    bool MenuAsked(const QContextMenuEvent& asked) {
        if (!edit_->isEnabled() || edit_->contextMenuPolicy() != Qt::DefaultContextMenu) {
            return false;
        }
        QMenu* menu = Menu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(asked.globalPos());
        return true;
    }

    // Qt's menu for a line edit, item for item; Paste is open when the
    // clipboard holds a text that is not empty. The start read to find that
    // out is what Paste inserts, unless the clipboard changes meanwhile:
    // another program's text is read once. (An owner may be unable to hand
    // its text over again at once after a transfer that was given up.)
    QMenu* Menu() {
        auto* menu = new QMenu(edit_);
        menu->setObjectName(QStringLiteral("qt_edit_menu"));
        const auto add = [menu](QString text, const char* icon, bool enabled, auto&& run) {
            QAction* action = menu->addAction(std::move(text));
            action->setEnabled(enabled);
            const QIcon themed = QIcon::fromTheme(QLatin1String(icon));
            if (!themed.isNull()) action->setIcon(themed);
            QObject::connect(action, &QAction::triggered, menu, std::forward<decltype(run)>(run));
        };
        QLineEdit* const edit = edit_;
        const bool writable = !edit->isReadOnly();
        const bool selected = edit->hasSelectedText();
        const bool shown = edit->echoMode() == QLineEdit::Normal;
        if (writable) {
            add(ItemText("&Undo", QKeySequence::Undo), "edit-undo", edit->isUndoAvailable(),
                [edit] { edit->undo(); });
            add(ItemText("&Redo", QKeySequence::Redo), "edit-redo", edit->isRedoAvailable(),
                [edit] { edit->redo(); });
            menu->addSeparator();
            add(ItemText("Cu&t", QKeySequence::Cut), "edit-cut", selected && shown,
                [edit] { edit->cut(); });
        }
        add(ItemText("&Copy", QKeySequence::Copy), "edit-copy", selected && shown,
            [edit] { edit->copy(); });
        if (writable) {
            const QString start = platform::ClipboardTextStart(kSourceUnits);
            auto* clipboard = QGuiApplication::clipboard();
            auto changed = std::make_shared<bool>(false);
            QObject::connect(clipboard, &QClipboard::changed, menu, [changed](QClipboard::Mode m) {
                if (m == QClipboard::Clipboard) *changed = true;
            });
            add(ItemText("&Paste", QKeySequence::Paste), "edit-paste", !start.isEmpty(),
                [this, start, changed] {
                    if (*changed) {
                        Paste(QClipboard::Clipboard);
                    } else {
                        Insert(start);
                    }
                });
            add(ItemText("Delete"), "edit-delete", selected && !edit->text().isEmpty(), [edit] {
                if (edit->hasSelectedText()) edit->del();
            });
        }
        menu->addSeparator();
        const bool all =
            edit->selectionStart() == 0 && edit->selectionLength() == edit->text().size();
        add(ItemText("Select All", QKeySequence::SelectAll), "edit-select-all",
            !edit->text().isEmpty() && !all, [edit] { edit->selectAll(); });
        return menu;
    }

    // Another program's drop reaches the edit with the start of its text
    // alone; the edit then takes it as it takes any drop. A drag of the
    // program's own, and a drop where the platform file cannot read the
    // start alone, are left to the edit.
    bool Dropped(QDropEvent& drop) {
        if (drop.source() || drop.mimeData() == started_) return false;
        QMimeData bounded;
        if (!edit_->isReadOnly()) {
            // A read-only edit takes no drop: no text need be read.
            std::optional<QString> start = platform::DroppedTextStart(kSourceUnits);
            if (!start) return false;
            if (!start->isNull()) bounded.setText(*start);
        }
        QDropEvent started(drop.position(), drop.possibleActions(), &bounded, drop.buttons(),
                           drop.modifiers());
        started.setDropAction(drop.dropAction());
        started_ = &bounded;
        QCoreApplication::sendEvent(edit_, &started);
        started_ = nullptr;
        drop.setDropAction(started.dropAction());
        drop.setAccepted(started.isAccepted());
        return true;
    }

    QLineEdit* const edit_;
    // The start of a dropped text while the edit takes it.
    const QMimeData* started_ = nullptr;
};

}  // namespace

void InstallSourcePaste(QLineEdit* edit) { new SourcePaste(edit); }

}  // namespace narabio
