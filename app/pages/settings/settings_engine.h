#pragma once

#include "core/reply_gate.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class LzBtn;
class LzInput;
class LzStatusDot;
class LzText;
class LzIcon;
class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class LzFlowLayout;

// The settings section "本地引擎": the engine card (address, token, save and test, platform tags),
// the help card with the self-check, and the status card.
class SettingsEngine : public QWidget
{
    Q_OBJECT
public:
    // openLog switches the screen to the log section.
    explicit SettingsEngine(std::function<void()> openLog, QWidget *parent = nullptr);

    LzInput *urlInput() const { return m_url; }
    LzInput *tokenInput() const { return m_tok; }
    bool testing() const { return m_testing; }
    std::optional<QString> testMessage() const { return m_testMessage; }
    bool testOk() const { return m_testOk; }
    // What the line beside the buttons shows now (the test message or the last sync).
    QString testLine() const;
    // The status card's value of a label ("连接状态", ...).
    QString diagValue(const QString &label) const;
    QStringList platformTags() const;
    bool fieldsSideBySide() const;
    bool diagTwoColumns() const;

    // Stores the typed address and token and reports the connection; never fails.
    QCoro::Task<> saveAndTest();
    // Starts the engine, refreshes, and says whether it came up.
    QCoro::Task<> startEngine();
    // Puts the default address into the input and empties the token; nothing is stored.
    void useDefault();
    // Reads the engine state into every part of the section.
    void sync();

    static constexpr int kSideBySideWidth = 620;
    static constexpr int kTwoColumnWidth = 560;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *engineCard();
    QWidget *selfCheckBox();
    QWidget *diagCard();
    void layoutFields(int innerWidth);
    void layoutDiag(int innerWidth);
    void syncTest();

    LzInput *m_url;
    LzInput *m_tok;
    bool m_testing = false;
    std::optional<QString> m_testMessage;
    bool m_testOk = false;
    ReplyGate m_tests{ReplyGate::Mode::newest};
    std::function<void()> m_openLog;

    QWidget *m_engineCard = nullptr;
    LzStatusDot *m_dot = nullptr;
    QBoxLayout *m_fields = nullptr;
    LzBtn *m_saveBtn = nullptr;
    LzText *m_line = nullptr;
    QWidget *m_tagBox = nullptr;
    LzFlowLayout *m_tags = nullptr;

    LzIcon *m_checkIcon = nullptr;
    LzText *m_checkLine = nullptr;
    LzBtn *m_startBtn = nullptr;
    LzBtn *m_probeBtn = nullptr;
    LzText *m_checkHint = nullptr;

    QWidget *m_diagCard = nullptr;
    QGridLayout *m_diag = nullptr;
    QList<QWidget *> m_cells;
    QHash<QString, LzText *> m_diagValues;
    bool m_twoColumns = true;
};
