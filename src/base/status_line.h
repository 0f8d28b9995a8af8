#pragma once

#include <QString>

namespace zpx {

// A status line: one message at a time, with a flood fill behind the text.
class StatusLine {
public:
    virtual ~StatusLine() = default;
    virtual void setText(const QString& text) = 0;
    virtual void setFloodPercent(int percent) = 0;
    // A progress line of a loop, the `done`th of `total` rows. Lines that show only
    // text (standard error, recordings) take the text alone.
    virtual void setProgress(const QString& text, qsizetype done, qsizetype total) {
        static_cast<void>(done);
        static_cast<void>(total);
        setText(text);
    }
};

// Shows the text with a flash and two beeps, and returns only after the user
// interface's 200 ms pause, so a following long query starts with the message
// already painted.
void DispElaMsg(StatusLine& line, const QString& text);

// Blocks the thread for the integer part of seconds * 1000 milliseconds.
void Wait(double seconds);

} // namespace zpx
