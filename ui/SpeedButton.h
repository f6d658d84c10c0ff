#pragma once

#include <QAbstractButton>
#include <QEvent>
#include <QPixmap>

namespace narabio {

// A flat tool button with an optional glyph, in the manner of a classic speed
// button. Buttons with the same group index > 0 among the children of one
// parent form a group: at most one of them is down (checked). With allowAllUp
// a click on the down button releases it; without, the group works like radio
// buttons. Group index 0 is a plain push button that never stays down.
class SpeedButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit SpeedButton(QWidget* parent = nullptr);

    void setGlyph(const QPixmap& glyph);
    QPixmap glyph() const { return glyph_; }
    // The glyph's distance from the left edge, and the caption's from the
    // glyph (4 pixels unless set).
    void setGlyphSpacing(int pixels);
    int glyphSpacing() const { return glyphSpacing_; }
    // What a disabled button shows instead of its glyph.
    QPixmap disabledGlyph() const { return disabledGlyph_; }
    void setGroupIndex(int index);
    int groupIndex() const { return groupIndex_; }
    void setAllowAllUp(bool allow) { allowAllUp_ = allow; }
    bool allowAllUp() const { return allowAllUp_; }
    void setFlat(bool flat);
    bool isFlat() const { return flat_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Asks for a click, as the pointer makes one, from the event loop: an
    // event of clickRequestType() is posted to the button and passes the
    // application's event filters on its way (the window drops it while a
    // command runs). The button clicks itself on its arrival if it is enabled,
    // visible and not behind a modal window then, and was so when asked.
    // Assistive technologies and the window's keys press buttons this way;
    // of all the user does, only a click changes whether a button is down.
    void requestClick();
    static QEvent::Type clickRequestType();
    // The same request for a control that is no button (the logo): the window
    // handles it where it handles the control's clicks.
    static void RequestClickOn(QWidget* w);
    // Whether a pointer could click w now: enabled, visible and not behind a
    // modal window.
    static bool PointerCouldReach(const QWidget* w);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void checkStateSet() override;
    bool event(QEvent* event) override;

  private:
    void releaseOthersInGroup();
    bool clickable() const;
    QColor captionColour() const;

    QPixmap glyph_;
    QPixmap disabledGlyph_;
    int glyphSpacing_ = 4;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool flat_ = true;
};

}  // namespace narabio
