#pragma once

#include "core/club_api.h"
#include "core/reply_gate.h"
#include "pages/club/club_board.h"
#include "pages/club/club_common.h"

#include <QColor>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class LzBtn;
class LzInput;
class LzSearch;
class LzText;
class QScrollArea;
class QVBoxLayout;

// The community's copy-writing tools: pick one, give a topic and extra wishes, and the service
// writes the copy, which can be copied to the clipboard.
class MarketingPage : public QWidget
{
    Q_OBJECT
public:
    explicit MarketingPage(QWidget *parent = nullptr);
    ~MarketingPage() override;

    // A colour text of the service, "#RRGGBB" or "#AARRGGBB", as an opaque colour; the brand colour
    // for anything else.
    static QColor colour(const QString &text);

    QCoro::Task<> load();
    QCoro::Task<> generate();

    bool loading() const { return m_board->loading(); }
    QString error() const { return m_board->error(); }
    ClubBoardBase *board() const { return m_board.get(); }
    const QList<MarketTool> &tools() const { return m_board->records(); }
    std::optional<MarketTool> selected() const { return m_sel; }
    void select(const MarketTool &tool);
    // The tools that pass the filter, in list order.
    QList<MarketTool> shown() const;
    std::optional<MarketResult> result() const { return m_result; }
    // The selected tool's request runs.
    bool generating() const { return m_runs.busy(selectedKey()); }
    LzSearch *filterBox() const { return m_filterBox; }
    LzInput *topicInput() const { return m_topic; }
    LzInput *extraInput() const { return m_extra; }
    LzBtn *generateButton() const { return m_gen; }
    QWidget *toolList() const;
    QWidget *exampleRow() const { return m_examples; }
    LzText *headerName() const { return m_headName; }

private:
    // The tool a generate request goes out for.
    QString selectedKey() const;
    void rebuildHeader();
    void rebuildResult();
    void toast(const QString &text);

    ClubApi m_api;
    std::unique_ptr<ClubBoard<MarketTool>> m_board;
    ReplyGate m_runs{ReplyGate::Mode::perKey}; // generate requests, by tool
    std::optional<MarketTool> m_sel;
    QString m_filter;
    std::optional<MarketResult> m_result;

    LzSearch *m_filterBox;
    QVBoxLayout *m_headBox;
    QWidget *m_head = nullptr;
    LzText *m_headName = nullptr;
    LzInput *m_topic;
    LzInput *m_extra;
    LzBtn *m_gen;
    QWidget *m_examples = nullptr;
    QVBoxLayout *m_exampleBox;
    QVBoxLayout *m_resultBox;
    QWidget *m_resultWidget = nullptr;
};
