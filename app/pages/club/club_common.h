#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class LzChip;

// The text a community screen shows for a failed call: the service's or transport's message, or
// the failure's own text; "操作失败" when that is blank, so a failure never reads as nothing.
QString clubFailure(const std::exception &e);

// The requests that a screen's tools run, at most one per tool: a tool shows busy while its own
// request runs, and its answer counts only while it is the tool's latest.
class ClubToolRuns
{
public:
    quint64 start(const QString &tool)
    {
        m_running.insert(tool, ++m_last);
        return m_last;
    }
    // Ends a run: true when it was its tool's latest.
    bool finish(const QString &tool, quint64 run)
    {
        if (m_running.value(tool) != run)
            return false;
        m_running.remove(tool);
        return true;
    }
    bool busy(const QString &tool) const { return m_running.contains(tool); }

private:
    QHash<QString, quint64> m_running;
    quint64 m_last = 0;
};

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
