#pragma once

#include <QAccessibleWidget>

// The base of the two panels' interfaces: a read-only multi-line text field
// whose text can be selected; the panel's own interface gives its text.

namespace narabio {

class ReadOnlyTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ReadOnlyTextAccessible(QWidget* panel)
        : QAccessibleWidget(panel, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        s.editable = false;
        return s;
    }
};

}  // namespace narabio
