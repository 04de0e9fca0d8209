#pragma once

#include "ui/lz_input_frame.h"

#include <functional>

class QLineEdit;

struct LzSearchOptions
{
    std::function<void(const QString &)> onChanged{};
    std::function<void(const QString &)> onSubmitted{};
    int width = 0; // 0 fills the available width
    QString text{};
};

// The search box: a search icon, then one line of text, 34 high. The hint names it for assistive tools.
class LzSearch : public LzInputFrame
{
    Q_OBJECT
public:
    explicit LzSearch(const QString &hint, LzSearchOptions options = {}, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }

signals:
    void textChanged(const QString &text);
    void submitted(const QString &text);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_hint;
    QLineEdit *m_edit;
    LzSearchOptions m_opt;
};
