#include "ui/web/WebPage.h"

#include <emscripten.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScroller>
#include <QString>
#include <QTimer>
#include <chrono>

#include "engine/Parallel.h"
#include "ui/Unit1.h"

namespace narabio::web {

namespace {

// How often a running step lets the browser deliver input (a key, a tap).
constexpr int kPollMs = 25;

// The JavaScript below is left as it is written: clang-format would read
// its "===" as C++.
// clang-format off

// F1 opens the browser's help otherwise. The listener sees the key before
// the page does and leaves it to the program.
EM_JS(void, KeepF1FromBrowser, (), {
    window.addEventListener("keydown", function(e) {
        if (e.key === "F1") e.preventDefault();
    }, true);
});

// The browser's own question when the tab is closed or left while a result
// exists. The flag is set from the program, which may be inside a step then.
EM_JS(void, AskBeforeLeaving, (), {
    Module.narabioHasResult = false;
    window.addEventListener("beforeunload", function(e) {
        if (!Module.narabioHasResult) return;
        e.preventDefault();
        e.returnValue = "";
    });
});

EM_JS(void, SetHasResult, (int has), { Module.narabioHasResult = has !== 0; });

EM_JS(void, SetPageState, (const char* json), {
    window.narabioState = JSON.parse(UTF8ToString(json));
});

// clang-format on

QJsonArray RectOf(const QWidget& w) {
    const QPoint at = w.mapToGlobal(QPoint(0, 0));
    return {at.x(), at.y(), w.width(), w.height()};
}

// What the page's end-to-end test reads (window.narabioState), in CSS
// pixels of the page: the place of every named control of the window, the
// history lines, and the text and buttons of a message box that is open.
QByteArray PageState(TMform& form) {
    QJsonObject controls;
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && w->isVisible()) controls[w->objectName()] = RectOf(*w);
    }
    QJsonArray history;
    if (const auto* rireki = form.findChild<QPlainTextEdit*>(QStringLiteral("rireki"))) {
        const QString text = rireki->toPlainText();
        if (!text.isEmpty()) {
            for (const QString& line : text.split(QLatin1Char('\n'))) history.append(line);
        }
    }
    static int tick = 0;
    QJsonObject state{{QStringLiteral("tick"), ++tick},
                      {QStringLiteral("controls"), controls},
                      {QStringLiteral("history"), history},
                      {QStringLiteral("running"), form.commandRunning()}};
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box || !box->isVisible()) continue;
        QJsonObject buttons;
        for (const QAbstractButton* b : box->buttons()) buttons[b->text()] = RectOf(*b);
        state[QStringLiteral("message")] =
            QJsonObject{{QStringLiteral("title"), box->windowTitle()},
                        {QStringLiteral("text"), box->text()},
                        {QStringLiteral("buttons"), buttons}};
    }
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

}  // namespace

void RegisterFonts() {
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/ipag.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/ipagp.ttf"));
}

void Start(TMform& form) {
    KeepF1FromBrowser();
    AskBeforeLeaving();
    auto* watch = new QTimer(&form);
    QObject::connect(watch, &QTimer::timeout, &form, [&form] {
        SetHasResult(form.commands().ListPt() >= 0 ? 1 : 0);
        SetPageState(PageState(form).constData());
    });
    watch->start(100);

    // A finger drags the results and the history.
    for (const char* name : {"memo1", "rireki"}) {
        if (auto* area = form.findChild<QAbstractScrollArea*>(QString::fromLatin1(name))) {
            QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
        }
    }

    // One thread: the passes of the parallel algorithms, run in turn on it,
    // are several times faster than the per-entry path and take half its
    // memory. Each poll lets the browser run.
    parallel::SetWorkers(2);
    parallel::SetPollInterval(std::chrono::milliseconds(kPollMs));
    form.setPumpInterval(kPollMs);
}

}  // namespace narabio::web
