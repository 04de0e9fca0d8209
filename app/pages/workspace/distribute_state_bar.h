#pragma once

#include "ui/lz_card.h"

#include <functional>

class LzSeg;
class LzStatusDot;
class LzText;
class QBoxLayout;
struct PublishState;

// The distribution screen's state bar: where the work runs and whether that side is up, with the
// mode switch "本地" / "云端" at the right (under the texts when narrow).
class DistributeStateBar : public LzCard
{
    Q_OBJECT
public:
    // onSwitch hears "local" or "cloud" for a tapped segment while taps are on.
    explicit DistributeStateBar(std::function<void(const QString &mode)> onSwitch, QWidget *parent = nullptr);

    void sync(const PublishState &s, bool busy);
    void setNarrow(bool narrow);
    // The label of the raised segment, empty when neither is.
    QString raisedSegment() const;

private:
    LzStatusDot *m_dot;
    LzText *m_title;
    LzText *m_line;
    LzSeg *m_seg;
    QBoxLayout *m_row;
};
