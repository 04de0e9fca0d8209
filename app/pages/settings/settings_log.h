#pragma once

#include <QStringList>
#include <QWidget>

class LzText;
class QPlainTextEdit;
class QStackedWidget;

// The settings section "运行日志": the last lines of the client's log.
class SettingsLog : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsLog(QWidget *parent = nullptr);

    // Reads the log again.
    void reload();
    QStringList shownLines() const { return m_lines; }
    bool showsEmpty() const;
    QPlainTextEdit *view() const { return m_view; }

private:
    QStringList m_lines;
    QStackedWidget *m_box;
    QPlainTextEdit *m_view;
    LzText *m_empty;
};
