#pragma once

#include <QWidget>

class LzBtn;
class LzText;

// The empty state of a list: icon tile, title, optional description and an optional button.
class LzEmpty : public QWidget
{
    Q_OBJECT
public:
    LzEmpty(const QString &title, const QString &desc, const QString &icon, LzBtn *action = nullptr,
            QWidget *parent = nullptr);

    LzText *titleLabel() const { return m_title; }
    LzText *descLabel() const { return m_desc; }

private:
    LzText *m_title;
    LzText *m_desc = nullptr;
};
