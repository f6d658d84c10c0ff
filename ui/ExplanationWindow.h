#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/Explanation.h"

class QPlainTextEdit;
class QTextEdit;

namespace narabio {

// The window 説明: why each count of the history is what it is, one
// paragraph per history line, and the entries behind the entry the results
// panel's caret stands on. Non-modal and read-only. It never holds up the
// main window: paragraphs that take longer are counted on a thread of their
// own and shown when they are ready; a paragraph once made is kept while its
// steps stay in the history.
class ExplanationWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ExplanationWindow(QWidget* owner);
    ~ExplanationWindow() override;

    // The history changed: a step ran, was undone, or everything was reset.
    void setHistory(ExplainedHistory history);
    // The entry the caret stands on, empty when the panel shows none.
    void setEntry(const QString& entry);

    QString text() const;
    QString originsText() const;
    // True while paragraphs are still being counted.
    bool counting() const { return worker_.joinable(); }
    // The steps whose lists the window holds on to: none while it is hidden,
    // so that undo and reset give their memory back.
    std::size_t heldSteps() const { return history_.steps.size(); }

    // Paragraphs made at once, before the rest go to the thread (ms).
    static constexpr int kAtOnceMs = 40;

  signals:
    // The window came into view again: it wants the history.
    void shown();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // What a paragraph was made from: its steps' operations and lists.
    struct Key {
        Operation operation{};
        const void* words = nullptr;
        std::size_t size = 0;
        const void* wordsBefore = nullptr;
        std::size_t sizeBefore = 0;
        bool operator==(const Key&) const = default;
    };
    struct Paragraph {
        Key key;
        std::u16string text;
        bool done = false;
    };
    Key KeyOf(int k) const;
    void StartCounting();
    void Counted(std::uint64_t serial, int k, const std::u16string& text);
    void CountingEnded(std::uint64_t serial);
    void StopCounting();
    void ShowParagraphs();
    void ShowOrigins();

    ExplainedHistory history_;
    std::u16string sourceKey_;  // the source and the count the paragraphs were made for
    std::vector<Paragraph> paragraphs_;
    QString entry_;

    QTextEdit* text_;
    QPlainTextEdit* origins_;
    QString originsShown_;
    // The window is writing its texts: what changes them meanwhile is its own.
    bool writing_ = false;

    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::uint64_t serial_ = 0;  // of the history the worker counts for
    bool again_ = false;        // the history changed while the worker ran
};

}  // namespace narabio
