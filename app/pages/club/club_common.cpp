#include "pages/club/club_common.h"

#include "core/club_api.h"
#include "ui/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_chip.h"
#include "ui/lz_empty.h"
#include "ui/lz_spinner.h"
#include "ui/lz_style.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>

QString clubFailure(const std::exception &e)
{
    if (const auto *refused = dynamic_cast<const ClubException *>(&e))
        return refused->error;
    if (const auto *offline = dynamic_cast<const ClubOffline *>(&e))
        return offline->message;
    return QString::fromUtf8(e.what());
}

QString clubAvatarUrl(const QString &avatar)
{
    return avatar.startsWith(QLatin1String("http")) ? avatar : QString();
}

ClubSpinner::ClubSpinner(int size, QWidget *parent) : QWidget(parent), m_spinner(new LzSpinner(this)), m_size(size)
{
    setFixedSize(size, size);
}

void ClubSpinner::showEvent(QShowEvent *)
{
    m_spinner->setRunning(true);
}

void ClubSpinner::hideEvent(QHideEvent *)
{
    m_spinner->setRunning(false);
}

void ClubSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = m_size >= 24 ? 3 : 2;
    m_spinner->paint(p, QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke), stroke, QColor(Lz::kBrand));
}

QWidget *clubCentredSpinner()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 40, 0, 40);
    col->addWidget(new ClubSpinner(30), 0, Qt::AlignCenter);
    return box;
}

ClubChips::ClubChips(QList<QPair<QString, QString>> keysAndLabels, QString selected,
                     std::function<void(const QString &)> onPick, QWidget *parent)
    : QWidget(parent), m_selected(std::move(selected))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const auto &[key, label] : keysAndLabels) {
        auto *chip = new LzChip(label, key == m_selected, [this, key = key, onPick] {
            select(key);
            onPick(key);
        });
        m_chips.append({key, chip});
        row->addWidget(chip);
    }
}

void ClubChips::select(const QString &key)
{
    m_selected = key;
    for (const auto &[k, chip] : m_chips)
        chip->setSelected(k == key);
}

LzChip *ClubChips::chip(const QString &key) const
{
    for (const auto &[k, chip] : m_chips)
        if (k == key)
            return chip;
    return nullptr;
}

QList<QPair<QString, QString>> clubLabels(const QStringList &labels)
{
    QList<QPair<QString, QString>> out;
    for (const QString &l : labels)
        out.append({l, l});
    return out;
}

void clubClear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *l = item->layout())
            clubClear(l);
        delete item;
    }
}

ClubBody::ClubBody(QWidget *parent) : QWidget(parent), m_col(new QVBoxLayout(this))
{
    m_col->setContentsMargins(0, 0, 0, 0);
}

void ClubBody::put(QWidget *w)
{
    if (m_current) {
        m_current->hide();
        m_current->deleteLater(); // may be the sender of the click that replaces it
    }
    m_current = w;
    m_col->addWidget(w, 1);
    w->show();
}

void ClubBody::showSpinner()
{
    m_cardTitle.clear();
    m_cardDesc.clear();
    m_spinning = true;
    put(clubCentredSpinner());
}

void ClubBody::showCard(const QString &title, const QString &desc, const QString &icon, std::function<void()> onRetry)
{
    m_cardTitle = title;
    m_cardDesc = desc;
    m_spinning = false;
    LzBtn *retry = onRetry ? new LzBtn(QStringLiteral("重试"), onRetry, {.kind = LzBtnKind::soft}) : nullptr;
    auto *card = new LzCard(new LzEmpty(title, desc, icon, retry), {.padding = {14, 30, 14, 30}, .flat = true});
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(card);
    col->addStretch(1);
    put(box);
}

void ClubBody::showList(QWidget *list)
{
    m_cardTitle.clear();
    m_cardDesc.clear();
    m_spinning = false;
    put(list);
}
