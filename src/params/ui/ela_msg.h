#pragma once

#include "base/status_line.h"

#include <QLabel>

namespace zpx {

// The status-line panel: one message, with a flood fill drawn behind the text from
// the left up to the flood percentage.
class ElaMsg : public QLabel, public StatusLine {
    Q_OBJECT
public:
    explicit ElaMsg(QWidget* parent = nullptr);

    void setText(const QString& text) override;
    void setFloodPercent(int percent) override;
    // The text with "done / total" after it, so a long run shows how far it is.
    void setProgress(const QString& text, qsizetype done, qsizetype total) override;
    int floodPercent() const { return m_flood; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_flood = 0;
};

} // namespace zpx
