#include "pages/home/overview_page.h"

#include "pages/home/overview_parts.h"
#include "ui/lz_input.h"
#include "start/lz_style.h"
#include "ui/lz_tag.h"
#include "ui/lz_tap.h"

#include <QMenu>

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
    auto *tap = new LzTap(box, nullptr);
    tap->setOnTap([this, tap] {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("priorityMenu"));
        menu->setProperty(LzStyle::kMenuItemHeight, 36);
        for (const QString &p : {QStringLiteral("普通"), QStringLiteral("优先"), QStringLiteral("紧急")})
            menu->addAction(p, this, [this, p] { setPriority(p); });
        menu->popup(tap->mapToGlobal(QPoint(0, tap->height())));
    });
    return tap;
}

QWidget *OverviewPage::todoCard()
{
    using namespace Overview;
    using namespace OverviewParts;
    const QList<QJsonObject> &todos = m_state.todos;
    QWidget *trailing = nullptr;
    if (!todos.isEmpty()) {
        const auto undone = std::count_if(todos.begin(), todos.end(),
                                          [](const QJsonObject &t) { return toInt(t.value(k("done"))) == 0; });
        trailing = text(QStringLiteral("未完成 ") + QString::number(undone) + QStringLiteral(" / ")
                            + QString::number(todos.size()),
                        12, kGrey);
        trailing->setObjectName(QStringLiteral("todoCount"));
    }
    auto *body = new QWidget;
    auto *col = vbox(body, 6);
    auto *inputRow = new QWidget;
    auto *ir = hbox(inputRow, 8);
    ir->addWidget(m_todoInput, 1);
    m_todoInput->show();
    ir->addWidget(priorityPicker());
    col->addWidget(inputRow);
    col->addSpacing(4);
    if (todos.isEmpty())
        col->addWidget(emptyHint(QStringLiteral("暂无待办，先记一条")));
    for (qsizetype i = 0; i < std::min<qsizetype>(todos.size(), 6); ++i)
        col->addWidget(todoRow(todos[i]));
    return card(QStringLiteral("todoCard"), QStringLiteral("checklist"), QStringLiteral("我的待办"), trailing, body);
}

QWidget *OverviewPage::todoRow(const QJsonObject &todo)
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
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("todoRow"));
    auto *r = hbox(row, 8, {0, 4, 0, 4});
    auto *toggle = new LzTap(new LzIcon(done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                                        16, rgb(done ? 0xFF12B76A : 0xFF9AA1B2)),
                             [this, id] { todoAction(QStringLiteral("toggle"), id); });
    toggle->setObjectName(QStringLiteral("todoToggle"));
    r->addWidget(toggle);
    auto *title = elided(textOf(todo, "title"), 13, done ? kGrey : Lz::kText, 400, done);
    title->setObjectName(done ? QStringLiteral("todoTitleDone") : QStringLiteral("todoTitle"));
    r->addWidget(title, 1);
    r->addWidget(new LzTag(priority, tone));
    colour.setAlphaF(0.55);
    auto *del = new LzTap(new LzIcon(QStringLiteral("close"), 13, colour),
                          [this, id] { todoAction(QStringLiteral("del"), id); });
    del->setObjectName(QStringLiteral("todoDelete"));
    r->addWidget(del);
    return row;
}
