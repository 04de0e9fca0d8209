#pragma once

#include <QWidget>

class LzText;

// A labelled form field: label (with " *" when required), an optional hint, then the input.
class LzField : public QWidget
{
    Q_OBJECT
public:
    LzField(const QString &label, QWidget *child, const QString &hint = QString(), bool required = false,
            QWidget *parent = nullptr);

    LzText *labelText() const { return m_label; }
    LzText *hintText() const { return m_hint; }
    LzText *requiredMark() const { return m_mark; }
    QWidget *child() const { return m_child; }

private:
    LzText *m_label;
    LzText *m_hint = nullptr;
    LzText *m_mark = nullptr;
    QWidget *m_child;
};
