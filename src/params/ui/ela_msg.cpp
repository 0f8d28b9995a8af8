/*
 * Draws the status panel as a sunken label whose flood percentage, clamped to 0–100, paints a navy
 * bar from the left behind the text, with the text turned white while the bar shows.
 */
#include "params/ui/ela_msg.h"

#include <QPainter>
#include <algorithm>

namespace zpx {

ElaMsg::ElaMsg(QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("elaMsg"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
}

void ElaMsg::setText(const QString& text) {
    QLabel::setText(text);
}

void ElaMsg::setProgress(const QString& text, qsizetype done, qsizetype total) {
    // The counts follow two spaces: 3 of 10 appends "  3 / 10".
    QLabel::setText(text + QStringLiteral("  %1 / %2").arg(done).arg(total));
}

void ElaMsg::setFloodPercent(int percent) {
    m_flood = std::clamp(percent, 0, 100);
    // A fresh default palette each time, so a flood back to 0 restores the normal text colour.
    QPalette pal = QPalette();
    if (m_flood > 0)
        pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    repaint(); // painted at once: the caller pauses right after
}

void ElaMsg::paintEvent(QPaintEvent* event) {
    if (m_flood > 0) {
        QPainter painter(this);
        QRect fill = contentsRect();
        // A 200-pixel contents width at 30 percent fills 60 pixels.
        fill.setWidth(fill.width() * m_flood / 100);
        painter.fillRect(fill, QColor(0x00, 0x00, 0x80));
    }
    QLabel::paintEvent(event);
}

} // namespace zpx
