#pragma once

#include <QWidget>

class LzText;

// A section heading: icon, title, optional note, and an optional element at the right end.
class LzSectionTitle : public QWidget
{
    Q_OBJECT
public:
    LzSectionTitle(const QString &title, const QString &icon, QWidget *trailing = nullptr,
                   const QString &sub = QString(), QWidget *parent = nullptr);

    LzText *titleLabel() const { return m_title; }
    LzText *subLabel() const { return m_sub; }

private:
    LzText *m_title;
    LzText *m_sub = nullptr;
};
