#include "start/lz_style.h"

#include "start/lz.h"
#include "start/lz_scroll_area.h"
#include "start/lz_scroll_fader.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

constexpr int kThumb = 8;
constexpr qreal kTipRadius = 6;
constexpr qreal kMenuRadius = 12;

QRegion roundedRegion(const QRect &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(r), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

// Texts on buttons are shown as they are: an "&" in a name is a character, not the mark of a
// shortcut, so no button takes Alt and the letter after it as a shortcut.
class NoMnemonics : public QObject
{
public:
    static NoMnemonics *instance()
    {
        static NoMnemonics *filter = new NoMnemonics;
        return filter;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        return e->type() == QEvent::Shortcut || QObject::eventFilter(watched, e);
    }
};

const QString kMarkName = QStringLiteral("lzFocusMark");
constexpr const char *kLastInput = "lzLastInputKey"; // on a top-level window: its last input was a key

// The window whose last input counts for w: a dialog or popup goes with the window it belongs to.
QWidget *inputRoot(const QWidget *w)
{
    QWidget *root = w->window();
    while (QWidget *up = root->parentWidget())
        root = up->window();
    return root;
}

// The ring shows after keys, not after the pointer; before any input in the window, for the focus
// that Tab or a shortcut gives, not for the focus a window gives its first control.
bool keyboardLast(const QWidget *w, Qt::FocusReason reason)
{
    const QVariant last = inputRoot(w)->property(kLastInput);
    if (last.isValid())
        return last.toBool();
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

bool takesRing(const QWidget *w)
{
    if (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow())
        return false;
    const QVariant ring = w->property(LzStyle::kFocusRing);
    return !ring.isValid() || ring.toBool();
}

// The widget the ring of control goes round: control, or the ancestor it names.
QWidget *shapeOf(const QWidget *control)
{
    const QObject *named = control->property(LzStyle::kFocusShape).value<QObject *>();
    for (QWidget *w = const_cast<QWidget *>(control); w; w = w->parentWidget())
        if (w == named)
            return w;
    return const_cast<QWidget *>(control);
}

// Where a ring outside w can be drawn: the nearest window or scroll area's viewport above w.
QWidget *hostOf(const QWidget *w)
{
    QWidget *host = w->parentWidget();
    while (host && !host->isWindow()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(host->parentWidget());
        if (area && area->viewport() == host)
            break;
        host = host->parentWidget();
    }
    return host;
}

// Laid over the host of the control and drawing the control's ring. A focus frame: assistive tools
// leave it out of the widget's children, and it takes no pointer.
class FocusMark : public QFocusFrame
{
public:
    explicit FocusMark(QWidget *host) : QFocusFrame(host)
    {
        setObjectName(kMarkName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    // The control whose ring this is while it is on; shown while some of the control is in view.
    QWidget *control() const { return m_on ? m_control.data() : nullptr; }

    void off()
    {
        m_on = false;
        hide();
    }

    // Over the control's ring, in the control's host, cut where the control is cut.
    void follow(QWidget *control)
    {
        if (m_control != control) {
            if (m_control)
                disconnect(m_control, nullptr, this, nullptr);
            m_control = control;
            connect(control, &QObject::destroyed, this, &FocusMark::off);
        }
        m_on = true;
        QWidget *shape = shapeOf(control);
        QWidget *host = hostOf(shape);
        if (!host) {
            hide();
            return;
        }
        if (parentWidget() != host)
            setParent(host);
        const LzStyle::Ring ring = LzStyle::focusRing(control);
        const QRect at(control->mapTo(host, ring.rect.topLeft()), ring.rect.size());
        QRect seen(shape->mapTo(host, QPoint()), shape->size());
        for (QWidget *p = shape->parentWidget(); p && p != host; p = p->parentWidget())
            seen &= QRect(p->mapTo(host, QPoint()), p->size());
        if (seen.isEmpty()) {
            hide();
            return;
        }
        const int o = LzStyle::kRingOutset;
        m_radius = ring.radius;
        m_clip = seen.adjusted(-o, -o, o, o).intersected(at).translated(-at.topLeft());
        setGeometry(at);
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(m_clip);
        const QRectF r(rect());
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(Lz::kBrand), 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), qMax<qreal>(0, m_radius - 1), qMax<qreal>(0, m_radius - 1));
        p.setPen(QPen(Qt::white, 1.5));
        p.drawRoundedRect(r.adjusted(2.75, 2.75, -2.75, -2.75), qMax<qreal>(0, m_radius - 2.75),
                          qMax<qreal>(0, m_radius - 2.75));
    }

private:
    QPointer<QWidget> m_control;
    bool m_on = false;
    qreal m_radius = 0;
    QRect m_clip;
};

// The one ring: over the focus widget, while it shows.
QPointer<FocusMark> &theMark()
{
    static QPointer<FocusMark> mark;
    return mark;
}

// The widget whose ring is on (it may be out of view).
QWidget *marked()
{
    FocusMark *mark = theMark();
    return mark ? mark->control() : nullptr;
}

void showMark(QWidget *w, bool shown)
{
    FocusMark *mark = theMark();
    if (!shown) {
        if (mark && mark->control() == w)
            mark->off();
        return;
    }
    if (!mark) {
        QWidget *host = hostOf(shapeOf(w));
        if (!host)
            return;
        mark = new FocusMark(host);
        theMark() = mark;
    }
    mark->follow(w);
}

// A key other than a modifier alone.
bool keyUse(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return false;
    default:
        return true;
    }
}

// The last input of w's window: a key (true) or the pointer. A key shows the focus widget's ring, a
// press takes it away.
void noteInput(QWidget *w, bool key)
{
    QWidget *root = inputRoot(w);
    if (const QVariant last = root->property(kLastInput); !last.isValid() || last.toBool() != key)
        root->setProperty(kLastInput, key);
    QWidget *focus = QApplication::focusWidget();
    if (!focus || inputRoot(focus) != root || !takesRing(focus))
        return;
    if (key && marked() != focus)
        showMark(focus, true);
    else if (!key && marked() == focus)
        showMark(focus, false);
}

// Return or Enter clicks the focused button; true when it did.
bool enterClicks(QWidget *w, const QKeyEvent *key)
{
    auto *button = qobject_cast<QAbstractButton *>(w);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!button || !enter || (key->modifiers() & ~Qt::KeypadModifier) || key->isAutoRepeat() || !button->hasFocus()
        || !button->isEnabled() || qobject_cast<QCheckBox *>(button) || button->property(LzStyle::kToggle).toBool())
        return false;
    button->click(); // may delete the button
    return true;
}

// The one watcher of the focus and of the input for the whole application.
class FocusWatch : public QObject
{
public:
    static FocusWatch *instance()
    {
        static FocusWatch *watch = new FocusWatch;
        return watch;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        switch (e->type()) {
        case QEvent::FocusIn: {
            if (!takesRing(w))
                break;
            // A press that gave the focus comes to the filter after it: the press decides.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
            showMark(w, reason != Qt::MouseFocusReason && keyboardLast(w, reason));
            break;
        }
        case QEvent::FocusOut:
            showMark(w, false);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            noteInput(w, false);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (QWidget *control = marked(); control && (w == control || w->isAncestorOf(control)))
                theMark()->follow(control);
            break;
        case QEvent::ShortcutOverride: // comes first, also for a key that a shortcut takes
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(e);
            if (keyUse(key))
                noteInput(w, true);
            return e->type() == QEvent::KeyPress && enterClicks(w, key);
        }
        default:
            break;
        }
        return false;
    }
};

} // namespace

LzStyle::LzStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    if (qApp)
        qApp->installEventFilter(FocusWatch::instance());
}

void LzStyle::setFocusRadius(QWidget *widget, qreal radius)
{
    widget->setProperty(kFocusRadius, radius);
    if (marked() == widget)
        theMark()->follow(widget);
}

void LzStyle::setFocusShape(QWidget *control, QWidget *shape, qreal radius)
{
    control->setProperty(kFocusShape, QVariant::fromValue<QObject *>(shape));
    setFocusRadius(control, radius);
}

LzStyle::Ring LzStyle::focusRing(const QWidget *control)
{
    const QWidget *shape = shapeOf(control);
    const QRect box(control->mapFrom(shape, QPoint()), shape->size());
    const QVariant given = control->property(kFocusRadius);
    const qreal set = given.isValid() ? given.toReal() : 8;
    const qreal radius = set < 0 ? box.height() / 2.0 : set;
    return {box.adjusted(-kRingOutset, -kRingOutset, kRingOutset, kRingOutset), radius + kRingOutset};
}

bool LzStyle::focusMarkShown(const QWidget *widget)
{
    return widget && marked() == widget;
}

int LzStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return kThumb;
    case PM_ScrollBarSliderMin:
        return 24;
    case PM_ScrollView_ScrollBarOverlap: {
        // The bars lie over the content, which keeps its full width; the kit's own area does that
        // with its viewport's margins (and spares Qt's search of all its descendants).
        const QWidget *box = widget ? widget->parentWidget() : nullptr;
        if (box && qobject_cast<const LzScrollArea *>(box->parentWidget()))
            return 0;
        return kThumb;
    }
    case PM_ToolTipLabelFrameWidth:
        return 6;
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
        return 4;
    case PM_MenuVMargin:
        return 6;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int LzStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                       QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return 450;
    case SH_ToolTip_Mask:
    case SH_Menu_Mask:
        if (auto *mask = qstyleoption_cast<QStyleHintReturnMask *>(returnData)) {
            mask->region = roundedRegion(option->rect, hint == SH_ToolTip_Mask ? kTipRadius : kMenuRadius);
            return 1;
        }
        return 0;
    case SH_ScrollBar_ContextMenu:
        return 0;
    case SH_ScrollBar_Transient:
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void LzStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    if (element == PE_PanelTipLabel) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(Lz::kDarkSurface));
        painter->drawRoundedRect(QRectF(option->rect), kTipRadius, kTipRadius);
        painter->restore();
        return;
    }
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(element == PE_PanelMenu ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
        painter->setPen(QPen(QColor::fromRgba(Lz::kLine), 1));
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), kMenuRadius - 0.5,
                                 kMenuRadius - 0.5);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QRect LzStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sc,
                              const QWidget *widget) const
{
    if (control != CC_ScrollBar)
        return QProxyStyle::subControlRect(control, option, sc, widget);
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!bar)
        return QProxyStyle::subControlRect(control, option, sc, widget);
    // No arrow buttons: the groove is the whole bar.
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const int range = bar->maximum - bar->minimum;
    int thumb = length;
    if (range > 0)
        thumb = qMax(pixelMetric(PM_ScrollBarSliderMin, option, widget),
                     int(qint64(length) * bar->pageStep / (range + bar->pageStep)));
    thumb = qMin(thumb, length);
    const int pos = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb,
                                            bar->upsideDown);
    switch (sc) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        return QRect();
    case SC_ScrollBarGroove:
        return r;
    case SC_ScrollBarSlider:
        return horizontal ? QRect(r.x() + pos, r.y(), thumb, r.height())
                          : QRect(r.x(), r.y() + pos, r.width(), thumb);
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(r.x(), r.y(), pos, r.height()) : QRect(r.x(), r.y(), r.width(), pos);
    case SC_ScrollBarAddPage:
        return horizontal ? QRect(r.x() + pos + thumb, r.y(), length - pos - thumb, r.height())
                          : QRect(r.x(), r.y() + pos + thumb, r.width(), length - pos - thumb);
    default:
        return QProxyStyle::subControlRect(control, option, sc, widget);
    }
}

void LzStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (control != CC_ScrollBar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!bar || bar->maximum == bar->minimum)
        return;
    // Transient: the thumb shows while the bar scrolls or is hovered, then fades.
    const LzScrollFader *fader = LzScrollFader::of(widget);
    const qreal opacity = fader ? fader->opacity() : 1.0;
    if (opacity <= 0)
        return;
    const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor c = QColor::fromRgba(Lz::kScrollThumb);
    if (!(bar->state & State_MouseOver) && !(bar->activeSubControls & SC_ScrollBarSlider))
        c.setAlphaF(0.75);
    c.setAlphaF(c.alphaF() * opacity);
    painter->setBrush(c);
    painter->drawRoundedRect(QRectF(thumb), kThumb / 2.0, kThumb / 2.0);
    painter->restore();
}

QSize LzStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                const QWidget *widget) const
{
    QSize out = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem && widget) {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        const int height = widget->property(kMenuItemHeight).toInt();
        if (item && item->menuItemType != QStyleOptionMenuItem::Separator && height > 0)
            out.setHeight(height);
    }
    return out;
}

void LzStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QMenu *>(widget)) {
        widget->setFont(Lz::font(13));
        QPalette pal = widget->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::Text, QColor::fromRgba(Lz::kText));
        pal.setColor(QPalette::WindowText, QColor::fromRgba(Lz::kText));
        pal.setColor(QPalette::ButtonText, QColor::fromRgba(Lz::kText));
        pal.setColor(QPalette::Highlight, QColor::fromRgba(Lz::kBrandTint));
        pal.setColor(QPalette::HighlightedText, QColor::fromRgba(Lz::kBrand));
        widget->setPalette(pal);
    }
    if (qobject_cast<QAbstractButton *>(widget))
        widget->installEventFilter(NoMnemonics::instance());
    // A scroll area of controls is no Tab stop of its own: the controls inside are.
    if (qobject_cast<QScrollArea *>(widget))
        widget->setFocusPolicy(Qt::NoFocus);
    if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
        bar->setAttribute(Qt::WA_Hover);
        bar->setAttribute(Qt::WA_OpaquePaintEvent, false); // drawn over the content
        if (!LzScrollFader::of(bar))
            new LzScrollFader(bar);
    }
}
