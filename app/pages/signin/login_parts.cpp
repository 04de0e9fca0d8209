/*
 * Provides the shared building blocks of the sign-in panes and the brand pane shown beside them in
 * wide windows. Each helper makes new widgets and either adds them to the caller's layout or
 * returns them for the caller to place, so the receiving layout becomes their owner. The brand
 * pane stacks its logo, headline, pitch and three ticked points between two stretches so the group
 * sits vertically centred, and it paints its own gradient background.
 */
#include "pages/signin/login_parts.h"

#include "start/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_btn.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace LoginParts {

QVBoxLayout *tightColumn(QWidget *w)
{
    // Constructing the layout with w installs it as w's layout, so the caller must not give w
    // another one.
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return col;
}

QWidget *centredColumn(QList<QWidget *> items, int gap)
{
    auto *w = new QWidget;
    QVBoxLayout *col = tightColumn(w);
    // Replaces the zero spacing set by tightColumn; the equal stretches above and below split any
    // spare height evenly, which keeps the items vertically centred.
    col->setSpacing(gap);
    col->addStretch(1);
    for (QWidget *i : items)
        col->addWidget(i, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return w;
}

LzText *heading(QVBoxLayout *col, const QString &title, const QString &subtitle)
{
    col->addWidget(new LzText(title, {.size = 24, .weight = 700, .color = QColor::fromRgba(Lz::kText)}));
    col->addSpacing(6);
    // The subtitle is returned so the caller can change its text after the pane is built.
    auto *sub = new LzText(subtitle, {.size = 13, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0});
    col->addWidget(sub);
    // Leaves the gap between the heading block and the first thing the caller adds.
    col->addSpacing(22);
    return sub;
}

LzBtn *primaryButton(const QString &label, std::function<void()> action)
{
    auto *b = new LzBtn(label, std::move(action),
                        {.kind = LzBtnKind::primary, .block = true, .offFill = QColor::fromRgba(kPrimaryOff)});
    b->setFixedHeight(48);
    // The accessible name is the visible label, so screen readers read the same words.
    b->setAccessibleName(label);
    return b;
}

LzBanner *errorBox(QVBoxLayout *col)
{
    // The holder's bottom margin of 12 is the gap to the widget below; because the holder starts
    // hidden, the returned banner stays invisible until its parent holder is shown too.
    auto *holder = new QWidget;
    auto *l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 12);
    auto *box = new LzBanner(QString(), QStringLiteral("error_outline"), LzTagTone::red);
    l->addWidget(box);
    holder->hide();
    col->addWidget(holder);
    return box;
}

QWidget *orLine()
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Each call makes a new one-pixel hairline; auto-fill is needed for the Window colour in the
    // palette to be painted at all.
    auto line = [] {
        auto *l = new QWidget;
        l->setFixedHeight(1);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, QColor::fromRgba(Lz::kLine));
        l->setPalette(pal);
        return l;
    };
    // Equal stretch on both hairlines keeps the caption centred between them.
    row->addWidget(line(), 1);
    row->addWidget(new LzText(QStringLiteral("其他登录方式"), {.size = 12, .color = QColor::fromRgba(Lz::kMutedText)}));
    row->addWidget(line(), 1);
    return w;
}

} // namespace LoginParts

LoginBrandPane::LoginBrandPane(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    // The left margin is wider than the others.
    outer->setContentsMargins(64, 48, 48, 48);
    outer->addStretch(1);

    auto *logo = new QHBoxLayout;
    logo->setSpacing(10);
    logo->addWidget(new LzIconTile(QStringLiteral("bolt"), 36, 10, Qt::white, 22, QColor::fromRgba(Lz::kBrand)));
    logo->addWidget(new LzText(QStringLiteral("岚舟坊"), {.size = 19, .weight = 700, .color = Qt::white}));
    logo->addStretch(1);
    outer->addLayout(logo);
    outer->addSpacing(30);

    auto *headline = new LzText(QStringLiteral("一个客户端\n管好你的内容与账号"),
                                {.size = 34, .weight = 700, .color = Qt::white, .maxLines = 0, .lineHeight = 1.35});
    outer->addWidget(headline);
    outer->addSpacing(14);
    QColor soft(Qt::white);
    soft.setAlphaF(0.82);
    outer->addWidget(new LzText(QStringLiteral("内容库、账号矩阵、一键分发、会员权益，都在这里。"),
                                {.size = 14.5, .color = soft, .maxLines = 0}));
    outer->addSpacing(26);
    for (const QString &text : {QStringLiteral("一次上传，多平台分发"), QStringLiteral("浏览器登录态托管，不用反复扫码"),
                                QStringLiteral("本地代理 / 云托管两种模式自由切换")}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        QColor disc(Qt::white);
        disc.setAlphaF(0.2);
        row->addWidget(new LzIconTile(QStringLiteral("check"), 22, 11, disc, 15, Qt::white));
        row->addWidget(new LzText(text, {.size = 14, .weight = 500, .color = Qt::white}), 1);
        outer->addLayout(row);
        outer->addSpacing(12);
    }
    outer->addStretch(1);
}

void LoginBrandPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillRect(r, Lz::brandGradient(r));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 20));
    // Both radii scale with the width only, so the shapes stay circles; at 400×600 this one is
    // centred at (352, 72) with radius 136, and the next at (40, 570) with radius 104, both nearly
    // transparent white.
    p.drawEllipse(QPointF(r.right() - r.width() * 0.12, r.top() + r.height() * 0.12), r.width() * 0.34,
                  r.width() * 0.34);
    p.setBrush(QColor(255, 255, 255, 14));
    p.drawEllipse(QPointF(r.left() + r.width() * 0.1, r.bottom() - r.height() * 0.05), r.width() * 0.26,
                  r.width() * 0.26);
}
