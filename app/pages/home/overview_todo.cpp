#include "pages/home/overview_page.h"

#include "pages/home/overview_parts.h"
#include "ui/lz_accessible.h"
#include "ui/lz_icon.h"
#include "ui/lz_input.h"
#include "start/lz_style.h"
#include "ui/lz_tag.h"
#include "ui/lz_tap.h"
#include "ui/lz_text.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <algorithm>

// The pill shows m_state.priority and keeps that label in m_priorityText; a tap offers the three
// priorities, and each one calls setPriority.
QWidget *OverviewPage::priorityPicker()
{
    using namespace OverviewParts;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("priorityPicker"));
    box->setToolTip(QStringLiteral("优先级"));
    box->setFixedHeight(32);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#priorityPicker{background:#FAFBFE;border:1px solid #EEF0F6;border-radius:9px;}"));
    auto *row = hbox(box, 2, {10, 0, 6, 0});
    m_priorityText = text(m_state.priority, 12.5, Lz::kSecondaryText);
    row->addWidget(m_priorityText);
    row->addWidget(new LzIcon(QStringLiteral("expand_more"), 16, rgb(kGrey)));
    // The tap wrapper around box, not box itself, is what goes into the row, so the whole pill
    // takes taps.
    auto *tap = new LzTap(box, nullptr);
    tap->setOnTap([this, tap] {
        // Each tap makes a new menu parented to the page; WA_DeleteOnClose frees it once it
        // closes, so menus do not pile up.
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("priorityMenu"));
        menu->setProperty(LzStyle::kMenuItemHeight, 36);
        for (const QString &p : {QStringLiteral("普通"), QStringLiteral("优先"), QStringLiteral("紧急")})
            menu->addAction(p, this, [this, p] { setPriority(p); });
        // The menu opens just below the pill's left edge, mapped to screen coordinates.
        menu->popup(tap->mapToGlobal(QPoint(0, tap->height())));
    });
    return tap;
}

namespace {

// One to-do: its toggle, title, priority and delete, updated in place.
class TodoRow : public QWidget
{
public:
    // Builds only the fixed parts (toggle, tag, delete); setTodo later inserts the title at index
    // 1, between the toggle and the tag.
    TodoRow(std::function<void(QString, int)> act) : m_act(std::move(act))
    {
        using namespace OverviewParts;
        setObjectName(QStringLiteral("todoRow"));
        m_row = hbox(this, 8, {0, 4, 0, 4});
        m_icon = new LzIcon(QStringLiteral("radio_button_unchecked"), 16, rgb(0xFF9AA1B2));
        m_toggle = new LzTap(m_icon, {});
        m_toggle->setObjectName(QStringLiteral("todoToggle"));
        // The two icons are named by what they do; their description names the to-do.
        m_toggle->setAccessibleName(QStringLiteral("完成"));
        LzAccessible::setRole(m_toggle, QAccessible::CheckBox);
        m_row->addWidget(m_toggle);
        m_tag = new LzTag(QString(), LzTagTone::gray);
        m_row->addWidget(m_tag);
        m_delIcon = new LzIcon(QStringLiteral("close"), 13, rgb(0xFF5B6172));
        m_del = new LzTap(m_delIcon, {});
        m_del->setObjectName(QStringLiteral("todoDelete"));
        m_del->setAccessibleName(QStringLiteral("删除"));
        m_row->addWidget(m_del);
    }

    QWidget *toggle() const { return m_toggle; }
    QWidget *remover() const { return m_del; }

    // Refreshes every part from one to-do and runs again on each update of a kept row. done counts
    // only when "done" reads as 1. A missing or null priority shows 普通, and any text other than 紧急
    // or 优先 takes the gray tone.
    void setTodo(const QJsonObject &todo)
    {
        using namespace Overview;
        using namespace OverviewParts;
        const bool done = toInt(todo.value(k("done"))) == 1;
        const QJsonValue pv = todo.value(k("priority"));
        const QString priority = pv.isUndefined() || pv.isNull() ? QStringLiteral("普通") : JsonLenient::text(pv);
        const LzTagTone tone = priority == QStringLiteral("紧急")   ? LzTagTone::red
                               : priority == QStringLiteral("优先") ? LzTagTone::orange
                                                                    : LzTagTone::gray;
        QColor colour = rgb(tone == LzTagTone::red ? 0xFFF04438 : tone == LzTagTone::orange ? 0xFFF79009 : 0xFF5B6172);
        const int id = toInt(todo.value(k("id")));
        m_icon->setName(done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"));
        m_icon->setColor(rgb(done ? 0xFF12B76A : 0xFF9AA1B2));
        // The toggle and delete callbacks are bound again on each update with the id being shown.
        m_toggle->setOnTap([act = m_act, id] { act(QStringLiteral("toggle"), id); });
        // The title is no control: made again when it changes.
        const QString title = textOf(todo, "title");
        // The title is made again when it is absent, when its text differs, or when done flips,
        // because done changes its colour, strike-out and object name.
        if (!m_title || m_title->text() != title || m_done != done) {
            LzText *now = elided(title, 13, done ? kGrey : Lz::kText, 400, done);
            now->setObjectName(done ? QStringLiteral("todoTitleDone") : QStringLiteral("todoTitle"));
            if (m_title) {
                // replaceWidget hands back the layout item that held the old title; the item and
                // the old widget are both deleted.
                delete m_row->replaceWidget(m_title, now);
                delete m_title;
            } else {
                // On the first call the title goes at index 1 with stretch 1, so it takes the
                // width left between the toggle and the tag.
                m_row->insertWidget(1, now, 1);
            }
            m_title = now;
            m_done = done;
        }
        LzAccessible::setChecked(m_toggle, done);
        LzAccessible::setDescription(m_toggle, title);
        LzAccessible::setDescription(m_del, title);
        m_tag->setText(priority);
        m_tag->setTone(tone);
        // The delete icon takes the priority colour at 55% opacity.
        colour.setAlphaF(0.55);
        m_delIcon->setColor(colour);
        m_del->setOnTap([act = m_act, id] { act(QStringLiteral("del"), id); });
    }

private:
    std::function<void(QString, int)> m_act;
    QHBoxLayout *m_row;
    LzIcon *m_icon;
    LzTap *m_toggle;
    LzText *m_title = nullptr;
    bool m_done = false;
    LzTag *m_tag;
    LzIcon *m_delIcon;
    LzTap *m_del;
};

} // namespace

QWidget *OverviewPage::todoCard()
{
    using namespace OverviewParts;
    m_todoCount = text(QString(), 12, kGrey);
    m_todoCount->setObjectName(QStringLiteral("todoCount"));
    auto *body = new QWidget;
    auto *col = vbox(body, 6);
    auto *inputRow = new QWidget;
    auto *ir = hbox(inputRow, 8);
    ir->addWidget(m_todoInput, 1);
    m_todoInput->show();
    ir->addWidget(priorityPicker());
    col->addWidget(inputRow);
    col->addSpacing(4);
    m_todoEmpty = emptyHint(QStringLiteral("暂无待办，先记一条"));
    col->addWidget(m_todoEmpty);
    auto *rows = new QWidget;
    m_todoRows = vbox(rows, 6);
    col->addWidget(rows);
    // The rows hold a QPointer to the page, so a callback that fires after the page is destroyed
    // does nothing.
    QPointer<OverviewPage> self(this);
    // Rows are keyed by id read through toInt, so to-dos without a readable id all get the key
    // "0".
    m_todoKeeper = std::make_unique<LzRowKeeper<QJsonObject>>(LzRowKeeper<QJsonObject>::Rows{
        .key = [](const QJsonObject &t) { return QString::number(Overview::toInt(t.value(k("id")))); },
        .make = [self](const QJsonObject &) -> QWidget * {
            return new TodoRow([self](QString action, int id) {
                if (self)
                    self->todoAction(action, id);
            });
        },
        .take = [](QWidget *, const QJsonObject &, const QJsonObject &) { return true; }});
    return card(QStringLiteral("todoCard"), QStringLiteral("checklist"), QStringLiteral("我的待办"), m_todoCount, body);
}

void OverviewPage::showTodos()
{
    using namespace Overview;
    using namespace OverviewParts;
    const QList<QJsonObject> &todos = m_state.todos;
    // The count covers all to-dos, but only the first six become rows. For example, 8 to-dos with
    // 3 whose done is 0 show "未完成 3 / 8" above six rows.
    const auto undone = std::count_if(todos.begin(), todos.end(),
                                      [](const QJsonObject &t) { return toInt(t.value(k("done"))) == 0; });
    m_todoCount->setText(QStringLiteral("未完成 ") + QString::number(undone) + QStringLiteral(" / ")
                         + QString::number(todos.size()));
    // An empty list hides the count and the rows and shows only the hint.
    m_todoCount->setVisible(!todos.isEmpty());
    m_todoEmpty->setVisible(todos.isEmpty());
    m_todoRows->parentWidget()->setVisible(!todos.isEmpty());

    // Where the focus is among the rows: a row that goes hands it to the one that takes its place.
    QWidget *focus = QApplication::focusWidget();
    qsizetype focusedAt = -1;
    bool onToggle = false;
    // The old rows are captured before the update, so the focused one can be looked for among the
    // new rows afterwards.
    const QList<QWidget *> before = m_todoKeeper->rows();
    for (qsizetype i = 0; i < before.size(); ++i)
        if (focus && before[i]->isAncestorOf(focus)) {
            focusedAt = i;
            // Records whether focus sat on the toggle or on the delete, so the same control can
            // get focus in the replacement row.
            onToggle = focus == static_cast<TodoRow *>(before[i])->toggle();
        }
    const QList<QJsonObject> shown = todos.mid(0, 6);
    const QList<QWidget *> rows = m_todoKeeper->update(shown, m_todoRows);
    for (qsizetype i = 0; i < rows.size(); ++i)
        static_cast<TodoRow *>(rows[i])->setTodo(shown[i]);
    lzPlaceRows(m_todoRows, rows);
    // Acts only when the focused row is no longer shown. With no rows left, focus goes to the
    // input.
    if (focusedAt >= 0 && !rows.contains(before[focusedAt])) {
        if (rows.isEmpty()) {
            m_todoInput->editor()->setFocus(Qt::OtherFocusReason);
        } else {
            // The replacement is the row at the same index, clamped to the last one. For example,
            // focus on index 5 with 4 rows left moves it to index 3.
            auto *next = static_cast<TodoRow *>(rows[qMin(focusedAt, rows.size() - 1)]);
            (onToggle ? next->toggle() : next->remover())->setFocus(Qt::OtherFocusReason);
        }
    }
}
