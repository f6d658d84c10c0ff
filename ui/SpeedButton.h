#pragma once

#include <QAbstractButton>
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

  protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void checkStateSet() override;
    bool event(QEvent* event) override;

  private:
    void releaseOthersInGroup();
    QColor captionColour() const;

    QPixmap glyph_;
    QPixmap disabledGlyph_;
    int glyphSpacing_ = 4;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool flat_ = true;
};

}  // namespace narabio
