#pragma once

#include "core/platform_records.h"
#include "pages/shell/page_frame.h"
#include "ui/lz_keyed_rows.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class LzBodyState;
class LzBtn;
class LzInput;
class LzText;
class LzColumnGrid;
class QScrollArea;

// The columns of the template grid: 3 from 1000 px, 2 from 660 px, else 1.
int templateColumns(int width);

// The form of a new template, inside the kit dialog; it closes the dialog with true once saved.
class TemplateForm : public QWidget
{
    Q_OBJECT
public:
    explicit TemplateForm(QWidget *parent = nullptr);
    LzInput *nameInput() const { return m_name; }
    LzInput *titleInput() const { return m_title; }
    LzInput *descInput() const { return m_desc; }
    LzInput *tagsInput() const { return m_tags; }
    QString error() const { return m_error; }
    bool saving() const { return m_saving; }
    QCoro::Task<> save();
    // The cancel and save buttons, for the dialog's action row.
    QList<QWidget *> takeFoot() { return takeFormFoot(m_foot, m_cancel, m_save); }

private:
    void refresh();

    LzInput *m_name;
    LzInput *m_title;
    LzInput *m_desc;
    LzInput *m_tags;
    bool m_saving = false;
    QString m_error;
    LzText *m_errorText;
    LzBtn *m_cancel;
    LzBtn *m_save;
    QHBoxLayout *m_foot;
};

// The template library: the engine's templates as cards, a dialog for new ones, deletion, and the
// hand-over to the publish editor.
class TemplatePage : public QWidget
{
    Q_OBJECT
public:
    explicit TemplatePage(QWidget *parent = nullptr);

    LzBodyState *body() const { return m_body; }
    LzColumnGrid *grid() const { return m_grid; }
    LzBtn *createButton() const { return m_create; }
    // The card of a template id, or null.
    QWidget *cardFor(const QString &id) const;

    QCoro::Task<> create();
    QCoro::Task<> remove(TemplateInfo t);
    QCoro::Task<> apply(TemplateInfo t);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void onChange();
    QWidget *card(const TemplateInfo &t);

    LzBtn *m_create;
    LzBodyState *m_body;
    LzColumnGrid *m_grid;
    QScrollArea *m_scroll;
    LzRowKeeper<LzNumbered<TemplateInfo>> m_cards;
    QString m_stateKey;
    bool m_started = false;
};
