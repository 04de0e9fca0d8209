#include "ui/lz_focus_order.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

// Pixels two boxes may share and still count as side by side (a border drawn over the next one).
constexpr int kShared = 2;

struct Part
{
    QRect box;
    QList<QWidget *> stops;
};

bool isStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && !w->focusProxy()
           && w->width() > 0 && w->height() > 0;
}

// Parts grouped where their spans along one axis do not overlap, in order along it.
QList<QList<Part>> split(QList<Part> parts, const std::function<std::pair<int, int>(const QRect &)> &span)
{
    std::stable_sort(parts.begin(), parts.end(),
                     [&](const Part &a, const Part &b) { return span(a.box).first < span(b.box).first; });
    QList<QList<Part>> groups;
    int end = 0;
    for (const Part &p : parts) {
        const auto [from, to] = span(p.box);
        if (groups.isEmpty() || from > end - kShared) {
            groups.append({p});
            end = to;
        } else {
            groups.last().append(p);
            end = std::max(end, to);
        }
    }
    return groups;
}

void cut(const QList<Part> &parts, QList<QWidget *> &out)
{
    if (parts.size() == 1) {
        out += parts.first().stops;
        return;
    }
    QList<QList<Part>> groups = split(parts, [](const QRect &r) { return std::pair(r.top(), r.bottom() + 1); });
    if (groups.size() == 1)
        groups = split(parts, [](const QRect &r) { return std::pair(r.left(), r.right() + 1); });
    if (groups.size() == 1) {
        QList<Part> rest = parts;
        std::stable_sort(rest.begin(), rest.end(), [](const Part &a, const Part &b) {
            return a.box.top() != b.box.top() ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
        });
        for (const Part &p : rest)
            out += p.stops;
        return;
    }
    for (const QList<Part> &g : groups)
        cut(g, out);
}

// keep: the focused widget, placed among the stops whatever it is (it may be on its way out). Under
// a hidden widget only the way to it counts.
QList<QWidget *> collect(QWidget *parent, QWidget *keep, bool hidden = false)
{
    QList<Part> parts;
    const QRect inside = parent->rect();
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        const bool kept = keep && (w == keep || w->isAncestorOf(keep));
        const bool out = hidden || w->isHidden() || !inside.intersects(w->geometry());
        if (out && !kept)
            continue;
        Part p{w->geometry(), {}};
        if (w == keep || (!out && isStop(w)))
            p.stops.append(w);
        p.stops += collect(w, keep, out);
        if (!p.stops.isEmpty())
            parts.append(p);
    }
    QList<QWidget *> out;
    if (!parts.isEmpty())
        cut(parts, out);
    return out;
}

} // namespace

bool LzFocusOrder::step(QWidget *root, bool next)
{
    if (!root->isVisible())
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (focus && !root->isAncestorOf(focus))
        focus = nullptr;
    const QList<QWidget *> list = collect(root, focus);
    const qsizetype at = focus ? list.indexOf(focus) : -1;
    if (list.size() - (at < 0 ? 0 : 1) < 1)
        return false;
    qsizetype to;
    if (at < 0)
        to = next ? 0 : list.size() - 1;
    else
        to = (at + (next ? 1 : list.size() - 1)) % list.size();
    QWidget *target = list[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Inner areas first, so that the outer ones see where the stop ended up.
    for (QWidget *p = target->parentWidget(); p && p != root; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(target, 16, 16);
    return true;
}

bool LzFocusOrder::handOver(const QWidget *leaving, QWidget *heir)
{
    if (!leaving || !heir)
        return false;
    // The focus of leaving's window, also while another window has the application's (a file dialog that
    // leaving opened): it comes back to that widget.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != leaving->window())
        focus = leaving->window()->focusWidget();
    if (!focus || (focus != leaving && !leaving->isAncestorOf(focus)))
        return false;
    heir->setFocus(Qt::OtherFocusReason);
    return true;
}
