#pragma once

#include <QWidget>

#include "start/lz.h"

// The outlined white box of a text input. It follows its editor's focus: Line at rest, Brand 1.4
// focused, Error outline in error, Danger 1.4 focused in error.
class LzInputFrame : public QWidget
{
    Q_OBJECT
public:
    explicit LzInputFrame(QWidget *parent = nullptr);

    // The box's fill, white unless set.
    void setFill(const QColor &fill);
    QColor fill() const { return m_fill; }
    void setError(bool error);
    bool hasError() const { return m_error; }
    bool editorFocused() const { return m_focused; }
    // An input method is composing in the editor (an uncommitted pre-edit); the hint hides meanwhile.
    bool composing() const { return m_composing; }
    // The outline for the current state.
    LzBorder currentBorder() const;
    static LzBorder borderFor(bool focused, bool error);

protected:
    // The editor whose focus the frame follows.
    void watch(QWidget *editor);
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill = Qt::white;
    bool m_error = false;
    bool m_focused = false;
    bool m_composing = false;
};
