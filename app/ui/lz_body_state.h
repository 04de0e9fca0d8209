#pragma once

#include "ui/lz_offline.h"

#include <QString>
#include <QWidget>
#include <functional>

class LzBtn;
class QStackedLayout;

// What a screen's body shows, one at a time.
enum class LzBodyMode { content, loading, offline, error, empty };

// A screen's body: its content, or in its place the offline panel, a loading placeholder, an error
// with a retry button, or an empty state. The content widget is kept while another state shows, so
// its rows, scroll position and inputs survive a reload.
class LzBodyState : public QWidget
{
    Q_OBJECT
public:
    // content: the screen's own widget, owned by the view. loading: the placeholder shown while
    // loading; null gives three skeleton rows.
    explicit LzBodyState(QWidget *content, QWidget *loading = nullptr, QWidget *parent = nullptr);

    LzBodyMode mode() const { return m_mode; }
    QWidget *content() const { return m_content; }
    // The widget of the state now shown (the panel, placeholder, error or empty box, or content).
    QWidget *current() const;

    void showContent();
    void showLoading();
    void showOffline(LzOfflineOptions options);
    // The message as given (the screen adds its prefix), a "重试" button calling onRetry.
    void showError(const QString &message, std::function<void()> onRetry);
    // An error with its own title, the message as its description, the icon and an action (may be
    // null; the view takes it).
    void showFailure(const QString &title, const QString &message, const QString &icon, LzBtn *action);
    // action may be null; the view takes it.
    void showEmpty(const QString &title, const QString &desc = QString(), const QString &icon = QStringLiteral("inbox"),
                   LzBtn *action = nullptr);

    // Empty and error blocks sit in a flat card (a body that is not inside a card of its own).
    void setStateCard(bool on) { m_stateCard = on; }

    // The error's text while an error shows, else empty.
    QString errorText() const { return m_mode == LzBodyMode::error ? m_errorText : QString(); }

private:
    // An empty or error block, in a card when setStateCard is on.
    QWidget *block(QWidget *empty) const;
    // Puts a new transient state widget in place of the last one.
    void showTransient(QWidget *w, LzBodyMode mode);

    QStackedLayout *m_stack;
    QWidget *m_content;
    QWidget *m_loading;
    QWidget *m_transient = nullptr;
    LzBodyMode m_mode = LzBodyMode::content;
    QString m_errorText;
    bool m_stateCard = false;
};
