/*
 * Builds the state bar and refreshes it from a PublishState. sync() picks the local or cloud side
 * from the state's mode, sets the status dot, title and detail line from that side, raises the
 * matching segment and stops taps while busy. Segment taps are turned from an index into a mode
 * string through kModes, whose order has to match the segment labels 本地 and 云端.
 */
#include "pages/workspace/distribute_state_bar.h"

#include "core/publish_records.h"
#include "start/lz.h"
#include "ui/lz_seg.h"
#include "ui/lz_status_dot.h"
#include "ui/lz_text.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Segment i stands for kModes[i]; value() yields an empty string for an index outside the list.
const QStringList kModes{QStringLiteral("local"), QStringLiteral("cloud")};
} // namespace

DistributeStateBar::DistributeStateBar(std::function<void(const QString &)> onSwitch, QWidget *parent)
    : LzCard(nullptr, {.padding = QMargins(16, 14, 16, 14)}, parent)
{
    m_dot = new LzStatusDot(false, QStringLiteral("未连接"));
    m_title = new LzText(QString(), {.size = 15, .weight = 600, .color = QColor::fromRgba(Lz::kText)});
    m_line = new LzText(QString(), {.size = 12.5, .color = QColor::fromRgba(Lz::kMutedText)});
    m_seg = new LzSeg({QStringLiteral("本地"), QStringLiteral("云端")},
                      LzSegPill{.icons = {QStringLiteral("desktop_windows"), QStringLiteral("cloud")}},
                      [onSwitch = std::move(onSwitch)](int i) {
                          // A null callback is allowed; taps then reach nothing.
                          if (onSwitch)
                              onSwitch(kModes.value(i));
                      });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_title);
    texts->addWidget(m_line);

    auto *left = new QHBoxLayout;
    left->setSpacing(12);
    left->addWidget(m_dot, 0, Qt::AlignVCenter);
    left->addLayout(texts, 1);

    // A QBoxLayout rather than a fixed horizontal one, so setNarrow() can flip its direction.
    m_row = new QBoxLayout(QBoxLayout::LeftToRight);
    m_row->setSpacing(12);
    m_row->addLayout(left, 1);
    m_row->addWidget(m_seg, 0, Qt::AlignVCenter);
    body()->addLayout(m_row);
}

void DistributeStateBar::sync(const PublishState &s, bool busy)
{
    const bool local = s.isLocal();
    // Local counts as up when the engine is online; cloud only when its status is exactly 1.
    const bool ok = local ? s.local.online : s.cloud.status == 1;
    m_dot->setState(ok, ok ? QStringLiteral("运行中") : QStringLiteral("未连接"), busy);
    m_title->setText(local ? QStringLiteral("本地客户端模式") : QStringLiteral("云空间托管模式"));
    QString line;
    // Local online names the device (本机 when empty) and its last heartbeat; cloud up names the
    // host, 分配中 while it has none; cloud down shows the service's own status text.
    if (local)
        line = s.local.online ? QStringLiteral("执行器：") +
                                    (s.local.deviceName.isEmpty() ? QStringLiteral("本机") : s.local.deviceName) +
                                    QStringLiteral("　最后心跳 ") + s.local.lastSeen
                              : QStringLiteral("客户端在线时会自动显示在这里");
    else if (s.cloud.status == 1)
        line = QStringLiteral("主机：") + (s.cloud.host.isEmpty() ? QStringLiteral("分配中") : s.cloud.host);
    else
        line = s.cloud.statusText;
    m_line->setText(line);
    // The raised segment is the one whose value equals the mode; none for any other mode.
    m_seg->raise(int(kModes.indexOf(s.mode)));
    // While busy the segment stays raised but its taps are off.
    m_seg->setTapsEnabled(!busy);
}

void DistributeStateBar::setNarrow(bool narrow)
{
    // Narrow stacks the switch under the texts and aligns it left; wide puts it at the right,
    // centred vertically.
    m_row->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_row->setAlignment(m_seg, narrow ? Qt::AlignLeft : Qt::AlignVCenter);
}

QString DistributeStateBar::raisedSegment() const
{
    // raised() is negative when no segment is raised, which gives an empty label.
    return m_seg->raised() < 0 ? QString() : m_seg->labels().value(m_seg->raised());
}
