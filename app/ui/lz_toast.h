#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class LzText;
class QVariantAnimation;

// The floating notice at the bottom of a window: 420 wide, 20 above the bottom edge, dark for 3 s
// or red for 5 s. One window shows one notice; a new one replaces it, except a queued one, which
// waits until the window shows none and then stays 4 s.
class LzToast : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kMargin = 20;

    // The notice now shown on window (not one that is closing), or null.
    static LzToast *current(QWidget *window);
    // Tests shorten how long notices stay.
    static void setDurations(int normalMs, int errorMs);
    static void setQueuedDuration(int ms);
    static int duration(bool error);

    QString text() const;
    bool isError() const { return m_error; }
    bool closing() const { return m_closing; }
    // Hides with the closing animation, then deletes itself.
    void dismiss();

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    friend void lzToast(QWidget *context, const QString &text, bool error);
    friend class LzToastQueue;
    LzToast(QWidget *window, const QString &text, bool error, int ms);
    void place();

    bool m_error;
    bool m_closing = false;
    qreal m_opacity = 0;
    LzText *m_text;
    QVariantAnimation *m_fade;
};

// Shows text in a floating notice on context's window; does nothing when context is not shown.
void lzToast(QWidget *context, const QString &text, bool error = false);
// The same notice, queued behind any notice on context's window instead of replacing it, for 4 s.
void lzQueuedToast(QWidget *context, const QString &text);

// The notices waiting to be shown on one window, one at a time.
class LzToastQueue : public QObject
{
    Q_OBJECT
public:
    static LzToastQueue *of(QWidget *window);
    void push(const QString &text);
    qsizetype waiting() const { return m_texts.size(); }

private:
    explicit LzToastQueue(QWidget *window);
    void pump();

    QWidget *m_window;
    QStringList m_texts;
    QPointer<LzToast> m_watched;
};
