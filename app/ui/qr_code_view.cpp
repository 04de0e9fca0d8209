/*
 * Encodes text with libqrencode into a flat grid of dark modules and paints that grid as a square
 * image. setText re-encodes only when the text changes or the last encoding of a non-empty text
 * failed. Each paint renders the grid afresh at device-pixel resolution.
 */
#include "ui/qr_code_view.h"

#include <QImage>
#include <QPainter>

#include <qrencode.h>

QrCodeView::Symbol QrCodeView::encode(const QString &text)
{
    Symbol s;
    const QByteArray utf8 = text.toUtf8();
    // QRcode_encodeString takes a NUL-terminated string, so an embedded NUL would cut the text
    // short; such text, like empty text, gets an empty symbol.
    if (utf8.isEmpty() || utf8.contains('\0'))
        return s;
    // Version 0 lets the encoder pick the smallest version that holds the text.
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code)
        return s;
    s.version = code->version;
    s.width = code->width;
    s.dark.resize(qsizetype(code->width) * code->width);
    for (qsizetype i = 0; i < s.dark.size(); ++i)
        s.dark[i] = char(code->data[i] & 1);
    // The code was allocated by libqrencode and is released here once it has been copied.
    QRcode_free(code);
    return s;
}

QrCodeView::QrCodeView(int side, QWidget *parent) : QWidget(parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QrCodeView::setText(const QString &text)
{
    // Skips when nothing changed, but retries a non-empty text whose earlier encoding produced no
    // symbol.
    if (text == m_text && (m_symbol.width > 0 || text.isEmpty()))
        return;
    m_text = text;
    m_symbol = encode(text);
    update();
}

QImage QrCodeView::render(const Symbol &symbol, int side)
{
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    const int n = symbol.width;
    if (n <= 0)
        return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Module i covers the pixels [i*side/n, (i+1)*side/n).
    for (int y = 0; y < n; ++y) {
        // With side 196 and n 25, module 0 spans pixels 0–7 and module 1 spans 7–15, so modules
        // are 7 or 8 px wide.
        const int y0 = y * side / n, y1 = (y + 1) * side / n;
        for (int x = 0; x < n; ++x) {
            if (!symbol.isDark(x, y))
                continue;
            const int x0 = x * side / n, x1 = (x + 1) * side / n;
            p.drawRect(QRect(x0, y0, x1 - x0, y1 - y0));
        }
    }
    return img;
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    const int side = qMin(width(), height());
    // Rendered at physical pixels so module edges fall on device pixels, then tagged with the
    // ratio so it is drawn at logical size.
    QImage img = render(m_symbol, int(side * dpr));
    img.setDevicePixelRatio(dpr);
    p.drawImage(QPointF(0, 0), img);
}
