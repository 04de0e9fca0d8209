#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class LzChip;
class LzSpinner;
class QHBoxLayout;

// The text a community screen shows for a failed call: the service's or transport's message, or
// the failure's own text.
QString clubFailure(const std::exception &e);

// The image address of an avatar: only addresses starting with "http", else none (the letter disc).
QString clubAvatarUrl(const QString &avatar);

// A spinner that runs while it is shown.
class ClubSpinner : public QWidget
{
public:
    explicit ClubSpinner(int size = 30, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    LzSpinner *m_spinner;
    int m_size;
};

// A centred spinner filling its place.
QWidget *clubCentredSpinner();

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

// The body of a community list: one widget at a time (a spinner, a card with an empty state, or
// the list itself), the previous one deleted.
class ClubBody : public QWidget
{
public:
    explicit ClubBody(QWidget *parent = nullptr);
    void showSpinner();
    // An empty-state card; with onRetry it is the error card with the failure text and "重试".
    void showCard(const QString &title, const QString &desc, const QString &icon = QStringLiteral("inbox"),
                  std::function<void()> onRetry = {});
    void showList(QWidget *list);
    QWidget *current() const { return m_current; }
    // The title of the card shown, empty while none is.
    QString cardTitle() const { return m_cardTitle; }
    QString cardDesc() const { return m_cardDesc; }
    bool spinning() const { return m_spinning; }

private:
    void put(QWidget *w);
    class QVBoxLayout *m_col;
    QWidget *m_current = nullptr;
    QString m_cardTitle, m_cardDesc;
    bool m_spinning = false;
};
