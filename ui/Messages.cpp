#include "ui/Messages.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ui/Texts.h"

namespace narabio::messages {

namespace {
// Every box shown, with its title and text, for tests and diagnosis; off
// unless enabled (QT_LOGGING_RULES="narabio.messages.info=true").
Q_LOGGING_CATEGORY(lcMessages, "narabio.messages", QtWarningMsg)

// Lines are kept to this many full-width characters (and the label's margins).
constexpr int kLineCharacters = 40;

// The box's label takes the width the text needs: its widest line when that
// fits well, otherwise lines of even length. The box then sizes itself around
// the label and never cuts it off.
void FitLabel(QMessageBox& box, QLabel& label, const QScreen* screen) {
    LabelRoom room;
    room.screenWidth = screen ? screen->availableGeometry().width() : 1024;
    label.setWordWrap(false);
    room.textWidth = label.minimumSizeHint().width();
    const QFontMetrics fm = label.fontMetrics();
    room.characterWidth = fm.horizontalAdvance(QChar(0x3042));  // あ
    // The label's margins, and the lines of the text wrapped within a width.
    constexpr int kUnbounded = 1 << 20;
    const QString text = label.text();
    const int margins =
        room.textWidth - fm.boundingRect(QRect(0, 0, kUnbounded, kUnbounded), 0, text).width();
    room.linesAt = [&fm, &text, margins](int width) {
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width - margins), kUnbounded),
                                        Qt::TextWordWrap, text);
        const int spacing = std::max(1, fm.lineSpacing());
        return std::max(1, (r.height() + spacing / 2) / spacing);
    };
    // The box's margins, icon and spacing around the label: the layout's
    // width less a label made wider than anything else in it.
    constexpr int kProbe = 1 << 14;
    label.setMinimumWidth(kProbe);
    if (QLayout* layout = box.layout()) {
        layout->activate();
        room.besideLabel = std::max(0, layout->totalMinimumSize().width() - kProbe);
    }
    label.setMinimumWidth(LabelWidth(room));
}

}  // namespace

int BoxWidthLimit(int screenWidth) {
    return screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
}

int WrapWidth(int screenWidth) {
#ifdef Q_OS_MACOS
    return std::min(screenWidth / 2, 420);
#else
    return std::min(screenWidth / 2, 500);
#endif
}

int LabelWidth(const LabelRoom& room) {
    const int widest = std::max(1, BoxWidthLimit(room.screenWidth) - room.besideLabel);
    // Narrower than this, the box would keep the text on one line and cut it.
    const int wrapping = std::min(widest, WrapWidth(room.screenWidth) - room.besideLabel + 1);
    const int character = std::max(1, room.characterWidth);
    const int measure =
        std::min(widest, std::max(wrapping, kLineCharacters * character + character / 2));
    if (room.textWidth <= measure) return room.textWidth;
    const auto linesAt = [&room](int width) {
        return room.linesAt ? room.linesAt(width)
                            : (room.textWidth + width - 1) / std::max(1, width);
    };
    // The narrowest width that keeps the lines the text takes at the full
    // measure: lines of even length, the last one not left with a word or two.
    const int lines = linesAt(measure);
    int low = std::max(1, wrapping);
    int high = measure;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (linesAt(mid) <= lines) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return high;
}

Answer Show(QWidget* parent, Type type, const QString& text, Buttons buttons) {
    QMessageBox box(parent);
    const bool warning = type == Type::Warning;
    box.setIcon(warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setWindowTitle(warning ? texts::kTitleWarning : texts::kTitleInformation);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);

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
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        FitLabel(box, *label, parent ? parent->screen() : QGuiApplication::primaryScreen());
    }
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
