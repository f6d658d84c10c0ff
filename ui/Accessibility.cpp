#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <utility>

#include "ui/SpeedButton.h"

namespace narabio::accessibility {

namespace {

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

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* SpeedButtonFactory(const QString& key, QObject* object) {
    if (key == QLatin1String(SpeedButton::staticMetaObject.className())) {
        if (auto* button = qobject_cast<SpeedButton*>(object)) {
            return new SpeedButtonAccessible(button);
        }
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
    };
    // clang-format on
    for (const Name& n : names) {
        if (auto* w = window->findChild<QWidget*>(QString::fromLatin1(n.object))) {
            w->setAccessibleName(QString::fromUtf16(n.name));
        }
    }
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->isWindow()) continue;  // the popup menu is described by its items
        const QString hint = HintOf(w, window);
        if (!hint.isEmpty()) w->setAccessibleDescription(hint);
    }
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
