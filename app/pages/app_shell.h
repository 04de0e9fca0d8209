#pragma once

#include <QString>
#include <QWidget>

// The main frame of a signed-in user.
class AppShell : public QWidget
{
    Q_OBJECT
public:
    explicit AppShell(const QString &initialKey, QWidget *parent = nullptr);

    QString initialKey() const { return m_initialKey; }

private:
    QString m_initialKey;
};
