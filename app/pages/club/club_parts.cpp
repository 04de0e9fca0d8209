#include "pages/club/club_parts.h"

#include "core/club_api.h"
#include "core/resource_file.h"
#include "ui/lz_spinner_view.h"
#include "ui/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_empty.h"
#include "ui/lz_hover_tile.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ClubParts {

QString failure(const std::exception &e)
{
    if (const auto *o = dynamic_cast<const ClubOffline *>(&e))
        return o->message;
    if (const auto *x = dynamic_cast<const ClubException *>(&e))
        return x->error;
    if (const auto *f = dynamic_cast<const ResourceFailure *>(&e))
        return f->message;
    return QString::fromUtf8(e.what());
}

LzBtn *refreshButton(std::function<void()> onPressed)
{
    LzBtnOptions o;
    o.icon = QStringLiteral("refresh");
    o.kind = LzBtnKind::ghost;
    return new LzBtn(QStringLiteral("刷新"), std::move(onPressed), o);
}

QWidget *spinner(int vertical)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, vertical, 0, vertical);
    l->addWidget(new LzSpinnerView(LzSpinnerLook::ring(26, QColor(Lz::kBrand))), 0, Qt::AlignCenter);
    return w;
}

QWidget *listError(const QString &message, std::function<void()> onRetry)
{
    LzBtnOptions o;
    o.kind = LzBtnKind::soft;
    return new LzEmpty(QStringLiteral("没拉到工具"), message, QStringLiteral("cloud_off"),
                       new LzBtn(QStringLiteral("重试"), std::move(onRetry), o));
}

LzHoverTile *toolRow(QWidget *leading, const QString &name, const QString &desc, bool selected,
                     std::function<void()> onTap)
{
    auto *tile = new LzHoverTile(std::move(onTap), 10, QColor(Lz::kGrayFill), selected, QColor(Lz::kBrandTint));
    tile->row()->setContentsMargins(10, 8, 10, 8);
    tile->row()->setSpacing(10);
    tile->row()->addWidget(leading, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new LzText(name, {.size = 13,
                                       .weight = selected ? 600 : 500,
                                       .color = QColor(selected ? Lz::kBrand : Lz::kText)}));
    names->addWidget(new LzText(desc, {.size = 11.5, .color = QColor(Lz::kMutedText)}));
    tile->row()->addLayout(names, 1);
    return tile;
}

QWidget *scrolling(QWidget *rows)
{
    rows->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *scroll = new QScrollArea;
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

QWidget *toolList(bool loading, const QString &error, std::function<void()> onRetry,
                  const std::function<void(QVBoxLayout *)> &addRows, int maxHeight)
{
    if (loading)
        return spinner();
    if (!error.isEmpty())
        return listError(error, std::move(onRetry));
    auto *rows = new QWidget;
    auto *col = new QVBoxLayout(rows);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    addRows(col);
    col->addStretch(1);
    QWidget *scroll = scrolling(rows);
    if (maxHeight > 0) {
        scroll->setMaximumHeight(maxHeight);
        scroll->setMinimumHeight(qMin(maxHeight, rows->sizeHint().height()));
    }
    return scroll;
}

LzBtn *copyButton(QWidget *page, const QString &label, const QString &text, const QString &notice)
{
    LzBtnOptions o;
    o.kind = LzBtnKind::soft;
    o.small = true;
    o.icon = QStringLiteral("content_copy");
    return new LzBtn(label, [page, text, notice] {
        QGuiApplication::clipboard()->setText(text);
        lzQueuedToast(page, notice);
    }, o);
}

QWidget *outputBox(const QString &text, const QFont &font)
{
    auto *box = new QPlainTextEdit;
    box->setReadOnly(true);
    box->setPlainText(text);
    box->setFont(font);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #FAFBFD; border: 1px solid #E7EAF2;"
                                      " border-radius: 10px; padding: 8px; color: #1E2233; }"));
    return box;
}

} // namespace ClubParts
