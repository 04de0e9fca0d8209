#pragma once

#include <QList>
#include <QWidget>

class LzText;

// A page heading: icon and title, an optional subtitle under them, actions at the right.
class LzPageHead : public QWidget
{
    Q_OBJECT
public:
    LzPageHead(const QString &title, const QString &subtitle, const QString &icon, QList<QWidget *> actions = {},
               QWidget *parent = nullptr);

    LzText *titleLabel() const { return m_title; }
    LzText *subtitleLabel() const { return m_subtitle; } // null without a subtitle
    QWidget *actionsBox() const { return m_actions; }    // null without actions

private:
    LzText *m_title;
    LzText *m_subtitle = nullptr;
    QWidget *m_actions = nullptr;
};
