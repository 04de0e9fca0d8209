/*
 * Declares the advanced-settings section of the publish editor as a QWidget built once from a set
 * of callbacks and then refreshed by sync from a PublishDraft and its Engine. User input leaves
 * through the Actions callbacks stored in m_actions, and the draft's state comes back in through
 * sync. The editor reaches the inner inputs, fields, chips, switch and warning texts through the
 * accessors, which return the section's own widget pointers.
 */
#pragma once

#include "core/publish/publish_draft.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class LzBtn;
class LzChip;
class LzField;
class LzIcon;
class LzInput;
class LzSwitch;
class LzText;
class QComboBox;
class QVBoxLayout;

// The collapsible block of settings that only some platforms take: cover, collection, Bilibili
// partition, category, short title, draft and originality; a summary of what is filled in and the
// warnings naming platforms that will skip a setting. Rows show and hide in place.
class PublishAdvanced : public QWidget
{
    Q_OBJECT
public:
    // What the section asks of the editor.
    struct Actions
    {
        // Each callback is a std::function held by value in m_actions. The string ones carry the
        // typed or chosen value, and setDraft carries the switch state.
        std::function<void()> toggleOpen;
        std::function<void()> removeCover;
        std::function<void()> pickCover;
        std::function<void(const QString &)> setBiliTid;
        std::function<void(const QString &)> setCategory;
        std::function<void(bool)> setDraft;
        std::function<void(const QString &)> setOriginality;
    };
    explicit PublishAdvanced(Actions actions, QWidget *parent = nullptr);
    // Only reads the draft and the engine, since both come by const reference, and brings the
    // rows, the summary and the warning lines in line with them.
    void sync(const PublishDraft &s, const PublishDraft::Engine &engine);

    LzInput *collectionInput() const { return m_collection; }
    LzInput *categoryInput() const { return m_category; }
    LzInput *biliTidInput() const { return m_biliTid; }
    LzInput *shortTitleInput() const { return m_shortTitle; }
    QWidget *header() const { return m_header; }
    LzText *summary() const { return m_summary; }
    QWidget *bodyBox() const { return m_body; }
    QWidget *coverRow() const { return m_coverRow; }
    LzText *coverText() const { return m_coverText; }
    LzField *collectionField() const { return m_collectionField; }
    LzField *partitionField() const { return m_biliField; }
    // Returns a copy of the pointer list; the chips it points to are the same objects the section
    // holds.
    QList<LzChip *> presetChips() const { return m_presets; }
    LzField *categoryField() const { return m_categoryField; }
    LzField *zhihuField() const { return m_zhihuField; }
    QComboBox *zhihuBox() const { return m_zhihuBox; }
    LzField *shortTitleField() const { return m_shortTitleField; }
    LzSwitch *draftSwitch() const { return m_draft; }
    QWidget *originalityRow() const { return m_originalityRow; }
    LzChip *originalChip() const { return m_original; }
    LzChip *reprintChip() const { return m_reprint; }
    // The warning lines now shown, "· " included.
    QStringList warningLines() const;
    LzText *emptyNote() const { return m_emptyNote; }

private:
    Actions m_actions;
    QWidget *m_header;
    LzText *m_summary;
    LzIcon *m_arrow;
    QWidget *m_body;
    QWidget *m_coverRow;
    LzText *m_coverText;
    LzBtn *m_coverRemove;
    LzBtn *m_coverPick;
    LzField *m_collectionField;
    LzInput *m_collection;
    LzField *m_biliField;
    LzInput *m_biliTid;
    QList<LzChip *> m_presets;
    LzField *m_categoryField;
    LzInput *m_category;
    LzField *m_zhihuField;
    QComboBox *m_zhihuBox;
    QStringList m_zhihuValues;
    QString m_zhihuName;
    LzField *m_shortTitleField;
    LzInput *m_shortTitle;
    QWidget *m_draftRow;
    LzSwitch *m_draft;
    QWidget *m_originalityRow;
    LzChip *m_original;
    LzChip *m_reprint;
    QVBoxLayout *m_warningBox;
    QList<LzText *> m_warnings;
    LzText *m_emptyNote;
};
