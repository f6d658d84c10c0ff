#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <initializer_list>
#include <utility>

#include "ui/SpeedButton.h"

namespace narabio::accessibility {

namespace {

// What DescribeWindow and SetKeyBinding leave on the widgets for the
// interfaces below.
constexpr char kKeyProperty[] = "narabioKeyBinding";
constexpr char kFrameProperty[] = "narabioFrame";
constexpr char kPressProperty[] = "narabioPressable";
constexpr char kDecorationProperty[] = "narabioDecoration";
constexpr char kOwnNameProperty[] = "narabioOwnName";

bool Has(const QObject* o, const char* property) { return o->property(property).toBool(); }

// Drops the interface made for w before it was marked; the next one is made
// for its marks. (With an assistive technology listening from the start, the
// controls' interfaces are made as the controls are.)
void Remake(QWidget* w) {
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(w)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
}

QStringList KeyBindingOf(const QWidget* w) {
    const QString key = w->property(kKeyProperty).toString();
    return key.isEmpty() ? QStringList() : QStringList{key};
}

// A speed button as assistive technologies see it. Qt's own interface for
// buttons would toggle a checkable button directly, without the click that
// runs its command.
class SpeedButtonAccessible : public QAccessibleWidget {
  public:
    explicit SpeedButtonAccessible(SpeedButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    SpeedButton* button() const { return static_cast<SpeedButton*>(widget()); }

    QAccessible::Role role() const override {
        const SpeedButton* b = button();
        if (!b->isCheckable()) return QAccessible::Button;
        // A group that always keeps one button down works like radio buttons.
        return b->allowAllUp() ? QAccessible::CheckBox : QAccessible::RadioButton;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const SpeedButton* b = button();
        s.pressed = b->isDown();
        s.checkable = b->isCheckable();
        s.checked = b->isChecked();
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            if (!name.isEmpty()) return name;
            // The blanks that space a caption out ("順　　列　") are not read.
            QString caption = button()->text();
            caption.remove(QLatin1Char('&'));
            caption.removeIf([](QChar c) { return c.isSpace(); });
            return caption;
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names{pressAction()};
        if (button()->isCheckable()) names << toggleAction();
        return names;
    }

    void doAction(const QString& actionName) override {
        if (actionNames().contains(actionName)) button()->requestClick();
    }

    QStringList keyBindingsForAction(const QString& actionName) const override {
        return actionName == pressAction() ? KeyBindingOf(widget()) : QStringList();
    }
};

// The window: a frame, named by its caption (QAccessibleWidget names a window
// so). While its popup menu is open, the menu is its last child: Qt lists no
// popup among the application's windows, and no widget among its children.
class FrameAccessible : public QAccessibleWidget {
  public:
    explicit FrameAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}

    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(openMenus().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        const QList<QMenu*> menus = openMenus();
        return index - own < menus.size()
                   ? QAccessible::queryAccessibleInterface(menus.at(index - own))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int own = QAccessibleWidget::indexOfChild(child);
        if (own >= 0 || !child) return own;
        const auto at = openMenus().indexOf(qobject_cast<QMenu*>(child->object()));
        return at < 0 ? -1 : QAccessibleWidget::childCount() + static_cast<int>(at);
    }

  private:
    QList<QMenu*> openMenus() const {
        QList<QMenu*> menus;
        for (QMenu* m : widget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
            if (m->isVisible()) menus.append(m);
        }
        return menus;
    }
};

// A picture that is clicked (the logo): a button with a name of its own.
class PressableAccessible : public QAccessibleWidget {
  public:
    explicit PressableAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) SpeedButton::RequestClickOn(widget());
    }
    QStringList keyBindingsForAction(const QString& actionName) const override {
        return actionName == pressAction() ? KeyBindingOf(widget()) : QStringList();
    }
};

// A label named by its own text: an empty one has no name, where
// QAccessibleWidget would give it its group's caption.
class OwnNameLabelAccessible : public QAccessibleWidget {
  public:
    explicit OwnNameLabelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? static_cast<QLabel*>(widget())->text() : name;
    }
};

// A frame holding decoration: its children as QAccessibleWidget finds them,
// without the decoration.
class DecoratedPanelAccessible : public QAccessibleWidget {
  public:
    explicit DecoratedPanelAccessible(QWidget* w) : QAccessibleWidget(w) {}

    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> list = children();
        if (index < 0 || index >= list.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return static_cast<int>(children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

  private:
    QList<QWidget*> children() const {
        QList<QWidget*> list;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && !Has(w, kDecorationProperty)) list.append(w);
        }
        return list;
    }
};

QAccessibleInterface* SpeedButtonFactory(const QString& key, QObject* object) {
    if (key == QLatin1String(SpeedButton::staticMetaObject.className())) {
        if (auto* button = qobject_cast<SpeedButton*>(object)) {
            return new SpeedButtonAccessible(button);
        }
    }
    // The window's other controls that DescribeWindow marked, asked for by
    // their own class.
    auto* w = qobject_cast<QWidget*>(object);
    if (!w || key != QLatin1String(object->metaObject()->className())) return nullptr;
    if (Has(w, kFrameProperty) && w->isWindow()) return new FrameAccessible(w);
    if (Has(w, kPressProperty)) return new PressableAccessible(w);
    if (Has(w, kOwnNameProperty)) {
        if (auto* label = qobject_cast<QLabel*>(w)) return new OwnNameLabelAccessible(label);
    }
    for (const QObject* c : w->children()) {
        if (Has(c, kDecorationProperty)) return new DecoratedPanelAccessible(w);
    }
    return nullptr;
}

// The hint the status bar shows for w: its own or its nearest container's.
QString HintOf(const QWidget* w, const QWidget* window) {
    for (const QWidget* c = w; c; c = c->parentWidget()) {
        const QString hint = c->property("hint").toString();
        if (!hint.isEmpty() || c == window) return hint;
    }
    return {};
}

std::function<void(QAccessibleEvent*)>& EventHook() {
    static std::function<void(QAccessibleEvent*)> hook;
    return hook;
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
void Send(QAccessibleEvent& event) {
    if (EventHook()) {
        EventHook()(&event);
    } else {
        QAccessible::updateAccessibility(&event);
    }
}
#endif

}  // namespace

void InstallSpeedButtonInterface() {
    static bool installed = false;
    if (installed) return;
    QAccessible::installFactory(SpeedButtonFactory);
    installed = true;
}

void DescribeWindow(QWidget* window) {
    struct Name {
        const char* object;
        const char16_t* name;
    };
    // clang-format off
    const Name names[] = {
        {"Edit1",  u"文字列"},
        {"memo1",  u"順列"},
        {"rireki", u"履歴"},
        {"Image1", u"ナラビオについて"},
    };
    // clang-format on
    for (const Name& n : names) {
        if (auto* w = window->findChild<QWidget*>(QString::fromLatin1(n.object))) {
            w->setAccessibleName(QString::fromUtf16(n.name));
        }
    }
    window->setProperty(kFrameProperty, true);
    Remake(window);
    const auto mark = [window](std::initializer_list<const char*> objects, const char* property) {
        for (const char* object : objects) {
            if (auto* w = window->findChild<QWidget*>(QString::fromLatin1(object))) {
                w->setProperty(property, true);
                Remake(w);
                if (property == kDecorationProperty) Remake(w->parentWidget());
            }
        }
    };
    mark({"Image1"}, kPressProperty);
    mark({"image9", "Image4", "Image2", "Image3", "Image5"}, kDecorationProperty);
    mark({"Label2", "labelP", "labelm", "labelP2"}, kOwnNameProperty);
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->isWindow()) continue;  // the popup menu is described by its items
        const QString hint = HintOf(w, window);
        if (!hint.isEmpty()) w->setAccessibleDescription(hint);
    }
}

void SetKeyBinding(QWidget* w, const QKeySequence& key) {
    w->setProperty(kKeyProperty, key.toString(QKeySequence::NativeText));
}

void AnnounceLastLine(QWidget* panel, const QString& line) {
    // The panel itself tells assistive technologies of the text added to it,
    // but screen readers read that out only while the panel has the focus.
    // An announcement is read out wherever the focus is.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (!EventHook() && !QAccessible::isActive()) return;
    QAccessibleAnnouncementEvent announcement(panel, line);
    Send(announcement);
#else
    Q_UNUSED(panel);
    Q_UNUSED(line);
#endif
}

void SetEventHookForTesting(std::function<void(QAccessibleEvent*)> hook) {
    EventHook() = std::move(hook);
}

}  // namespace narabio::accessibility
