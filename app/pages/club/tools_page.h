#pragma once

#include "core/club_api.h"
#include "core/reply_gate.h"
#include "pages/club/club_board.h"
#include "pages/club/club_common.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class LzBtn;
class LzChip;
class LzInput;
class QVBoxLayout;

// The service's small text tools (JSON, Base64, UUID, password, time stamp, MD5, word count, ...):
// pick one, give its input, run it on the service and copy the result.
class ToolsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ToolsPage(QWidget *parent = nullptr);
    ~ToolsPage() override;

    static QString iconOf(const QString &endpoint);
    static QString hintOf(const QString &endpoint);
    static QStringList tipsOf(const QString &endpoint);
    static bool needsNoInput(const QString &endpoint);
    // The length field read as a whole decimal number, 16 when it is not one.
    static qint64 lengthOf(const QString &text);

    QCoro::Task<> load();
    QCoro::Task<> run();

    bool loading() const { return m_board->loading(); }
    QString error() const { return m_board->error(); }
    ClubBoardBase *board() const { return m_board.get(); }
    const QList<ToolItem> &tools() const { return m_board->records(); }
    std::optional<ToolItem> selected() const { return m_sel; }
    void select(const ToolItem &tool);
    QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    QString output() const { return m_output; }
    // The selected tool's run is in progress.
    bool running() const { return m_sel && m_runs.busy(keyOf(*m_sel)); }
    LzInput *input() const { return m_input; }
    LzInput *lengthInput() const { return m_len; }
    LzBtn *runButton() const { return m_runBtn; }
    QWidget *panel() const { return m_panel; }
    // The input as typed, sent unchanged.
    QString typedText() const;

private:
    static QString keyOf(const ToolItem &tool) { return QString::number(tool.id); }
    // Marks the tool's row in the list selected or not, in place.
    void markRow(const QString &key, bool selected);
    void rebuildPanel();
    void toast(const QString &text);

    ClubApi m_api;
    std::unique_ptr<ClubBoard<ToolItem>> m_board;
    ReplyGate m_runs{ReplyGate::Mode::perKey}; // by tool
    std::optional<ToolItem> m_sel;
    QString m_output;
    QString m_mode = QStringLiteral("encode");

    // Kept across rebuilds of the panel, so typed text stays.
    LzInput *m_input;
    LzInput *m_len;
    LzBtn *m_runBtn = nullptr;
    QVBoxLayout *m_panelBox;
    QWidget *m_panel = nullptr;
};
