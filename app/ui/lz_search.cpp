/*
 * Builds a search field from a fixed icon slot and a frameless line edit placed inside an
 * LzInputFrame, and paints the hint itself over the edit during the frame's paint pass. Each text
 * change and each Return press from the edit is reported twice: first as this widget's signal,
 * then through the matching callback in the options when one is set. The hint shows only while
 * there is a hint, the edit is empty and composing() is false.
 */
#include "ui/lz_search.h"

#include "ui/lz_icon.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

// m_edit is declared before m_opt, so options.text is read here before the options are moved into
// m_opt; reordering those members would start the edit empty.
LzSearch::LzSearch(const QString &hint, LzSearchOptions options, QWidget *parent)
    : LzInputFrame(parent), m_hint(hint), m_edit(new QLineEdit(options.text, this)), m_opt(std::move(options))
{
    setFixedHeight(34);
    // A positive width fixes it; 0 or less lets the box stretch across its row.
    if (m_opt.width > 0)
        setFixedWidth(m_opt.width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *slot = new QWidget(this);
    slot->setFixedSize(34, 34);
    // Presses on the icon fall through to the box beneath instead of stopping at the slot.
    slot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *sl = new QHBoxLayout(slot);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(new LzIcon(QStringLiteral("search"), 16, QColor::fromRgba(Lz::kMutedText)), 0, Qt::AlignCenter);
    row->addWidget(slot);

    m_edit->setFrame(false);
    m_edit->setFont(Lz::font(13));
    m_edit->setTextMargins(0, 0, 0, 0);
    QPalette pal = m_edit->palette();
    // A transparent base lets the frame's own background show through the edit.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QColor::fromRgba(Lz::kText));
    m_edit->setPalette(pal);
    // The box draws the hint (see LzInput): the editor is named by it and has no placeholder, which a
    // line edit would give assistive tools as its description too.
    m_edit->setAccessibleName(hint);
    row->addWidget(m_edit, 1);
    // Keeps the text off the box's right edge by 8 px.
    row->addSpacing(8);
    setCursor(Qt::IBeamCursor);
    watch(m_edit);

    // update() is needed because whether the hint is painted depends on the text.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &t) {
        update();
        emit textChanged(t);
        if (m_opt.onChanged)
            m_opt.onChanged(t);
    });
    // The text is read at the moment Return is pressed and the same value goes to both the signal
    // and the callback.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        const QString t = m_edit->text();
        emit submitted(t);
        if (m_opt.onSubmitted)
            m_opt.onSubmitted(t);
    });
}

QString LzSearch::text() const
{
    return m_edit->text();
}

void LzSearch::setText(const QString &text)
{
    m_edit->setText(text);
}

void LzSearch::paintEvent(QPaintEvent *e)
{
    LzInputFrame::paintEvent(e);
    // The frame is always painted; the hint is skipped when there is none, when text is present or
    // while composing() is true.
    if (m_hint.isEmpty() || !m_edit->text().isEmpty() || composing())
        return;
    // Where the line edit starts its text, after its small margin.
    const QRectF r = QRectF(m_edit->geometry()).adjusted(2, 0, -2, 0);
    QPainter p(this);
    p.setFont(m_edit->font());
    p.setPen(QColor::fromRgba(Lz::kMutedText));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(p.font()).elidedText(m_hint, Qt::ElideRight, r.width()));
}
