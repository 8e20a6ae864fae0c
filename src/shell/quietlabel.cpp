/*
 * Puts a label whose text changes often into a fixed-height holder: HoldLabelQuietly swaps the
 * holder into the parent's layout, then the holder adopts the label as a child, and each later
 * resize of the holder sets the label to fill it again.
 */
#include "quietlabel.h"

#include <QLabel>
#include <QLayout>
#include <QStyle>

namespace {

class TLabelHolder final : public QWidget {
public:
    TLabelHolder(QLabel* label, int lines) : QWidget(label->parentWidget()), FLabel(label) {
        const int frame = 2 * label->frameWidth() + 2 * label->margin();
        // Line spacing times the lines (at least 1) plus frame, margins and 4 pixels, never below
        // the label's own minimum: 15-pixel lines, 2 lines and no frame or margin give 34.
        setFixedHeight(qMax(label->minimumHeight(),
                            label->fontMetrics().lineSpacing() * qMax(1, lines) + frame + 4));
        // The width comes from the layout; the text never asks for more.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(0);
    }

    void Take() {
        QLabel* const label = FLabel;
        label->setParent(this);
        label->setMinimumSize(0, 0);
        // Ignored policies keep the label's size hints from reaching anything, and filling its own
        // background spares the holder a repaint.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        label->setAutoFillBackground(true);
        label->setGeometry(rect());
        label->show();
    }

    QSize sizeHint() const override { return {0, height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        FLabel->setGeometry(rect());
    }

private:
    QLabel* FLabel;
};

} // namespace

QWidget* HoldLabelQuietly(QLabel* label, int lines) {
    QWidget* const parent = label->parentWidget();
    QLayout* const layout = parent ? parent->layout() : nullptr;
    auto* holder = new TLabelHolder(label, lines);
    // Out of the layout first: moving a laid-out label to another parent drops it from there.
    if (layout)
        delete layout->replaceWidget(label, holder);
    holder->Take();
    return holder;
}
