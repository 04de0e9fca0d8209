#pragma once

#include <QWidget>

// A 1 px horizontal line in the Line colour, as wide as its layout makes it.
class LzDivider : public QWidget
{
    Q_OBJECT
public:
    explicit LzDivider(QWidget *parent = nullptr);
};
