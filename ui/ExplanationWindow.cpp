/*
 * Shows, one paragraph per step, how each step of a history changed the list, and below that where
 * a chosen entry came from. setHistory keeps the paragraphs whose steps are unchanged, makes the
 * quick ones at once and leaves the rest to a single worker thread, which counts on its own copy
 * of the history. Results return as queued calls, so the paragraphs and widgets are touched on the
 * GUI thread alone. Hiding the window drops the history, and setHistory must be called again to
 * fill it.
 */
#include "ui/ExplanationWindow.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

#include "ui/Texts.h"
#include "ui/Utf16.h"

namespace narabio {

namespace {

// Made while a paragraph waits for its thread.
constexpr std::u16string_view kCounting = u"（数えています…）";

// Tells whether two histories start from the same source: letter, a slash, then useno as one code
// unit (its value, not its digits).
std::u16string SourceKey(const ExplainedHistory& h) {
    return h.letter + u'/' + static_cast<char16_t>(h.useno);
}

}  // namespace

ExplanationWindow::ExplanationWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("Explanation"));
    setWindowTitle(texts::kExplanationTitle);
    // Closing just hides the window, so the same object can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    text_ = new QTextEdit(this);
    text_->setObjectName(QStringLiteral("explanationText"));
    text_->setAccessibleName(texts::kExplanationName);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* originsLabel = new QLabel(texts::kOriginsName, this);
    originsLabel->setObjectName(QStringLiteral("originsLabel"));
    origins_ = new QPlainTextEdit(this);
    origins_->setObjectName(QStringLiteral("originsText"));
    origins_->setAccessibleName(texts::kOriginsName);
    origins_->setReadOnly(true);
    originsLabel->setBuddy(origins_);

    // Read-only to every route: what an assistive technology writes into
    // either text (its editable-text actions ignore read-only) is put back.
    connect(text_, &QTextEdit::textChanged, this, [this] {
        // writing_ marks the window's own changes; without it each write here would call back into
        // ShowParagraphs. A foreign edit makes the text differ from paragraphs_, so it is
        // rewritten.
        if (!writing_) ShowParagraphs();
    });
    connect(origins_, &QPlainTextEdit::textChanged, this, [this] {
        if (writing_) return;
        writing_ = true;
        origins_->setPlainText(originsShown_);
        writing_ = false;
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 3);
    layout->addWidget(originsLabel);
    layout->addWidget(origins_, 1);

    // About 44 full-width characters across and 32 lines down, at any ppi.
    const QFontMetrics fm = text_->fontMetrics();
    resize(fm.horizontalAdvance(QString(44, QChar(0x3042))), fm.lineSpacing() * 32);
    // Narrower than 24 of them it would hardly read.
    setMinimumSize(fm.horizontalAdvance(QString(24, QChar(0x3042))), fm.lineSpacing() * 12);
    ShowParagraphs();
    ShowOrigins();
}

// The worker uses this, and destroying a joinable std::thread ends the program, so it is joined
// before the members go.
ExplanationWindow::~ExplanationWindow() { StopCounting(); }

void ExplanationWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit shown();
}

void ExplanationWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden, it follows nothing: the lists go, and a count under way stops
    // at its next look at the flag (its thread is joined when it reports).
    if (worker_.joinable()) cancel_->store(true);
    // Keeps CountingEnded from starting another count for a hidden window. With paragraphs_ empty,
    // results still queued fail their index check and are dropped.
    again_ = false;
    history_ = ExplainedHistory{};
    sourceKey_.clear();
    paragraphs_.clear();
}

// Identifies a step by its operation and by the address and size of its list and the one before,
// so comparing keys reads no entries. The first step has no list before it and leaves those fields
// at their defaults.
ExplanationWindow::Key ExplanationWindow::KeyOf(int k) const {
    const auto& steps = history_.steps;
    Key key;
    const ExplainedStep& step = steps[static_cast<std::size_t>(k)];
    key.operation = step.operation;
    key.words = step.entries.words().data();
    key.size = step.entries.size();
    if (k > 0) {
        const EntryList& before = steps[static_cast<std::size_t>(k - 1)].entries;
        key.wordsBefore = before.words().data();
        key.sizeBefore = before.size();
    }
    return key;
}

void ExplanationWindow::setHistory(ExplainedHistory history) {
    history_ = std::move(history);
    if (SourceKey(history_) != sourceKey_) {
        sourceKey_ = SourceKey(history_);
        paragraphs_.clear();
    }
    const int n = static_cast<int>(history_.steps.size());
    // A paragraph stays as long as the steps it was made from.
    if (static_cast<int>(paragraphs_.size()) > n) paragraphs_.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const Key key = KeyOf(k);
        if (k < static_cast<int>(paragraphs_.size())) {
            if (paragraphs_[static_cast<std::size_t>(k)].key == key) continue;
            // From the first changed step on, everything is made anew. With three steps and the
            // second changed, paragraph 0 stays, the vector shrinks to 1, and placeholders are
            // added for 1 and 2.
            paragraphs_.resize(static_cast<std::size_t>(k));
        }
        paragraphs_.push_back({key, std::u16string(kCounting), false});
    }
    // What is quick is made at once; the rest goes to the thread.
    QElapsedTimer clock;
    clock.start();
    // The clock is read between paragraphs, so one that has begun is finished even past the limit.
    for (int k = 0; k < n && clock.elapsed() < kAtOnceMs; ++k) {
        Paragraph& p = paragraphs_[static_cast<std::size_t>(k)];
        if (p.done) continue;
        // Lists this short are counted in a few milliseconds.
        const std::size_t quick = 100'000;
        if (p.key.size > quick || p.key.sizeBefore > quick) continue;
        p.text = *ExplainStep(history_, k);
        p.done = true;
    }
    ShowParagraphs();
    ShowOrigins();
    // Only one worker exists at a time, since assigning to a joinable std::thread ends the
    // program. A running one is told to stop, and CountingEnded starts the next.
    if (worker_.joinable()) {
        cancel_->store(true);
        again_ = true;
    } else {
        StartCounting();
    }
}

// Requires that no worker is joinable. Each run gets a fresh cancel flag, shared with its thread,
// and a new serial.
void ExplanationWindow::StartCounting() {
    std::vector<int> waiting;
    std::vector<Key> keys;
    for (int k = 0; k < static_cast<int>(paragraphs_.size()); ++k) {
        if (paragraphs_[static_cast<std::size_t>(k)].done) continue;
        waiting.push_back(k);
        keys.push_back(paragraphs_[static_cast<std::size_t>(k)].key);
    }
    if (waiting.empty()) return;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const std::uint64_t serial = ++serial_;
    worker_ = std::thread([this, history = history_, waiting, keys, cancel = cancel_, serial] {
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            std::optional<std::u16string> text = ExplainStep(history, waiting[i], cancel.get());
            // No text means the count was cancelled. The closing call below is still posted, so
            // the thread gets joined.
            if (!text) break;
            QMetaObject::invokeMethod(
                this,
                [this, k = waiting[i], key = keys[i], t = std::move(*text)] {
                    if (k >= static_cast<int>(paragraphs_.size())) return;
                    Paragraph& p = paragraphs_[static_cast<std::size_t>(k)];
                    // The history may have changed while this result was queued; a paragraph at
                    // the same index but with another key must not take it.
                    if (p.key != key) return;
                    p.text = t;
                    p.done = true;
                    ShowParagraphs();
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this, [this, serial] { CountingEnded(serial); }, Qt::QueuedConnection);
    });
}

// Ignores a report from any run but the latest. The join is brief, as this report is the last
// thing the thread posts.
void ExplanationWindow::CountingEnded(std::uint64_t serial) {
    if (serial != serial_ || !worker_.joinable()) return;
    worker_.join();
    if (again_) {
        again_ = false;
        StartCounting();
    }
}

// Blocks the caller until the running ExplainStep notices the flag.
void ExplanationWindow::StopCounting() {
    if (!worker_.joinable()) return;
    cancel_->store(true);
    worker_.join();
}

void ExplanationWindow::ShowParagraphs() {
    QScrollBar* bar = text_->verticalScrollBar();
    // Read before the text is replaced, which moves the scroll bar. A reader at the end stays at
    // the end as text grows; otherwise the old position is restored.
    const bool atEnd = bar->value() >= bar->maximum();
    const int at = bar->value();
    QString all;
    if (paragraphs_.empty()) {
        all = texts::kExplanationEmpty;
    } else {
        for (std::size_t k = 0; k < paragraphs_.size(); ++k) {
            if (k > 0) all += u'\n';
            all += ToQ(paragraphs_[k].text);
        }
    }
    // Leaving equal text alone preserves the reader's selection.
    if (all == text_->toPlainText()) return;
    writing_ = true;
    text_->setPlainText(all);
    // Room between the paragraphs.
    QTextCursor c(text_->document());
    // Each newline-separated paragraph is a block of its own, and new text needs its margins set
    // again: a line spacing of 20 gives 10 below each. This changes the document too, hence still
    // under writing_.
    c.select(QTextCursor::Document);
    QTextBlockFormat spaced;
    spaced.setBottomMargin(text_->fontMetrics().lineSpacing() / 2.0);
    c.mergeBlockFormat(spaced);
    writing_ = false;
    bar->setValue(atEnd ? bar->maximum() : at);
}

void ExplanationWindow::setEntry(const QString& entry) {
    if (entry == entry_) return;
    entry_ = entry;
    ShowOrigins();
}

// Traces the entry back from the newest step; with no steps or no entry the hint stands instead.
void ExplanationWindow::ShowOrigins() {
    QString shown;
    const int newest = static_cast<int>(history_.steps.size()) - 1;
    if (newest < 0 || entry_.isEmpty()) {
        shown = texts::kOriginsHint;
    } else {
        const std::u16string entry = FromQ(entry_);
        const EntryOrigins o = OriginsOf(history_, newest, entry);
        shown = ToQ(DescribeOrigins(history_, newest, entry, o));
    }
    // Set before the widget is written, because the textChanged handler restores from it.
    originsShown_ = shown;
    if (shown == origins_->toPlainText()) return;
    writing_ = true;
    origins_->setPlainText(shown);
    writing_ = false;
}

// Returns what the widget shows, including placeholders for paragraphs still being counted.
QString ExplanationWindow::text() const { return text_->toPlainText(); }
QString ExplanationWindow::originsText() const { return origins_->toPlainText(); }

}  // namespace narabio
