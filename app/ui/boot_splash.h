#pragma once

#include <QWidget>

// The splash shown while the client starts.
class BootSplash : public QWidget
{
    Q_OBJECT
public:
    explicit BootSplash(QWidget *parent = nullptr);
};
