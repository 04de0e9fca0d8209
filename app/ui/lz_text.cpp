/*
 * Lays out, sizes and paints LzText, and holds helpers other widgets share: lineBox, leastWidth,
 * layoutLines and tipWhenCut. Every measure goes through layoutLines, which breaks and elides the
 * text at a given width, and lineStep, which sets each line's height from the font's LineBox and
 * the style's line height. sizeHint and heightForWidth cache their answers in mutable members, and
 * setText and setWeight clear both caches. A one-line text that no longer fits takes its whole
 * text as a plain tooltip and starts taking mouse events so that tooltip can show.
 */
#include "ui/lz_text.h"

#include "start/lz.h"

#include <QEvent>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <iterator>

LzText::LzText(const QString &text, Style style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style),
      m_font(Lz::font(style.size, style.weight, style.letterSpacing))
{
    m_font.setStrikeOut(style.strikeOut);
    m_box = lineBox(m_font);
    if (!m_style.color.isValid())
        m_style.color = QColor::fromRgba(Lz::kText);
    setAccessibleName(text);
    // Wrapping text takes the height its width needs; a fixed vertical policy would cap it at one line.
    QSizePolicy sp(QSizePolicy::Preferred, hasHeightForWidth() ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    sp.setHeightForWidth(hasHeightForWidth());
    setSizePolicy(sp);
    // Clicks pass through to whatever lies below; followCut turns this off only while a single
    // line is cut.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LzText::setText(const QString &text)
{
    if (text == m_text)
        return;
    const QSize before = sizeHint();
    m_text = text;
    // Cleared before sizeHint below runs, so the comparison sees the new text's size. The -1 width
    // never matches, because heightForWidth always asks with at least 1.
    std::fill(std::begin(m_heights), std::end(m_heights), QSize(-1, 0));
    m_hint = QSize();
    setAccessibleName(text);
    // A line of the same width leaves the layouts around it alone; wrapping text may need another
    // height at any width.
    if (hasHeightForWidth() || sizeHint() != before)
        updateGeometry();
    followCut();
    update();
}

void LzText::resizeEvent(QResizeEvent *)
{
    followCut();
}

namespace {

// Shows a widget's tooltip as plain text: Qt would read a tooltip that looks like markup as markup.
class PlainTip : public QObject
{
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::ToolTip || !o->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(o);
        if (w->toolTip().isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(),
                           Qt::convertFromPlainText(w->toolTip(), Qt::WhiteSpaceNormal), w);
        // Returning true keeps Qt from also showing the tooltip its own way.
        return true;
    }
};

} // namespace

void LzText::tipWhenCut(QWidget *w, const QString &text, bool cut)
{
    // One filter object serves every widget and lives for the whole program.
    static PlainTip *plain = new PlainTip;
    const QString tip = cut ? text : QString();
    if (w->toolTip() == tip)
        return;
    if (cut)
        w->installEventFilter(plain); // installed once: a second install only moves it to the front
    w->setToolTip(tip);
}

void LzText::followCut()
{
    if (m_style.maxLines != 1)
        return;
    // The hint is the whole width rounded up, plus one.
    const bool cut = width() < sizeHint().width() - 1;
    // A text 80.2 wide has a hint of 82, so a width of 80 counts as cut and 81 as whole. The
    // tooltip is updated on every call, the mouse setting only when the cut state changes.
    tipWhenCut(this, m_text, cut);
    if (cut == m_cut)
        return;
    m_cut = cut;
    setAttribute(Qt::WA_TransparentForMouseEvents, !cut);
}

int LzText::leastWidth(qreal textWidth, qreal fontSize)
{
    // Caps the width at six font sizes. At size 13 the cap is 78, so a 50-wide text keeps 50 and a
    // 200-wide one may shrink to 78.
    return int(std::ceil(qMin(textWidth, 6 * fontSize)));
}

void LzText::setColor(const QColor &color)
{
    m_style.color = color;
    update();
}

void LzText::setWeight(int weight)
{
    if (weight == m_style.weight)
        return;
    m_style.weight = weight;
    m_font = Lz::font(m_style.size, weight, m_style.letterSpacing);
    m_font.setStrikeOut(m_style.strikeOut);
    m_box = lineBox(m_font);
    std::fill(std::begin(m_heights), std::end(m_heights), QSize(-1, 0));
    m_hint = QSize();
    updateGeometry();
    update();
}

LzText::LineBox LzText::lineBox(const QFont &font)
{
    // Results are kept per font key for the program's life, so each font is probed only once.
    static QHash<QString, LineBox> known;
    const QString key = font.key();
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    // A line holding Latin and Chinese takes the extents of every font it is drawn in.
    const QFontMetricsF fm(font);
    qreal ascent = fm.ascent();
    qreal descent = fm.descent();
    QTextLayout probe(QStringLiteral("Ag_\u56FD\u6C49"), font);
    probe.beginLayout();
    // The very wide line keeps the whole probe on one line, so its ascent and descent cover every
    // script in it.
    QTextLine line = probe.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    probe.endLayout();
    if (line.isValid()) {
        ascent = qMax(ascent, line.ascent());
        descent = qMax(descent, line.descent());
    }
    // Subtracting 0.01 before rounding up keeps float noise from adding a pixel: 12.005 gives 12,
    // while 12.3 gives 13.
    const LineBox box{int(std::ceil(ascent - 0.01)), int(std::ceil(descent - 0.01))};
    known.insert(key, box);
    return box;
}

qreal LzText::lineStep() const
{
    // Never below the line the fonts need, so no ascender, descender or underscore is cut.
    const qreal own = m_box.height();
    // With lineHeight 1.5 at size 13 the step is 19.5, unless the line box is taller; with
    // lineHeight 0 it is the box height.
    return m_style.lineHeight > 0 ? qMax(own, m_style.size * m_style.lineHeight) : own;
}

LzText::Laid LzText::layoutText(qreal width) const
{
    return layoutLines(m_text, m_font, m_style.maxLines, width);
}

LzText::Laid LzText::layoutLines(const QString &source, const QFont &font, int maxLines, qreal width)
{
    Laid out;
    const QFontMetricsF fm(font);
    QString text = source;
    text.replace(QLatin1Char('\r'), QString());
    if (maxLines == 1) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString cut = fm.elidedText(text, Qt::ElideRight, width);
        out.elided = cut != text;
        out.lines << cut;
        return out;
    }
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int pi = 0; pi < paragraphs.size(); ++pi) {
        const QString &para = paragraphs[pi];
        QTextLayout layout(para, font);
        QTextOption opt;
        // Words break at spaces where they can, and mid-word when a single word is wider than the
        // line.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        bool any = false;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            any = true;
            line.setLineWidth(width);
            // With maxLines 3 and two lines already out, the next line is the last one; maxLines 0
            // never reaches this case.
            const bool last = maxLines > 0 && out.lines.size() + 1 == maxLines;
            if (last) {
                const QString rest = para.mid(line.textStart());
                const bool more = pi + 1 < paragraphs.size();
                QString shown = fm.elidedText(rest, Qt::ElideRight, width);
                // When later paragraphs are dropped, the last line ends in an ellipsis even if its
                // own text fits.
                if (more && shown == rest) {
                    shown = fm.elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
                    if (!shown.endsWith(QStringLiteral("…")))
                        shown = rest + QStringLiteral("…");
                }
                out.elided = shown != rest || more;
                out.lines << shown;
                layout.endLayout();
                return out;
            }
            out.lines << para.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        // An empty paragraph, such as one between two newlines, still takes a blank line.
        if (!any)
            out.lines << QString();
    }
    return out;
}

bool LzText::isElided() const
{
    return layoutText(width()).elided;
}

QSize LzText::sizeHint() const
{
    if (m_hint.isValid())
        return m_hint;
    const QFontMetricsF fm(m_font);
    qreal w = 0;
    for (const QString &line : m_text.split(QLatin1Char('\n')))
        w = qMax(w, fm.horizontalAdvance(line));
    // The width is the widest paragraph unwrapped. Wrapping text counts its lines at that width,
    // so only maxLines can cut them: two paragraphs 40 and 60.5 wide give a width of 62 and two
    // lines.
    const int lines = m_style.maxLines == 1 ? 1 : int(layoutText(std::ceil(w) + 1).lines.size());
    m_hint = QSize(int(std::ceil(w)) + 1, int(std::ceil(lineStep() * qMax(1, lines))));
    return m_hint;
}

QSize LzText::minimumSizeHint() const
{
    // A wrapping text gives way to its height for width; one line elides down to its least width.
    const int w = m_style.maxLines == 1 ? leastWidth(sizeHint().width(), m_style.size) : 0;
    return QSize(w, int(std::ceil(lineStep())));
}

int LzText::heightForWidth(int width) const
{
    // Widths below 1 are asked as 1, which also keeps the -1 placeholders in m_heights from ever
    // matching.
    width = qMax(1, width);
    for (const QSize &known : m_heights)
        if (known.width() == width)
            return known.height();
    const int lines = int(layoutText(width).lines.size());
    const int height = int(std::ceil(lineStep() * qMax(1, lines)));
    m_heights[m_nextHeight] = QSize(width, height);
    m_nextHeight = (m_nextHeight + 1) % int(std::size(m_heights));
    return height;
}

void LzText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(m_style.color);
    const QFontMetricsF fm(m_font);
    const qreal step = lineStep();
    const Laid laid = layoutText(width());
    const qreal total = step * laid.lines.size();
    qreal y = 0;
    // Only AlignVCenter centres the block; any other alignment starts it at the top.
    if (m_style.align & Qt::AlignVCenter)
        y = std::floor((height() - total) / 2.0);
    const Qt::Alignment h = m_style.align & Qt::AlignHorizontal_Mask;
    for (const QString &line : laid.lines) {
        // Each line sits in the middle of its step, as text with a line height does; the baseline
        // leaves the fonts' whole ascent above it and their descent below.
        const qreal baseline = y + std::floor((step - m_box.height()) / 2.0) + m_box.ascent;
        qreal x = 0;
        // Right alignment puts all the leftover width before the line, and centring puts half of
        // it there.
        if (h & (Qt::AlignRight | Qt::AlignHCenter)) {
            const qreal free = width() - fm.horizontalAdvance(line);
            x = (h & Qt::AlignRight) ? free : free / 2.0;
        }
        p.drawText(QPointF(x, baseline), line);
        y += step;
    }
}
