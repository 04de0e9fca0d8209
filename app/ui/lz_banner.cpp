/*
 * Builds a rounded, tinted notice strip from an icon, wrapping text and an optional action button,
 * coloured by tone through colours(). setText replaces the text and, on a red banner, asks
 * assistive tools to read the new text out.
 */
#include "ui/lz_banner.h"

#include "ui/lz_accessible.h"
#include "ui/lz_btn.h"
#include "ui/lz_icon.h"
#include "ui/lz_text.h"

#include <QHBoxLayout>
#include <QPainter>

// Only these four tones keep their own colours; every other tone maps to gray.
LzTonePair LzBanner::colours(LzTagTone tone)
{
    switch (tone) {
    case LzTagTone::brand:
    case LzTagTone::green:
    case LzTagTone::orange:
    case LzTagTone::red:
        return lzTone(tone);
    default:
        return lzTone(LzTagTone::gray);
    }
}

LzBanner::LzBanner(const QString &text, const QString &icon, LzTagTone tone, LzBtn *action, QWidget *parent)
    : QWidget(parent), m_tone(tone)
{
    const LzTonePair c = colours(tone);
    m_text = new LzText(text, {.size = 12, .color = c.text, .maxLines = 0, .lineHeight = 1.7});
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(13, 11, 13, 11);
    row->setSpacing(0);
    // The icon sits on the first text line.
    auto *iconBox = new QWidget;
    // The box is as tall as one text line: 12 times 1.7 is 20.4, truncated to 20, so the icon
    // centres on the first line.
    iconBox->setFixedSize(15, int(12 * 1.7));
    auto *il = new QHBoxLayout(iconBox);
    il->setContentsMargins(0, 0, 0, 0);
    il->addWidget(new LzIcon(icon, 15, c.text), 0, Qt::AlignCenter);
    // Top alignment keeps the icon on the first line when the text wraps.
    row->addWidget(iconBox, 0, Qt::AlignTop);
    row->addSpacing(9);
    row->addWidget(m_text, 1, Qt::AlignTop);
    if (action) {
        row->addSpacing(10);
        // The button also aligns to the top, beside the first line.
        row->addWidget(action, 0, Qt::AlignTop);
    }
}

QString LzBanner::text() const
{
    return m_text->text();
}

void LzBanner::setText(const QString &text)
{
    m_text->setText(text);
    // The same error again is news too (the same refusal twice).
    if (m_tone == LzTagTone::red && !text.isEmpty())
        LzAccessible::announce(this);
}

void LzBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Fills the whole widget with the tone's tint, with corners of radius 11.
    p.setBrush(colours().tint);
    p.drawRoundedRect(QRectF(rect()), 11, 11);
}
