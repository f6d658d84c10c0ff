#include "ui/Messages.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "ui/Texts.h"

namespace narabio::messages {

namespace {
// Every box shown, with its title and text, for tests and diagnosis; off
// unless enabled (QT_LOGGING_RULES="narabio.messages.info=true").
Q_LOGGING_CATEGORY(lcMessages, "narabio.messages", QtWarningMsg)
}  // namespace

Answer Show(QWidget* parent, Type type, const QString& text, Buttons buttons) {
    QMessageBox box(parent);
    const bool warning = type == Type::Warning;
    box.setIcon(warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setWindowTitle(warning ? texts::kTitleWarning : texts::kTitleInformation);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    // A one-line text stays on one line while it fits well on the screen; the
    // box would otherwise break it at 500 pixels or half the screen's width,
    // which at higher pixel densities leaves the last word or two alone.
    if (!text.contains(QLatin1Char('\n'))) {
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
            const int room = screen ? screen->availableGeometry().width() * 3 / 4 : 640;
            const int need = label->fontMetrics().horizontalAdvance(text) + 2;
            if (need <= room) label->setMinimumWidth(need);
        }
    }

    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    switch (buttons) {
        case Buttons::Ok:
            first = box.addButton(texts::kButtonOk, QMessageBox::AcceptRole);
            box.setEscapeButton(first);
            break;
        case Buttons::OkCancel:
            first = box.addButton(texts::kButtonOk, QMessageBox::AcceptRole);
            second = box.addButton(texts::kButtonCancel, QMessageBox::RejectRole);
            box.setEscapeButton(second);
            break;
        case Buttons::YesNo:
            first = box.addButton(texts::kButtonYes, QMessageBox::YesRole);
            second = box.addButton(texts::kButtonNo, QMessageBox::NoRole);
            box.setEscapeButton(second);
            break;
    }
    box.setDefaultButton(first);
    qCInfo(lcMessages).noquote() << box.windowTitle() + QStringLiteral(": ") + text;
    box.exec();

    const bool firstClicked = box.clickedButton() == first;
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
            return firstClicked ? Answer::Ok : Answer::Cancel;
        case Buttons::YesNo:
            return firstClicked ? Answer::Yes : Answer::No;
    }
    return Answer::Cancel;
}

}  // namespace narabio::messages
