#pragma once

#include <QGroupBox>

namespace narabio {

// A group box drawn in the classic manner: an etched frame that starts half a
// text line down, the caption on it near the left, on the parent's colour.
class EtchedGroupBox : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace narabio
