#pragma once

#include "core/publish/publish_draft.h"
#include "pages/publish/publish_controls.h"
#include "ui/lz_keyed_rows.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class LzBtn;
class LzEmpty;
class LzPress;
class LzTag;
class LzText;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QVBoxLayout;

// One platform of the target column: check box, badge, name and account line, and the account
// button or the way to the account matrix. A tap toggles it, unless it has no account.
class PublishPlatRow : public PublishBox
{
    Q_OBJECT
public:
    // onTap toggles the platform, onAccounts opens its account choice.
    PublishPlatRow(const QString &key, std::function<void()> onTap, std::function<void()> onAccounts);
    void sync(const PlatformInfo &p, const PublishDraft &s, const PublishDraft::Engine &engine);

    QString key() const { return m_key; }
    bool picked() const;
    bool bare() const { return m_bare; }
    LzText *nameText() const { return m_name; }
    LzText *statusText() const { return m_status; }
    // The account button ("<chosen>/<total> 个号"), shown for more than one account.
    LzBtn *accountButton() const { return m_accounts; }
    LzBtn *loginButton() const { return m_login; }
    PublishCheck *check() const { return m_check; }

private:
    std::function<void()> m_onTap;
    LzPress *m_press;
    QString m_key;
    bool m_bare = false;
    PublishCheck *m_check;
    PublishBadge *m_badge;
    LzText *m_name;
    LzText *m_status;
    LzBtn *m_accounts;
    LzBtn *m_login;
    QGraphicsOpacityEffect *m_fade;
};

// The right-hand column of the editor: the platforms to pick, what will be sent, the publish button.
class PublishTargets : public QWidget
{
    Q_OBJECT
public:
    // What the column asks of the editor.
    struct Actions
    {
        std::function<void(const QString &key)> togglePlat;
        std::function<void(const QString &key)> pickAccounts;
        std::function<void()> toggleAll;
        std::function<void()> pickAllWithAccounts;
        std::function<void()> submit;
    };
    explicit PublishTargets(Actions actions, QWidget *parent = nullptr);
    void sync(const PublishDraft &s, const PublishDraft::Engine &engine);

    // Rows in the engine's order.
    QList<PublishPlatRow *> rows() const { return m_order; }
    PublishPlatRow *row(const QString &key) const { return static_cast<PublishPlatRow *>(m_rows.row(key)); }
    LzBtn *allButton() const { return m_all; }
    LzText *summaryTitle() const { return m_summary; }
    QList<LzTag *> tags() const { return m_tagOrder; }
    LzBtn *publishButton() const { return m_publish; }
    QWidget *emptyPick() const { return m_emptyPick; }
    LzEmpty *noPlatforms() const { return m_noPlatforms; }
    // The two cards (flat: the page draws their shadows).
    QList<QWidget *> cards() const { return m_cards; }

private:
    Actions m_actions;
    QList<QWidget *> m_cards;
    LzBtn *m_all;
    QVBoxLayout *m_rowBox;
    LzRowKeeper<PlatformInfo> m_rows; // by platform key
    QList<PublishPlatRow *> m_order;
    LzEmpty *m_noPlatforms;
    LzText *m_summary;
    QWidget *m_tagBox;
    LzRowKeeper<QString> m_tags; // by platform key
    QList<LzTag *> m_tagOrder;
    QWidget *m_emptyPick;
    LzBtn *m_pickWithAccounts;
    LzBtn *m_publish;
};

// The body of the account choice dialog: "全选" and "全不选", then one check row per account in the
// engine's order; ticking edits the working set (added at its end, or removed).
QWidget *publishAccountChoice(const QList<AccountInfo> &accounts, std::shared_ptr<QStringList> working);
