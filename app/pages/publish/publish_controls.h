#pragma once

#include <QBoxLayout>
#include <QColor>
#include <QHash>
#include <QList>
#include <QWidget>


class LzText;

// Small controls of the publish editor that the kit does not have yet.

// Forgets the cached sizes from w up to its window, after rows inside w came, went or changed
// visibility: nested layouts whose height follows their width keep stale heights otherwise.
void publishRelayout(QWidget *w);
// Shows or hides w, and relayouts around it when that changed anything.
void publishSetShown(QWidget *w, bool shown);

// Sets a text's colour only when it differs, so an update that changed nothing paints nothing.
void publishSetColor(LzText *text, QColor color);

// A 17 x 17 rounded check box: filled brand with a white check when ticked, else white with a grey
// outline. It only draws; the row around it takes the clicks.
class PublishCheck : public QWidget
{
    Q_OBJECT
public:
    explicit PublishCheck(bool checked = false, QWidget *parent = nullptr);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_checked;
};

// A platform's one-letter mark: 26 x 26, the letter in the platform's colour on that colour at 12 %.
class PublishBadge : public QWidget
{
    Q_OBJECT
public:
    explicit PublishBadge(QWidget *parent = nullptr);
    void set(const QString &letter, QColor color);
    QString letter() const { return m_letter; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_letter;
    QColor m_color;
};

// A rounded box with a fill and an outline; content goes in a layout on it.
class PublishBox : public QWidget
{
    Q_OBJECT
public:
    PublishBox(QColor fill, QColor border, qreal borderWidth, qreal radius, QWidget *parent = nullptr);
    void setColors(QColor fill, QColor border, qreal borderWidth);
    QColor fill() const { return m_fill; }
    QColor border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill;
    QColor m_border;
    qreal m_borderWidth;
    qreal m_radius;
};

// One of the four flow steps: "<n> <name>", a check mark in brand on the brand tint when done, an
// empty circle in grey on grey when open.
class PublishStep : public QWidget
{
    Q_OBJECT
public:
    PublishStep(const QString &label, QWidget *parent = nullptr);
    QString text() const { return m_label; }
    bool isDone() const { return m_done; }
    void setDone(bool done);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_label;
    bool m_done = false;
};
