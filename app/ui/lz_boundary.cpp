#include "ui/lz_boundary.h"

#include <QEvent>

LzBoundary::LzBoundary(QWidget *parent) : QWidget(parent) {}

void LzBoundary::setChild(QWidget *child)
{
    m_child = child;
    child->setParent(this);
    setSizePolicy(child->sizePolicy());
    child->setGeometry(rect());
    m_told = hints();
    updateGeometry();
}

LzBoundary::Hints LzBoundary::hints() const
{
    if (!m_child || m_child->isHidden())
        return {};
    return {hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height(), minimumSizeHint().height()};
}

QSize LzBoundary::sizeHint() const
{
    return m_child && !m_child->isHidden() ? m_child->sizeHint().expandedTo(m_child->minimumSize()) : QSize(0, 0);
}

QSize LzBoundary::minimumSizeHint() const
{
    if (!m_child || m_child->isHidden())
        return {0, 0};
    // As a layout takes a widget's least size: its hint, unless it sets one itself.
    const QSize hint = m_child->minimumSizeHint();
    const QSize set = m_child->minimumSize();
    return {set.width() > 0 ? set.width() : hint.width(), set.height() > 0 ? set.height() : hint.height()};
}

bool LzBoundary::hasHeightForWidth() const
{
    return m_child && !m_child->isHidden() && m_child->hasHeightForWidth();
}

int LzBoundary::heightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return -1;
    // Bounded as a layout bounds a widget's height: by the least and most it sets.
    return qBound(m_child->minimumHeight(), m_child->heightForWidth(width), m_child->maximumHeight());
}

void LzBoundary::recheck()
{
    const Hints now = hints();
    if (now == m_told)
        return;
    m_told = now;
    updateGeometry();
}

bool LzBoundary::event(QEvent *e)
{
    // Posted when the child's hints may have changed. A child changed while hidden is laid out as
    // it is shown, and posts it then.
    if (e->type() == QEvent::LayoutRequest)
        recheck();
    return QWidget::event(e);
}

void LzBoundary::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_child)
        m_child->setGeometry(rect());
    // A new width can give another height for it.
    m_told = hints();
}
