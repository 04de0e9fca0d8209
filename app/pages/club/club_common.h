#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class LzChip;

// The text a community screen shows for a failed call: the service's or transport's message, or
// the failure's own text; "操作失败" when that is blank, so a failure never reads as nothing.
QString clubFailure(const std::exception &e);

// The image address of an avatar: only addresses starting with "http", else none (the letter disc).
QString clubAvatarUrl(const QString &avatar);

// A row of filter chips, one selected; tapping one selects it and calls onPick with its key.
class ClubChips : public QWidget
{
public:
    ClubChips(QList<QPair<QString, QString>> keysAndLabels, QString selected, std::function<void(const QString &)> onPick,
              QWidget *parent = nullptr);
    void select(const QString &key);
    QString selected() const { return m_selected; }
    LzChip *chip(const QString &key) const;

private:
    QList<QPair<QString, LzChip *>> m_chips;
    QString m_selected;
};

// Keys that are their own labels.
QList<QPair<QString, QString>> clubLabels(const QStringList &labels);

// Removes and deletes every item of a layout.
void clubClear(class QLayout *layout);
