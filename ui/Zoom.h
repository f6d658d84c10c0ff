#pragma once

#include <QFont>
#include <QObject>
#include <array>

class QAbstractScrollArea;

namespace narabio {

// Makes the text of a panel larger and smaller for a projector: Ctrl + mouse
// wheel over the panel, and Ctrl++ (also Ctrl+= and Ctrl+Shift+=, for
// keyboards without a plus key), Ctrl+- and Ctrl+0 while it has the focus.
// The zoom goes in steps from 50 to 400 per cent of the panel's own font, the
// one it has while at 100 per cent; Ctrl+0 goes back there. It watches the
// panel's own events, so input that the window drops never reaches it, and it
// keeps nothing beyond the panel's life.
class PanelZoom : public QObject {
    Q_OBJECT
  public:
    static constexpr std::array<int, 14> kSteps = {50,  67,  75,  80,  90,  100, 110,
                                                   125, 150, 175, 200, 250, 300, 400};
    static constexpr int kNormal = 100;

    // Attaches to the panel, which owns the zoom.
    explicit PanelZoom(QAbstractScrollArea* panel);
    // The zoom attached to a panel, or null.
    static PanelZoom* of(const QWidget* panel);

    int percent() const { return kSteps[index_]; }
    void zoomIn();
    void zoomOut();
    void reset();
    // The pixel size of the panel's font at a zoom.
    int pixelSizeAt(int percent) const;
    // The panel's own font, the one it has at 100 per cent.
    QFont normalFont() const;

  signals:
    void zoomed(int percent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setIndex(std::size_t index);

    QAbstractScrollArea* panel_;
    QFont normalFont_;  // the panel's own font, kept while zoomed
    std::size_t index_;
    int wheelRemainder_ = 0;  // an eighth of a degree at a time, less than a notch
};

}  // namespace narabio
