#pragma once

#include "core/publish/publish_draft.h"
#include "core/reply_gate.h"

#include <QList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class LzBanner;
class LzBodyState;
class LzCardShadows;
class LzChip;
class LzField;
class LzInput;
class LzSwitch;
class LzText;
class PublishAdvanced;
class PublishMediaZone;
class PublishStep;
class PublishTargets;
class QBoxLayout;
class QWidget;
struct TemplateInfo;

// The publish editor (page "publish"): one video or image note composed once, within the limits of
// every picked platform, uploaded once to the engine and published to many accounts. The draft lives
// only while the page is open; a submission that has started finishes without it.
class PublishPage : public QWidget
{
    Q_OBJECT
public:
    explicit PublishPage(QWidget *parent = nullptr);
    ~PublishPage() override;

    const PublishDraft &state() const { return m_state; }

    // What the user does.
    void switchKind(bool isNote);
    QCoro::Task<> pickFile();
    QCoro::Task<> pickImages();
    QCoro::Task<> pickCover();
    void setCover(std::optional<QString> path);
    void moveImage(int from, int to);
    void removeImage(int index);
    void applyTemplate(const TemplateInfo &t);
    void togglePlat(const QString &key);
    // The header button of the platform list: all offered platforms that have accounts, or none.
    void toggleAll();
    void pickAllWithAccounts();
    QCoro::Task<> pickAccounts(QString key);
    QCoro::Task<> submit();
    void setAdvancedOpen(bool open);
    void setOriginality(const QString &value);
    void setDraft(bool on);
    void setScheduled(bool on);
    void setBiliTid(const QString &text);
    void setCategory(const QString &text);

    // The inputs, for the sections and for tests.
    LzInput *titleInput() const { return m_title; }
    LzInput *descInput() const { return m_desc; }
    LzInput *tagsInput() const { return m_tags; }
    LzInput *scheduleInput() const { return m_schedule; }
    LzInput *collectionInput() const;
    LzInput *categoryInput() const;
    LzInput *biliTidInput() const;
    LzInput *shortTitleInput() const;
    LzText *titleCounter() const { return m_counter; }
    QList<PublishStep *> flowSteps() const { return m_steps; }
    PublishAdvanced *advancedSection() const { return m_advanced; }
    PublishTargets *targetColumn() const { return m_targets; }
    PublishMediaZone *mediaZone() const { return m_media; }
    LzBodyState *body() const { return m_body; }
    // True while the two columns stand side by side.
    bool wideLayout() const { return m_wide; }

    static constexpr int kWideFrom = 1000;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *buildContent();
    QWidget *editorColumn();
    void bindText(LzInput *input, QString PublishDraft::*field, bool rebuilds);
    void takePending();
    void takeTemplate();
    void applyTitleRule(const QString &path);
    // Everything that follows from the draft and the engine state, updated in place.
    void refresh();
    void refreshTemplates();
    void refreshTitleLimits();
    void clearForm();
    void setBusy(bool busy, const QString &progress = {});
    void placeColumns(int width);

    PublishDraft m_state;
    ReplyGate m_submits{ReplyGate::Mode::newest};
    bool m_quiet = false; // inputs being set by the page itself: one refresh at the end
    bool m_wide = true;

    LzBodyState *m_body = nullptr;
    LzBanner *m_banner = nullptr;
    QList<PublishStep *> m_steps;
    LzCardShadows *m_columns = nullptr;
    QWidget *m_editorCard = nullptr;
    QBoxLayout *m_columnsLayout = nullptr;
    QWidget *m_templateRow = nullptr;
    QList<LzChip *> m_templateChips;
    PublishMediaZone *m_media = nullptr;
    LzChip *m_kindVideo = nullptr;
    LzChip *m_kindNote = nullptr;
    LzField *m_titleField = nullptr;
    LzInput *m_title = nullptr;
    LzText *m_counter = nullptr;
    LzInput *m_desc = nullptr;
    LzInput *m_tags = nullptr;
    PublishAdvanced *m_advanced = nullptr;
    LzSwitch *m_scheduleSwitch = nullptr;
    QWidget *m_scheduleBox = nullptr;
    LzInput *m_schedule = nullptr;
    PublishTargets *m_targets = nullptr;
};
