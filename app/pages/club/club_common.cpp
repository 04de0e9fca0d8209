/*
 * Shared helpers for the community screens: turning a caught exception into display text, keeping
 * only http(s) avatar addresses, a chip row that keeps one selection in step with its chips, and
 * recursively emptying a layout.
 */
#include "pages/club/club_common.h"

#include "core/club_api.h"
#include "core/resource_file.h"
#include "ui/lz_chip.h"

#include <QHBoxLayout>
#include <QLayout>

QString clubFailure(const std::exception &e)
{
    QString text;
    // The failure type is tested in order: service refusal, then offline transport, then resource
    // file. Any other exception falls back to what(), decoded as UTF-8.
    if (const auto *refused = dynamic_cast<const ClubException *>(&e))
        text = refused->error;
    else if (const auto *offline = dynamic_cast<const ClubOffline *>(&e))
        text = offline->message;
    else if (const auto *file = dynamic_cast<const ResourceFailure *>(&e))
        text = file->message;
    else
        text = QString::fromUtf8(e.what());
    // Only the blank test trims. Text such as "  x " is returned untrimmed, while "   " becomes
    // "操作失败".
    return text.trimmed().isEmpty() ? QStringLiteral("操作失败") : text;
}

QString clubAvatarUrl(const QString &avatar)
{
    // A prefix test covers both http and https. A relative path or an empty string yields an empty
    // address.
    return avatar.startsWith(QLatin1String("http")) ? avatar : QString();
}

ClubChips::ClubChips(QList<QPair<QString, QString>> keysAndLabels, QString selected,
                     std::function<void(const QString &)> onPick, QWidget *parent)
    : QWidget(parent), m_selected(std::move(selected))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const auto &[key, label] : keysAndLabels) {
        // The key is copied into each chip's lambda. select runs before onPick, so the handler
        // already sees the new key through selected().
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
    // Every chip is updated. A key that matches no chip deselects all of them but is still stored
    // as m_selected.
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
    // Items are taken from the front until takeAt returns null. Nested layouts are emptied
    // recursively, and deleting their item then deletes the layout itself.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *l = item->layout())
            clubClear(l);
        delete item;
    }
}
