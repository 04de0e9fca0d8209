#pragma once

#include "core/platform_records.h"
#include "core/reply_gate.h"
#include "pages/shell/page_frame.h"
#include "ui/lz_keyed_rows.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LzBodyState;
class LzBtn;
class LzField;
class LzInput;
class LzText;
class QCheckBox;
class QComboBox;
class QScrollArea;
class QVBoxLayout;

// The new-schedule form inside the kit dialog: upload, texts, run time, repetition and targets.
// It closes its dialog with true once the engine stored the schedule.
class ScheduleDialog : public QWidget
{
    Q_OBJECT
public:
    explicit ScheduleDialog(QWidget *parent = nullptr);

    // "yyyy-MM-dd HH:mm" of the chosen local time.
    QString runAt() const;
    static QString runAtText(const QDateTime &when);
    QDateTime when() const { return m_when; }
    QString repeat() const { return m_repeat; }
    const QList<AssetInfo> &assets() const { return m_assets; }
    std::optional<AssetInfo> asset() const { return m_asset; }
    const QStringList &targets() const { return m_targets; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }
    LzInput *nameInput() const { return m_name; }
    LzInput *titleInput() const { return m_title; }
    LzInput *bodyInput() const { return m_body; }
    QComboBox *assetBox() const { return m_assetBox; }
    QComboBox *repeatBox() const { return m_repeatBox; }
    QList<QCheckBox *> targetBoxes() const { return m_checks; }
    LzBtn *saveButton() const { return m_save; }
    QWidget *timeBox() const { return m_timeBox; }
    // The cancel and save buttons, for the dialog's action row.
    QList<QWidget *> takeFoot() { return takeFormFoot(m_foot, m_cancel, m_save); }

    // Tests fix the moment the dialog opens.
    static void setClockForTest(std::function<QDateTime()> clock);
    // The repeat values offered, in order, with their option texts.
    static QList<QPair<QString, QString>> repeatOptions();

    QCoro::Task<> load();
    QCoro::Task<> pickTime();
    QCoro::Task<> save();

private:
    void refresh();
    void toggleTarget(const QString &key, bool on);
    // Why the form cannot be saved yet, or empty; and the field that it is about.
    QString saveProblem() const;
    QWidget *problemField() const;
    // Scrolls the error line into view, after the field it is about (may be null).
    void revealError(QWidget *field);

    LzInput *m_name;
    LzInput *m_title;
    LzInput *m_body;
    QList<AssetInfo> m_assets;
    std::optional<AssetInfo> m_asset;
    QDateTime m_when;
    QString m_repeat = QStringLiteral("once");
    QStringList m_targets; // "platform|account", in the order of ticking
    bool m_loading = true;
    QString m_error;
    bool m_saving = false;

    QWidget *m_spinner;
    QWidget *m_form;
    QComboBox *m_assetBox;
    LzField *m_assetField;
    LzField *m_titleField;
    LzField *m_targetField;
    QComboBox *m_repeatBox;
    QWidget *m_timeBox;
    LzText *m_timeText;
    QList<QCheckBox *> m_checks;
    LzText *m_errorText;
    LzBtn *m_cancel;
    LzBtn *m_save;
    QHBoxLayout *m_foot;
    ReplyGate m_loads{ReplyGate::Mode::newest};
};

// The schedule queue: the engine's timed publications as cards, switched on and off, run at once,
// deleted, and created in a dialog.
class SchedulePage : public QWidget
{
    Q_OBJECT
public:
    explicit SchedulePage(QWidget *parent = nullptr);

    LzBodyState *body() const { return m_body; }
    LzBtn *refreshButton() const { return m_refresh; }
    LzBtn *createButton() const { return m_create; }
    QWidget *banner() const { return m_banner; }
    QWidget *emptyCard() const { return m_empty; }
    QWidget *cardFor(const QString &id) const;
    QList<QWidget *> cards() const;
    bool busy() const { return m_busy; }

    // The gray line of a card: run time, account count and platform names.
    static QString targetLine(const ScheduleInfo &s);
    // "上次 <month-day hour:minute>" or the whole last run; empty when there was none.
    static QString lastRunText(const QString &lastRun);
    // The repeat tag's text, and whether it is gray.
    static QPair<QString, bool> repeatTag(const QString &repeat);

    QCoro::Task<> refresh();
    QCoro::Task<> toggle(ScheduleInfo s, bool enabled);
    QCoro::Task<> run(ScheduleInfo s);
    QCoro::Task<> remove(ScheduleInfo s);
    QCoro::Task<> create();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void onChange();
    QWidget *card(const ScheduleInfo &s);

    bool m_busy = false;
    LzBtn *m_refresh;
    LzBtn *m_create;
    LzBodyState *m_body;
    QVBoxLayout *m_bannerSlot;
    QWidget *m_banner = nullptr;
    QString m_bannerText;
    QWidget *m_empty;
    QVBoxLayout *m_cardsColumn;
    LzRowKeeper<LzNumbered<ScheduleInfo>> m_cards;
    bool m_offline = false;
    bool m_started = false;
};
