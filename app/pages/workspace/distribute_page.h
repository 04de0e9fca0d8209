#pragma once

#include "core/engine_records.h"
#include "core/platform_records.h"
#include "core/publish_records.h"
#include "core/reply_gate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DistributeAssets;
class DistributeRecent;
class DistributeStateBar;
class DistributeTargets;
class LzBodyState;
class LzBtn;
class LzInput;
class LzSectionTitle;
class LzBanner;
class LzText;
class PublishApi;
class QBoxLayout;

// The one-click distribution screen: where the publish service runs the work (this computer's
// engine or the cloud host), one stored piece of content sent to many accounts, and recent jobs.
class DistributePage : public QWidget
{
    Q_OBJECT
public:
    explicit DistributePage(QWidget *parent = nullptr);
    ~DistributePage() override;

    // Open the account matrix and the content library; by default they ask the main frame.
    std::function<void()> onAccounts;
    std::function<void()> onContent;

    // Service state, assets of the current mode and jobs; on first display, "刷新", "重试" and after a binding.
    QCoro::Task<> load();
    // The list of the current mode: the engine's uploads (local) or the cloud assets.
    QCoro::Task<> loadAssets();
    // Asks the service to run the work locally ("local") or in the cloud ("cloud").
    QCoro::Task<> switchMode(QString mode);
    // Binds this computer to the service with a code from the web page.
    QCoro::Task<> bindDevice();
    // Sends the chosen content to the engine (local) or queues a cloud job.
    QCoro::Task<> publish();
    // The recent-jobs card's own refresh; failures are ignored.
    QCoro::Task<> refreshJobs();

    // "0 MB", "2 KB", "1.0 MB", "10 MB".
    static QString sizeText(qint64 bytes);
    // A creation time longer than 16 characters shows its characters 5 to 15 (month-day hour:minute).
    static QString jobTime(const QString &createdAt);
    // COMPUTERNAME, else the host name, cut to 40 characters; "本机" when empty.
    static QString deviceName();
    // What the user typed, trimmed and upper-cased.
    static QString bindCode(const QString &typed);
    // The platform keys of a cloud job: those of the chosen targets, each once, in first-appearance
    // order; with none chosen those of every valid account.
    static QStringList jobPlatforms(const QStringList &targets, const QList<AccountInfo> &accounts);

    // What tests read.
    LzBodyState *body() const { return m_body; }
    QString mode() const { return m_mode; }
    bool busy() const { return m_busy; }
    bool loading() const { return m_loading; }
    bool assetsLoading() const { return m_assetsLoading; }
    QStringList targets() const { return m_targets; }
    const std::optional<PublishState> &status() const { return m_status; }
    // The label of the raised segment of the mode switch, empty when neither is.
    QString raisedSegment() const;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    PublishApi api() const;
    static QString token();
    bool cardLocal() const;

    QWidget *buildPublishCard();

    // Brings every part of the screen in line with the state, keeping what did not change.
    void rebuild();
    void rebuildPublishCard();
    void applyWidth();

    void tapTile(const QString &path, qint64 id);
    void tapChip(const AccountInfo &account);
    void toggleAll();
    QCoro::Task<> publishCloud();
    QCoro::Task<> publishLocal();
    void goAccounts();

    // Screen state.
    std::optional<PublishState> m_status;
    bool m_loading = true;
    std::optional<QString> m_error;
    QString m_mode = QStringLiteral("local");
    QList<AssetInfo> m_uploads;
    QList<PublishAsset> m_assets;
    QList<PublishJob> m_jobs;
    std::optional<QString> m_file;
    qint64 m_assetId = 0;
    QStringList m_targets; // insertion-ordered, no repeats
    bool m_busy = false;
    bool m_assetsLoading = false;
    bool m_shown = false;

    ReplyGate m_loads{ReplyGate::Mode::newest};
    ReplyGate m_assetLoads{ReplyGate::Mode::newest};

    // Widgets: the frame and the panes.
    LzBtn *m_refresh;
    LzBodyState *m_body;
    QWidget *m_errorCard = nullptr;
    DistributeStateBar *m_stateBar;
    DistributeRecent *m_recent;
    // The publish card.
    LzSectionTitle *m_cardTitle;
    LzBtn *m_refreshAssets;
    LzBanner *m_engineBanner;
    DistributeAssets *m_assetPicker;
    LzInput *m_title;
    DistributeTargets *m_targetPane;
    LzBtn *m_publishBtn;
    LzBtn *m_bindBtn;
    LzText *m_hint;
    QBoxLayout *m_actionRow;
};
