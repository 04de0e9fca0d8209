#include "start/lz_style.h"

#include "start/lz.h"
#include "start/lz_scroll_area.h"
#include "start/lz_scroll_fader.h"

#include <QAbstractButton>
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
constexpr const char *kFromKeyboard = "lzFocusFromKeyboard";

// Laid over its widget and drawing the ring. A focus frame: assistive tools leave it out of the
// widget's children, and it takes no pointer.
class FocusMark : public QFocusFrame
{
public:
    explicit FocusMark(QWidget *control) : QFocusFrame(control), m_control(control) { setObjectName(kMarkName); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const QVariant given = m_control->property(LzStyle::kFocusRadius);
        const qreal set = given.isValid() ? given.toReal() : 8;
        const qreal radius = set < 0 ? r.height() / 2 : set;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(Lz::kBrand), 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), qMax<qreal>(0, radius - 1), qMax<qreal>(0, radius - 1));
        p.setPen(QPen(Qt::white, 1.5));
        p.drawRoundedRect(r.adjusted(2.75, 2.75, -2.75, -2.75), qMax<qreal>(0, radius - 2.75),
                          qMax<qreal>(0, radius - 2.75));
    }

private:
    QWidget *m_control;
};

FocusMark *markOf(const QWidget *w)
{
    return w->findChild<FocusMark *>(kMarkName, Qt::FindDirectChildrenOnly);
}

bool takesRing(const QWidget *w)
{
    if (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow())
        return false;
    const QVariant ring = w->property(LzStyle::kFocusRing);
    return !ring.isValid() || ring.toBool();
}

// The widget whose ring shows: one at a time, the focus widget.
QPointer<QWidget> &marked()
{
    static QPointer<QWidget> widget;
    return widget;
}

void showMark(QWidget *w, bool shown)
{
    FocusMark *mark = markOf(w);
    if (!shown) {
        if (mark)
            mark->hide();
        if (marked() == w)
            marked().clear();
        return;
    }
    if (!mark)
        mark = new FocusMark(w);
    mark->setGeometry(w->rect());
    mark->raise();
    mark->show();
    marked() = w;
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

// The one watcher of the focus for the whole application.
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
        case QEvent::Resize:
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
            bool fromKeyboard = w->property(kFromKeyboard).toBool();
            switch (static_cast<QFocusEvent *>(e)->reason()) {
            case Qt::MouseFocusReason:
                fromKeyboard = false;
                break;
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
                break; // back with its window: as it was
            default:
                fromKeyboard = true;
                break;
            }
            w->setProperty(kFromKeyboard, fromKeyboard);
            showMark(w, fromKeyboard);
            break;
        }
        case QEvent::FocusOut:
            showMark(w, false);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (w->property(kFromKeyboard).toBool()) {
                w->setProperty(kFromKeyboard, false);
                showMark(w, false);
            }
            break;
        case QEvent::Resize:
            if (w == marked())
                if (FocusMark *mark = markOf(w))
                    mark->setGeometry(w->rect());
            break;
        case QEvent::KeyPress:
            return enterClicks(w, static_cast<QKeyEvent *>(e));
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
    if (FocusMark *mark = markOf(widget))
        mark->update();
}

bool LzStyle::focusMarkShown(const QWidget *widget)
{
    const FocusMark *mark = markOf(widget);
    return mark && mark->isVisible();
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
